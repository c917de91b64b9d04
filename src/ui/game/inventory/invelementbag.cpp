// The material storage panel of invelementbag.h: its element slots, the item client's messages and
// drops on the panel.
#include "ui/game/inventory/invelementbag.h"

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/frame/frinput.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/inventory/invbag.h"
#include "ui/game/inventory/invelementslot.h"
#include "ui/game/inventory/invint.h"
#include "ui/game/inventory/invitem.h"
#include "ui/game/inventory/invrequest.h"
#include "ui/game/inventory/invslot.h"
#include "ui/uictlpanelborder.h"

namespace {

// Element records: the flag word hides the element from the panel; the value is its grid place.
const uint32_t ELEMENT_FLAG_HIDDEN = 0x2;
// One past the last element, so InvElementIsShown refuses it and no slot frame is looked up for
// it.
const uint32_t ELEMENT_NONE = ITEM_ELEMENTS;

// Three slots a row, each 60 x 16, from the top down.
const uint32_t ELEMENT_BAG_COLUMNS = 3;
// Slots 60 wide every 70 leave gaps of 10; the third ends at 204, and 4 more make the panel width
// of 208.
const float ELEMENT_BAG_COLUMN_X[ELEMENT_BAG_COLUMNS] = {4, 74, 144};
const Vec2 ELEMENT_BAG_SLOT_SIZE = {60, 16};
const float ELEMENT_BAG_ROW_PITCH = 20;
// Measured to the lower edge of the first row: 20 down, less the slot height of 16, leaves 4 free
// above it.
const float ELEMENT_BAG_FIRST_ROW_FROM_TOP = 20;
const float ELEMENT_BAG_PANEL_WIDTH = 208;
const float ELEMENT_BAG_PANEL_EDGE = 4;

struct ElementBag {
    uint32_t frameId;
    uint32_t bagSlot;
    // Indexed by bag slot, and in this bag the slot number is the element: slotItems[e] is the
    // item of element e, 0 when there is none.
    TArray<uint32_t> slotItems;
    // The elements that have a slot, in creation order.
    TArray<uint32_t> shown;
    // The element whose slot is highlighted by the drag over the panel, ELEMENT_NONE for none; at
    // most one is lit.
    uint32_t hovered;
};

// The server may send a bag larger than the element table: its extra slots have no frame.
uint32_t ElementBagSlotFrame(const ElementBag* bag, uint32_t element) {
    return InvElementIsShown(element) ? FrameGetChild(bag->frameId, InvElementSlotCode(element)) : 0;
}

void ElementBagRefreshSlot(const ElementBag* bag, uint32_t element) {
    uint32_t slot = ElementBagSlotFrame(bag, element);
    if (!slot)
        return;
    // An element past the end of the bag, as after a new read that found fewer slots, shows as
    // empty.
    uint32_t item = element < bag->slotItems.Count() ? bag->slotItems[element] : 0;
    IInvSendValue(slot, INV_ELEMENT_SLOT_MSG_SET_ITEM, item);
}

void ElementBagReadItems(ElementBag* bag) {
    InvBagItemsOf(bag->bagSlot, &bag->slotItems);
}

// Refreshes the slots made at creation. shown does not grow here, so a bag that became larger gets
// no more slot frames.
void ElementBagRefreshAll(ElementBag* bag) {
    ElementBagReadItems(bag);
    for (uint32_t element : bag->shown)
        ElementBagRefreshSlot(bag, element);
}

void ElementBagHighlight(const ElementBag* bag, uint32_t element, bool on) {
    if (element == ELEMENT_NONE)
        return;
    if (uint32_t slot = ElementBagSlotFrame(bag, element))
        IInvSendValue(slot, INV_ELEMENT_SLOT_MSG_HIGHLIGHT, on);
}

// Can be called with nothing hovered, as ElementBagHighlight passes over ELEMENT_NONE.
void ElementBagForgetHovered(ElementBag* bag) {
    ElementBagHighlight(bag, bag->hovered, false);
    bag->hovered = ELEMENT_NONE;
}

// The element whose slot takes `item`; ELEMENT_NONE for an item the panel cannot take.
uint32_t ElementBagElementOf(uint32_t item) {
    if (!item || !ItemCliHasDetails(item))
        return ELEMENT_NONE;
    uint32_t element = ItemCliGetElement(item);
    return InvElementIsShown(element) ? element : ELEMENT_NONE;
}

// Asks for the move with the element as the target slot, so a material goes to its own slot
// wherever on the panel it was dropped. slotItems changes only when the item client reports the
// result.
void ElementBagRequestMove(ElementBag* bag, uint32_t item, bool split) {
    uint32_t element = ElementBagElementOf(item);
    if (element == ELEMENT_NONE)
        return;
    ElementBagForgetHovered(bag);
    InvRequestMove(item, bag->bagSlot, element, split);
}

int32_t ElementBagDropQuery(ElementBag* bag, const FrameMsgDropTarget& drop) {
    // Bag items are dragged with INV_DRAG_BAG_ITEM and so get no effect here.
    if (drop.dataWord != INV_DRAG_ITEM)
        return INV_EFFECT_NONE;
    uint32_t element = ElementBagElementOf(GmPanelWord(drop.data));
    if (element == ELEMENT_NONE)
        return INV_EFFECT_NONE;
    // Only a change of element moves the highlight; the old slot is cleared before the new one is
    // lit.
    if (element != bag->hovered) {
        ElementBagForgetHovered(bag);
        bag->hovered = element;
        ElementBagHighlight(bag, element, true);
    }
    return INV_EFFECT_MOVE;
}

// A slot the server names must lie inside the bag as the panel knows it.
bool ElementBagValidSlot(const ElementBag* bag, uint32_t slot) {
    if (slot < bag->slotItems.Count())
        return true;
    LogMsg(2, "InvElementBagProc: a slot message names slot %u of a bag of %u", slot,
           bag->slotItems.Count());
    return false;
}

// Slot messages carry inventory, item, bag slot and slot, in that order; the compacted message has
// the bag slot as its second word.
void ElementBagOnItemMessage(ElementBag* bag, uint32_t msgId, const uint32_t* words) {
    if (!words || !InvIsPlayerInventory(words[0]))
        return;
    switch (msgId) {
    case UI_MSG_ITEM_BAG_COMPACTED:
        if (words[1] == bag->bagSlot)
            ElementBagRefreshAll(bag);
        break;
    case UI_MSG_ITEM_SLOT_ADDED:
    case UI_MSG_ITEM_SLOT_REMOVED:
        // The bag slot is compared first, so a slot number meant for another, larger bag is
        // neither logged nor written here. The range check has to pass before the write below.
        if (words[2] == bag->bagSlot && ElementBagValidSlot(bag, words[3])) {
            bag->slotItems[words[3]] = msgId == UI_MSG_ITEM_SLOT_ADDED ? words[1] : 0;
            ElementBagRefreshSlot(bag, words[3]);
        }
        break;
    default: break;
    }
}

// Reads the whole bag again but refreshes only a slot that holds the item. Item 0 refreshes none,
// because it would match the empty slots.
void ElementBagOnItemUpdated(ElementBag* bag, uint32_t item) {
    ElementBagReadItems(bag);
    for (uint32_t element : bag->shown) {
        if (item && element < bag->slotItems.Count() && bag->slotItems[element] == item)
            ElementBagRefreshSlot(bag, element);
    }
}

void ElementBagLayout(const ElementBag* bag, const FrameMsgLayout& layout) {
    // In a panel 200 high the first three slots are at y 180 and the next three at 160. The place
    // follows the order of shown; the record's value goes into the child code, not into the place.
    float y = layout.clientHeight - ELEMENT_BAG_FIRST_ROW_FROM_TOP;
    for (uint32_t i = 0; i < bag->shown.Count(); ++i) {
        if (uint32_t slot = ElementBagSlotFrame(bag, bag->shown[i]))
            FrameSetRect(slot, Vec2{ELEMENT_BAG_COLUMN_X[i % ELEMENT_BAG_COLUMNS], y}, ELEMENT_BAG_SLOT_SIZE);
        if (i % ELEMENT_BAG_COLUMNS == ELEMENT_BAG_COLUMNS - 1)
            y -= ELEMENT_BAG_ROW_PITCH;
    }
}

void ElementBagMeasure(const ElementBag* bag, const FrameMsgMeasure& measure) {
    // Rounds up: 7 elements take 3 rows and make the panel 64 high; with no elements it keeps its
    // edge of 4.
    uint32_t rows = (bag->shown.Count() + ELEMENT_BAG_COLUMNS - 1) / ELEMENT_BAG_COLUMNS;
    *measure.result = Vec2{ELEMENT_BAG_PANEL_WIDTH, float(rows) * ELEMENT_BAG_ROW_PITCH + ELEMENT_BAG_PANEL_EDGE};
}

void ElementBagOnCreate(const FrameMsgHdr* hdr, void* data) {
    ElementBag* bag = GmPanelRecordCreate<ElementBag>(hdr);
    // data points at the create parameter, whose pointer value is the bag slot.
    bag->bagSlot = uint32_t(reinterpret_cast<uintptr_t>(*static_cast<void**>(data)));
    // 0 is an element too, so the idle state has to be set explicitly before a drag compares
    // against it.
    bag->hovered = ELEMENT_NONE;
    // Drops land on the panel, not on its slots.
    FrameSetMouseFlags(hdr->frameId, FRAME_MOUSE_DROP, 0);
    ElementBagReadItems(bag);
    // Both limits are needed: a short bag gets fewer slots, and a bag larger than the element
    // table stops at the table's end.
    for (uint32_t element = 0; element < bag->slotItems.Count() && element < ITEM_ELEMENTS; ++element) {
        if (!InvElementIsShown(element))
            continue;
        FrameCreate(hdr->frameId, 0, InvElementSlotCode(element), InvElementSlotProc,
                    reinterpret_cast<void*>(uintptr_t(element)), nullptr);
        bag->shown.Add(element);
        ElementBagRefreshSlot(bag, element);
    }
    if (!(hdr->style & INV_BAG_NO_BORDER))
        FramePushClass(hdr->frameId, UiCtlPanelBorderProc, 0);
    for (uint32_t msgId : {UI_MSG_ITEM_BAG_COMPACTED, UI_MSG_ITEM_SLOT_ADDED, UI_MSG_ITEM_SLOT_REMOVED,
                           UI_MSG_ITEM_CHANGED})
        FrameSubscribe(hdr->frameId, msgId);
}

}  // namespace

bool InvElementIsShown(uint32_t element) {
    // Comes before the lookup, so the table is not asked for an element past its end.
    if (element >= ITEM_ELEMENTS)
        return false;
    const ConstItemElement* record = ConstItemGetElement(element);
    return !(record->kind & ELEMENT_FLAG_HIDDEN) && record->value < ITEM_ELEMENTS;
}

// Has no range check of its own: ask InvElementIsShown first, as the callers here do.
uint32_t InvElementSlotCode(uint32_t element) {
    return INV_ELEMENT_BAG_SLOT_CHILD_FIRST + ConstItemGetElement(element)->value;
}

uint32_t InvElementBagProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    if (hdr->msgId == FRAME_MSG_CREATE) {
        ElementBagOnCreate(hdr, data);
        return FrameDefProc(hdr, data, result);
    }
    ElementBag* bag = GmPanelRecordGet<ElementBag>(hdr);
    if (!bag)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY: GmPanelRecordDestroy<ElementBag>(hdr); break;
    case FRAME_MSG_DRAWN: {
        // The default drawing runs first and the border follows it, so the default's answer is
        // kept to be returned afterwards.
        const uint32_t answer = FrameDefProc(hdr, data, result);
        IInvDrawPanelBorder(hdr->frameId, hdr->style, data);
        return answer;
    }
    case FRAME_MSG_LAYOUT: ElementBagLayout(bag, *static_cast<const FrameMsgLayout*>(data)); break;
    case FRAME_MSG_MEASURE: ElementBagMeasure(bag, *static_cast<const FrameMsgMeasure*>(data)); return 0;
    case FRAME_MSG_DROP_QUERY: {
        const auto& drop = *static_cast<const FrameMsgDropTarget*>(data);
        *drop.dropResult = ElementBagDropQuery(bag, drop);
        return 0;
    }
    case FRAME_MSG_DROP_TARGET:
        // Null data clears the highlight; otherwise there is nothing to do, as the drop query sets
        // it.
        if (!data)
            ElementBagForgetHovered(bag);
        return 0;
    case FRAME_MSG_DROP: {
        // Only item drags get an effect, so only they are dropped here.
        const auto& drop = *static_cast<const FrameMsgDropTarget*>(data);
        ElementBagRequestMove(bag, GmPanelWord(drop.data), (drop.modifiers & INV_SPLIT_MODIFIER) != 0);
        // ElementBagRequestMove clears the highlight only for an item it accepts; this covers the
        // refused ones.
        ElementBagForgetHovered(bag);
        return 0;
    }
    case FRAME_MSG_NOTIFY:
        // A slot's ended drag is passed on as the panel's own notification, so the parent need not
        // know the slots.
        if (static_cast<const FrameNotifyRecord*>(data)->notifyId == INV_ELEMENT_SLOT_NOTIFY_DRAG_ENDED)
            FrameNotify(bag->frameId, INV_ELEMENT_BAG_NOTIFY_DRAG_ENDED, 0, nullptr);
        return 0;
    case INV_ELEMENT_BAG_MSG_MOVE_IN: {
        const auto& move = *static_cast<const InvSlotMove*>(data);
        ElementBagRequestMove(bag, move.item, move.split != 0);
        return 0;
    }
    case UI_MSG_ITEM_CHANGED: ElementBagOnItemUpdated(bag, GmPanelWord(data)); break;
    case UI_MSG_ITEM_BAG_COMPACTED:
    case UI_MSG_ITEM_SLOT_ADDED:
    case UI_MSG_ITEM_SLOT_REMOVED: ElementBagOnItemMessage(bag, hdr->msgId, static_cast<const uint32_t*>(data)); break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

// The trade cart's slot of gmtradecart.h: presses, drags out of the cart and drops into it.
#include "client/item/itemcli.h"
#include "engine/frame/frinput.h"
#include "ui/game/controls/gmctlitemimage.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/gmtradecart.h"

namespace {

// The two bits follow one mouse gesture: a press sets the first, enough movement adds the second,
// the end of the drag clears the second again and a button release clears both.
const uint32_t SLOT_STATE_PRESSED = 0x1;
const uint32_t SLOT_STATE_DRAGGING = 0x2;
const float SLOT_WIDTH = 52;
const float SLOT_HEIGHT = 64;
// A press becomes a drag once the mouse has moved 3 units.
const float SLOT_DRAG_DISTANCE_SQ = 9;
// Three quarters of the slot's 52 by 64, held by its middle: 39 / 2 = 19.5 and 48 / 2 = 24.
const Vec2 SLOT_DRAG_SIZE = {39, 48};
const Vec2 SLOT_DRAG_HOTSPOT = {19.5f, 24};
const uint32_t SLOT_STYLE_DROP_HIGHLIGHT = 0x800;
const uint32_t SLOT_STYLE_DRAGGING = 0x1000;
const int32_t SLOT_DROP_EFFECT = 3;
const int32_t SLOT_DROP_NOBODY = 5;
// Items with this data flag never go into a trade.
const uint32_t SLOT_ITEM_FLAG_NO_TRADE = 0x100;

// The image the slot starts with: no item.
const GmItemImageCreate SLOT_IMAGE = {0, 0, 0, GM_CTL_ITEM_TYPE_ITEM};

// One record per slot frame, made on create and destroyed with the frame. It holds only the mouse
// gesture and the style; the item itself is kept by the item image underneath and asked for
// through SlotItem.
struct CartSlot {
    uint32_t frameId;
    uint32_t state;
    Vec2 pressPoint;
    // The style last sent to the image. Highlight and dragging share it, so each changes only its
    // own bit.
    uint32_t imageStyle;
};

uint32_t SlotItem(const CartSlot* slot) {
    uint32_t itemId = 0;
    FrameSendMessage(slot->frameId, GM_ITEM_IMAGE_MSG_GET_ITEM, nullptr, &itemId);
    return itemId;
}

// Every style change has to pass through here: a message sent past it would leave imageStyle out
// of date, and a later change could then be skipped as already made.
void SlotSetStyle(CartSlot* slot, uint32_t style) {
    if (style == slot->imageStyle)
        return;
    slot->imageStyle = style;
    FrameSendMessage(slot->frameId, GM_ITEM_IMAGE_MSG_SET_STYLE, reinterpret_cast<void*>(uintptr_t(style)), nullptr);
}

void SlotHighlight(CartSlot* slot, bool on) {
    SlotSetStyle(slot,
                 on ? (slot->imageStyle | SLOT_STYLE_DROP_HIGHLIGHT) : (slot->imageStyle & ~SLOT_STYLE_DROP_HIGHLIGHT));
}

// The answer is preset to disabled, so a notification that nobody answers refuses presses and
// drops.
bool SlotCartDisabled(const CartSlot* slot) {
    uint32_t disabled = 1;
    FrameNotify(slot->frameId, GM_TRADE_CART_SLOT_NOTIFY_IS_DISABLED, reinterpret_cast<uintptr_t>(&disabled), nullptr);
    return disabled != 0;
}

// Preset to held for the same reason: without an answer the item is refused.
bool SlotCartHolds(const CartSlot* slot, uint32_t itemId) {
    GmTradeCartSlotHolds holds = {itemId, 1};
    FrameNotify(slot->frameId, GM_TRADE_CART_SLOT_NOTIFY_HOLDS, reinterpret_cast<uintptr_t>(&holds), nullptr);
    return holds.held != 0;
}

// Item 0 empties the slot. This only notifies; the slot's own image is not changed here.
void SlotPut(const CartSlot* slot, uint32_t itemId) {
    FrameNotify(slot->frameId, GM_TRADE_CART_SLOT_NOTIFY_PUT, itemId, nullptr);
}

// The item a drag of the bags carries, 0 when the drag is not one.
uint32_t SlotDraggedItem(uint32_t operation, const void* data) {
    if (operation != GM_TRADE_CART_DRAG_BAG_ITEM && operation != GM_TRADE_CART_DRAG_BAG_ITEM_ANY)
        return 0;
    return data ? *static_cast<const uint32_t*>(data) : 0;
}

// Only what the character carries may be offered, never a bag that holds items of its own.
bool SlotAccepts(const CartSlot* slot, uint32_t operation, const void* data) {
    uint32_t itemId = SlotDraggedItem(operation, data);
    // The id comes out of drag data, so it must pass validation before the bag slot and data
    // lookups below use it.
    if (!itemId || SlotCartDisabled(slot) || !ItemCliValidate(itemId))
        return false;
    if (!ItemCliIsBasicBagSlot(ItemCliGetBagSlot(itemId)))
        return false;
    ItemCliData itemData;
    ItemCliGetData(itemId, &itemData);
    if (itemData.flags & SLOT_ITEM_FLAG_NO_TRADE)
        return false;
    if (operation == GM_TRADE_CART_DRAG_BAG_ITEM_ANY) {
        // ITEM_BAG_SLOTS serves as "no bag": if the call leaves it in place the item passes, and a
        // real slot number refuses it.
        uint32_t bagSlot = ITEM_BAG_SLOTS, count = 0;
        ItemCliBagItemGetBag(itemId, &bagSlot, &count);
        if (bagSlot != ITEM_BAG_SLOTS)
            return false;
    }
    return !SlotCartHolds(slot, itemId);
}

void SlotOnPress(CartSlot* slot, const FrameMsgMouse& mouse) {
    if (mouse.button != 0 || SlotCartDisabled(slot))
        return;
    // A double click empties the slot and returns before the pressed bit is set, so that press
    // cannot turn into a drag.
    if (mouse.doubleClick) {
        SlotPut(slot, 0);
        return;
    }
    slot->pressPoint = Vec2{mouse.x, mouse.y};
    slot->state |= SLOT_STATE_PRESSED;
}

void SlotOnMove(CartSlot* slot, const FrameMsgMouse& mouse) {
    // Pressed alone lets the move through; pressed and dragging together do not, so a running drag
    // is not started a second time.
    if ((slot->state & (SLOT_STATE_PRESSED | SLOT_STATE_DRAGGING)) != SLOT_STATE_PRESSED)
        return;
    float dx = mouse.x - slot->pressPoint.x;
    float dy = mouse.y - slot->pressPoint.y;
    uint32_t itemId = SlotItem(slot);
    // Squares are compared to spare the root: a move of 2 across and 2 down gives 8 and waits, 3
    // across gives 9 and starts the drag. An empty slot has nothing to drag.
    if (dx * dx + dy * dy < SLOT_DRAG_DISTANCE_SQ || !itemId)
        return;
    const GmItemImageCreate image = {0, 0, itemId, GM_CTL_ITEM_TYPE_ITEM};
    FrameDragBegin(0, GmItemImageProc, const_cast<GmItemImageCreate*>(&image), SLOT_DRAG_SIZE, SLOT_DRAG_HOTSPOT);
    // State and style are set before the drag and drop begins, so a message it causes finds the
    // slot already marked as dragging.
    slot->state |= SLOT_STATE_DRAGGING;
    SlotSetStyle(slot, slot->imageStyle | SLOT_STYLE_DRAGGING);
    // SlotDraggedItem does not know this operation and yields 0 for it, so a slot refuses items
    // dragged out of the cart.
    FrameDragDropBegin(slot->frameId, 0, 0, GM_TRADE_CART_DRAG_CART_ITEM, &itemId, sizeof(itemId));
}

void SlotOnDragEnd(CartSlot* slot, const FrameMsgDragSource& source) {
    SlotSetStyle(slot, slot->imageStyle & ~SLOT_STYLE_DRAGGING);
    slot->state &= ~SLOT_STATE_DRAGGING;
    FrameDragEnd();
    // Only a drop that nobody took removes the item; after any other result it stays in the cart.
    if (source.dropResult == SLOT_DROP_NOBODY)
        SlotPut(slot, 0);
}

void SlotOnDrop(CartSlot* slot, const FrameMsgDropTarget& drop) {
    // Cleared before the test, so a refused drop does not leave the highlight behind.
    SlotHighlight(slot, false);
    if (!SlotAccepts(slot, drop.dataWord, drop.data))
        return;
    uint32_t itemId = SlotDraggedItem(drop.dataWord, drop.data);
    *drop.dropResult = 1;
    if (itemId != SlotItem(slot))
        SlotPut(slot, itemId);
}

void SlotOnDropQuery(CartSlot* slot, const FrameMsgDropTarget& query) {
    // The same test as in SlotOnDrop, so the highlight promises only what a drop at that moment
    // would get.
    bool accepted = SlotAccepts(slot, query.dataWord, query.data);
    SlotHighlight(slot, accepted);
    *query.dropResult = accepted ? SLOT_DROP_EFFECT : 0;
}

}  // namespace

// Runs on top of GmItemImageProc, named in the base query. Base query and create are handled
// first, because they come before there is a record; everything after needs one. Mouse messages
// are passed on after the slot has used them, while measure, drag and drop messages end here.
uint32_t GmTradeCartSlotProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: {
        auto* query = static_cast<FrameBaseQuery*>(data);
        query->baseProc = GmItemImageProc;
        query->baseParam = const_cast<GmItemImageCreate*>(&SLOT_IMAGE);
        return 0;
    }
    case FRAME_MSG_CREATE:
        if (hdr->frameId) {
            GmPanelRecordCreate<CartSlot>(hdr);
            FrameSetMouseFlags(hdr->frameId, FRAME_MOUSE_DROP, 0);
        }
        return FrameDefProc(hdr, data, result);
    default:
        break;
    }
    auto* slot = GmPanelRecordGet<CartSlot>(hdr);
    if (!hdr->frameId || !slot)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        // The record is gone after this, so slot must not be used again; the message still goes on
        // to the default handling.
        GmPanelRecordDestroy<CartSlot>(hdr);
        break;
    case FRAME_MSG_MEASURE:
        *static_cast<FrameMsgMeasure*>(data)->result = Vec2{SLOT_WIDTH, SLOT_HEIGHT};
        return 0;
    case FRAME_MSG_MOUSE_DOWN:
        SlotOnPress(slot, *static_cast<const FrameMsgMouse*>(data));
        break;
    case FRAME_MSG_MOUSE_MOVE:
        SlotOnMove(slot, *static_cast<const FrameMsgMouse*>(data));
        break;
    case FRAME_MSG_MOUSE_UP:
        slot->state = 0;
        break;
    case FRAME_MSG_DRAG_END:
        SlotOnDragEnd(slot, *static_cast<const FrameMsgDragSource*>(data));
        return 0;
    case FRAME_MSG_DROP:
        SlotOnDrop(slot, *static_cast<const FrameMsgDropTarget*>(data));
        return 0;
    case FRAME_MSG_DROP_TARGET:
        // Only takes the highlight away when there is no data; turning it on is left to the drop
        // query.
        if (!data)
            SlotHighlight(slot, false);
        return 0;
    case FRAME_MSG_DROP_QUERY:
        SlotOnDropQuery(slot, *static_cast<const FrameMsgDropTarget*>(data));
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}

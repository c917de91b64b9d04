// The bag panel of invbag.h: its slots, the item client's messages and what its slots report.
#include "ui/game/inventory/invbag.h"

#include "base/rtl/log.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "client/pref/pref.h"
#include "client/trade/tradecli.h"
#include "client/trade/tradecliui.h"
#include "engine/const/constkey.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frnonclient.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/inventory/invbagint.h"
#include "ui/game/inventory/invint.h"
#include "ui/game/inventory/invitem.h"
#include "ui/game/inventory/invitemmark.h"
#include "ui/game/inventory/invrequest.h"
#include "ui/game/inventory/invslot.h"
#include "ui/uictlpanelborder.h"

namespace {

// Mirrors one bag of the item client in slotItems and keeps a child slot frame for each entry.
// Creation reads the bag, makes the slots and subscribes; later messages patch one entry, read the
// bag again, rebuild the slots after a resize, or destroy the panel when its bag is removed or
// swapped. Double clicks, moves and book pages from the slots go out as requests and leave
// slotItems alone; the entries change when the item client's messages arrive. Once the panel has
// destroyed itself its record is gone, so OnItemMessage answers false and InvBagProc returns
// without using it.
const uint32_t BAG_SUBSCRIPTIONS[] = {UI_MSG_ITEM_BAG_COMPACTED, UI_MSG_ITEM_BAG_SLOTS_SWAPPED, UI_MSG_ITEM_BAG_REMOVED,
                                      UI_MSG_ITEM_BAG_RESIZED,   UI_MSG_ITEM_SLOT_ADDED,        UI_MSG_ITEM_SLOT_REMOVED,
                                      UI_MSG_TRADE_ITEM_ADDED,   UI_MSG_TRADE_ITEM_REMOVED,     UI_MSG_ITEM_CHANGED,
                                      PREF_MSG_FLAG_CHANGED,     FRAME_MSG_KEY_REMAP};

const uint32_t SLOT_FLAGS = 0xA05;
const uint32_t PREF_FLAG_ITEM_COLOR_BACKGROUNDS = 88;
// Bag slots 0 to 3 have the key commands 178 to 181; other bags show no key.
const uint32_t BAG_KEY_COMMAND_FIRST_BAG = 178;
const uint32_t BAG_KEYED_BAGS = 4;
const uint32_t BAG_ITEM_TYPE_BAG = 3;
const uint32_t ITEM_FLAG_USABLE = 0x1000000;
const uint32_t NAME_WITH_QUANTITY = 2;
// The book page numbers the item client's request takes.
const uint32_t BOOK_PAGES_MAX = 18;

uint32_t SlotFrame(const InvBag* bag, uint32_t index) {
    return FrameGetChild(bag->frameId, INV_BAG_SLOT_CHILD_FIRST + index);
}

// The item client's bag and the panel's slots have the same size but between its resize and the
// resize message: a slot the panel has not made yet waits for that message.
void BagRefreshSlot(const InvBag* bag, uint32_t index) {
    uint32_t slotFrame = SlotFrame(bag, index);
    if (!slotFrame)
        return;
    // The index is not checked here: callers keep it below slotItems.Count().
    uint32_t item = bag->slotItems[index];
    IInvSendValue(slotFrame, INV_SLOT_MSG_SET_ITEM, item);
    // The whole flag word is sent each time, so an item that is no longer marked loses
    // INV_SLOT_MARK on the next refresh. Item 0, an empty slot, is not looked up.
    IInvSendValue(slotFrame, INV_SLOT_MSG_SET_FLAGS, item && ItemCliIsMarked(item) ? SLOT_FLAGS | INV_SLOT_MARK : SLOT_FLAGS);
}

// May change the count of slotItems before the slot frames follow, which is why users of SlotFrame
// test for 0.
void ReadItems(InvBag* bag) {
    InvBagItemsOf(bag->bagSlot, &bag->slotItems);
}

// Used for compaction, which can move many items at once, so patching single entries would not do.
void RefreshAll(InvBag* bag) {
    ReadItems(bag);
    for (uint32_t i = 0; i < bag->slotItems.Count(); ++i)
        BagRefreshSlot(bag, i);
}

// Needs slotItems read beforehand and no slot children left, since it hands out the same child
// codes from INV_BAG_SLOT_CHILD_FIRST on.
void CreateSlots(InvBag* bag) {
    for (uint32_t i = 0; i < bag->slotItems.Count(); ++i) {
        FrameCreate(bag->frameId, 0, INV_BAG_SLOT_CHILD_FIRST + i, InvSlotProc, nullptr, nullptr);
        BagRefreshSlot(bag, i);
    }
}

void SetMarked(const InvBag* bag, uint32_t item, bool marked) {
    for (uint32_t i = 0; i < bag->slotItems.Count(); ++i) {
        uint32_t slotFrame = SlotFrame(bag, i);
        // Without the test for item 0, a message naming no item would match every empty slot.
        if (item && slotFrame && bag->slotItems[i] == item)
            IInvSendValue(slotFrame, INV_SLOT_MSG_SET_MARKED, marked);
    }
}

void RefreshHotkey(const InvBag* bag) {
    if (bag->bagSlot >= BAG_KEYED_BAGS)
        return;
    uint32_t index = 0, osKey = 0;
    // Only the first key found for the command is shown; bag slot 2, for example, asks for command
    // 180.
    if (FrameKeyEnum(BAG_KEY_COMMAND_FIRST_BAG + bag->bagSlot, &index, &osKey))
        FrameSetHotkeyText(bag->frameId, ConstKeyGetName(osKey));
}

// A slot the server names must lie inside the bag as the panel knows it.
bool ValidSlot(const InvBag* bag, uint32_t slot, const char* what) {
    if (slot < bag->slotItems.Count())
        return true;
    LogMsg(2, "InvBagProc: %s names slot %u of a bag of %u", what, slot, bag->slotItems.Count());
    return false;
}

// The new contents are read first because CreateSlots takes its number of slots from them, and the
// old children go before their codes are used again. The notification stays last: the all-bags
// window answers it by building its panels again, so bag must not be used afterwards.
void Resize(InvBag* bag) {
    ReadItems(bag);
    FrameDestroyChildren(bag->frameId);
    CreateSlots(bag);
    FrameInvalidateLayout(bag->frameId);
    FrameNotify(bag->frameId, INV_BAG_NOTIFY_RESIZED, 0, nullptr);
}

// Answers false when the panel destroyed itself.
bool OnItemMessage(InvBag* bag, uint32_t msgId, const uint32_t* words) {
    // Heroes' inventories announce their bags too; the panel shows the player's.
    if (!InvIsPlayerInventory(words[0]))
        return true;
    // For the bag messages words[1] is a bag slot (a swap has the second in words[2]); for the
    // slot messages words[1] is the item, words[2] the bag slot and words[3] the slot.
    switch (msgId) {
    case UI_MSG_ITEM_BAG_COMPACTED:
        if (words[1] == bag->bagSlot)
            RefreshAll(bag);
        break;
    case UI_MSG_ITEM_BAG_SLOTS_SWAPPED:
        if (words[1] == bag->bagSlot || words[2] == bag->bagSlot) {
            // A panel keeps the bag slot it was created with, so a swap ends it rather than
            // retargeting it: swapping 0 and 2 ends both those panels and leaves that of bag 1.
            FrameDestroy(bag->frameId);
            return false;
        }
        break;
    case UI_MSG_ITEM_BAG_REMOVED:
        if (words[1] == bag->bagSlot) {
            FrameDestroy(bag->frameId);
            return false;
        }
        break;
    case UI_MSG_ITEM_BAG_RESIZED:
        if (words[1] == bag->bagSlot)
            Resize(bag);
        break;
    case UI_MSG_ITEM_SLOT_ADDED:
    case UI_MSG_ITEM_SLOT_REMOVED:
        // The bag slot is compared first, so that a slot number meant for a larger bag is not
        // logged as an error here.
        if (words[2] == bag->bagSlot && ValidSlot(bag, words[3], "a slot message")) {
            bag->slotItems[words[3]] = msgId == UI_MSG_ITEM_SLOT_ADDED ? words[1] : 0;
            BagRefreshSlot(bag, words[3]);
        }
        break;
    default: break;
    }
    return true;
}

// Reads the whole bag again but refreshes only the slots that hold the changed item.
void OnItemUpdated(InvBag* bag, uint32_t item) {
    ReadItems(bag);
    for (uint32_t i = 0; i < bag->slotItems.Count(); ++i) {
        if (item && bag->slotItems[i] == item)
            BagRefreshSlot(bag, i);
    }
}

// The first case that fits wins: a usable item is used even if it could also be equipped, and only
// an item that is neither is tried as a bag.
void OnDoubleClick(const InvBag* bag, uint32_t index) {
    uint32_t item = bag->slotItems[index];
    if (!item || !ItemCliHasDetails(item))
        return;
    ItemCliData data = {};
    ItemCliGetData(item, &data);
    if (data.flags & ITEM_FLAG_USABLE) {
        IInvBagUseItem(bag, item);
        return;
    }
    if (ItemCliIsEquippable(item)) {
        InvRequestEquipOnSelected(item);
        return;
    }
    uint32_t bagSlot = ITEM_BAG_SLOTS, count = 0;
    // A bag item already in use has no second bag slot to go to.
    if (data.type == BAG_ITEM_TYPE_BAG && !InvBagItemInUse(item, &bagSlot, &count))
        ItemCliBagEquipRequest(item, uint32_t(-1));
}

void OnBookPage(const InvBag* bag, uint32_t index, const InvBookPageDrag& page) {
    // Valid pages are 0 to 17; the book item must still exist, as it may have gone since the drag
    // began.
    if (!ItemCliHasPlayerInventory() || !ItemCliValidate(page.bookItem) || page.page >= BOOK_PAGES_MAX) {
        LogMsg(2, "InvBagProc: book page %u of item %u cannot be taken out", page.page, page.bookItem);
        return;
    }
    // The page is to land in the very slot it was dropped on, in this panel's bag.
    ItemCliBookPageRequest(page.bookItem, page.page, int32_t(bag->bagSlot), index);
}

void OnSlotNotify(const InvBag* bag, const FrameNotifyRecord& note) {
    uint32_t index = note.childCode - INV_BAG_SLOT_CHILD_FIRST;
    // A child code below the first slot wraps the unsigned index around, so the code itself is
    // tested too. This also keeps the handlers' reads of slotItems in range.
    if (note.childCode < INV_BAG_SLOT_CHILD_FIRST || index >= bag->slotItems.Count())
        return;
    switch (note.notifyId) {
    case INV_SLOT_NOTIFY_BOOK_PAGE:
        // For book pages and moves the value is a pointer to the sender's record, so the type read
        // here must match what the slot sends with that notification.
        OnBookPage(bag, index, *reinterpret_cast<const InvBookPageDrag*>(note.value));
        break;
    case INV_SLOT_NOTIFY_DOUBLE_CLICK: OnDoubleClick(bag, index); break;
    case INV_SLOT_NOTIFY_MOVE: {
        const auto& move = *reinterpret_cast<const InvSlotMove*>(note.value);
        InvRequestMove(move.item, bag->bagSlot, index, move.split != 0);
        break;
    }
    case INV_SLOT_NOTIFY_DRAG_ENDED: FrameNotify(bag->frameId, INV_BAG_NOTIFY_DRAG_ENDED, 0, nullptr); break;
    default: break;
    }
}

// The trade messages report only changes, so a panel opened in the middle of a trade has to fetch
// the items already offered.
void MarkOfferedItems(const InvBag* bag) {
    uint32_t gold = 0, count = 0;
    const TradeItem* items = nullptr;
    TradeCliGetOwnOffer(&gold, &count, &items);
    for (uint32_t i = 0; i < count && items; ++i)
        SetMarked(bag, items[i].itemId, true);
}

void BagOnCreate(const FrameMsgHdr* hdr, void* data) {
    InvBag* bag = GmPanelRecordCreate<InvBag>(hdr);
    FrameSetMouseFlags(hdr->frameId, 0, 0xFFFFFFFF);
    // The creation data points to a pointer-sized value that is the bag slot number itself, not an
    // address. It must be stored before ReadItems, which asks for that bag.
    bag->bagSlot = uint32_t(reinterpret_cast<uintptr_t>(*static_cast<void**>(data)));
    ReadItems(bag);
    CreateSlots(bag);
    if (ItemCliIsBasicBagSlot(bag->bagSlot)) {
        uint32_t bagItem = InvBagItemOf(bag->bagSlot);
        // A bag whose item has no details yet, or no name, gets no title here.
        const wchar_t* name = ItemCliHasDetails(bagItem) ? ItemCliGetName(bagItem, NAME_WITH_QUANTITY, 0) : nullptr;
        if (name)
            FrameSetTitle(hdr->frameId, name);
        RefreshHotkey(bag);
    }
    if (!(hdr->style & INV_BAG_NO_BORDER))
        FramePushClass(hdr->frameId, UiCtlPanelBorderProc, 0);
    for (uint32_t msgId : BAG_SUBSCRIPTIONS)
        FrameSubscribe(hdr->frameId, msgId);
    // Marks are sent to the slot frames and not kept in the record, so this has to follow
    // CreateSlots.
    MarkOfferedItems(bag);
}

}  // namespace

uint32_t InvBagProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    if (hdr->msgId == FRAME_MSG_CREATE) {
        BagOnCreate(hdr, data);
        return FrameDefProc(hdr, data, result);
    }
    InvBag* bag = GmPanelRecordGet<InvBag>(hdr);
    if (!bag)
        return FrameDefProc(hdr, data, result);
    const auto* words = static_cast<const uint32_t*>(data);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY: GmPanelRecordDestroy<InvBag>(hdr); break;
    case FRAME_MSG_LAYOUT: IInvBagLayout(bag, hdr->style, *static_cast<const FrameMsgLayout*>(data)); break;
    case FRAME_MSG_MEASURE: IInvBagMeasure(bag, hdr->style, *static_cast<const FrameMsgMeasure*>(data)); return 0;
    case FRAME_MSG_NOTIFY: OnSlotNotify(bag, *static_cast<const FrameNotifyRecord*>(data)); return 0;
    case FRAME_MSG_KEY_REMAP: RefreshHotkey(bag); break;
    case FRAME_MSG_DRAWN: {
        // The default procedure runs before the border is drawn, and its answer is kept to be
        // returned.
        const uint32_t answer = FrameDefProc(hdr, data, result);
        IInvDrawPanelBorder(hdr->frameId, hdr->style, data);
        return answer;
    }
    case INV_BAG_MSG_MOVE_IN: {
        const auto& move = *static_cast<const InvSlotMove*>(data);
        // A move onto the panel as a whole names no slot, so the request gets INV_SLOT_ANY in
        // place of an index.
        InvRequestMove(move.item, bag->bagSlot, INV_SLOT_ANY, move.split != 0);
        return 0;
    }
    case UI_MSG_TRADE_ITEM_ADDED:
    case UI_MSG_TRADE_ITEM_REMOVED:
        SetMarked(bag, GmPanelWord(data), hdr->msgId == UI_MSG_TRADE_ITEM_ADDED);
        break;
    case UI_MSG_ITEM_CHANGED: OnItemUpdated(bag, GmPanelWord(data)); break;
    case PREF_MSG_FLAG_CHANGED:
        if (words && words[0] == PREF_FLAG_ITEM_COLOR_BACKGROUNDS) {
            for (uint32_t i = 0; i < bag->slotItems.Count(); ++i) {
                // The preference changes no state kept here, so having the slots drawn again is
                // enough.
                if (uint32_t slotFrame = SlotFrame(bag, i))
                    FrameInvalidate(slotFrame);
            }
        }
        break;
    default:
        // The item client's bag and slot messages are recognised by their id range; a new message
        // outside it needs a case of its own. Ids inside it that OnItemMessage does not handle
        // pass on to the default procedure.
        if (hdr->msgId >= UI_MSG_ITEM_BAG_COMPACTED && hdr->msgId <= UI_MSG_ITEM_SLOT_REMOVED && words &&
            !OnItemMessage(bag, hdr->msgId, words))
            return 0;
        break;
    }
    return FrameDefProc(hdr, data, result);
}

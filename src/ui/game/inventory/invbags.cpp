// The bag tab row of inv.h: one tab per basic bag showing its bag item, the bag keys' labels, and
// what a drop on a tab does with a bag item, a worn item or any other item.
#include <utility>

#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "ui/game/gmitemhelpers.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/inventory/inv.h"
#include "ui/game/inventory/invint.h"
#include "ui/game/inventory/invitem.h"
#include "ui/game/inventory/invrequest.h"
#include "ui/game/inventory/invslot.h"
#include "ui/uiforms.h"

namespace {

// Keeps a row of inventory slots as tabs, each showing the item of one bag. TabsOnCreate makes the
// slots, reads the bag items once and subscribes; from then on the item client's messages change
// the record and RefreshTab passes the change to the slot. In the other direction, clicks and
// hovers on a tab go to the parent as bag slots and drops become requests. A drop leaves the
// record alone, so the tabs change only when the item client reports back.
const wchar_t* const TAB_NAMES[INV_BAG_TABS] = {L"Slot1", L"Slot2", L"Slot3", L"Slot4", L"Slot5"};
// Tab index to bag slot; the identity, as is its inverse.
const uint32_t s_bagMap[INV_BAG_TABS] = {0, 1, 2, 3, 4};
// The background of each tab while its bag is not open; SetOpen puts it back when another bag
// opens.
const uint32_t TAB_KINDS[INV_BAG_TABS] = {10, 12, 11, 11, 12};
const uint32_t TAB_FLAGS = INV_SLOT_ACCEPT_EMPTY_BAG | INV_SLOT_ACCEPT_FULL_BAG | INV_SLOT_ACCEPT_ITEM;
const uint32_t TABS_KEY_COMMAND_FIRST_BAG = 178;
// The key commands run from 178 to 181, for bags 0 to 3; the fifth tab has none and is sent key 0.
const uint32_t KEYED_TABS = 4;
const uint32_t TABS_ITEM_TYPE_BAG = 3;

struct BagTabs {
    uint32_t frameId;
    // The bag item of each tab, 0 for none. Write it before calling RefreshTab, which sends what
    // stands here.
    uint32_t bagItems[INV_BAG_TABS];
};

uint32_t Tab(const BagTabs* tabs, uint32_t tab) {
    return FrameGetChild(tabs->frameId, tab);
}

void RefreshTab(const BagTabs* tabs, uint32_t tab) {
    IInvSendValue(Tab(tabs, tab), INV_SLOT_MSG_SET_ITEM, tabs->bagItems[tab]);
    IInvSendValue(Tab(tabs, tab), INV_SLOT_MSG_SET_FLAGS, TAB_FLAGS);
}

void SetOpen(const BagTabs* tabs, uint32_t openBag) {
    for (uint32_t tab = 0; tab < INV_BAG_TABS; ++tab)
        IInvSendValue(Tab(tabs, tab), INV_SLOT_MSG_SET_BACKGROUND,
             s_bagMap[tab] == openBag ? INV_SLOT_BACK_BAG_TAB_OPEN : TAB_KINDS[tab]);
}

// Each bag key's label; where several keys give one command, the last one bound wins.
void RefreshKeys(const BagTabs* tabs) {
    for (uint32_t tab = 0; tab < INV_BAG_TABS; ++tab) {
        uint32_t key = 0, index = 0, osKey = 0;
        // FrameKeyEnum keeps its place in index from one call to the next. The tab test comes
        // first, so the tab without a command asks for nothing.
        while (tab < KEYED_TABS && FrameKeyEnum(TABS_KEY_COMMAND_FIRST_BAG + s_bagMap[tab], &index, &osKey))
            key = osKey;
        IInvSendValue(Tab(tabs, tab), INV_SLOT_MSG_SET_KEY, key);
    }
}

// The tab of a bag slot the item client names; INV_BAG_TABS for one that has none.
uint32_t TabOf(uint32_t bagSlot) {
    return bagSlot < INV_BAG_TABS ? bagSlot : INV_BAG_TABS;
}

// The words are the inventory and a bag slot, then the second bag slot for a swap or the bag item
// for an added bag. A removal reads no third word and clears the tab.
void OnBagMessage(BagTabs* tabs, uint32_t msgId, const uint32_t* words) {
    if (!words || !InvIsPlayerInventory(words[0]))
        return;
    uint32_t first = TabOf(words[1]);
    if (msgId == UI_MSG_ITEM_BAG_SLOTS_SWAPPED) {
        uint32_t second = TabOf(words[2]);
        if (first == INV_BAG_TABS || second == INV_BAG_TABS)
            return;
        std::swap(tabs->bagItems[first], tabs->bagItems[second]);
        RefreshTab(tabs, first);
        RefreshTab(tabs, second);
        return;
    }
    if (first == INV_BAG_TABS)
        return;
    tabs->bagItems[first] = msgId == UI_MSG_ITEM_BAG_ADDED ? words[2] : 0;
    RefreshTab(tabs, first);
}

// An empty bag in use that is dropped on a tab without a bag also takes the slot request below,
// since there is no bag to put it in.
void DropBagItem(const BagTabs* tabs, uint32_t tab, const InvSlotMove& move) {
    uint32_t target = s_bagMap[tab];
    // Filled in by InvBagItemInUse with the bag slot the item provides and the number of items in
    // that bag; read only when it answers yes.
    uint32_t provided = ITEM_BAG_SLOTS, count = 0;
    if (InvBagItemInUse(move.item, &provided, &count)) {
        // An empty bag goes into the tab's bag; one holding items trades places with it.
        if (!count && tabs->bagItems[tab])
            ItemCliMoveBagItem(move.item, int32_t(target), INV_SLOT_ANY);
        else
            ItemCliBagSlotRequest(int32_t(provided), int32_t(tab));
        return;
    }
    // A bag item not in use is stored in the tab's bag like other items; on an empty tab it is
    // equipped as that tab's bag.
    if (tabs->bagItems[tab])
        InvRequestMove(move.item, target, INV_SLOT_ANY, move.split != 0);
    else
        ItemCliBagEquipRequest(move.item, tab);
}

void Drop(const BagTabs* tabs, uint32_t tab, const InvSlotMove& move) {
    if (!ItemCliHasPlayerInventory() || !ItemCliValidate(move.item))
        return;
    uint32_t target = s_bagMap[tab];
    ItemCliData data = {};
    ItemCliGetData(move.item, &data);
    // Bag items are sorted out first, as they may be in use as a bag, which the worn and plain
    // cases below do not look at.
    if (data.type == TABS_ITEM_TYPE_BAG) {
        DropBagItem(tabs, tab, move);
        return;
    }
    uint32_t equipSlot = ItemCliGetEquippedSlot(move.item);
    // ITEM_EQUIP_SLOTS stands for an item that is not worn. A worn one ends here, even when no
    // agent is found to move it from, and is not tried as a plain move.
    if (equipSlot != ITEM_EQUIP_SLOTS) {
        if (uint32_t agent = GmItemGetInventoryAgent(ItemCliItemGetInventoryId(move.item)))
            GmItemMoveAgentItemToBag(agent, equipSlot, int32_t(target), INV_SLOT_ANY);
        return;
    }
    InvRequestMove(move.item, target, INV_SLOT_ANY, move.split != 0);
}

void OnTabNotify(const BagTabs* tabs, const FrameNotifyRecord& note) {
    uint32_t tab = note.childCode;
    // The child code is the tab index because TabsOnCreate creates the slots that way; other
    // children are passed over.
    if (tab >= INV_BAG_TABS)
        return;
    switch (note.notifyId) {
    case INV_SLOT_NOTIFY_CLICK: FrameNotify(tabs->frameId, INV_BAGS_NOTIFY_CLICKED, s_bagMap[tab], nullptr); break;
    case INV_SLOT_NOTIFY_HOVER: FrameNotify(tabs->frameId, INV_BAGS_NOTIFY_HOVERED, s_bagMap[tab], nullptr); break;
    case INV_SLOT_NOTIFY_MOVE: Drop(tabs, tab, *reinterpret_cast<const InvSlotMove*>(note.value)); break;
    default: break;
    }
}

void TabsOnCreate(const FrameMsgHdr* hdr) {
    BagTabs* tabs = GmPanelRecordCreate<BagTabs>(hdr);
    FrameSetMouseFlags(hdr->frameId, 0, 0xFFFFFFFF);
    for (uint32_t tab = 0; tab < INV_BAG_TABS; ++tab)
        FrameCreate(hdr->frameId, 0, tab, InvSlotProc, nullptr, TAB_NAMES[tab]);
    FrameCreate(hdr->frameId, 0, INV_BAGS_CHILD_TRASH, InvTrashProc, nullptr, L"Trash");
    FrameLoadForm(hdr->frameId, UI_FORM_INVENTORY_BAGS);
    for (uint32_t tab = 0; tab < INV_BAG_TABS; ++tab) {
        tabs->bagItems[tab] = InvBagItemOf(s_bagMap[tab]);
        RefreshTab(tabs, tab);
        IInvSendValue(Tab(tabs, tab), INV_SLOT_MSG_SET_BACKGROUND, TAB_KINDS[tab]);
    }
    RefreshKeys(tabs);
    for (uint32_t msgId : {UI_MSG_ITEM_BAG_ADDED, UI_MSG_ITEM_BAG_SLOTS_SWAPPED, UI_MSG_ITEM_BAG_REMOVED, FRAME_MSG_KEY_REMAP})
        FrameSubscribe(hdr->frameId, msgId);
}

}  // namespace

uint32_t InvBagsProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    if (hdr->msgId == FRAME_MSG_CREATE) {
        TabsOnCreate(hdr);
        return FrameDefProc(hdr, data, result);
    }
    BagTabs* tabs = GmPanelRecordGet<BagTabs>(hdr);
    if (!tabs)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY: GmPanelRecordDestroy<BagTabs>(hdr); break;
    case FRAME_MSG_NOTIFY: OnTabNotify(tabs, *static_cast<const FrameNotifyRecord*>(data)); return 0;
    case FRAME_MSG_KEY_REMAP: RefreshKeys(tabs); break;
    // The bag slot itself is passed in the data pointer, not the address of one.
    case INV_BAGS_MSG_SET_OPEN: SetOpen(tabs, uint32_t(reinterpret_cast<uintptr_t>(data))); return 0;
    case UI_MSG_ITEM_BAG_ADDED:
    case UI_MSG_ITEM_BAG_SLOTS_SWAPPED:
    case UI_MSG_ITEM_BAG_REMOVED: OnBagMessage(tabs, hdr->msgId, static_cast<const uint32_t*>(data)); break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

// The vendor pages' list of the player's own items of vnplayerinventory.h.
#include "ui/game/vendor/vnplayerinventory.h"

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frform.h"
#include "engine/text/text.h"
#include "ui/game/gmgold.h"
#include "ui/game/vendor/vnbagselect.h"
#include "ui/game/vendor/vnint.h"
#include "ui/game/vendor/vnitem.h"
#include "ui/uictlborder.h"
#include "ui/uictlskins.h"
#include "ui/uiforms.h"

namespace vnplayerinventory {

// Shows the player's equipped items and bags as groups in one list and keeps one row selected
// while a shown one exists. Each group is a header and a nested item list inside the outer list,
// with rows keyed by item id. Fill loads the inventory at creation, and the item client's messages
// then drive AddItem, RemoveItem and Refilter. The bag selector switches whole groups while the
// creator's filter hides single rows, and a row must pass both to be selected. Select is the one
// place that changes the selection and tells the parent.
const TextId TEXT_GOLD = 1043, TEXT_EMPTY_GROUP = 1041, TEXT_EQUIPPED = 1042, TEXT_EMPTY = 1;
const uint32_t GOLD_LABEL_STYLE = CTLTEXT_STYLE_BOTTOM;
const uint32_t GOLD_STYLE = GM_GOLD_STYLE_CARRIED | GM_GOLD_STYLE_NO_DRAG;
const uint32_t LIST_STYLE = 0x20000;
const uint32_t HEADER_STYLE = CTLTEXT_STYLE_ONE_LINE | CTLTEXT_STYLE_VCENTER | CTLTEXT_STYLE_CENTER;
const uint32_t BAG_NAME_FLAGS = 2;
// Items of this type (the held bundles) are never the player's to hand over.
const uint32_t ITEM_TYPE_UNLISTED = 6;
const float LINE = 24;

// The groups in list order: the equipped items, then the bags. A group's index in this order is
// its header's child code in the list; its item list's code follows the headers.
const uint32_t GROUPS[] = {VN_BAG_SELECT_GROUP_EQUIPPED, 0, 1, 2, 3, 4};
// Six groups: the headers take the codes 0 to 5, and the item lists 7 to 12.
const int32_t GROUP_COUNT = int32_t(sizeof(GROUPS) / sizeof(GROUPS[0]));
// As m_selectedGroup it means that nothing is selected; from the lookups it means not found.
const int32_t NO_GROUP = -1;
const uint32_t FIRST_LIST_CODE = GROUP_COUNT + 1;

// The item client's payloads the list reads.
struct SlotChange {
    // Checked against the player's inventory, since changes to other inventories can arrive by the
    // same messages.
    uint32_t owner;
    uint32_t item;
    uint32_t place;  // bag slot, or equipment slot of the equipment messages
};

bool IsPlayerInventory(uint32_t owner) {
    return ItemCliHasPlayerInventory() && owner == ItemCliGetPlayerInventory();
}

uint32_t HeaderCode(int32_t group) {
    return uint32_t(group);
}

uint32_t ListCode(int32_t group) {
    return FIRST_LIST_CODE + uint32_t(group);
}

// The group index of bag `bag`.
int32_t BagGroup(uint32_t bag) {
    // The equipped items hold index 0, so bag 0 is group 1 and bag 4 is group 5.
    return int32_t(bag) + 1;
}

class PlayerInventory : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        ASSERT_MSG(createParam, "msg.createParam");
        // Copied, because the filter and the row procedure are used long after creation. Whatever
        // `filterWord` refers to must live as long as the list.
        m_create = *static_cast<const VnPlayerInventoryCreate*>(createParam);
        FrameSubscribe(m_frameId, UI_MSG_ITEM_SLOT_ADDED);
        FrameSubscribe(m_frameId, UI_MSG_ITEM_EQUIP_SLOT_ADDED);
        FrameSubscribe(m_frameId, UI_MSG_ITEM_SLOT_REMOVED);
        FrameSubscribe(m_frameId, UI_MSG_ITEM_EQUIP_SLOT_REMOVED);
        FrameSubscribe(m_frameId, UI_MSG_ITEM_CHANGED);
        BuildChildren();
        // The groups' switches must be known before Fill, because AddItem selects the first row it
        // finds shown. The headers are refreshed here too: Fill touches only the groups that
        // receive an item, and the others need their empty text.
        for (int32_t group = 0; group < GROUP_COUNT; ++group) {
            uint32_t shown = 0;
            FrameSendMessage(Child(VN_PLAYER_INVENTORY_CHILD_BAG_SELECT), VN_BAG_SELECT_MSG_IS_SHOWN,
                             reinterpret_cast<void*>(uintptr_t(GROUPS[group])), &shown);
            ShowGroup(group, shown != 0);
            RefreshHeader(group);
        }
        Fill();
        FrameLoadForm(m_frameId, UI_FORM_VN_PLAYER_INVENTORY);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY: OnChildNotify(*static_cast<const FrameNotifyRecord*>(data)); break;
        case VN_PLAYER_INVENTORY_MSG_GET_ROW: {
            const auto& query = *static_cast<const VnPlayerInventoryRow*>(data);
            ASSERT_MSG(query.itemId, "itemId");
            ASSERT_MSG(query.frameId, "itemFrame");
            // Only bags are searched, so an equipped item answers 0 here and false in the query
            // below.
            const int32_t group = BagGroupOf(query.itemId);
            *query.frameId = group == NO_GROUP ? 0 : Row(group, query.itemId);
            break;
        }
        case VN_PLAYER_INVENTORY_MSG_IS_SHOWN: {
            const auto& query = *static_cast<const VnPlayerInventoryShown*>(data);
            ASSERT_MSG(query.itemId, "itemId");
            ASSERT_MSG(query.shown, "itemIsShown");
            // Tells whether the row itself is shown in its group's list; m_shown, the group's own
            // switch, is not consulted.
            const int32_t group = BagGroupOf(query.itemId);
            *query.shown = group != NO_GROUP && CtlFrameListIsItemShown(GroupList(group), query.itemId);
            break;
        }
        case UI_MSG_ITEM_SLOT_ADDED:
        case UI_MSG_ITEM_SLOT_REMOVED: {
            const auto& change = *static_cast<const SlotChange*>(data);
            // Slots beyond the listed bags have no group, and BagGroup would give an index past
            // the end of m_shown.
            if (!IsPlayerInventory(change.owner) || change.place >= VN_BAG_SELECT_BAGS)
                break;
            if (hdr->msgId == UI_MSG_ITEM_SLOT_ADDED)
                AddItem(BagGroup(change.place), change.item);
            else
                RemoveItem(BagGroup(change.place), change.item);
            break;
        }
        case UI_MSG_ITEM_EQUIP_SLOT_ADDED:
        case UI_MSG_ITEM_EQUIP_SLOT_REMOVED: {
            const auto& change = *static_cast<const SlotChange*>(data);
            if (!IsPlayerInventory(change.owner))
                break;
            // Equipment slots all share group 0, so the slot number in `place` is not needed.
            if (hdr->msgId == UI_MSG_ITEM_EQUIP_SLOT_ADDED)
                AddItem(0, change.item);
            else
                RemoveItem(0, change.item);
            break;
        }
        // The payload is the bare item id, without an owner; Refilter drops items that have no row
        // here.
        case UI_MSG_ITEM_CHANGED: Refilter(*static_cast<const uint32_t*>(data)); break;
        // Returns false although it did its work, so the message is not reported as handled.
        case FRAME_MSG_LAYOUT: Layout(*static_cast<const FrameMsgLayout*>(data)); return false;
        default: return false;
        }
        *answer = 0;
        return true;
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    uint32_t List() const { return CtlViewGetPageFrame(Child(VN_PLAYER_INVENTORY_CHILD_LIST)); }
    // The outer list's row for a group's list code is itself a frame list, which holds the item
    // rows.
    uint32_t GroupList(int32_t group) const { return CtlFrameListGetItemFrameId(List(), ListCode(group)); }
    uint32_t Row(int32_t group, uint32_t itemId) const {
        return CtlFrameListGetItemFrameId(GroupList(group), itemId);
    }
    // Both conditions count: a row that passes the filter is still out of sight while its group is
    // switched off.
    bool IsRowShown(int32_t group, uint32_t itemId) const {
        return m_shown[group] && CtlFrameListIsItemShown(GroupList(group), itemId);
    }

    void BuildChildren() {
        const uint32_t label = FrameCreate(m_frameId, GOLD_LABEL_STYLE, VN_PLAYER_INVENTORY_CHILD_GOLD_LABEL,
                                           CtlTextProc, nullptr, L"TxtGold");
        CtlTextSetCodedText(label, TextEncode(TEXT_GOLD));
        CtlTextSetColor(label, GM_GOLD_COLOR);
        FrameCreate(m_frameId, GOLD_STYLE, VN_PLAYER_INVENTORY_CHILD_GOLD, GmGoldProc, nullptr, L"GoldInv");
        FrameCreate(m_frameId, m_create.bagSelectStyle, VN_PLAYER_INVENTORY_CHILD_BAG_SELECT, VnBagSelectProc,
                    nullptr, L"BagSelect");
        CtlViewChild page = {0, CtlFrameListProc, nullptr};
        const uint32_t view =
            FrameCreate(m_frameId, LIST_STYLE, VN_PLAYER_INVENTORY_CHILD_LIST, UiCtlViewProc, &page, L"ListItems");
        FramePushClass(view, UiCtlBorderProc, 0);
        // Header and list are added in pairs so that each header stands directly above its items.
        // They exist from the start, even for empty groups, and later code only shows or hides
        // them.
        for (int32_t group = 0; group < GROUP_COUNT; ++group) {
            CtlFrameListAddItem(List(), HEADER_STYLE, HeaderCode(group), UiCtlHeaderTextProc, nullptr);
            CtlFrameListAddItem(List(), 0, ListCode(group), CtlFrameListProc, nullptr);
        }
    }

    void Fill() {
        if (!ItemCliHasPlayerInventory())
            return;
        // Equipped items come first, in the order of the groups, so the initial selection falls on
        // the first shown row from the top.
        for (uint32_t slot = 0; slot < ITEM_EQUIP_SLOTS; ++slot) {
            if (const uint32_t item = ItemCliGetEquippedItem(slot))
                AddItem(0, item);
        }
        for (uint32_t bag = 0; bag < VN_BAG_SELECT_BAGS; ++bag) {
            TArray<uint32_t> items;
            ItemCliInventoryGetBag(int32_t(bag), &items);
            for (uint32_t i = 0; i < items.Count(); ++i) {
                if (items[i])
                    AddItem(BagGroup(bag), items[i]);
            }
        }
    }

    // The header names the group, and says so when nothing of it is shown.
    void RefreshHeader(int32_t group) const {
        const wchar_t* name = TextEncode(TEXT_EQUIPPED);
        if (group) {
            // For a bag group, GROUPS gives the bag number. A missing or unknown bag item leaves
            // the header with the TEXT_EMPTY name.
            const uint32_t bagItem = ItemCliHasPlayerInventory() ? ItemCliInventoryGetBagItem(GROUPS[group]) : 0;
            name = bagItem && ItemCliValidate(bagItem) ? ItemCliGetName(bagItem, BAG_NAME_FLAGS, 0)
                                                       : TextEncode(TEXT_EMPTY);
        }
        uint32_t row = 0, code = 0;
        // Asks for the first shown row, so a bag whose items are all filtered out reads as empty
        // too.
        CtlFrameListGetShownItemRelative(GroupList(group), CTL_FRAMELIST_FIRST, 0, &row, &code);
        const uint32_t header = CtlFrameListGetItemFrameId(List(), HeaderCode(group));
        CtlTextSetCodedText(header, row ? name : TextEncodeArgs(TEXT_EMPTY_GROUP, TEXT_PARAM_SEG1, name, TEXT_PARAM_END));
    }

    void ShowGroup(int32_t group, bool show) {
        // The flag and the two outer rows change together; ShownNeighbour and IsRowShown trust the
        // flag instead of asking the outer list.
        m_shown[group] = show;
        CtlFrameListShowItem(List(), HeaderCode(group), show);
        CtlFrameListShowItem(List(), ListCode(group), show);
    }

    bool IsHidden(uint32_t itemId) const {
        // The filter returns true for an item to hide; without a filter, everything is shown.
        return m_create.filter && m_create.filter(itemId, m_create.filterWord);
    }

    // The group of a bag that lists the item, NO_GROUP for none.
    int32_t BagGroupOf(uint32_t itemId) const {
        for (int32_t group = 1; group < GROUP_COUNT; ++group) {
            if (Row(group, itemId))
                return group;
        }
        return NO_GROUP;
    }

    // The equipped group is tried first, then the bags. AddItem keeps an item in one group at a
    // time, so the first match is the only one.
    int32_t GroupOf(uint32_t itemId) const {
        return Row(0, itemId) ? 0 : BagGroupOf(itemId);
    }

    void AddItem(int32_t group, uint32_t itemId) {
        ItemCliData data;
        ItemCliGetData(itemId, &data);
        if (!itemId || data.type == ITEM_TYPE_UNLISTED)
            return;
        // An item listed already is being moved, so its old row goes first. If that row was the
        // selected one, RemoveItem passes the selection to a neighbour, and the item gets it back
        // only when no other row could take it.
        const int32_t listed = GroupOf(itemId);
        if (listed != NO_GROUP)
            RemoveItem(listed, itemId);
        const uint32_t list = GroupList(group);
        // The row is added even when the filter hides it, so that Refilter can show it later
        // without building it again.
        CtlFrameListAddItem(list, 0, itemId, m_create.rowProc, &itemId);
        if (IsHidden(itemId))
            CtlFrameListShowItem(list, itemId, false);
        RefreshHeader(group);
        // The first visible item to arrive in a list without a selection becomes the selection.
        if (m_selectedGroup == NO_GROUP && IsRowShown(group, itemId))
            Select(group, itemId);
        // Sent for filtered rows too, and for each item during Fill, while the list is still being
        // created.
        FrameNotify(m_frameId, VN_PLAYER_INVENTORY_NOTIFY_ADDED, itemId, nullptr);
    }

    void RemoveItem(int32_t group, uint32_t itemId) {
        // A removal can follow the item's addition elsewhere. Moved from bag 0 to bag 1 with the
        // addition reported first, it has left group 1 by then, and this check keeps its new row
        // in group 2 untouched.
        if (!Row(group, itemId))
            return;
        // Must precede the removal: the neighbours are looked up relative to the selected row,
        // which has to be in the list still.
        if (itemId == m_selected && group == m_selectedGroup)
            MoveSelection();
        CtlFrameListRemoveItem(GroupList(group), itemId);
        RefreshHeader(group);
    }

    // A changed item may pass the filter now, or no longer; the selection leaves a row it hides.
    void Refilter(uint32_t itemId) {
        // Item 0 must not be looked up; it stands for no item.
        const int32_t group = itemId ? GroupOf(itemId) : NO_GROUP;
        if (group == NO_GROUP)
            return;
        const bool show = !IsHidden(itemId);
        // Most changes do not alter what the filter says, and then neither the selection nor the
        // header needs work.
        if (show == CtlFrameListIsItemShown(GroupList(group), itemId))
            return;
        CtlFrameListShowItem(GroupList(group), itemId, show);
        // The row is hidden by now but still listed, so it serves as the starting point while no
        // longer being a candidate.
        if (!show && itemId == m_selected)
            MoveSelection();
        // A row that appears takes the selection only if there is none and its group is switched
        // on.
        if (show && m_selectedGroup == NO_GROUP && m_shown[group])
            Select(group, itemId);
        RefreshHeader(group);
    }

    void Select(int32_t group, uint32_t itemId) {
        // Pressing the selected row again sends nothing, neither to the row nor to the parent.
        if (group == m_selectedGroup && itemId == m_selected)
            return;
        if (m_selectedGroup != NO_GROUP) {
            // The old row may be gone from its list, in which case there is nothing to deselect.
            if (const uint32_t row = Row(m_selectedGroup, m_selected))
                FrameSendMessage(row, VN_ITEM_MSG_DESELECT, nullptr, nullptr);
        }
        // Both fields are set before the new row and the parent are told, so that code they call
        // back into sees the new selection.
        m_selectedGroup = group;
        m_selected = itemId;
        if (group == NO_GROUP) {
            FrameNotify(m_frameId, VN_PLAYER_INVENTORY_NOTIFY_SELECTED, 0, nullptr);
            return;
        }
        FrameSendMessage(Row(group, itemId), VN_ITEM_MSG_SELECT, nullptr, nullptr);
        // The parent gets the address of this local, which is valid only during the notification;
        // it must copy the id. Without a selection the value is 0 instead of an address.
        uint32_t selected = itemId;
        FrameNotify(m_frameId, VN_PLAYER_INVENTORY_NOTIFY_SELECTED, reinterpret_cast<uintptr_t>(&selected), nullptr);
    }

    // The shown row next to `itemId` (0: the first, respectively last) in a shown group.
    uint32_t ShownNeighbour(int32_t group, uint32_t itemId, bool forward) const {
        // A group that is switched off offers no row at all, which is how the selection leaves a
        // group just hidden.
        if (!m_shown[group])
            return 0;
        // With item 7 and `forward`, the row after 7 is sought; with item 0, the first row of the
        // group.
        const uint32_t relation = itemId ? (forward ? CTL_FRAMELIST_NEXT : CTL_FRAMELIST_PREV)
                                         : (forward ? CTL_FRAMELIST_FIRST : CTL_FRAMELIST_LAST);
        uint32_t row = 0, code = 0;
        CtlFrameListGetShownItemRelative(GroupList(group), relation, itemId, &row, &code);
        return row ? code : 0;
    }

    // The selected row goes or is hidden: the next shown row after it, else the one before it,
    // else nothing.
    void MoveSelection() {
        const int32_t start = m_selectedGroup == NO_GROUP ? 0 : m_selectedGroup;
        // Only the starting group is searched from the selected row; each later group is searched
        // from its first row. With no selection, m_selected is 0 and the starting group is
        // searched from its top as well.
        for (int32_t group = start; group < GROUP_COUNT; ++group) {
            if (const uint32_t item = ShownNeighbour(group, group == start ? m_selected : 0, true)) {
                Select(group, item);
                return;
            }
        }
        if (m_selectedGroup != NO_GROUP) {
            if (const uint32_t item = ShownNeighbour(start, m_selected, false)) {
                Select(start, item);
                return;
            }
            // Walks upwards and wraps around until it is back at the start. From group 2 it visits
            // 1, 0, 5, 4, 3; the last three had no shown row in the forward search, so in effect
            // the groups above decide.
            for (int32_t group = (start + GROUP_COUNT - 1) % GROUP_COUNT; group != start;
                 group = (group + GROUP_COUNT - 1) % GROUP_COUNT) {
                if (const uint32_t item = ShownNeighbour(group, 0, false)) {
                    Select(group, item);
                    return;
                }
            }
        }
        // No shown row is left in any group; the parent is told with a value of 0.
        Select(NO_GROUP, 0);
    }

    static int32_t GroupIndex(uint32_t group) {
        for (int32_t index = 0; index < GROUP_COUNT; ++index) {
            if (GROUPS[index] == group)
                return index;
        }
        return NO_GROUP;
    }

    void OnChildNotify(const FrameNotifyRecord& note) {
        if (note.childCode == VN_PLAYER_INVENTORY_CHILD_BAG_SELECT) {
            // The selector reports its own group value, which must be turned into an index: bag 0
            // is index 1, not 0. Unknown values are ignored.
            const int32_t group = GroupIndex(uint32_t(note.value));
            if (group == NO_GROUP)
                return;
            if (note.notifyId == VN_BAG_SELECT_NOTIFY_SHOWN) {
                ShowGroup(group, true);
                RefreshHeader(group);
                // With a selection elsewhere, showing a group leaves it alone; otherwise the
                // group's first shown row is taken.
                if (m_selectedGroup == NO_GROUP) {
                    if (const uint32_t item = ShownNeighbour(group, 0, true))
                        Select(group, item);
                }
            } else if (note.notifyId == VN_BAG_SELECT_NOTIFY_HIDDEN) {
                // The flag must be cleared before MoveSelection, or the selection could settle on
                // another row of the group being hidden.
                ShowGroup(group, false);
                if (group == m_selectedGroup)
                    MoveSelection();
            }
            return;
        }
        if (note.childCode != VN_PLAYER_INVENTORY_CHILD_LIST || note.notifyId != CTL_FRAMELIST_NOTIFY_ITEM)
            return;
        // A row's notification comes through its group's list and the outer list.
        const auto& groupNote = *reinterpret_cast<const FrameNotifyRecord*>(note.value);
        // Codes below 7 belong to the headers, whose notifications carry no item.
        if (groupNote.childCode < FIRST_LIST_CODE || groupNote.notifyId != CTL_FRAMELIST_NOTIFY_ITEM)
            return;
        // Code 9, for example, gives index 2, the group of bag 1.
        const int32_t group = int32_t(groupNote.childCode - FIRST_LIST_CODE);
        const auto& rowNote = *reinterpret_cast<const FrameNotifyRecord*>(groupNote.value);
        // The child code of a row is its item id, as AddItem created it. A double click is only
        // passed on to the parent and does not itself change the selection.
        if (rowNote.notifyId == VN_ITEM_NOTIFY_PRESSED)
            Select(group, rowNote.childCode);
        else if (rowNote.notifyId == VN_ITEM_NOTIFY_DOUBLE_CLICKED)
            FrameNotify(m_frameId, VN_PLAYER_INVENTORY_NOTIFY_ACTIVATED, rowNote.childCode, nullptr);
    }

    void Layout(const FrameMsgLayout& layout) const {
        const float width = layout.clientWidth, height = layout.clientHeight;
        Vec2 selector = {0, 0};
        // The selector sets its own height, and the list begins where it ends. With a height of
        // 480 and a selector 30 high, the list gets 480 - 24 - 30 = 426.
        FrameMeasure(&selector, Child(VN_PLAYER_INVENTORY_CHILD_BAG_SELECT), Vec2{width, height});
        FrameSetRect(Child(VN_PLAYER_INVENTORY_CHILD_BAG_SELECT), Vec2{0, 0}, selector);
        FrameSetRect(Child(VN_PLAYER_INVENTORY_CHILD_GOLD_LABEL), Vec2{0, height - LINE}, Vec2{width / 2, LINE});
        FrameSetRect(Child(VN_PLAYER_INVENTORY_CHILD_GOLD), Vec2{width / 2, height - LINE}, Vec2{width / 2, LINE});
        const float listHeight = height - LINE - selector.y;
        FrameSetRect(Child(VN_PLAYER_INVENTORY_CHILD_LIST), Vec2{0, selector.y},
                     Vec2{width, listHeight > 0 ? listHeight : 0});
    }

    VnPlayerInventoryCreate m_create = {};
    // By group index, not by bag number; written only by ShowGroup.
    bool m_shown[GROUP_COUNT] = {};
    // Changes together with m_selected, in Select: NO_GROUP goes with item 0, and any other group
    // with an item id.
    int32_t m_selectedGroup = NO_GROUP;
    uint32_t m_selected = 0;
};

}  // namespace vnplayerinventory

uint32_t VnPlayerInventoryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<vnplayerinventory::PlayerInventory>(hdr, data, result);
}

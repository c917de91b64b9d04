// The lists of the PvP equipment window (pvpitem.h): the PvP items of a category page, or the
// upgrades of one kind that fit the chosen item, each entry a record of the constant tables.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/account/accountcli.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/const/constitem.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/dialog/gmdlglayout.h"
#include "ui/game/dialog/pvpitem.h"
#include "ui/game/dialog/pvpitemint.h"
#include "ui/game/gmapi.h"
#include "ui/uictlskins.h"

namespace pvpitemlist {

// Keeps a heading and a scrolling frame list whose entries are coded by their index in the
// constant tables. Creation only builds the frames and subscriptions; entries appear when a
// retarget message names agent, page, item type, profession and slot, which clears the list,
// filters the table and resets the selection. Presses and decode reports climb from the entries
// through the view into OnNotify, which either updates the selection and tells the parent, or
// counts towards the delayed scroll. Attribute, unlock and equipment messages refresh entries in
// place without rebuilding the list.
const int PVP_WARNING = 2;
const uint32_t LIST_CHILD_HEADING = 0;
const uint32_t LIST_CHILD_VIEW = 1;
const uint32_t VIEW_STYLE = CTL_VIEW_STYLE_SCROLL_ON_RIGHT;
const int32_t HEADING_TEXT_STYLE = 8;
const uint32_t TEXT_UPGRADES_FOR = 54505;
const uint32_t TEXT_ITEMS = 394;
// Item pages from this one on list items for the controlled character only; weapons for heroes too.
const uint32_t FIRST_ARMOUR_PAGE = 3;
const int32_t NONE = -1;
// Once every entry has its texts, the selection is scrolled into view this much later.
const uint32_t TIMER_SHOW_SELECTION = 1;
const float SHOW_SELECTION_SECONDS = 0.25f;

// An entry's order: entry 0 and (items) met requirements or (upgrades) unlocked ones first.
uint32_t SortByRank(uint32_t frameA, uint32_t frameB) {
    uint64_t a = 0, b = 0;
    FrameSendMessage(frameA, PVP_ITEM_ENTRY_MSG_GET_RANK, nullptr, &a);
    FrameSendMessage(frameB, PVP_ITEM_ENTRY_MSG_GET_RANK, nullptr, &b);
    // 1 means that A belongs behind B. Equal ranks answer 0 in both directions, so two equal
    // entries are never each said to belong behind the other.
    return a > b ? 1 : 0;
}

class List : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        const PvpItemListCreate& create = *static_cast<const PvpItemListCreate*>(createParam);
        m_kind = create.kind;
        m_mask = create.mask;
        const uint32_t heading = FrameCreate(m_frameId, 0, LIST_CHILD_HEADING, CtlTextProc, nullptr, nullptr);
        FrameSetTextStyle(heading, HEADING_TEXT_STYLE);
        CtlViewChild page = {CTL_FRAMELIST_STYLE_FIT_WIDTH, CtlFrameListProc, nullptr};
        FrameCreate(m_frameId, VIEW_STYLE, LIST_CHILD_VIEW, UiCtlViewProc, &page, nullptr);
        CtlFrameListSetSortHandler(Page(), SortByRank);
        FrameSubscribe(m_frameId, UI_MSG_CHAR_ATTRIB_CHANGED);
        FrameSubscribe(m_frameId, PVP_ITEM_UI_MSG_UNLOCK_ADDED);
        // Worn equipment matters only to entry 0 of an item list, which shows the worn item; an
        // upgrade list takes nothing from these messages.
        if (m_kind == PVP_ITEM_LIST_ITEMS) {
            for (uint32_t msgId : {UI_MSG_ITEM_SLOT_ADDED, UI_MSG_ITEM_SLOT_REMOVED, UI_MSG_ITEM_EQUIP_SLOT_REMOVED})
                FrameSubscribe(m_frameId, msgId);
        }
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        switch (hdr->msgId) {
        // The answer is -1 when nothing is selected, which differs from 0, the code of entry 0.
        case PVP_ITEM_LIST_MSG_GET_SELECTED:
            *static_cast<int32_t*>(result) = m_selected;
            *answer = 0;
            return true;
        case PVP_ITEM_LIST_MSG_HAS_ENTRIES:
            *static_cast<uint32_t*>(result) = CtlFrameListIsEmpty(Page()) ? 0 : 1;
            *answer = 0;
            return true;
        case PVP_ITEM_LIST_MSG_SELECT: {
            Select(*static_cast<const int32_t*>(data));
            *answer = 0;
            return true;
        }
        case PVP_ITEM_LIST_MSG_RETARGET:
            Retarget(*static_cast<const PvpItemListTarget*>(data));
            *answer = 0;
            return true;
        case PVP_ITEM_LIST_MSG_REFRESH:
            RefreshEntries();
            *answer = 0;
            return true;
        // Either event can change an entry's colours and rank, but not which records fit the
        // target. Refreshing and sorting is therefore enough, and the selection stays.
        case UI_MSG_CHAR_ATTRIB_CHANGED:
        case PVP_ITEM_UI_MSG_UNLOCK_ADDED:
            RefreshEntries();
            return false;
        case UI_MSG_ITEM_SLOT_ADDED:
        case UI_MSG_ITEM_SLOT_REMOVED:
        case UI_MSG_ITEM_EQUIP_SLOT_REMOVED:
            RefreshEquipped();
            return false;
        case FRAME_MSG_NOTIFY:
            OnNotify(*static_cast<const FrameNotifyRecord*>(data));
            return false;
        case FRAME_MSG_TIMER:
            if (static_cast<const FrameMsgTimer*>(data)->code == TIMER_SHOW_SELECTION)
                ShowSelection();
            return false;
        case FRAME_MSG_LAYOUT: LayOut(*static_cast<const FrameMsgLayout*>(data)); return false;
        default: return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    uint32_t Page() const { return CtlViewGetPageFrame(Child(LIST_CHILD_VIEW)); }
    // Codes are table indices. The result is 0 when the list has no such entry, which Select and
    // RefreshEquipped rely on.
    uint32_t Entry(uint32_t code) const { return CtlFrameListGetItemFrameId(Page(), code); }

    void Add(uint32_t index) {
        PvpItemEntryCreate create = {m_kind, index, m_target.agent, m_target.slot};
        // One decode report is expected per entry, matching the single report that an entry sends.
        ++m_awaitingDecode;
        CtlFrameListAddItem(Page(), 0, index, PvpItemListEntryProc, &create);
    }

    // A record has to pass each test: usable, sharing a bit with the list's mask, meant for any
    // profession or the agent's own, and of a type that goes into the target slot and belongs to
    // the page's category. Even a mask of all ones leaves out a record whose own list mask is 0.
    bool ItemListed(uint32_t index) const {
        const ConstItemPvp& item = *ConstItemPvpGetItem(index);
        const uint32_t type = item.data[PVP_ITEM_WORD_TYPE];
        const uint32_t profession = item.data[PVP_ITEM_WORD_PROFESSION];
        return item.data[PVP_ITEM_WORD_USABLE] && (item.data[PVP_ITEM_WORD_LIST_MASK] & m_mask) &&
               (profession == PVP_ITEM_ANY_PROFESSION || profession == m_target.profession) &&
               ItemCliTypeGetEquipSlot(type) == m_target.slot && PvpItemTypeInCategory(m_target.page, type);
    }

    // The mask separates upgrades by kind, so lists with different masks can divide one table
    // among them. The target's item type decides what fits; its slot and page play no part here.
    bool UpgradeListed(uint32_t index) const {
        const ConstItemPvpUnlock& upgrade = *ConstItemPvpGetUnlock(index);
        const uint32_t profession = upgrade.data[PVP_UNLOCK_WORD_PROFESSION];
        return upgrade.data[PVP_UNLOCK_WORD_USABLE] &&
               !(upgrade.data[PVP_UNLOCK_WORD_FLAGS] & PVP_UNLOCK_FLAG_NEVER_LISTED) &&
               (upgrade.data[PVP_UNLOCK_WORD_KIND] & m_mask) &&
               (profession == PVP_ITEM_ANY_PROFESSION || profession == m_target.profession) &&
               PvpItemUpgradeFits(m_target.itemType, upgrade.data[PVP_UNLOCK_WORD_TARGET_TYPE]);
    }

    // Heroes wear the armour the server gives them: their armour pages list nothing.
    bool ItemsOffered() const {
        return m_target.page < FIRST_ARMOUR_PAGE || m_target.agent == CharCliAgentGetControlled();
    }

    // Texts already decoded come in while the entries are made: the count is complete only after.
    void Fill() {
        // Without the flag, an entry whose texts decode at once would make the counts equal after
        // the first Add, 1 of 1, and start the timer with the rest of the entries still to come.
        m_filling = true;
        FillEntries();
        m_filling = false;
        AwaitDecodes();
    }

    void AwaitDecodes() const {
        // A list without entries awaits 0 reports and starts no timer. The test runs after each
        // report and once more at the end of Fill, in case the last report came in during it.
        if (!m_filling && m_awaitingDecode && m_decoded == m_awaitingDecode)
            FrameSetTimer(m_frameId, TIMER_SHOW_SELECTION, SHOW_SELECTION_SECONDS);
    }

    void FillEntries() {
        CtlFrameListClear(Page());
        // The selection goes together with the entries, so that Highlight does not address one
        // that is gone. Stopping the timer likewise drops a scroll meant for the former entries.
        m_selected = NONE;
        m_awaitingDecode = 0;
        m_decoded = 0;
        FrameKillTimer(m_frameId, TIMER_SHOW_SELECTION);
        // An agent without a known profession gets an empty page.
        if (m_target.profession >= PVP_ITEM_ANY_PROFESSION)
            return;
        if (m_kind == PVP_ITEM_LIST_ITEMS) {
            // Entry 0 is made even where no items are offered, so a hero's armour page still has
            // the worn item to show.
            Add(0);
            if (!ItemsOffered())
                return;
            for (uint32_t index = 1; index < ITEM_PVP_ITEM_COUNT; ++index) {
                if (ItemListed(index))
                    Add(index);
            }
            // This decides whether entry 0 stays visible. The early return above can do without
            // it, because entry 0 is shown there in any case.
            RefreshEquipped();
            return;
        }
        bool any = false;
        for (uint32_t index = 1; index < ITEM_PVP_UNLOCK_COUNT; ++index) {
            if (UpgradeListed(index)) {
                Add(index);
                any = true;
            }
        }
        // Entry 0 joins only if some upgrade fits. A list with none stays empty, which the page
        // takes as its sign to hide it. Though added last, entry 0 has the lowest rank.
        if (any)
            Add(0);
    }

    void SetHeading() const {
        const uint32_t heading = Child(LIST_CHILD_HEADING);
        if (m_kind == PVP_ITEM_LIST_ITEMS) {
            CtlTextSetCodedText(heading, TextEncode(TEXT_ITEMS));
            return;
        }
        const uint32_t typeText = GmGetItemTypeText(m_target.itemType, 0);
        FrameShow(heading, typeText != GM_ITEM_TYPE_NO_TEXT);
        if (typeText != GM_ITEM_TYPE_NO_TEXT)
            CtlTextSetCodedText(heading, TextEncodeArgs(TEXT_UPGRADES_FOR, TEXT_PARAM_SEG1, TextEncode(typeText),
                                                        TEXT_PARAM_END));
    }

    void Retarget(const PvpItemListTarget& target) {
        ASSERT_MSG(target.slot < ITEM_EQUIP_SLOTS, "msg.slot < ITEM_EQUIP_SLOTS");
        // An unchanged target keeps the entries and the selection. m_filled lets the first call
        // through even if its target equals the initial one.
        if (target.agent == m_target.agent && target.page == m_target.page && target.itemType == m_target.itemType &&
            target.profession == m_target.profession && target.slot == m_target.slot && m_filled)
            return;
        m_target = target;
        m_filled = true;
        SetHeading();
        Fill();
    }

    // Entry 0, the item worn, is offered where the slot holds a created item, or on a hero's
    // armour page; the selection moves off it when it goes.
    void RefreshEquipped() {
        // Entry 0 is missing before the first fill and for an agent without a known profession.
        if (m_kind != PVP_ITEM_LIST_ITEMS || !Entry(0))
            return;
        const bool shown = PvpItemSlotHoldsMade(m_target.agent, m_target.slot) || !ItemsOffered();
        CtlFrameListShowItem(Page(), 0, shown);
        FrameSendMessage(Entry(0), PVP_ITEM_ENTRY_MSG_REFRESH, nullptr, nullptr);
        // Only a selection on the entry just hidden has to move; it goes to the first entry still
        // shown.
        if (shown || m_selected != 0)
            return;
        uint32_t first = 0, code = 0;
        CtlFrameListGetShownItemRelative(Page(), CTL_FRAMELIST_FIRST, 0, &first, &code);
        Select(first ? int32_t(code) : NONE);
        FrameNotify(m_frameId, PVP_ITEM_LIST_NOTIFY_CHOSEN, uintptr_t(m_selected), nullptr);
    }

    void RefreshEntries() {
        uint32_t next = 0, code = 0;
        CtlFrameListGetItemRelative(Page(), CTL_FRAMELIST_FIRST, 0, &next, &code);
        // Steps from each entry's code to its neighbour until no frame comes back. Sorting waits
        // for the end of the walk, because new ranks can move the entries that the walk steps
        // along.
        while (next) {
            FrameSendMessage(next, PVP_ITEM_ENTRY_MSG_REFRESH, nullptr, nullptr);
            CtlFrameListGetItemRelative(Page(), CTL_FRAMELIST_NEXT, code, &next, &code);
        }
        CtlFrameListSort(Page());
    }

    // A code without an entry becomes NONE, so Select(57) clears the selection in a list that
    // lacks record 57. No notification is sent from here, which lets the page preselect without
    // hearing an echo; OnNotify and RefreshEquipped tell the parent themselves.
    void Select(int32_t code) {
        const int32_t selected = code >= 0 && Entry(uint32_t(code)) ? code : NONE;
        if (selected == m_selected)
            return;
        // The old entry loses its highlight before m_selected is overwritten, as its code is lost
        // afterwards.
        Highlight(m_selected, false);
        m_selected = selected;
        Highlight(m_selected, true);
    }

    void Highlight(int32_t code, bool on) const {
        if (code != NONE)
            FrameSendMessage(Entry(uint32_t(code)), PVP_ITEM_ENTRY_MSG_SET_HIGHLIGHT,
                             reinterpret_cast<void*>(uintptr_t(on)), nullptr);
    }

    void ShowSelection() const {
        const uint32_t entry = m_selected != NONE ? Entry(uint32_t(m_selected)) : 0;
        // When the timer fires, the selection may be empty or its entry hidden; then nothing
        // scrolls.
        if (!entry || !FrameIsShown(entry))
            return;
        Vec2 position, size;
        FrameGetRects(entry, &position, &size, nullptr, nullptr);
        // Position and size become corners: an entry at (0, 104) that is 240 by 52 gives the
        // rectangle 0, 104, 240, 156.
        CtlViewShowRect(Child(LIST_CHILD_VIEW),
                        MathRect{position.x, position.y, position.x + size.x, position.y + size.y});
    }

    void OnNotify(const FrameNotifyRecord& note) {
        if (note.childCode != LIST_CHILD_VIEW || note.notifyId != CTL_FRAMELIST_NOTIFY_ITEM)
            return;
        // The value of the view's notification points to the entry's own record, and that inner
        // record carries the table index.
        const FrameNotifyRecord& inner = *reinterpret_cast<const FrameNotifyRecord*>(note.value);
        if (inner.notifyId == PVP_ITEM_ENTRY_NOTIFY_DECODED) {
            ++m_decoded;
            AwaitDecodes();
            return;
        }
        if (inner.notifyId != PVP_ITEM_ENTRY_NOTIFY_PRESSED && inner.notifyId != PVP_ITEM_ENTRY_NOTIFY_PRESSED_OTHER)
            return;
        // A locked upgrade cannot be chosen.
        if (m_kind == PVP_ITEM_LIST_UPGRADES && inner.value && PvpItemIsLocked(uint32_t(inner.value)))
            return;
        Select(int32_t(inner.value));
        // The parent is told even if the entry was already selected: Select then returns early,
        // but this line still runs.
        FrameNotify(m_frameId, PVP_ITEM_LIST_NOTIFY_CHOSEN, inner.value, nullptr);
    }

    void LayOut(const FrameMsgLayout& layout) const {
        const uint32_t heading = Child(LIST_CHILD_HEADING);
        // A hidden heading keeps the height 0 and leaves the whole client to the view. With a
        // heading 18 high in a client of 200, the view starts at 18 and is 182 high.
        Vec2 size = {0, 0};
        if (FrameIsShown(heading))
            FrameMeasure(&size, heading, Vec2{layout.clientWidth, 0});
        GmDlgPlaceFromTop(heading, layout.clientHeight, 0, 0, Vec2{layout.clientWidth, size.y});
        GmDlgPlaceFromTop(Child(LIST_CHILD_VIEW), layout.clientHeight, 0, size.y,
                          Vec2{layout.clientWidth, layout.clientHeight > size.y ? layout.clientHeight - size.y : 0});
    }

    uint32_t m_kind = PVP_ITEM_LIST_ITEMS;
    uint32_t m_mask = 0;
    PvpItemListTarget m_target = {0, 0, PVP_ITEM_ANY_TYPE, PVP_ITEM_ANY_PROFESSION, PVP_ITEM_NO_SLOT};
    bool m_filled = false;
    // Either NONE or the table index of an entry in the list; 0 is a real selection.
    int32_t m_selected = NONE;
    bool m_filling = false;
    // Entries made since the last clear; m_decoded runs up to this number.
    uint32_t m_awaitingDecode = 0;
    uint32_t m_decoded = 0;
};

}  // namespace pvpitemlist

uint32_t PvpItemListProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<pvpitemlist::List>(hdr, data, result);
}

// A category page of the PvP equipment window (pvpitem.h): the items of its category, the three
// upgrade lists for the chosen item and the dye colours, preselected as the agent wears them.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "client/char/cli/chcliapi.h"
#include "engine/const/constitem.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctltext.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlcolorpick.h"
#include "ui/game/dialog/gmdlglayout.h"
#include "ui/game/dialog/pvpitem.h"
#include "ui/game/dialog/pvpitemint.h"

namespace pvpitempage {

// Joins an item list, three upgrade lists and a colour picker into one page and turns their
// selections into a request. Creation builds the children without a target; the refresh message
// fetches the agent's profession and equipment description, targets the lists and preselects from
// them. When an item is chosen, the upgrade lists are retargeted to its type before the parent is
// told, and the parent can then read the outcome with the request message. Setting the agent only
// stores it, so a refresh has to follow before the page reflects the change.
const uint32_t TEXT_HEADING = 50506;
const uint32_t ALL_LISTS = 0xFFFFFFFF;
// The picker answers with a position in this array and Request turns it into the value: position 0
// gives 9, position 2 gives 3.
const uint32_t COLORS[] = {9, 2, 3, 4, 5, 6, 7, 8};
const uint32_t COLOR_COUNT = sizeof(COLORS) / sizeof(COLORS[0]);
const uint32_t COLOR_ROWS = 1;
// The upgrade lists in the order of the request, with their kind masks.
struct UpgradeList {
    uint32_t code;
    uint32_t mask;
};
// A row's position is also its position in the request's upgrades, so reordering the rows changes
// what is requested. The three masks share no bit.
const UpgradeList UPGRADE_LISTS[PVP_ITEM_UPGRADES] = {
    {PVP_ITEM_PAGE_CHILD_UPGRADES_A, 0x10000},
    {PVP_ITEM_PAGE_CHILD_UPGRADES_B, 0x100000},
    {PVP_ITEM_PAGE_CHILD_UPGRADES_C, 0x4000000},
};
// The item type an entry without item stands for, by its slot.
const uint32_t SLOT_TYPES[] = {PVP_ITEM_ANY_TYPE, PVP_ITEM_ANY_TYPE, 7, 19, 16, 4, 13};
// A profession's armour page that offers no colours.
const uint32_t PLAIN_ARMOUR_PAGE = 3;
const uint32_t PLAIN_ARMOUR_PROFESSIONS[] = {6, 9};
const uint32_t WEAPON_PAGES = 3;
const float COLUMN_GAP = 8;

// Slot 2 gives type 7 and slot 6 gives 13. A slot past the table, such as 7, gives
// PVP_ITEM_ANY_TYPE instead of reading beyond its end.
uint32_t SlotType(uint32_t slot) {
    return slot < sizeof(SLOT_TYPES) / sizeof(SLOT_TYPES[0]) ? SLOT_TYPES[slot] : PVP_ITEM_ANY_TYPE;
}

class Page : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        const PvpItemPageCreate& create = *static_cast<const PvpItemPageCreate*>(createParam);
        ASSERT_MSG(create.page < PVP_ITEM_PAGES, "page < 8");
        m_agent = create.agent;
        m_page = create.page;
        FrameCreate(m_frameId, 0, PVP_ITEM_PAGE_CHILD_HEADING, CtlTextProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_HEADING)), nullptr);
        GmColorPickCreate colors = {COLORS, 0, nullptr, COLOR_COUNT, COLOR_ROWS, 0};
        FrameCreate(m_frameId, 0, PVP_ITEM_PAGE_CHILD_COLORS, GmColorPickProc, &colors, nullptr);
        PvpItemListCreate items = {PVP_ITEM_LIST_ITEMS, ALL_LISTS};
        FrameCreate(m_frameId, 0, PVP_ITEM_PAGE_CHILD_ITEMS, PvpItemListProc, &items, nullptr);
        // The upgrade lists start hidden and empty until SetUpgradeLists gives them an item type.
        for (const UpgradeList& list : UPGRADE_LISTS) {
            PvpItemListCreate upgrades = {PVP_ITEM_LIST_UPGRADES, list.mask};
            FrameCreate(m_frameId, FRAME_STYLE_HIDDEN, list.code, PvpItemListProc, &upgrades, nullptr);
        }
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        switch (hdr->msgId) {
        case PVP_ITEM_PAGE_MSG_REFRESH:
            Refresh();
            *answer = 0;
            return true;
        case PVP_ITEM_PAGE_MSG_GET_REQUEST:
            *static_cast<PvpItemRequest*>(result) = Request();
            *answer = 0;
            return true;
        case PVP_ITEM_PAGE_MSG_SET_AGENT:
            m_agent = *static_cast<const uint32_t*>(data);
            *answer = 0;
            return true;
        case PVP_ITEM_PAGE_MSG_SET_COLOR:
            FrameSendMessage(Child(PVP_ITEM_PAGE_CHILD_COLORS), GM_COLOR_PICK_MSG_SELECT, data, nullptr);
            *answer = 0;
            return true;
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        case FRAME_MSG_LAYOUT: LayOut(*static_cast<const FrameMsgLayout*>(data)); return false;
        default: return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    uint32_t Slot() const { return PvpItemCategorySlot(m_page); }

    static int32_t Selected(uint32_t list) {
        // Preset to -1, so a list that writes no answer counts as having no selection.
        int32_t code = -1;
        FrameSendMessage(list, PVP_ITEM_LIST_MSG_GET_SELECTED, nullptr, &code);
        return code;
    }
    static void Select(uint32_t list, int32_t code) { FrameSendMessage(list, PVP_ITEM_LIST_MSG_SELECT, &code, nullptr); }
    static bool HasEntries(uint32_t list) {
        uint32_t has = 0;
        FrameSendMessage(list, PVP_ITEM_LIST_MSG_HAS_ENTRIES, nullptr, &has);
        return has != 0;
    }
    void Retarget(uint32_t list, uint32_t itemType) const {
        PvpItemListTarget target = {m_agent, m_page, itemType, m_profession, Slot()};
        FrameSendMessage(list, PVP_ITEM_LIST_MSG_RETARGET, &target, nullptr);
    }

    // Each list takes the first preselected upgrade whose kind shares a bit with its mask. Without
    // one, a selection that outlived the retarget stays, as when the new item has the same type as
    // the last; a refilled list has none and falls back to entry 0. Callers with nothing to
    // preselect pass a count of 0 and null, and the search then reads nothing.
    void SetUpgradeLists(uint32_t itemType, uint32_t count, const uint32_t* preselected) const {
        for (const UpgradeList& list : UPGRADE_LISTS) {
            const uint32_t frame = Child(list.code);
            FrameShow(frame, true);
            Retarget(frame, itemType);
            const uint32_t* chosen = std::find_if(preselected, preselected + count, [&](uint32_t upgrade) {
                return ConstItemPvpGetUnlock(upgrade)->data[PVP_UNLOCK_WORD_KIND] & list.mask;
            });
            if (chosen != preselected + count)
                Select(frame, int32_t(*chosen));
            else if (Selected(frame) < 0)
                Select(frame, 0);
            // This test must follow the retarget, which decides whether any upgrade fits. A hidden
            // list leaves its room to the others in LayOut and counts as 0 in Request.
            if (!HasEntries(frame))
                FrameShow(frame, false);
        }
    }

    static uint32_t ItemType(uint32_t index) { return ConstItemPvpGetItem(index)->data[PVP_ITEM_WORD_TYPE]; }

    // Professions 0 and PVP_ITEM_ANY_PROFESSION upwards are refused first, then page 3 for
    // professions 6 and 9. In the remaining cases the controlled character gets colours on any
    // page, another agent only on pages 0 to 2.
    bool ShowsColors() const {
        if (m_profession == 0 || m_profession >= PVP_ITEM_ANY_PROFESSION)
            return false;
        if (m_page == PLAIN_ARMOUR_PAGE &&
            std::find(std::begin(PLAIN_ARMOUR_PROFESSIONS), std::end(PLAIN_ARMOUR_PROFESSIONS), m_profession) !=
                std::end(PLAIN_ARMOUR_PROFESSIONS))
            return false;
        return m_agent == CharCliAgentGetControlled() || m_page < WEAPON_PAGES;
    }

    void Refresh() {
        // The profession must be fetched first, because ShowsColors and Retarget both read it.
        m_profession = GmAgentGetPrimaryProfession(m_agent);
        FrameShow(Child(PVP_ITEM_PAGE_CHILD_COLORS), ShowsColors());
        const uint32_t items = Child(PVP_ITEM_PAGE_CHILD_ITEMS);
        // The item list is retargeted before the selection at the end, since a refill clears the
        // selection.
        Retarget(items, PVP_ITEM_ANY_TYPE);
        AccountTemplateDataEquip described = {};
        PvpItemEquipDescription(m_agent, &described);
        const AccountTemplateEquipItem* found = nullptr;
        // Takes the first described entry in this page's slot. One with a PvP item must also be of
        // the page's category; one without has no type to test and matches by slot alone.
        for (uint32_t i = 0; i < described.count && !found; ++i) {
            const AccountTemplateEquipItem& entry = described.items[i];
            if (entry.equipSlot == Slot() &&
                (!entry.pvpItemIndex || PvpItemTypeInCategory(m_page, ItemType(entry.pvpItemIndex))))
                found = &entry;
        }
        // An entry without a PvP item takes its type from the slot table. found points into
        // described, which therefore has to outlive these uses.
        if (found)
            SetUpgradeLists(found->pvpItemIndex ? ItemType(found->pvpItemIndex) : SlotType(found->equipSlot),
                            found->unlockCount, found->unlockId);
        // Entry 0 is chosen when no described entry matches or when the slot holds an item the
        // window made; otherwise the described item's own entry is.
        const bool worn = !found || PvpItemSlotHoldsMade(m_agent, Slot());
        Select(items, worn ? 0 : int32_t(found->pvpItemIndex));
    }

    PvpItemRequest Request() const {
        PvpItemRequest request = {};
        // No selection (-1) and entry 0 both become 0 in the request.
        const int32_t item = Selected(Child(PVP_ITEM_PAGE_CHILD_ITEMS));
        request.item = item > 0 ? uint32_t(item) : 0;
        for (uint32_t i = 0; i < PVP_ITEM_UPGRADES; ++i) {
            const uint32_t list = Child(UPGRADE_LISTS[i].code);
            const int32_t upgrade = FrameIsShown(list) ? Selected(list) : 0;
            request.upgrades[i] = upgrade > 0 ? uint32_t(upgrade) : 0;
        }
        int32_t color = GM_COLOR_PICK_NONE;
        FrameSendMessage(Child(PVP_ITEM_PAGE_CHILD_COLORS), GM_COLOR_PICK_MSG_GET_SELECTED, nullptr, &color);
        // The range test guards the lookup; a position outside COLORS becomes 0.
        request.color = color >= 0 && uint32_t(color) < COLOR_COUNT ? COLORS[color] : 0;
        return request;
    }

    void OnNotify(const FrameNotifyRecord& note) const {
        if (note.childCode == PVP_ITEM_PAGE_CHILD_COLORS && note.notifyId == GM_COLOR_PICK_NOTIFY_PICKED) {
            FrameNotify(m_frameId, PVP_ITEM_PAGE_NOTIFY_COLOR, note.value, nullptr);
            return;
        }
        // Choices from the item list and the upgrade lists both get past here. Choosing entry 0 of
        // the items leaves the upgrade lists as they are.
        if (note.notifyId != PVP_ITEM_LIST_NOTIFY_CHOSEN)
            return;
        // A new item takes the upgrades that fit it.
        if (note.childCode == PVP_ITEM_PAGE_CHILD_ITEMS && note.value)
            SetUpgradeLists(ItemType(uint32_t(note.value)), 0, nullptr);
        // Sent after the upgrade lists are set, so a parent that asks for the request in response
        // gets upgrades matched to the new item. The notification itself carries no choice.
        FrameNotify(m_frameId, PVP_ITEM_PAGE_NOTIFY_SELECTION, 0, nullptr);
    }

    Vec2 Measured(uint32_t code, float width) const { return GmDlgMeasureChild(m_frameId, code, width); }

    // The heading on top; the item list on the left; the shown upgrade lists share the right
    // column over the colours.
    void LayOut(const FrameMsgLayout& layout) const {
        const float client = layout.clientHeight;
        const float heading = Measured(PVP_ITEM_PAGE_CHILD_HEADING, layout.clientWidth).y;
        GmDlgPlaceFromTop(Child(PVP_ITEM_PAGE_CHILD_HEADING), client, 0, 0, Vec2{layout.clientWidth, heading});
        // Two equal columns with the gap between them: a client 408 wide gives columns of 200, the
        // right one starting at 208. The maximum keeps a very narrow client from giving a negative
        // width.
        const float column = std::max(0.0f, (layout.clientWidth - COLUMN_GAP) / 2);
        const float height = std::max(0.0f, client - heading);
        GmDlgPlaceFromTop(Child(PVP_ITEM_PAGE_CHILD_ITEMS), client, 0, heading, Vec2{column, height});
        const uint32_t colors = Child(PVP_ITEM_PAGE_CHILD_COLORS);
        const float colorHeight = FrameIsShown(colors) ? Measured(PVP_ITEM_PAGE_CHILD_COLORS, column).y : 0;
        // The colours stand at the foot of the right column. With a client height of 300, a
        // heading of 20 and colours of 40, they start at 20 + 280 - 40 = 260.
        GmDlgPlaceFromTop(colors, client, column + COLUMN_GAP, heading + height - colorHeight,
                          Vec2{column, colorHeight});
        uint32_t shown = 0;
        for (const UpgradeList& list : UPGRADE_LISTS)
            shown += FrameIsShown(Child(list.code)) ? 1 : 0;
        // The shown lists split what the colours leave: 280 - 40 = 240 makes 120 each for two
        // lists, at 20 and 140. With no list shown, the division by 0 is avoided.
        const float listHeight = shown ? std::max(0.0f, height - colorHeight) / float(shown) : 0;
        float top = heading;
        for (const UpgradeList& list : UPGRADE_LISTS) {
            const uint32_t frame = Child(list.code);
            if (!FrameIsShown(frame))
                continue;
            GmDlgPlaceFromTop(frame, client, column + COLUMN_GAP, top, Vec2{column, listHeight});
            top += listHeight;
        }
    }

    uint32_t m_agent = 0;
    uint32_t m_page = 0;
    // Until the first Refresh this holds the value that ShowsColors refuses and for which a list
    // makes no entries.
    uint32_t m_profession = PVP_ITEM_ANY_PROFESSION;
};

}  // namespace pvpitempage

uint32_t PvpItemCategoryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<pvpitempage::Page>(hdr, data, result);
}

// One search type of the parties page (ptsearchint.h): a collapsible header with the counts and
// the type's entries, those with requests first, filtered by district language.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/mission/missioncli.h"
#include "client/party/partycli.h"
#include "client/pref/pref.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/party/ptsearchint.h"
#include "ui/game/party/ptutil.h"
#include "ui/uictlgroupheader.h"

namespace {

// Stack goes through the header and then the list, and OnChildNotify uses these codes to tell
// whose notification it got.
const uint32_t CATEGORY_CHILD_HEADER = 0;
const uint32_t CATEGORY_CHILD_LIST = 1;
const uint32_t CATEGORY_HEADER_STYLE = 768;
const uint32_t CATEGORY_LIST_STYLE = 0x4200;

const uint32_t TEXT_CAPTION = 57884;
const uint32_t TEXT_CAPTION_FILTERED = 57885;

// The collapsed flag of each search type.
const uint32_t CATEGORY_PREF_FLAGS[PT_SEARCH_TYPES] = {39, 40, 41, 42, 38};

uint32_t PtSearchCategoryPrefFlag(uint32_t type) {
    // Guards the table index. A category whose type was not yet set holds PT_SEARCH_TYPES and is
    // caught here.
    ASSERT_MSG(type < PT_SEARCH_TYPES, "prefFlag != PREF_FLAGS");
    return CATEGORY_PREF_FLAGS[type];
}

// Entries with requests both ways first, then those the own search asked, then those that asked
// it, then the rest.
uint32_t RequestRank(uint32_t searchId) {
    switch (IPtSearchRequestBits(searchId)) {
    case PT_SEARCH_REQUEST_ALL: return 0;
    case PT_SEARCH_REQUEST_OUT: return 1;
    case PT_SEARCH_REQUEST_IN: return 2;
    default: return 3;
    }
}

uint32_t SortKey(uint32_t searchId) {
    const PartyCliSearchEntry* entry = PartyCliSearchGetEntry(searchId);
    // An entry that is gone gets the lowest key and so comes first within its rank.
    return entry ? entry->sortKey : 0;
}

// Whether the row of `lhs` belongs after the row of `rhs`: by request rank, then by rising order
// word.
uint32_t PtSearchPartyCompare(uint32_t lhsFrame, uint32_t rhsFrame) {
    // Rows are added with their search id as child code, which is how a frame leads back to its
    // entry.
    uint32_t lhs = FrameGetChildCode(lhsFrame), rhs = FrameGetChildCode(rhsFrame);
    uint32_t lhsRank = RequestRank(lhs), rhsRank = RequestRank(rhs);
    // The rank decides before the key: a row of rank 3 belongs after one of rank 1 whatever their
    // keys. For equal ranks, keys 5 and 9 answer 0, and equal keys answer 0 both ways round.
    if (lhsRank != rhsRank)
        return lhsRank > rhsRank;
    return SortKey(rhs) < SortKey(lhs);
}

// Holds the rows of one search type in a frame list, with the search id as item code. Filtered
// entries stay in the list as hidden rows, so a later filter change can show them without the
// sender adding them again. The two counts must follow each row added, removed, shown or hidden,
// because the caption is built from them. After a series of quiet adds,
// PT_SEARCH_CATEGORY_MSG_SORT hands over the sort order and brings the caption up to date.
class PtSearchPartyCategory : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        ASSERT_MSG(createParam, "msg.createParam");
        m_type = *static_cast<const uint32_t*>(createParam);
        uint32_t header = FrameCreate(m_frameId, CATEGORY_HEADER_STYLE, CATEGORY_CHILD_HEADER, UiCtlGroupHeaderProc,
                                      const_cast<wchar_t*>(TextEncode(PtGetSearchTypeText(m_type))), nullptr);
        // The preference stores the collapsed state, hence the negation. Header and list are both
        // given the same value, so they start in agreement.
        bool open = !PrefGetFlag(PtSearchCategoryPrefFlag(m_type));
        FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_SET_OPEN, reinterpret_cast<void*>(uintptr_t(open)), nullptr);
        uint32_t list = FrameCreate(m_frameId, CATEGORY_LIST_STYLE, CATEGORY_CHILD_LIST, CtlFrameListSelectProc, nullptr,
                                    nullptr);
        FrameShow(list, open);
        FrameSetMouseFlags(list, 0, ~0u);
        FrameSetMouseFlags(m_frameId, 0, ~0u);
        UpdateCaption();
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t*) override {
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY: OnChildNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        case FRAME_MSG_LAYOUT:
        case FRAME_MSG_MEASURE:
            return PtStackAnswer(hdr->msgId, data,
                                 [this](float width, float top, bool place) { return Stack(width, top, place); });
        case PT_SEARCH_CATEGORY_MSG_ADD:
        case PT_SEARCH_CATEGORY_MSG_ADD_QUIET:
            Add(*static_cast<const uint32_t*>(data));
            // The quiet form leaves the caption as it was, which saves encoding it again for each
            // entry of a series.
            if (hdr->msgId == PT_SEARCH_CATEGORY_MSG_ADD)
                UpdateCaption();
            return true;
        case PT_SEARCH_CATEGORY_MSG_CLEAR_REQUESTS: {
            // A value of 0 under a mask of ALL clears both marks; the rows do not look at the id.
            // The marks must go first, because the refresh that follows draws the bits each row
            // holds and would keep the old ones.
            PtSearchRequestBits none = {0, 0, PT_SEARCH_REQUEST_ALL};
            SendEntries(PT_SEARCH_PARTY_MSG_SET_REQUESTS, &none);
            SendEntries(PT_SEARCH_PARTY_MSG_REFRESH, nullptr);
            return true;
        }
        case PT_SEARCH_CATEGORY_MSG_REFRESH_SIZES: SendEntries(PT_SEARCH_PARTY_MSG_REFRESH_SIZE, nullptr); return true;
        case PT_SEARCH_CATEGORY_MSG_SORT:
            // The order depends on the requests as well as on the entry's key, so SetRequests
            // later has a single row placed anew.
            CtlFrameListSetSortHandler(List(), PtSearchPartyCompare);
            UpdateCaption();
            return true;
        case PT_SEARCH_CATEGORY_MSG_GET_UNFILTERED:
            ASSERT_MSG(data, "countUnfiltered");
            *static_cast<uint32_t*>(data) = m_countUnfiltered;
            return true;
        case PT_SEARCH_CATEGORY_MSG_REMOVE:
            ASSERT_MSG(result, "wasRemoved");
            *static_cast<uint32_t*>(result) = Remove(uint32_t(uintptr_t(data)));
            return true;
        case PT_SEARCH_CATEGORY_MSG_SELECT_FIRST: {
            // Both stay 0 when no row is shown, and the sender then gets 0 for no selection.
            uint32_t item = 0, code = 0;
            CtlFrameListGetShownItemRelative(List(), CTL_FRAMELIST_FIRST, 0, &item, &code);
            if (item)
                CtlFrameListSelect(List(), code);
            *static_cast<uint32_t*>(data) = code;
            return true;
        }
        case PT_SEARCH_CATEGORY_MSG_SET_REQUESTS: SetRequests(*static_cast<const PtSearchRequestBits*>(data)); return true;
        case PT_SEARCH_CATEGORY_MSG_SELECT: Select(uint32_t(uintptr_t(data))); return true;
        // The data is passed on untouched: it holds the change flags themselves, as the rows
        // expect.
        case PT_SEARCH_CATEGORY_MSG_REFRESH_ENTRIES: SendEntries(PT_SEARCH_PARTY_MSG_CHANGED, data); return true;
        case PT_SEARCH_CATEGORY_MSG_REFILTER: Refilter(); return true;
        case PT_SEARCH_CATEGORY_MSG_CHANGED: {
            const auto& change = *static_cast<const PtSearchChange*>(data);
            // An entry that is not listed here is no error: the answer is 0 and nothing else
            // happens.
            uint32_t row = CtlFrameListGetItemFrameId(List(), change.searchId);
            if (row)
                FrameSendMessage(row, PT_SEARCH_PARTY_MSG_CHANGED, reinterpret_cast<void*>(uintptr_t(change.flags)), nullptr);
            *static_cast<uint32_t*>(result) = row != 0;
            return true;
        }
        default: return false;
        }
    }

private:
    uint32_t List() const { return FrameGetChild(m_frameId, CATEGORY_CHILD_LIST); }

    void SendEntries(uint32_t msgId, void* data) const {
        uint32_t list = List();
        // The next row is looked up from the current one after the message, so a handler must not
        // remove its own row.
        for (uint32_t row = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); row;
             row = FrameGetRelative(list, FRAME_REL_NEXT_SIBLING, row))
            FrameSendMessage(row, msgId, data, nullptr);
    }

    // Hidden: in territory 2, an entry of another district language without requests, unless the
    // player asked for every language.
    static bool IsFiltered(uint32_t searchId) {
        // Each of the three conditions is enough to keep an entry visible. A request thus shows an
        // entry of another language even when the player has not asked for all of them.
        if (!PtIsTerritoryTwo() || IPtSearchRequestBits(searchId) || PrefGetFlag(PT_PREF_FLAG_ALL_LANGUAGES))
            return false;
        const PartyCliSearchEntry* entry = PartyCliSearchGetEntry(searchId);
        // An entry the party client no longer has counts as not filtered.
        return entry && entry->districtLanguage != MissionCliGetDistrictLanguage();
    }

    void Add(uint32_t searchId) {
        // A second row for the same id would be counted twice, so a repeated add is logged and
        // dropped before the counts change.
        if (CtlFrameListGetItemFrameId(List(), searchId)) {
            LogMsg(2, "PtSearchPartyCategory: search entry %u is listed already; ignored", searchId);
            return;
        }
        CtlFrameListAddItem(List(), 0, searchId, PtSearchPartyProc, &searchId);
        ++m_countTotal;
        // The row is created first and hidden afterwards. It counts towards the total either way,
        // but towards the unfiltered count only if it stays shown.
        if (IsFiltered(searchId))
            CtlFrameListShowItem(List(), searchId, false);
        else
            ++m_countUnfiltered;
    }

    uint32_t Remove(uint32_t searchId) {
        uint32_t row = CtlFrameListGetItemFrameId(List(), searchId);
        if (!row)
            return 0;
        // Read before the row is removed, since the frame cannot be asked afterwards. A shown row
        // is one that was counted as unfiltered.
        bool shown = FrameIsShown(row);
        CtlFrameListRemoveItem(List(), searchId);
        ASSERT_MSG(m_countTotal, "m_countTotal");
        --m_countTotal;
        if (shown) {
            ASSERT_MSG(m_countUnfiltered, "m_countUnfiltered");
            --m_countUnfiltered;
        }
        UpdateCaption();
        return 1;
    }

    void SetRequests(const PtSearchRequestBits& bits) {
        uint32_t row = CtlFrameListGetItemFrameId(List(), bits.searchId);
        if (!row) {
            LogMsg(2, "PtSearchPartyCategory: search entry %u is not listed; its requests not shown", bits.searchId);
            return;
        }
        // The message takes a pointer that is not const, so the row is sent a copy.
        PtSearchRequestBits copy = bits;
        FrameSendMessage(row, PT_SEARCH_PARTY_MSG_SET_REQUESTS, &copy, nullptr);
        // The request rank may have changed, so the row has to move. With its first outgoing
        // request an entry goes from rank 3 to 1, ahead of those that only asked the own search.
        FrameSendMessage(List(), CTL_FRAMELIST_MSG_PLACE_ITEM, reinterpret_cast<void*>(uintptr_t(bits.searchId)), nullptr);
        // Requests also decide the filter: a hidden entry of another language appears when its
        // first request arrives and may be hidden again when the last one goes.
        ShowFiltered(bits.searchId, row);
        UpdateCaption();
    }

    // Shows or hides the row by the filter, keeping the unfiltered count.
    void ShowFiltered(uint32_t searchId, uint32_t row) {
        bool shown = !IsFiltered(searchId);
        // Without a change of state the count must stay as it is, or repeated calls would count
        // the same row again.
        if (shown == FrameIsShown(row))
            return;
        if (!shown) {
            ASSERT_MSG(m_countUnfiltered, "m_countUnfiltered");
            --m_countUnfiltered;
        } else {
            ++m_countUnfiltered;
        }
        CtlFrameListShowItem(List(), searchId, shown);
    }

    void Refilter() {
        uint32_t list = List();
        // Counted afresh from zero rather than adjusted, as a new filter setting can change many
        // rows at once.
        m_countUnfiltered = 0;
        for (uint32_t row = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); row;
             row = FrameGetRelative(list, FRAME_REL_NEXT_SIBLING, row)) {
            uint32_t searchId = FrameGetChildCode(row);
            bool shown = !IsFiltered(searchId);
            CtlFrameListShowItem(list, searchId, shown);
            // Adds 1 for a shown row and 0 for a hidden one.
            m_countUnfiltered += shown;
        }
        UpdateCaption();
    }

    void Select(uint32_t searchId) const {
        // An id of 0 clears the selection.
        if (!searchId) {
            CtlFrameListClearSelection(List());
            return;
        }
        // A filtered row cannot be selected; asking for one leaves the present selection alone.
        if (CtlFrameListIsItemShown(List(), searchId))
            CtlFrameListSelect(List(), searchId);
    }

    void UpdateCaption() const {
        TArray<wchar_t> name;
        TextAppendTo(&name, PtGetSearchTypeText(m_type));
        const wchar_t* caption =
            m_countUnfiltered < m_countTotal
                ? TextEncodeArgs(TEXT_CAPTION_FILTERED, TEXT_PARAM_SEG1, name.Ptr(), TEXT_PARAM_NUM1, m_countUnfiltered,
                                 TEXT_PARAM_NUM2, m_countTotal, TEXT_PARAM_END)
                : TextEncodeArgs(TEXT_CAPTION, TEXT_PARAM_SEG1, name.Ptr(), TEXT_PARAM_NUM1, m_countTotal, TEXT_PARAM_END);
        FrameSendMessage(FrameGetChild(m_frameId, CATEGORY_CHILD_HEADER), UI_CTL_GROUP_HEADER_MSG_SET_NAME,
                         const_cast<wchar_t*>(caption), nullptr);
    }

    void OnChildNotify(const FrameNotifyRecord& note) const {
        if (note.childCode == CATEGORY_CHILD_HEADER && note.notifyId == UI_CTL_GROUP_HEADER_NOTIFY_OPEN) {
            // A value of 0 means the header was closed, which is stored as the collapsed flag and
            // read back in OnCreate.
            PrefSetFlag(PtSearchCategoryPrefFlag(m_type), note.value == 0);
            FrameShow(List(), note.value != 0);
            // Stack leaves out a hidden list, so the category's height changes and the layout has
            // to be done again.
            FrameUpdateLayout(m_frameId);
            return;
        }
        // Notifications from the list are handed on under this category's own frame. The header's
        // end above and are not relayed.
        if (note.childCode == CATEGORY_CHILD_LIST)
            IPtSearchRelayRows(m_frameId, note);
    }

    // The header on top, the list below it while shown; answers the height they take.
    float Stack(float width, float top, bool place) const {
        float y = top;
        for (uint32_t code : {CATEGORY_CHILD_HEADER, CATEGORY_CHILD_LIST}) {
            uint32_t child = FrameGetChild(m_frameId, code);
            // A collapsed list takes no height, which leaves the header alone.
            if (!FrameIsShown(child))
                continue;
            Vec2 size;
            FrameMeasure(&size, child, Vec2{width, 0});
            // Counts down from the top: with a top of 100, a header of 20 is placed at 80 and a
            // list of 48 at 32, and the answer is 68. When measuring, the same sum is made with
            // nothing placed.
            y -= size.y;
            if (place)
                FrameSetRect(child, Vec2{0, y}, Vec2{width, size.y});
        }
        return top - y;
    }

    // Starts out of range, so that a use before OnCreate fails the check in
    // PtSearchCategoryPrefFlag.
    uint32_t m_type = PT_SEARCH_TYPES;
    // Counts all rows in the list, hidden ones included.
    uint32_t m_countTotal = 0;
    // Counts the rows the filter leaves shown, so it is never above m_countTotal. Collapsing the
    // list does not change it.
    uint32_t m_countUnfiltered = 0;
};

}  // namespace

uint32_t PtSearchPartyCategoryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<PtSearchPartyCategory>(hdr, data, result);
}

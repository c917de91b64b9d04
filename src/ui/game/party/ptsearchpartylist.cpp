// The parties page of the party search (ptsearchpages.h): a column header over one category per
// search type, following the party client's search messages, with one selection across them.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/party/partycli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/party/ptsearchint.h"
#include "ui/game/party/ptsearchpages.h"
#include "ui/game/party/ptutil.h"
#include "ui/uictlborder.h"
#include "ui/uictldivider.h"
#include "ui/uictlskins.h"

namespace {

// Lays out a caption row above a view whose frame list holds one category frame per search type.
// On creation the page lists the client's current entries, sorts them, takes a first selection and
// then subscribes to the search messages, which later add, move, mark or remove entries. It stores
// no entries of its own: it passes each change to a category and then asks for that category's
// unfiltered count to show or hide it. Selections made in a category come up as notifications, end
// in a single pair of category and search id, and go on to the page's parent.
const uint32_t PARTIES_CHILD_HEADER = 0;
const uint32_t PARTIES_CHILD_VIEW = 1;
const uint32_t PARTIES_VIEW_STYLE = 0x20000;
const uint32_t PARTIES_LIST_STYLE = 0x4000;
// The category code of no selection.
const uint32_t NO_CATEGORY = PT_SEARCH_TYPES;

// The divider shares the header's child codes with the captions, which is why the codes in COLUMNS
// start at 1.
const uint32_t COLUMN_CHILD_DIVIDER = 0;
const int32_t COLUMN_TEXT_STYLE = 3;
const float COLUMN_ICON_INDENT = 38;
const float COLUMN_GAP = 2;
const float COLUMN_EXTRA_HEIGHT = 6;
// Laid out left to right in this order, with code doubling as the child code by which layout finds
// the caption again. A width of 0 takes all the room left, so it belongs in the last entry: a
// column after it would get none.
const struct {
    uint32_t code;
    uint32_t style;
    uint32_t caption;
    float width;  // 0: the rest
} COLUMNS[] = {{1, 0x82000, 47766, 200}, {2, 0x84000, 47767, 50}, {3, 0x84000, 47768, 60}, {4, 0x82000, 47769, 0}};

// The captions over the entries' columns.
class PtSearchPartyListHeader : public CtlInstance {
public:
    void OnCreate(void*) override {
        FrameCreate(m_frameId, 0, COLUMN_CHILD_DIVIDER, UiCtlDividerProc, nullptr, nullptr);
        for (const auto& column : COLUMNS) {
            uint32_t caption = FrameCreate(m_frameId, column.style, column.code, CtlTextProc, nullptr, nullptr);
            FrameSetTextStyle(caption, COLUMN_TEXT_STYLE);
            CtlTextSetCodedText(caption, TextEncode(column.caption));
        }
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        float height = FrameGetFontHeight(m_frameId) + COLUMN_EXTRA_HEIGHT;
        if (hdr->msgId == FRAME_MSG_MEASURE) {
            const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
            *measure.result = Vec2{measure.availWidth, height};
            return true;
        }
        if (hdr->msgId != FRAME_MSG_LAYOUT)
            return false;
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        uint32_t divider = FrameGetChild(m_frameId, COLUMN_CHILD_DIVIDER);
        Vec2 line;
        // The divider is measured at the full width to learn its own height. Y grows upwards, so
        // at 0 it lies along the bottom edge and the captions start at line.y above it.
        FrameMeasure(&line, divider, Vec2{layout.clientWidth, 0});
        FrameSetRect(divider, Vec2{0, 0}, Vec2{layout.clientWidth, line.y});
        float x = COLUMN_ICON_INDENT;
        for (const auto& column : COLUMNS) {
            float room = layout.clientWidth - x;
            // A column that no longer fits is cut to the room left, and later ones get 0 instead
            // of a negative width. At a client width of 300 the columns start at 38, 240, 292 and
            // 302 and get 200, 50, 8 and 0; at 600 the last one starts at 354 and gets 246.
            float width = column.width && column.width < room ? column.width : room > 0 ? room : 0;
            FrameSetRect(FrameGetChild(m_frameId, column.code), Vec2{x, line.y}, Vec2{width, layout.clientHeight - line.y});
            x += width + COLUMN_GAP;
        }
        return true;
    }
};

uint32_t PtSearchPartyListHeaderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<PtSearchPartyListHeader>(hdr, data, result);
}

class PtSearchPartyList : public CtlInstance {
public:
    void OnCreate(void*) override {
        FrameCreate(m_frameId, 0, PARTIES_CHILD_HEADER, PtSearchPartyListHeaderProc, nullptr, nullptr);
        CtlViewChild list = {PARTIES_LIST_STYLE, CtlFrameListProc, nullptr};
        uint32_t view = FrameCreate(m_frameId, PARTIES_VIEW_STYLE, PARTIES_CHILD_VIEW, UiCtlViewProc, &list, nullptr);
        FramePushClass(view, UiCtlBorderProc, UI_CTL_BORDER_LIST);
        // The list order comes from PtGetSearchTypeAt, but each item's code is the type itself.
        // The items must exist before the first Add, which looks them up by type, and they start
        // hidden until ShowByCount finds something to show.
        for (uint32_t position = 0, type; (type = PtGetSearchTypeAt(position)) < PT_SEARCH_TYPES; ++position)
            FrameShow(CtlFrameListAddItem(Categories(), 0, type, PtSearchPartyCategoryProc, &type), false);
        for (uint32_t cursor = 0; const PartyCliSearchEntry* entry = PartyCliSearchNext(&cursor);)
            Add(*entry, true);
        // Sorting once after the quiet adds has to come before SelectInitially, which asks a
        // category for its first entry.
        for (uint32_t type = 0; type < PT_SEARCH_TYPES; ++type)
            FrameSendMessage(Category(type), PT_SEARCH_CATEGORY_MSG_SORT, nullptr, nullptr);
        SelectInitially();
        // Relies on the search messages having consecutive ids between these two; a new one
        // numbered outside the range would not be subscribed.
        for (uint32_t msgId = UI_MSG_PARTY_SEARCH_ADDED; msgId <= UI_MSG_PARTY_SEARCH_REQUEST_OUT; ++msgId)
            FrameSubscribe(m_frameId, msgId);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY: OnChildNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        case FRAME_MSG_LAYOUT: {
            const auto& layout = *static_cast<const FrameMsgLayout*>(data);
            uint32_t header = FrameGetChild(m_frameId, PARTIES_CHILD_HEADER);
            Vec2 size;
            FrameMeasure(&size, header, Vec2{layout.clientWidth, 0});
            // The header keeps its measured height at the top and the view takes the rest. With a
            // client height of 400 and a header of 20, the header sits at y 380 and the view is
            // 380 high; a page lower than its header leaves the view a height of 0.
            float below = layout.clientHeight - size.y;
            FrameSetRect(header, Vec2{0, below}, Vec2{layout.clientWidth, size.y});
            FrameSetRect(FrameGetChild(m_frameId, PARTIES_CHILD_VIEW), Vec2{0, 0},
                         Vec2{layout.clientWidth, below > 0 ? below : 0});
            return true;
        }
        case PT_SEARCH_PAGE_MSG_GET_SELECTION:
            ASSERT_MSG(data, "selection");
            *static_cast<uint32_t*>(data) = m_selected;
            return true;
        case PT_SEARCH_PAGE_MSG_PARTY_SIZE: SendCategories(PT_SEARCH_CATEGORY_MSG_REFRESH_SIZES, nullptr); return true;
        case PT_SEARCH_PAGE_MSG_REFILTER: Refilter(); return true;
        case UI_MSG_PARTY_SEARCH_ADDED: Add(*static_cast<const PartyCliSearchEntry*>(data), false); return false;
        // An entry can pass the filter only because of its request, so the marks are cleared
        // before the filter runs again.
        case UI_MSG_PARTY_SEARCH_OWN_SET:
            SendCategories(PT_SEARCH_CATEGORY_MSG_CLEAR_REQUESTS, nullptr);
            Refilter();
            return false;
        case UI_MSG_PARTY_SEARCH_REMOVED: Remove(*static_cast<const uint32_t*>(data)); return false;
        case UI_MSG_PARTY_SEARCH_CHANGED: OnChanged(*static_cast<const PtSearchChangedMsg*>(data)); return false;
        case UI_MSG_PARTY_SEARCH_REQUEST_IN: SetRequest(*static_cast<const uint32_t*>(data), PT_SEARCH_REQUEST_IN, 0); return false;
        case UI_MSG_PARTY_SEARCH_REQUEST_GONE:
            SetRequest(*static_cast<const uint32_t*>(data), 0, PT_SEARCH_REQUEST_ALL);
            return false;
        case UI_MSG_PARTY_SEARCH_REQUEST_OUT:
            SetRequest(*static_cast<const uint32_t*>(data), PT_SEARCH_REQUEST_OUT, 0);
            return false;
        default: return false;
        }
    }

private:
    uint32_t Categories() const { return CtlViewGetPageFrame(FrameGetChild(m_frameId, PARTIES_CHILD_VIEW)); }
    // The item code is the search type, so the type alone finds the category.
    uint32_t Category(uint32_t type) const { return CtlFrameListGetItemFrameId(Categories(), type); }

    void SendCategories(uint32_t msgId, void* data) const {
        for (uint32_t type = 0; type < PT_SEARCH_TYPES; ++type)
            FrameSendMessage(Category(type), msgId, data, nullptr);
    }

    // A category is shown while it holds an entry the filter lets through.
    void ShowByCount(uint32_t type) const {
        uint32_t count = 0;
        FrameSendMessage(Category(type), PT_SEARCH_CATEGORY_MSG_GET_UNFILTERED, &count, nullptr);
        CtlFrameListShowItem(Categories(), type, count != 0);
    }

    void Refilter() const {
        for (uint32_t type = 0; type < PT_SEARCH_TYPES; ++type) {
            FrameSendMessage(Category(type), PT_SEARCH_CATEGORY_MSG_REFILTER, nullptr, nullptr);
            ShowByCount(type);
        }
    }

    // The server names the type: one without a category is left out.
    void Add(const PartyCliSearchEntry& entry, bool quiet) const {
        if (entry.type >= PT_SEARCH_TYPES) {
            LogMsg(2, "PtSearchPartyList: search entry %u of unknown type %u; not listed", entry.searchId, entry.type);
            return;
        }
        // Copied because the message takes a pointer that is not const, while the entry is.
        uint32_t searchId = entry.searchId;
        FrameSendMessage(Category(entry.type), quiet ? PT_SEARCH_CATEGORY_MSG_ADD_QUIET : PT_SEARCH_CATEGORY_MSG_ADD,
                         &searchId, nullptr);
        ShowByCount(entry.type);
    }

    // The message carries only an id, and the entry may still be listed under an earlier type, so
    // the categories are asked in turn until one reports the removal. The id travels in the data
    // pointer itself, not behind it. A selected entry is not handled here: its category notifies
    // the loss, which reaches SetSelection with id 0.
    void Remove(uint32_t searchId) const {
        for (uint32_t type = 0; type < PT_SEARCH_TYPES; ++type) {
            uint32_t removed = 0;
            FrameSendMessage(Category(type), PT_SEARCH_CATEGORY_MSG_REMOVE, reinterpret_cast<void*>(uintptr_t(searchId)),
                             &removed);
            if (removed) {
                ShowByCount(type);
                return;
            }
        }
    }

    // The value holds the bits to set and the mask those to drop, so a request one way leaves a
    // mark for the other way in place, while a request that is gone clears both.
    void SetRequest(uint32_t searchId, uint32_t value, uint32_t mask) const {
        const PartyCliSearchEntry* entry = PartyCliSearchGetEntry(searchId);
        if (!entry || entry->type >= PT_SEARCH_TYPES) {
            LogMsg(2, "PtSearchPartyList: a request of search entry %u, which is not listed; ignored", searchId);
            return;
        }
        PtSearchRequestBits bits = {searchId, value, mask};
        FrameSendMessage(Category(entry->type), PT_SEARCH_CATEGORY_MSG_SET_REQUESTS, &bits, nullptr);
        // A request can bring a filtered entry into view, or its end can hide it again, so the
        // category's visibility may change with it.
        ShowByCount(entry->type);
    }

    void OnChanged(const PtSearchChangedMsg& changed) const {
        if (!changed.entry)
            return;
        const PartyCliSearchEntry& entry = *changed.entry;
        bool own = entry.searchId == PartyCliSearchGetOwnId();
        bool typeChanged = own && (changed.flags & PT_SEARCH_CHANGED_TYPE);
        bool optionChanged = own && (changed.flags & PT_SEARCH_CHANGED_OPTIONS);
        uint32_t found = 0;
        if (entry.type < PT_SEARCH_TYPES) {
            PtSearchChange change = {entry.searchId, changed.flags};
            FrameSendMessage(Category(entry.type), PT_SEARCH_CATEGORY_MSG_CHANGED, &change, &found);
        }
        // By now entry.type is the new type, so a moved entry is missing from that category and
        // still sits in its old one; Remove finds it there and Add lists it anew. An entry skipped
        // earlier for an unknown type also arrives here: Remove finds nothing and Add lists it for
        // the first time.
        if (typeChanged || !found) {
            Remove(entry.searchId);
            Add(entry, false);
        }
        // A change of the own search's options refreshes the entries of every category, not just
        // the own row.
        if (optionChanged)
            SendCategories(PT_SEARCH_CATEGORY_MSG_REFRESH_ENTRIES, reinterpret_cast<void*>(uintptr_t(PT_SEARCH_CHANGED_OPTIONS)));
    }

    // Goes by type number, not by the order on screen, and skips hidden categories. The parent is
    // not notified; it can ask with PT_SEARCH_PAGE_MSG_GET_SELECTION.
    void SelectInitially() {
        for (uint32_t type = 0; type < PT_SEARCH_TYPES; ++type) {
            uint32_t searchId = 0;
            if (CtlFrameListIsItemShown(Categories(), type))
                FrameSendMessage(Category(type), PT_SEARCH_CATEGORY_MSG_SELECT_FIRST, &searchId, nullptr);
            if (searchId) {
                SetSelection(type, searchId, false);
                return;
            }
        }
        SetSelection(NO_CATEGORY, 0, false);
    }

    void SetSelection(uint32_t category, uint32_t searchId, bool notify) {
        // A category that gave up its selection because another took it echoes the clearing.
        if (!searchId && category != m_category)
            return;
        uint32_t previous = m_category;
        // Both fields change before any message goes out, because the clearing below comes back
        // through OnChildNotify. When 8 in category 2 replaces 7 in category 1, category 1 echoes
        // id 0, and since m_category is already 2 the check above drops it; otherwise the echo
        // would wipe the new selection.
        m_selected = searchId;
        m_category = searchId ? category : NO_CATEGORY;
        if (m_category != NO_CATEGORY)
            FrameSendMessage(Category(m_category), PT_SEARCH_CATEGORY_MSG_SELECT, reinterpret_cast<void*>(uintptr_t(searchId)),
                             nullptr);
        if (previous != NO_CATEGORY && previous != m_category)
            FrameSendMessage(Category(previous), PT_SEARCH_CATEGORY_MSG_SELECT, nullptr, nullptr);
        if (notify)
            FrameNotify(m_frameId, PT_SEARCH_PAGE_NOTIFY_SELECTION, searchId, nullptr);
    }

    void OnChildNotify(const FrameNotifyRecord& note) {
        if (note.childCode != PARTIES_CHILD_VIEW || note.notifyId != CTL_FRAMELIST_NOTIFY_ITEM || !note.value)
            return;
        // The notification is nested: the view's record carries in its value the address of the
        // category's own record, whose childCode is the item code and thus the search type.
        const auto& category = *reinterpret_cast<const FrameNotifyRecord*>(note.value);
        if (category.notifyId == PT_SEARCH_CATEGORY_NOTIFY_ACTIVATE)
            FrameNotify(m_frameId, PT_SEARCH_PAGE_NOTIFY_ACTIVATE, 0, nullptr);
        else if (category.notifyId == PT_SEARCH_CATEGORY_NOTIFY_SELECTION && category.childCode < PT_SEARCH_TYPES)
            SetSelection(category.childCode, uint32_t(category.value), true);
    }

    // The two go together: a search id with the category holding it, or 0 with NO_CATEGORY.
    uint32_t m_selected = 0;
    uint32_t m_category = NO_CATEGORY;
};

}  // namespace

uint32_t PtSearchPartyListProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<PtSearchPartyList>(hdr, data, result);
}

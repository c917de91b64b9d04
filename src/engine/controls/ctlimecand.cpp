// The candidate window of ctlime.h. It answers no base query.
#include "base/os/win32/osinput.h"
#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlime.h"
#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextsel.h"
#include "engine/frame/frcontent.h"
#include "engine/gr/grdevice.h"

namespace {

// Codes 2 to 11, so ten entries; they are created once and then only shown, hidden and refilled.
const uint32_t PAGE_MAX = CHILD_CANDIDATE_TERM - CHILD_CANDIDATE_FIRST;
// A candidate string is at most this long, its terminator included, as the input method sends it.
const uint32_t CANDIDATE_CHARS = 256;
const uint32_t CAND_BUTTON_STYLE = 0x20000;
const uint32_t ENTRY_STYLE = 0x4300;
const uint32_t PAGE_TEXT_STYLE = 0x90000;
const uint32_t PAGE_TEXT_CHARS = 30;
const uint32_t BACKGROUND = 0x80000000;
// Commands to the input method: choosing carries a candidate's index in the whole list, paging
// carries the index a page is to start at, closing carries nothing.
const uint32_t IME_CHOOSE = 3;
const uint32_t IME_CLOSE = 2;
const uint32_t IME_PAGE = 4;

// What the last list shown leaves behind for the messages between two lists: the page start turns
// a clicked entry into a candidate index, and the direction decides how layout and measure run.
struct CandState {
    uint32_t frameId = 0;
    uint32_t pageStart = 0;
    int32_t selected = -1;  // entry index - 2 of the highlighted entry
    uint32_t vertical = 0;
};

// The defaults are filled in first and then sent to the window itself, so a skin changes only the
// members it cares about and the rest stand. They are asked for again at each show, layout and
// measure, so changed sizes need no copy here; the classes are used only when the children are
// created.
CtlImeCandMetrics CandMetrics(uint32_t frameId) {
    CtlImeCandMetrics metrics = {CtlImeCandNextBtnProc,
                                 CtlImeCandPrevBtnProc,
                                 CtlImeCandEntryProc,
                                 CtlScrollProc,
                                 CtlTextProc,
                                 2.0f,
                                 0.0f,
                                 6.0f,
                                 16.0f,
                                 60.0f,
                                 24.0f};
    FrameSendMessage(frameId, CTLIMECAND_MSG_GET_METRICS, &metrics, nullptr);
    return metrics;
}

// All children are made up front, whatever the first list will look like; showing a list only
// switches them on and off. An entry's code is its place on the page plus 2, so the third entry is
// 4.
void CreateChildren(uint32_t frameId) {
    CtlImeCandMetrics metrics = CandMetrics(frameId);
    FrameCreate(frameId, CAND_BUTTON_STYLE, CHILD_NEXT_PAGE, metrics.nextPageProc, nullptr, nullptr);
    FrameCreate(frameId, CAND_BUTTON_STYLE, CHILD_PREV_PAGE, metrics.prevPageProc, nullptr, nullptr);
    for (uint32_t code = CHILD_CANDIDATE_FIRST; code < CHILD_CANDIDATE_TERM; ++code)
        FrameCreate(frameId, ENTRY_STYLE, code, metrics.entryProc, nullptr, nullptr);
    FrameCreate(frameId, 0, CHILD_SCROLL, metrics.scrollProc, nullptr, nullptr);
    FrameCreate(frameId, PAGE_TEXT_STYLE, CHILD_PAGE_TEXT, metrics.textProc, nullptr, nullptr);
}

// The next string of the page; the input method's strings are bounded, and so is the walk.
const wchar_t* NextString(const wchar_t* at) {
    // The result is the character behind the terminator: from the start of "c0", zero, "c1" it is
    // 3 characters on. An empty string moves the pointer by one.
    uint32_t length = 0;
    while (length < CANDIDATE_CHARS && at[length])
        ++length;
    return at + length + 1;
}

// A horizontal list has the page text, and the two buttons as well once something is selected. A
// vertical one has no text and shows the scroll bar only with a selection. The page size passed in
// is already cut to the number of entries.
void ShowSide(uint32_t frameId, const CtlImeCandList& list, uint32_t pageSize) {
    bool horizontal = !list.vertical;
    bool selection = list.selection != -1;
    uint32_t next = FrameGetChild(frameId, CHILD_NEXT_PAGE);
    uint32_t prev = FrameGetChild(frameId, CHILD_PREV_PAGE);
    FrameShow(next, horizontal && selection);
    FrameShow(prev, horizontal && selection);
    if (horizontal && selection) {
        // There is a next page only if candidates remain behind this one: start 18 with 7 shown of
        // 25 gives 25, not below 25, so the button is disabled. The sum is made in 64 bits so that
        // a huge start cannot wrap round.
        FrameEnable(next, uint64_t(list.pageStart) + list.currentPageSize < list.count);
        FrameEnable(prev, list.pageStart != 0);
    }
    uint32_t scroll = FrameGetChild(frameId, CHILD_SCROLL);
    FrameShow(scroll, !horizontal && selection);
    if (!horizontal && selection) {
        // The bar runs over candidate indexes, 0 to 24 for 25 candidates. No candidates give 0,
        // and a count too large for a signed number turns negative here and is raised to 0 on the
        // next line.
        int32_t last = list.count ? int32_t(list.count - 1) : 0;
        CtlScrollSetRange(scroll, CtlScrollRange{0, last < 0 ? 0 : last});
        CtlScrollSetPageSize(scroll, pageSize);
        CtlScrollSetPosition(scroll, int32_t(list.pageStart));
    }
    uint32_t text = FrameGetChild(frameId, CHILD_PAGE_TEXT);
    FrameShow(text, horizontal);
    if (!horizontal)
        return;
    // Two numbers of ten digits, the slash and the terminator take 22 characters, so the text
    // fits.
    wchar_t numbers[PAGE_TEXT_CHARS];
    if (selection) {
        StrPrintf(numbers, PAGE_TEXT_CHARS, L"%u/%u", unsigned(list.selection) + 1, list.count);
    } else if (!pageSize) {
        // A page size of 0 must not reach the division below, so it reads as one page of one.
        StrPrintf(numbers, PAGE_TEXT_CHARS, L"%u/%u", 1u, 1u);
    } else {
        // Pages are rounded up, so a part-filled last page counts: (25 + 9 - 1) / 9 is 3. 64 bits
        // keep the sum from overflowing.
        uint64_t pages = (uint64_t(list.count) + pageSize - 1) / pageSize;
        StrPrintf(numbers, PAGE_TEXT_CHARS, L"%u/%u", list.pageStart / pageSize + 1, unsigned(pages));
    }
    CtlTextSetText(text, numbers);
}

// Fills the entries, sets the controls beside them, moves the highlight and only then stores the
// new page start and direction, because the steps before compare against the old state.
void CandShow(CandState* state, const CtlImeCandList& list) {
    uint32_t frameId = state->frameId;
    // The sizes come from the input method: more than a page of entries is cut to one.
    uint32_t pageSize = list.pageSize < PAGE_MAX ? list.pageSize : PAGE_MAX;
    // Entries below this number are enabled, those from here up to the page size are shown but
    // disabled and empty, and the rest are hidden. A page size of 9 with 7 candidates gives 7, 2
    // and 1.
    uint32_t currentPageSize = list.currentPageSize < pageSize ? list.currentPageSize : pageSize;
    CtlImeCandMetrics metrics = CandMetrics(frameId);
    float labelWidth = list.vertical ? metrics.labelWidthVertical : metrics.labelWidthHorizontal;
    const wchar_t* string = list.strings;
    uint32_t label = list.firstLabel;
    for (uint32_t index = 0; index < PAGE_MAX; ++index, ++label) {
        uint32_t entry = FrameGetChild(frameId, CHILD_CANDIDATE_FIRST + index);
        if (!entry)
            continue;
        bool shown = index < pageSize;
        bool enabled = index < currentPageSize;
        FrameShow(entry, shown);
        FrameEnable(entry, enabled);
        // Entries can be selected only while the list has a selection. This has to come before the
        // highlight is moved, since that step asks the entry whether it is selectable.
        FrameSendMessage(entry, CTLTEXTSEL_MSG_SET_SELECTABLE, reinterpret_cast<void*>(uintptr_t(list.selection != -1)),
                         nullptr);
        // The tenth candidate is labelled 0, like the digit key that follows 9.
        CtlTextSelectableSetNumber(entry, int32_t(label == 10 ? 0 : label), labelWidth);
        // The string pointer moves only with enabled entries, so no string is read beyond those
        // the page claims to hold. The other entries lose their text, so nothing of an earlier
        // page stays behind.
        if (enabled && string) {
            FrameSendMessage(entry, CTLTEXTSEL_MSG_SET_TEXT, const_cast<wchar_t*>(string), nullptr);
            string = NextString(string);
        } else {
            FrameSendMessage(entry, CTLTEXTSEL_MSG_SET_TEXT, nullptr, nullptr);
        }
    }
    ShowSide(frameId, list, pageSize);
    int32_t highlight = -1;
    // The highlight exists only when the selected candidate lies on this page: 20 with start 18
    // and 7 candidates gives entry 2. A negative selection other than -1 becomes huge in 64 bits
    // and fails the upper bound.
    if (list.selection != -1 && uint32_t(list.selection) >= list.pageStart &&
        uint64_t(list.selection) < uint64_t(list.pageStart) + currentPageSize)
        highlight = int32_t(uint32_t(list.selection) - list.pageStart);
    // Compared by place on the page, not by candidate: paging from one first entry to another
    // leaves the highlight where it is and sends nothing. Otherwise the old entry is deselected
    // before the new one is selected.
    if (highlight != state->selected) {
        uint32_t old = state->selected >= 0 ? FrameGetChild(frameId, CHILD_CANDIDATE_FIRST + state->selected) : 0;
        if (old && CtlTextSelectableIsSelected(old))
            FrameSendMessage(old, CTLTEXTSEL_MSG_DESELECT, nullptr, nullptr);
        uint32_t now = highlight >= 0 ? FrameGetChild(frameId, CHILD_CANDIDATE_FIRST + highlight) : 0;
        if (now && !CtlTextSelectableIsSelected(now) && CtlTextSelectableIsSelectable(now))
            FrameSendMessage(now, CTLTEXTSEL_MSG_SELECT, nullptr, nullptr);
        state->selected = highlight;
    }
    // A change of direction turns a row into a column or back, so the entries need new places. The
    // stored direction is still the previous list's at this point.
    if (state->vertical != list.vertical)
        FrameInvalidateLayout(frameId);
    state->pageStart = list.pageStart;
    state->vertical = list.vertical;
}

void OnScroll(CandState* state, uint32_t scroll, uint32_t notifyId, uintptr_t value) {
    // Signed 64 bits let a step back from 0 or a step beyond the 32-bit range be worked out
    // without wrapping; the target is cut to range afterwards.
    int64_t start = state->pageStart;
    int64_t page = CtlScrollGetPageSize(scroll);
    int64_t target = start;
    switch (notifyId) {
    case CTLSCROLL_NOTIFY_STEP_FORWARD:
        target = start + 1;
        break;
    case CTLSCROLL_NOTIFY_STEP_BACK:
        target = start - 1;
        break;
    case CTLSCROLL_NOTIFY_PAGE_FORWARD:
        // A page step moves by one less than the page, so one candidate stays in view: from 18
        // with a page of 9, forward goes to 26 and back to 10.
        target = start + page - 1;
        break;
    case CTLSCROLL_NOTIFY_PAGE_BACK:
        target = start - page + 1;
        break;
    case CTLSCROLL_NOTIFY_POSITION:
        target = int32_t(value);
        break;
    default:
        return;
    }
    // The bar's position is read back after it is set, so the input method is told the position
    // the bar really took. The stored page start stays as it is until the input method sends its
    // next list.
    CtlScrollSetPosition(scroll, int32_t(target < INT32_MIN ? INT32_MIN : target > INT32_MAX ? INT32_MAX : target));
    GrDeviceImeCommand(nullptr, IME_PAGE, uint32_t(CtlScrollGetPosition(scroll)), 0);
}

void CandOnChildNotify(CandState* state, const FrameNotifyRecord& record) {
    uint32_t code = record.childCode;
    if (code >= CHILD_CANDIDATE_FIRST && code < CHILD_CANDIDATE_TERM) {
        if (record.notifyId != CTLTEXTSEL_NOTIFY_CLICK)
            return;
        // The entry's place on the page is added to the page start: code 4 on a page starting at
        // 18 is 18 + 4 - 2 = 20. The choice is sent before the list is closed.
        GrDeviceImeCommand(nullptr, IME_CHOOSE, state->pageStart + code - CHILD_CANDIDATE_FIRST, 0);
        GrDeviceImeCommand(nullptr, IME_CLOSE, 0, 0);
    } else if (code == CHILD_NEXT_PAGE && record.notifyId == CTLBTN_NOTIFY_CLICK) {
        // The buttons do not page by themselves; they act as the Page Down and Page Up keys, and
        // the window changes when another list is shown.
        OsInputPressPageDown();
    } else if (code == CHILD_PREV_PAGE && record.notifyId == CTLBTN_NOTIFY_CLICK) {
        OsInputPressPageUp();
    } else if (code == CHILD_SCROLL) {
        OnScroll(state, record.childId, record.notifyId, record.value);
    }
}

// The space left of a side child, between it and whatever comes next towards the entries. The
// next-page button falls under the default and has none.
float Gap(const CtlImeCandMetrics& metrics, uint32_t code) {
    switch (code) {
    case CHILD_PAGE_TEXT:
        return metrics.pageTextGap;
    case CHILD_PREV_PAGE:
        return metrics.prevPageGap;
    case CHILD_SCROLL:
        return metrics.scrollGap;
    default:
        return 0;
    }
}

// From the right edge inwards, so on screen the entries are followed by "<", ">" and the page
// text. Layout and measure both go through this order.
const uint32_t s_sideOrder[] = {CHILD_PAGE_TEXT, CHILD_NEXT_PAGE, CHILD_PREV_PAGE, CHILD_SCROLL};

// The side children take their widths from the right first, and the entries share what is left.
void CandLayout(CandState* state, const FrameMsgLayout& layout) {
    uint32_t frameId = state->frameId;
    CtlImeCandMetrics metrics = CandMetrics(frameId);
    float w = layout.clientWidth;
    float h = layout.clientHeight;
    float x = w;
    for (uint32_t code : s_sideOrder) {
        uint32_t child = FrameGetChild(frameId, code);
        if (!child || !FrameIsShown(child))
            continue;
        Vec2 size = {0, 0};
        // Each side child is offered only the width still free and is then given the full height.
        FrameMeasure(&size, child, Vec2{x, h});
        FrameSetRect(child, Vec2{x - size.x, 0}, Vec2{size.x, h});
        // Held at 0 so that the children after it, and the entries, are not offered a negative
        // width.
        x = MathMaxF(0, x - size.x - Gap(metrics, code));
    }
    float limit = x;
    float cursorX = 0;
    float cursorY = h;
    for (uint32_t code = CHILD_CANDIDATE_FIRST; code < CHILD_CANDIDATE_TERM; ++code) {
        uint32_t entry = FrameGetChild(frameId, code);
        if (!entry || !FrameIsShown(entry))
            continue;
        Vec2 size = {0, 0};
        FrameMeasure(&size, entry, Vec2{limit - cursorX, cursorY});
        // y grows upward and the first entry belongs on top, so a column is filled from the
        // client's height down: at height 60 with entries 20 high, the first spans 40 to 60 and
        // the second 20 to 40. In a column each entry gets the whole free width, in a row its own
        // width and the full height.
        MathRect rect =
            state->vertical ? MathRect{0, cursorY - size.y, limit, cursorY} : MathRect{cursorX, 0, cursorX + size.x, h};
        ASSERT(MathRectIsValid(rect));
        FrameSetRect(entry, Vec2{rect.x1, rect.y1}, Vec2{rect.x2 - rect.x1, rect.y2 - rect.y1});
        // The cursor stops at the edge when space runs out, so the next entry is offered 0 and not
        // a negative size.
        if (state->vertical)
            cursorY = MathMaxF(0, cursorY - size.y);
        else
            cursorX = MathMinF(cursorX + size.x, limit);
    }
}

// Adds up the same shown children that CandLayout places, so the two must change together.
void CandMeasure(const CandState* state, FrameMsgMeasure* measure) {
    uint32_t frameId = state->frameId;
    CtlImeCandMetrics metrics = CandMetrics(frameId);
    Vec2 total = {state->vertical ? metrics.minWidthVertical : 0, 0};
    Vec2 entries = {0, 0};
    for (uint32_t code = CHILD_CANDIDATE_FIRST; code < CHILD_CANDIDATE_TERM; ++code) {
        uint32_t entry = FrameGetChild(frameId, code);
        if (!entry || !FrameIsShown(entry))
            continue;
        Vec2 size = {0, 0};
        FrameMeasure(&size, entry, Vec2{measure->availWidth, measure->availHeight});
        // A column is as wide as its widest entry and as high as all of them together; a row is
        // the other way round.
        if (state->vertical)
            entries = {MathMaxF(entries.x, size.x), entries.y + size.y};
        else
            entries = {entries.x + size.x, MathMaxF(entries.y, size.y)};
    }
    // The minimum width applies to the entries of a vertical list alone: entries 40 wide count as
    // 60 by default, and the scroll bar's width comes on top. The height comes from the entries
    // only.
    total = {MathMaxF(total.x, entries.x), entries.y};
    for (uint32_t code : s_sideOrder) {
        uint32_t child = FrameGetChild(frameId, code);
        if (!child || !FrameIsShown(child))
            continue;
        Vec2 size = {0, 0};
        // The offer shrinks by what is already taken, as in the layout, but not below 0.
        FrameMeasure(&size, child, Vec2{MathMaxF(measure->availWidth - total.x, 0), measure->availHeight});
        total.x += Gap(metrics, code) + size.x;
    }
    *measure->result = total;
}

// The ">" and "<" buttons: buttons whose caption is set once they stand.
template <const wchar_t* Caption>
uint32_t PageButtonProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_BASE_QUERY) {
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlBtnProc;
        return 0;
    }
    // The message still goes on to the button class below, so only the caption is added to its
    // behaviour.
    if (hdr->msgId == FRAME_MSG_CREATED)
        CtlBtnSetText(hdr->frameId, Caption);
    return FrameDefProc(hdr, data, result);
}

// The captions are named arrays because a string literal cannot be a template argument.
extern const wchar_t s_next[] = L">";
extern const wchar_t s_prev[] = L"<";

}  // namespace

uint32_t CtlImeCandNextBtnProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return PageButtonProc<s_next>(hdr, data, result);
}

uint32_t CtlImeCandPrevBtnProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return PageButtonProc<s_prev>(hdr, data, result);
}

uint32_t CtlImeCandEntryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_BASE_QUERY) {
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlTextSelectableProc;
        return 0;
    }
    // The flag is added on the way through, and the base class then draws the label with it,
    // centred in its column.
    if (hdr->msgId == CTLTEXTSEL_MSG_DRAW_NUMBER)
        static_cast<FrameTextMessage*>(data)->value |= FRAME_TEXT_CENTER;
    return FrameDefProc(hdr, data, result);
}

uint32_t CtlImeCandProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
    case FRAME_MSG_CLASS_INIT:
    case FRAME_MSG_CLASS_SHUTDOWN:
    case FRAME_MSG_CREATE:
        return 0;
    case FRAME_MSG_CREATED: {
        // The state and its frame id are in place before the children are created, because that
        // step already sends the window a message, the request for its metrics.
        CandState* state = CtlInstanceCreate<CandState>(hdr);
        state->frameId = hdr->frameId;
        CreateChildren(hdr->frameId);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        CtlInstanceDestroy<CandState>(hdr);
        return 0;
    default:
        break;
    }
    // Until the state has been created there is nothing to work on, so earlier messages take the
    // default path.
    if (!hdr->frameId || !*hdr->param)
        return FrameDefProc(hdr, data, result);
    ASSERT_MSG(*hdr->param, "ptr");
    CandState* state = static_cast<CandState*>(*hdr->param);
    // The messages handled here also go on to FrameDefProc afterwards, and its answer is the one
    // returned.
    switch (hdr->msgId) {
    case CTLIMECAND_MSG_SHOW:
        CandShow(state, *static_cast<const CtlImeCandList*>(data));
        break;
    case FRAME_MSG_DRAWN: {
        const FrameMsgDraw& draw = *static_cast<const FrameMsgDraw*>(data);
        // The background is added again only when the lowest bit of the invalid layers is set, so
        // other redraws leave it alone.
        if (draw.invalidLayers & 1)
            CtlContentAddSolid(hdr->frameId, draw.window, BACKGROUND, 0, nullptr);
        break;
    }
    case FRAME_MSG_NOTIFY:
        CandOnChildNotify(state, *static_cast<const FrameNotifyRecord*>(data));
        break;
    case FRAME_MSG_LAYOUT:
        CandLayout(state, *static_cast<const FrameMsgLayout*>(data));
        break;
    case FRAME_MSG_MEASURE:
        CandMeasure(state, static_cast<FrameMsgMeasure*>(data));
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}

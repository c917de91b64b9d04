// The title page and its rows (attribpages.h).
#include "base/rtl/assertion.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missioncli.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlprogress.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/attrib/attribint.h"
#include "ui/game/attrib/attribpages.h"
#include "ui/game/attrib/attribtitle.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/uictlborder.h"
#include "ui/uictlbtn.h"
#include "ui/uictlprogressstat.h"
#include "ui/uictlskins.h"

namespace {

// Shows the titles as a sorted list of rows, each with a box, a progress bar and a tier text. The
// title number is also the row's item code in the list, which sorting, lookup and placing all
// depend on. When a title changes, its row refreshes itself and notifies upward, and the page then
// moves the row; the page adds a row itself only for a title that has none. A click on a box sends
// a request to the character client, and the rows refresh their boxes when the player's displayed
// title is set.
const uint32_t TITLES_VIEW_STYLE = 0x20080;
const uint32_t CHECK_STYLE = 0x18300;
const uint32_t TITLES_BAR_STYLE = 0x300;
const uint32_t TITLES_BAR_SKIN = 6;
const uint32_t TIER_STYLE = 0x80300;
const uint32_t TEXT_POINTS_OF_NEXT = 32924;
const uint32_t TEXT_TIER_OF_TITLE = 30909;
// The low two bits are compared as a whole, so the form "points of next" needs bit 1 set and bit 0
// clear. Flags of 3 do not match, since bit 0 marks points in tenths.
const uint32_t TITLE_FLAGS_POINTS_OF_NEXT_MASK = 3;
const uint32_t TITLE_FLAGS_POINTS_OF_NEXT = 2;
// A row tells the page its title changed, so that the page puts it in its place.
const uint32_t ROW_NOTIFY_CHANGED = 6;

// --- Page ---

struct TitlesPage {
    uint32_t frameId;
};

// The rows are not children of the page itself: they sit in the list frame, which is the page
// frame of the scrolling view.
uint32_t TitlesRows(uint32_t page) {
    return CtlViewGetPageFrame(FrameGetChild(page, ATTRIB_PAGE_CHILD_VIEW));
}

// Passes on the meaning of AttribTitlesCompare: nonzero puts frameA after frameB. It works on
// frames because a row's child code is its title number.
uint32_t SortRows(uint32_t frameA, uint32_t frameB) {
    return AttribTitlesCompare(FrameGetChildCode(frameA), FrameGetChildCode(frameB));
}

// The title goes in twice: as the item code for finding the row again, and as the creation
// parameter that TitleCreateRow reads.
void TitlesAddRow(uint32_t page, uint32_t title) {
    CtlFrameListAddItem(TitlesRows(page), 0, title, AttribTitleRowProc, reinterpret_cast<void*>(uintptr_t(title)));
}

void TitlesCreatePage(const FrameMsgHdr* hdr) {
    TitlesPage* page = GmPanelRecordCreate<TitlesPage>(hdr);
    CtlViewChild list = {0, CtlFrameListProc, nullptr};
    const uint32_t view = FrameCreate(page->frameId, TITLES_VIEW_STYLE, ATTRIB_PAGE_CHILD_VIEW, UiCtlViewProc, &list, nullptr);
    FramePushClass(view, UiCtlBorderProc, 0);
    // Set before the first row is added, so the list has its order for every one of them.
    CtlFrameListSetSortHandler(TitlesRows(page->frameId), SortRows);
    uint32_t iterator = 0;
    // The title is signed because a negative number ends the enumeration. The page filters nothing
    // itself; which titles get a row at the start is up to CharCliTitleEnum.
    for (int32_t title; (title = CharCliTitleEnum(&iterator)) >= 0;)
        TitlesAddRow(page->frameId, uint32_t(title));
    // Done once after the loop, as the first and last rows are known only when all are in place.
    AttribListUpdateEdges(TitlesRows(page->frameId));
    FrameSubscribe(page->frameId, UI_MSG_TITLE_CHANGED);
}

// A row's notification arrives wrapped: the outer record comes from the view and reports a list
// item, and its value holds the address of the row's own record. Both levels are checked before a
// row is moved.
void OnPageNotify(const TitlesPage& page, const FrameNotifyRecord& note) {
    if (note.childCode != ATTRIB_PAGE_CHILD_VIEW || note.notifyId != CTL_FRAMELIST_NOTIFY_ITEM || !note.value)
        return;
    const auto& inner = *reinterpret_cast<const FrameNotifyRecord*>(note.value);
    if (inner.notifyId != ROW_NOTIFY_CHANGED)
        return;
    const uint32_t rows = TitlesRows(page.frameId);
    // The inner child code is the title number, which is also the list's item code.
    FrameSendMessage(rows, CTL_FRAMELIST_MSG_PLACE_ITEM, reinterpret_cast<void*>(uintptr_t(inner.childCode)), nullptr);
    // Follows the move, because the row may have become the last one or stopped being it, and that
    // decides which rows have a divider.
    AttribListUpdateEdges(rows);
}

// --- Row ---

struct TitleRow {
    uint32_t frameId;
    uint32_t edges = 0;
    // Holds no title until TitleCreateRow stores the real one.
    uint32_t title = 0xFFFFFFFF;
};

// The player's displayed title is held as a tier number, so it is compared with the title's tier
// and not with its number. A title at tier 1 with displayable tier 2 has its box both disabled and
// hidden. A player id out of range counts as displaying 0.
void UpdateCheck(const TitleRow& row, const AttribTitle& title) {
    const uint32_t check = FrameGetChild(row.frameId, ATTRIB_TITLE_CHILD_CHECK);
    const uint32_t player = MissionCliGetPlayerId();
    const uint32_t displayed = player < CHAR_PLAYER_ID_LIMIT ? CharCliPlayerGetTitle(player) : 0;
    CtlBtnSetChecked(check, displayed == title.tier);
    const bool displayable = title.tier >= title.displayableTier;
    FrameEnable(check, displayable);
    FrameShow(check, displayable);
}

// Follows the cases of AttribTitleProgress, but in whole numbers for the control. A complete title
// gives 1 of 1; 150 points between 100 and 300 give 50 of 200; tenths give their points of 1000,
// capped there.
void TitleUpdateBar(const TitleRow& row, const AttribTitle& title) {
    uint32_t maximum = 1, value = 1;
    if (title.flags & ATTRIB_TITLE_FLAG_TENTHS) {
        maximum = ATTRIB_TITLE_TENTHS_FULL;
        value = title.points < ATTRIB_TITLE_TENTHS_FULL ? title.points : ATTRIB_TITLE_TENTHS_FULL;
    } else if (!AttribTitleIsComplete(title)) {
        maximum = title.nextPoints - title.tierStart;
        value = title.points > title.tierStart ? title.points - title.tierStart : 0;
    }
    TArray<wchar_t> progress;
    if ((title.flags & TITLE_FLAGS_POINTS_OF_NEXT_MASK) == TITLE_FLAGS_POINTS_OF_NEXT) {
        // A complete title may have no real next points, only the marker 0xFFFFFFFF, so the start
        // of its current tier is shown in their place.
        const uint32_t next = AttribTitleIsComplete(title) ? title.tierStart : title.nextPoints;
        TextEncodeArgsTo(&progress, TEXT_POINTS_OF_NEXT, TEXT_PARAM_NUM1, title.points, TEXT_PARAM_NUM2, next,
                         TEXT_PARAM_END);
    } else {
        TextAppendCodedTo(&progress, CharCliTitleFormatValue(title.flags, title.points));
    }
    // The server's text frames the progress text as its only parameter; without a valid one the
    // plain progress text is shown.
    const wchar_t* framed = AttribTitleServerText(row.title, false, progress.Ptr(), nullptr);
    const uint32_t bar = FrameGetChild(row.frameId, ATTRIB_TITLE_CHILD_BAR);
    FrameSendMessage(bar, CTLPROGRESS_MSG_SET_MAX, reinterpret_cast<void*>(uintptr_t(maximum)), nullptr);
    FrameSendMessage(bar, CTLPROGRESS_MSG_SET_CURRENT, reinterpret_cast<void*>(uintptr_t(value)), nullptr);
    FrameSendMessage(bar, CTLPROGRESS_MSG_SET_TEXT, const_cast<wchar_t*>(framed ? framed : progress.Ptr()), nullptr);
}

// A tier without a value has nothing to show as a number, so the row names the title itself
// instead.
void UpdateTier(const TitleRow& row, const AttribTitle& title) {
    const wchar_t* text = AttribTitleTierValue(title.tier)
                              ? AttribTitleTierName(title.tier, AttribTitleAppearance(), true)
                              : TextEncodeArgs(TEXT_TIER_OF_TITLE, TEXT_PARAM_SEG1, AttribTitleConstName(row.title),
                                               TEXT_PARAM_END);
    CtlTextSetCodedText(FrameGetChild(row.frameId, ATTRIB_TITLE_CHILD_TIER), text);
}

// Reads the title once, so the box, the bar and the tier text all show the same state.
void TitleUpdateRow(const TitleRow& row) {
    const AttribTitle title = AttribTitleGet(row.title);
    UpdateCheck(row, title);
    TitleUpdateBar(row, title);
    UpdateTier(row, title);
}

void TitleCreateRow(const FrameMsgHdr* hdr, const void* data) {
    TitleRow* row = GmPanelRecordCreate<TitleRow>(hdr);
    // On creation, data points to the parameter, and the parameter is the title number cast to a
    // pointer. It must be stored before the tooltip and the first refresh, which both use it.
    row->title = uint32_t(reinterpret_cast<uintptr_t>(*static_cast<void* const*>(data)));
    FrameCreate(row->frameId, CHECK_STYLE, ATTRIB_TITLE_CHILD_CHECK, UiCtlBtnProc, nullptr, nullptr);
    const uint32_t bar = FrameCreate(row->frameId, TITLES_BAR_STYLE, ATTRIB_TITLE_CHILD_BAR, UiCtlProgressStatProc, nullptr, nullptr);
    FrameSendMessage(bar, UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, reinterpret_cast<void*>(uintptr_t(TITLES_BAR_SKIN)), nullptr);
    FrameCreate(row->frameId, TIER_STYLE, ATTRIB_TITLE_CHILD_TIER, CtlTextProc, nullptr, nullptr);
    AttribTitleSetTip(row->frameId, row->title);
    // A new record starts with edges 0, so the row gets a divider at first; AttribRowSetEdges
    // handles it again when ATTRIB_ROW_MSG_SET_EDGES arrives.
    if (!(row->edges & ATTRIB_EDGE_LAST))
        AttribRowCreateDivider(row->frameId, ATTRIB_TITLE_CHILD_DIVIDER);
    // Must come after the children are created, since the refresh looks them up by their codes.
    TitleUpdateRow(*row);
    FrameSubscribe(row->frameId, UI_MSG_PLAYER_TITLE_SET);
    FrameSubscribe(row->frameId, UI_MSG_TITLE_CHANGED);
}

Vec2 TitleMeasure(uint32_t frameId, float width) {
    Vec2 size;
    FrameMeasure(&size, frameId, Vec2{width, 0});
    return size;
}

// The margins are the space still free, and each placed child takes its part: first the box on the
// left, then the tier text and the bar below each other in what remains.
void TitleLayoutRow(const TitleRow& row, const FrameMsgLayout& layout) {
    MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
    AttribRowPlaceTop(row.edges, &margins);
    FrameMarginsPlace(FrameGetChild(row.frameId, ATTRIB_TITLE_CHILD_CHECK),
                      FRAME_PLACE_TOP | FRAME_PLACE_LEFT | FRAME_PLACE_TAKE_WIDTH, &margins, nullptr);
    for (uint32_t code : {ATTRIB_TITLE_CHILD_TIER, ATTRIB_TITLE_CHILD_BAR})
        FrameMarginsPlace(FrameGetChild(row.frameId, code), FRAME_PLACE_TOP | FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_TAKE_HEIGHT,
                          &margins, nullptr);
    // Gives back the width the box took, so that the divider starts at the row's left edge.
    margins.x1 = 0;
    AttribRowPlaceDivider(row.frameId, ATTRIB_TITLE_CHILD_DIVIDER, row.edges, &margins);
}

// Mirrors TitleLayoutRow and must change along with it. For a width of 200 and a box of 20 by 20,
// the texts are measured at 180; with heights 14 and 18 the content is 32 high, as that exceeds
// the box, and the edge height is added.
void TitleMeasureRow(const TitleRow& row, const FrameMsgMeasure& measure) {
    const Vec2 check = TitleMeasure(FrameGetChild(row.frameId, ATTRIB_TITLE_CHILD_CHECK), measure.availWidth);
    // A box wider than the available space leaves 0 for the rest, not a negative width.
    const float inner = measure.availWidth > check.x ? measure.availWidth - check.x : 0;
    const Vec2 tier = TitleMeasure(FrameGetChild(row.frameId, ATTRIB_TITLE_CHILD_TIER), inner);
    const Vec2 bar = TitleMeasure(FrameGetChild(row.frameId, ATTRIB_TITLE_CHILD_BAR), inner);
    const float content = tier.y + bar.y > check.y ? tier.y + bar.y : check.y;
    *measure.result = Vec2{check.x + (tier.x > bar.x ? tier.x : bar.x),
                           content + AttribRowEdgeHeight(row.frameId, ATTRIB_TITLE_CHILD_DIVIDER, row.edges,
                                                         measure.availWidth)};
}

void TitleOnRowNotify(const TitleRow& row, const FrameNotifyRecord& note) {
    if (note.childCode != ATTRIB_TITLE_CHILD_CHECK || note.notifyId != CTLBTN_NOTIFY_CLICK)
        return;
    // The state is read as the one the click has led to: checked asks for this title, unchecked
    // clears the displayed one, for which no title number is needed.
    if (CtlBtnIsChecked(note.childId))
        CharCliTitleSelect(row.title);
    else
        CharCliTitleClear();
}

// True means the message is finished here; false lets AttribTitleRowProc pass it on to
// FrameDefProc as well, which also happens after the layout and the notifications handled here.
bool TitleOnRowMessage(TitleRow* row, const FrameMsgHdr* hdr, const void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_MOUSE_DOWN: {
        const auto& mouse = *static_cast<const FrameMsgMouse*>(data);
        // A double click anywhere on the row counts as pressing its box; a single click does
        // nothing here.
        if (mouse.button == 0 && (mouse.doubleClick & 1))
            CtlBtnPress(FrameGetChild(row->frameId, ATTRIB_TITLE_CHILD_CHECK));
        return false;
    }
    case FRAME_MSG_NOTIFY: TitleOnRowNotify(*row, *static_cast<const FrameNotifyRecord*>(data)); return false;
    case FRAME_MSG_LAYOUT: TitleLayoutRow(*row, *static_cast<const FrameMsgLayout*>(data)); return false;
    case FRAME_MSG_MEASURE: TitleMeasureRow(*row, *static_cast<const FrameMsgMeasure*>(data)); return true;
    case ATTRIB_ROW_MSG_SET_EDGES:
        AttribRowSetEdges(row->frameId, ATTRIB_TITLE_CHILD_DIVIDER, &row->edges, uint32_t(reinterpret_cast<uintptr_t>(data)));
        return true;
    case UI_MSG_PLAYER_TITLE_SET:
        // Only the local player matters, but each row refreshes whichever title was set, so the
        // row of the formerly displayed title loses its check.
        if (static_cast<const uint32_t*>(data)[0] == MissionCliGetPlayerId())
            TitleUpdateRow(*row);
        return true;
    case UI_MSG_TITLE_CHANGED:
        // Every row gets this message, with the title number in the result pointer. The matching
        // row refreshes itself first and then notifies, since only the page can move it within the
        // list.
        if (reinterpret_cast<uintptr_t>(result) == row->title) {
            TitleUpdateRow(*row);
            FrameNotify(row->frameId, ROW_NOTIFY_CHANGED, 0, nullptr);
        }
        return true;
    default: return false;
    }
}

}  // namespace

// Creation is handled before the record is fetched, as no record exists until then. Messages that
// arrive without a record go to the default handler.
uint32_t AttribTitlesProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        TitlesCreatePage(hdr);
        return 0;
    }
    TitlesPage* page = GmPanelRecordGet<TitlesPage>(hdr);
    if (!page)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY: GmPanelRecordDestroy<TitlesPage>(hdr); return 0;
    // Breaks instead of returning, so the default handler sees the notification too.
    case FRAME_MSG_NOTIFY: OnPageNotify(*page, *static_cast<const FrameNotifyRecord*>(data)); break;
    case UI_MSG_TITLE_CHANGED: {
        const uint32_t title = uint32_t(reinterpret_cast<uintptr_t>(result));
        const uint32_t rows = TitlesRows(page->frameId);
        // Keeps one row for each title: a title that already has a row is left to that row, and
        // only a new one is added here.
        if (!CtlFrameListGetItemFrameId(rows, title)) {
            TitlesAddRow(page->frameId, title);
            AttribListUpdateEdges(rows);
        }
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t AttribTitleRowProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        TitleCreateRow(hdr, data);
        return 0;
    }
    TitleRow* row = GmPanelRecordGet<TitleRow>(hdr);
    if (!row)
        return FrameDefProc(hdr, data, result);
    // Returns at once, because the row's record is gone and must not reach TitleOnRowMessage.
    if (hdr->msgId == FRAME_MSG_DESTROY) {
        GmPanelRecordDestroy<TitleRow>(hdr);
        return 0;
    }
    if (TitleOnRowMessage(row, hdr, data, result))
        return 0;
    return FrameDefProc(hdr, data, result);
}

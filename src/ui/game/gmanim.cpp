// GmAnimProc of gmanim.h: the animation monitor's window, its column headers and its list of rows.
#include "ui/game/gmanim.h"

#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frnonclient.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/uictldivider.h"
#include "ui/uictldlg.h"
#include "ui/uictlskins.h"
#include "ui/uiint.h"

namespace {

// Keeps a window that lists one row per agent with an animation report. Creation builds the
// headers, divider and view and leaves the window hidden. A report finds its agent's row through
// the view, or adds one and shows the window, then passes the report on to the row. A removal
// drops the row and hides the window once the list is empty. There is no separate state: the list,
// keyed by agent, is the only record of who is shown.
const uint32_t ANIM_CLASS_FLAGS = 0x20;
const wchar_t* const TITLE = L"Animation Monitor";
const wchar_t* const HEADERS[GM_ANIM_COLUMNS] = {L"Agent", L"Name", L"Sequence", L"Animation"};
// The same shares as COLUMN_X of the rows. Change both tables together, or the headers no longer
// stand over their columns.
const float HEADER_X[GM_ANIM_COLUMNS] = {0, 0.1f, 0.45f, 0.625f};
const uint32_t HEADER_STYLE = 0x80300;
const uint32_t HEADER_COLOR = 0xFF80FFFF;
const uint32_t HEADER_TEXT_FLAGS = 8;
const uint32_t DIVIDER_STYLE = 768;
const uint32_t ANIM_VIEW_STYLE = 0x20300;
const uint32_t ROW_STYLE = 768;
const uint32_t DIALOG_CLASS_FLAGS = 25;
const uint32_t DIVIDER_PLACE = FRAME_PLACE_TAKE_HEIGHT | FRAME_PLACE_TOP | FRAME_PLACE_FILL_WIDTH;
const uint32_t VIEW_PLACE = FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_FILL_HEIGHT;

// Text controls and titles take coded text, so plain words are wrapped here first. The argument
// list has to end with TEXT_PARAM_END.
const wchar_t* Literal(const wchar_t* text) {
    return TextEncodeArgs(UI_TEXT_LITERAL, TEXT_PARAM_STR1, text, TEXT_PARAM_END);
}

uint32_t AnimView(uint32_t window) {
    return FrameGetChild(window, GM_ANIM_CHILD_VIEW);
}

void AnimOnCreate(const FrameMsgHdr* hdr) {
    const uint32_t window = hdr->frameId;
    FrameSetTitle(window, Literal(TITLE));
    // The column index doubles as the child code, giving 0 to 3. The divider follows at 4 and the
    // view at 5, so a fifth column needs those codes moved.
    for (uint32_t column = 0; column < GM_ANIM_COLUMNS; ++column) {
        const uint32_t header = FrameCreate(window, HEADER_STYLE, GM_ANIM_CHILD_HEADER_FIRST + column, CtlTextProc,
                                            const_cast<wchar_t*>(Literal(HEADERS[column])), nullptr);
        CtlTextSetColor(header, HEADER_COLOR);
        CtlTextSetTextStyle(header, HEADER_TEXT_FLAGS);
    }
    FrameCreate(window, DIVIDER_STYLE, GM_ANIM_CHILD_DIVIDER, UiCtlDividerProc, nullptr, nullptr);
    const uint32_t view = FrameCreate(window, ANIM_VIEW_STYLE, GM_ANIM_CHILD_VIEW, UiCtlViewProc, nullptr, nullptr);
    FrameSetMouseFlags(view, 0, ~0u);
    // The list is the view's page, yet the functions below hand the view itself to the
    // CtlFrameList calls.
    CtlViewCreatePage(view, CtlViewChild{0, CtlFrameListProc, nullptr});
    FramePushClass(window, UiCtlDlgProc, DIALOG_CLASS_FLAGS);
    FrameSubscribe(window, UI_MSG_ANIM_REPORT);
    FrameSubscribe(window, UI_MSG_ANIM_AGENT_REMOVED);
    // Hidden until OnReport adds the first row.
    FrameShow(window, false);
}

// A report for an agent without a row adds one, and brings the window back.
void OnReport(uint32_t window, const GmAnimReport& report) {
    const uint32_t view = AnimView(window);
    uint32_t row = CtlFrameListGetItemFrameId(view, report.agent);
    if (!row) {
        // The report serves as the create parameter, so the row fills itself while it is made; the
        // message below then fills it once more. For a row that already exists, that message is
        // the only update.
        row = CtlFrameListAddItem(view, ROW_STYLE, report.agent, GmAnimRowProc, const_cast<GmAnimReport*>(&report));
        FrameShow(window, true);
    }
    FrameSendMessage(row, UI_MSG_ANIM_REPORT, const_cast<GmAnimReport*>(&report), nullptr);
}

void OnAgentRemoved(uint32_t window, uint32_t agent) {
    const uint32_t view = AnimView(window);
    // Without this return, a notice for an agent that has no row would still reach FrameShow and
    // could reopen a window the user closed.
    if (!CtlFrameListGetItemFrameId(view, agent))
        return;
    CtlFrameListRemoveItem(view, agent);
    FrameShow(window, !CtlFrameListIsEmpty(view));
}

// The headers stand along the upper edge; the divider under them, the rows in the rest.
void AnimOnLayout(uint32_t window, const FrameMsgLayout& layout) {
    const float width = layout.clientWidth;
    const float height = layout.clientHeight;
    // One font height, taken from the first header, sets the header band for all columns.
    const float font = FrameGetFontHeight(FrameGetChild(window, GM_ANIM_CHILD_HEADER_FIRST));
    for (uint32_t column = 0; column < GM_ANIM_COLUMNS; ++column) {
        const uint32_t header = FrameGetChild(window, GM_ANIM_CHILD_HEADER_FIRST + column);
        Vec2 size = {0, 0};
        FrameMeasure(&size, header, {width, font});
        // Heights count from the lower edge. In an 800 by 600 client area with a font height of
        // 20, the "Sequence" header starts at x 360 and y 580.
        FrameSetRect(header, {HEADER_X[column] * width, height - font}, size);
    }
    MathRect margins = {0, 0, width, height};
    // Takes the header band off the top first. The divider and then the view are placed from the
    // same margins, so the order of these calls decides who gets which part.
    FrameMarginsAdjust(font, FRAME_EDGE_TOP, &margins);
    FrameMarginsPlace(FrameGetChild(window, GM_ANIM_CHILD_DIVIDER), DIVIDER_PLACE, &margins, nullptr);
    FrameMarginsPlace(AnimView(window), VIEW_PLACE, &margins, nullptr);
}

}  // namespace

uint32_t GmAnimProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseFlags = ANIM_CLASS_FLAGS; break;
    case FRAME_MSG_CLOSE_QUERY:
        // Only hides the window: the rows stay, and later reports still find them.
        FrameShow(hdr->frameId, false);
        *static_cast<uint32_t*>(result) = 1;
        return 0;
    case FRAME_MSG_CREATE:
        AnimOnCreate(hdr);
        break;
    case FRAME_MSG_LAYOUT:
        AnimOnLayout(hdr->frameId, *static_cast<const FrameMsgLayout*>(data));
        return 0;
    case UI_MSG_ANIM_REPORT:
        if (data)
            OnReport(hdr->frameId, *static_cast<const GmAnimReport*>(data));
        return 0;
    case UI_MSG_ANIM_AGENT_REMOVED:
        if (data)
            OnAgentRemoved(hdr->frameId, *static_cast<const uint32_t*>(data));
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

// GmAnimRowProc of gmanim.h: one agent's row of the animation monitor, four texts in columns.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/gmanim.h"
#include "ui/game/gmpanelrecord.h"

namespace {

// Shows one agent's report as four text children whose codes are also the indexes into the column
// tables, so the order here must match those tables. Creation makes the record and the texts and
// fills them; later reports run through the same Fill. Layout and measuring share the column
// widths, and the record carries the row's height from one measuring to the next.
enum RowChild : uint32_t { ROW_AGENT, ROW_NAME, ROW_SEQUENCE, ROW_ANIMATION };

const uint32_t ROW_TEXT_NUMBER = 4;
const uint32_t ROW_COLOR = 0xFFFFFFFF;
const uint32_t ROW_TEXT_FLAGS = 8;
const uint32_t ROW_NAME_STYLE = 8;
// Where each column starts and how wide it is, as shares of the row's width; the animation column
// runs a little past the right edge.
const float COLUMN_X[GM_ANIM_COLUMNS] = {0, 0.1f, 0.45f, 0.625f};
// Each of the first three columns ends 0.015 before the next one starts: the name runs from 0.1 to
// 0.435, and the sequence starts at 0.45.
const float COLUMN_WIDTH[GM_ANIM_COLUMNS] = {0.085f, 0.335f, 0.16f, 0.39f};
// Tall enough to leave the texts practically unlimited in height, so each reports what it needs at
// its column's width.
const float MEASURE_HEIGHT = 10000;

// The tallest the row has ever measured: it never shrinks, so rows do not jump as texts change.
struct Row {
    uint32_t frameId;
    float height;
};

// A null or malformed text becomes an empty one, so a bad part of a report blanks its column and
// leaves the others alone.
const wchar_t* OrEmpty(const wchar_t* coded) {
    return coded && TextValidateCoded(coded) ? coded : L"";
}

void Fill(uint32_t row, const GmAnimReport& report) {
    CtlTextSetCodedText(FrameGetChild(row, ROW_AGENT),
                        TextEncodeArgs(ROW_TEXT_NUMBER, TEXT_PARAM_NUM1, report.agent, TEXT_PARAM_END));
    // The name is a CtlTextMl control and the other three are CtlText, so the setter has to fit
    // the type chosen in RowOnCreate.
    CtlTextMlSetCodedText(FrameGetChild(row, ROW_NAME), OrEmpty(report.name));
    CtlTextSetCodedText(FrameGetChild(row, ROW_SEQUENCE), OrEmpty(report.sequence));
    CtlTextSetCodedText(FrameGetChild(row, ROW_ANIMATION), OrEmpty(report.animation));
}

void RowOnCreate(const FrameMsgHdr* hdr, const GmAnimReport* report) {
    // The report is read during creation, so a row cannot be made without one.
    ASSERT_MSG(report, "msg.createParam");
    const uint32_t row = GmPanelRecordCreate<Row>(hdr)->frameId;
    for (uint32_t code = 0; code < GM_ANIM_COLUMNS; ++code) {
        const uint32_t text = FrameCreate(row, 0, code, code == ROW_NAME ? CtlTextMlProc : CtlTextProc, nullptr, nullptr);
        FrameSetMouseFlags(text, 0, ~0u);
        if (code == ROW_NAME) {
            CtlTextMlSetTextColor(text, ROW_COLOR);
            CtlTextMlSetStyleFlags(text, ROW_NAME_STYLE);
        } else {
            CtlTextSetColor(text, ROW_COLOR);
            CtlTextSetTextStyle(text, ROW_TEXT_FLAGS);
        }
    }
    Fill(row, *report);
    FrameSetMouseFlags(row, 0, ~0u);
}

void RowOnLayout(uint32_t row, const FrameMsgLayout& layout) {
    const float width = layout.clientWidth;
    for (uint32_t code = 0; code < GM_ANIM_COLUMNS; ++code)
        FrameSetRect(FrameGetChild(row, code), {COLUMN_X[code] * width, 0},
                     {COLUMN_WIDTH[code] * width, layout.clientHeight});
}

void RowOnMeasure(Row* row, const FrameMsgMeasure& measure) {
    for (uint32_t code = 0; code < GM_ANIM_COLUMNS; ++code) {
        Vec2 size = {0, 0};
        // With 800 available, the name is measured at a width of 268, the same width RowOnLayout
        // gives it.
        FrameMeasure(&size, FrameGetChild(row->frameId, code), {COLUMN_WIDTH[code] * measure.availWidth, MEASURE_HEIGHT});
        row->height = std::max(row->height, size.y);
    }
    *measure.result = {measure.availWidth, row->height};
}

}  // namespace

uint32_t GmAnimRowProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        // The message data points to the create parameter, which is itself a pointer, hence the
        // double indirection.
        RowOnCreate(hdr, *static_cast<const GmAnimReport* const*>(data));
        return FrameDefProc(hdr, data, result);
    }
    Row* row = GmPanelRecordGet<Row>(hdr);
    // Messages that find no record, such as those ahead of creation, get the default handling.
    if (!row)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    // The record is freed here, so nothing after the switch may use row.
    case FRAME_MSG_DESTROY: GmPanelRecordDestroy<Row>(hdr); break;
    case FRAME_MSG_LAYOUT:
        RowOnLayout(row->frameId, *static_cast<const FrameMsgLayout*>(data));
        return 0;
    case FRAME_MSG_MEASURE:
        RowOnMeasure(row, *static_cast<const FrameMsgMeasure*>(data));
        return 0;
    case UI_MSG_ANIM_REPORT: Fill(row->frameId, *static_cast<const GmAnimReport*>(data)); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

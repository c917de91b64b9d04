// The reading window of ctlime.h.
#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlime.h"
#include "engine/controls/ctlint.h"
#include "engine/frame/frcontent.h"

namespace {

// Copies the reading strings of an input method into a frame, measures them and draws them. A show
// message fills the instance's state and asks for a redraw and a new layout; the measure and drawn
// messages then work from that copy, so the sender's buffer is not needed afterwards. A non-zero
// mode sets the strings side by side, zero stacks them from the top down with one highlighted.
// Measuring and drawing share one text layout, which keeps the computed size in step with what is
// drawn.
const uint32_t READINGS = 20;
const uint32_t READING_TEXT_CHUNK = 128;
// A reading string is at most this long, its terminator included, as the input method sends it.
const uint32_t READING_CHARS = 256;
const uint32_t FLAGS_HORIZONTAL = 20;
const uint32_t FLAGS_VERTICAL = 16;
const float ROW_GAP = 3;
const float COLUMN_GAP = 2;
const uint32_t HIGHLIGHT_FLAGS = 4;
const uint32_t DRAW_HIGHLIGHT = 1;

// Only the first `count` strings are current; later ones may still hold text from an earlier,
// longer show. A highlight at or beyond `count` matches no string, so nothing is highlighted.
struct ReadingState {
    uint32_t mode = 0;
    uint32_t count = 0;
    uint32_t highlight = 0;
    TArray<wchar_t> strings[READINGS];
    ReadingState() {
        for (TArray<wchar_t>& string : strings)
            string.SetChunk(READING_TEXT_CHUNK);
    }
};

// The strings arrive packed one after another, each with its terminator: for "ab" then "c" the
// first length is 2, `at` moves on by 3, and the second length is 1. A null pointer leaves each
// counted string empty.
void ReadingShow(ReadingState* state, uint32_t frameId, const CtlImeReading& reading) {
    state->mode = reading.mode;
    state->count = reading.count < READINGS ? reading.count : READINGS;
    state->highlight = reading.highlight;
    const wchar_t* at = reading.strings;
    for (uint32_t index = 0; index < state->count; ++index) {
        TArray<wchar_t>& string = state->strings[index];
        // Emptied first because AddRange appends; without this the new text would follow the old.
        string.SetCount(0);
        uint32_t length = 0;
        while (at && length + 1 < READING_CHARS && at[length])
            ++length;
        if (at) {
            string.AddRange(at, length);
            at += length + 1;
        }
        // AddRange took the characters without their terminator, and the text calls receive only a
        // pointer, so the end has to be marked here.
        string.Add(0);
    }
    FrameInvalidate(frameId);
    FrameUpdateLayout(frameId);
}

FrameTextLayout ReadingLayout(const ReadingState* state, const MathRect& rect) {
    return {0xFFFFFFFF, rect, state->mode ? FLAGS_HORIZONTAL : FLAGS_VERTICAL, FRAME_TEXT_STYLE_DEFAULT, 0, 0};
}

Vec2 MeasureString(const ReadingState* state, uint32_t frameId, uint32_t index, const MathRect& rect) {
    Vec2 size = {0, 0};
    FrameMeasureText(&size, frameId, state->strings[index].Ptr(), ReadingLayout(state, rect), nullptr);
    return size;
}

// Sends the text to the frame itself, whose CTLIMEREADING_MSG_ADD_TEXT case adds it to the
// content. The record lives on the stack and is valid only during the send.
void AddText(uint32_t frameId, const ReadingState* state, uint32_t index, const MathRect& rect) {
    FrameTextRecord record = {state->strings[index].Ptr(), ReadingLayout(state, rect), nullptr, nullptr};
    FrameSendMessage(frameId, CTLIMEREADING_MSG_ADD_TEXT, &record, nullptr);
}

void ReadingDraw(const ReadingState* state, uint32_t frameId, const FrameMsgDraw& draw) {
    const MathRect& area = draw.client;
    if (state->mode) {
        // Widths 10 and 20 from x 0 give 0 to 10 and 13 to 33.
        float x = area.x1;
        for (uint32_t index = 0; index < state->count && FrameIsValid(frameId); ++index) {
            Vec2 size = MeasureString(state, frameId, index, MathRect{x, area.y1, area.x2, area.y2});
            AddText(frameId, state, index, MathRect{x, area.y1, x + size.x, area.y2});
            x += size.x + ROW_GAP;
        }
        return;
    }
    // y grows upward, so stacking starts at y2 and goes down: with y2 at 100 and heights of 12,
    // the strings take 88 to 100 and 74 to 86.
    float top = area.y2;
    for (uint32_t index = 0; index < state->count && FrameIsValid(frameId); ++index) {
        Vec2 size = MeasureString(state, frameId, index, MathRect{area.x1, area.y1, area.x2, top});
        float bottom = top - size.y;
        if (index == state->highlight)
            FrameDraw(frameId, DRAW_HIGHLIGHT, HIGHLIGHT_FLAGS, MathRect{0, bottom, area.x2, top}, DRAW_HIGHLIGHT,
                      nullptr);
        AddText(frameId, state, index, MathRect{area.x1, bottom, area.x2, top});
        top = bottom - COLUMN_GAP;
    }
}

void ReadingMeasure(const ReadingState* state, uint32_t frameId, FrameMsgMeasure* measure) {
    float font = FrameGetFontHeight(frameId);
    Vec2 sum = {0, 0};
    Vec2 largest = {0, 0};
    for (uint32_t index = 0; index < state->count; ++index) {
        Vec2 size = MeasureString(state, frameId, index, MathRect{0, 0, CTL_UNLIMITED, measure->availHeight});
        sum = {sum.x + size.x, sum.y + size.y};
        largest = {MathMaxF(largest.x, size.x), MathMaxF(largest.y, size.y)};
    }
    // The test for zero keeps the unsigned `count - 1` from wrapping round.
    float gaps = state->count ? float(state->count - 1) : 0;
    if (state->mode) {
        *measure->result = {sum.x + ROW_GAP * gaps, MathMaxF(font, largest.y)};
        return;
    }
    // Fewer than four strings still get the height of four rows, where 6 is three gaps of 2. With
    // a font height of 12, two strings of 12 give 24 + 24 + 6 = 54, the same as four strings.
    float height = state->count >= 4 ? sum.y + COLUMN_GAP * gaps : sum.y + font * float(4 - state->count) + 6;
    *measure->result = {MathMaxF(font, largest.x), height};
}

// Layer 0 is the translucent ground, layer 1 the highlight; answers whether it drew.
bool ReadingDrawLayer(uint32_t frameId, const FrameMsgDrawLayer& request) {
    if (request.value1 > 1)
        return false;
    CtlContentAddSolid(frameId, request.rect, request.value1 == 0 ? 0x80000000 : 0xC8C83232, request.layer,
                       request.outModel);
    return true;
}

}  // namespace

uint32_t CtlImeReadingProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlDefProc;
        return 0;
    case FRAME_MSG_CREATE:
        CtlInstanceCreate<ReadingState>(hdr);
        return 0;
    case FRAME_MSG_DESTROY:
        CtlInstanceDestroy<ReadingState>(hdr);
        return 0;
    default:
        break;
    }
    // Messages without a frame have no instance behind them, so they must leave before the state
    // is fetched.
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    ReadingState* state = CtlInstanceFromParam<ReadingState>(hdr);
    switch (hdr->msgId) {
    case CTLIMEREADING_MSG_SHOW:
        ReadingShow(state, hdr->frameId, *static_cast<const CtlImeReading*>(data));
        return 0;
    case CTLIMEREADING_MSG_ADD_TEXT:
        FrameContentAddTextRecord(hdr->frameId, *static_cast<const FrameTextRecord*>(data));
        return 0;
    case FRAME_MSG_DRAW:
        if (ReadingDrawLayer(hdr->frameId, *static_cast<const FrameMsgDrawLayer*>(data)))
            return 1;
        return 0;
    case FRAME_MSG_DRAWN:
        if (static_cast<const FrameMsgDraw*>(data)->invalidLayers & 0x40)
            ReadingDraw(state, hdr->frameId, *static_cast<const FrameMsgDraw*>(data));
        break;
    case FRAME_MSG_NC_MARGINS:
        ASSERT_MSG(result, "clientBorder");
        *static_cast<MathRect*>(result) = {3.0f, 2.0f, 3.0f, 2.0f};
        break;
    case FRAME_MSG_MEASURE:
        ReadingMeasure(state, hdr->frameId, static_cast<FrameMsgMeasure*>(data));
        break;
    case FRAME_MSG_TEXT_STYLE:
        // A new text style can change the measured sizes, so a redraw alone would not do.
        FrameInvalidate(hdr->frameId);
        FrameUpdateLayout(hdr->frameId);
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}

// The progress bar of ctlprogress.h.
#include "engine/controls/ctlprogress.h"

#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlint.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grtransform.h"

namespace {

// The class procedure turns messages into changes of one state record per frame, and a change that
// shows is passed on as a message to the frame itself that marks the affected layers for
// redrawing. When the frame is drawn, value, maximum and text are packed into a record and sent as
// the bar-drawing message; its handler here draws the fill and sends the text on in a further
// message, so a derived class can take over either step. Time messages advance the count while a
// rate is set. A coded text is sent out for decoding and reaches the display buffer in a later
// message.
const uint32_t PROGRESS_TEXT_CHUNK = 128;
// The longest value text is two ten-digit numbers and " / ", 23 characters and a terminator.
const uint32_t AUTO_TEXT_CHARS = 64;
// Two bits stand for the bar; either one alone is enough to redraw its layer.
const uint32_t PART_BAR = 0x3;
const uint32_t PART_TEXT = 0x4;
// Has to stay 1 << PROGRESS_BAR_LAYER: the bit tells which layer is out of date, the number where
// to draw.
const uint32_t PROGRESS_BAR_LAYER_BIT = 0x10;
const uint32_t PROGRESS_BAR_LAYER = 4;
const uint32_t DRAW_FILL = 1;
const uint32_t TEXT_LAYOUT_FLAGS = 21;
const uint32_t TEXT_FLAGS = 16;

// Made on FRAME_MSG_CREATE and reached through the header's param. Both text arrays include their
// terminator, so a count of 0 means that there is no text at all.
struct ProgressState {
    uint32_t frameId = 0;
    uint32_t current = 0;
    uint32_t max = 100;
    // Increments per second; the sign gives the direction and 0 means not counting.
    float rate = 0;
    // Seconds that have passed without yet making up a whole increment.
    float accumulated = 0;
    // The text as it was set, kept so that it can be decoded again when the language changes.
    TArray<wchar_t> coded{PROGRESS_TEXT_CHUNK};
    // What is drawn: the decoded text or the automatic one.
    TArray<wchar_t> display{PROGRESS_TEXT_CHUNK};
};

// Goes through a message instead of marking the layers directly, so that a derived class sees the
// request and can add layers of its own.
void Invalidate(uint32_t frameId, uint32_t parts) {
    FrameSendMessage(frameId, CTLPROGRESS_MSG_INVALIDATE, reinterpret_cast<void*>(uintptr_t(parts)), nullptr);
}

// An automatic text is made from the same numbers as the bar, so it goes stale whenever they
// change.
uint32_t ChangedParts(uint32_t style) {
    return (style & CTL_PROGRESS_AUTO_TEXT_STYLE_MASK) ? PART_BAR | PART_TEXT : PART_BAR;
}

void SetCurrent(ProgressState* s, uint32_t style, uint32_t value) {
    if (value == s->current)
        return;
    s->current = value;
    Invalidate(s->frameId, ChangedParts(style));
}

// The automatic text; with a maximum of 0 the percentage reads 0.
void FormatAuto(ProgressState* s, uint32_t style) {
    wchar_t text[AUTO_TEXT_CHARS];
    // Tested first, which is why the percentage wins when both styles are set.
    if (style & CTL_PROGRESS_STYLE_PERCENT) {
        // The product needs 64 bits: 50,000,000 * 100 no longer fits in 32. The division rounds
        // down, so 3 of 7 reads 42.
        uint64_t percent = s->max ? uint64_t(s->current) * 100 / s->max : 0;
        StrPrintf(text, AUTO_TEXT_CHARS, L"%u%%", unsigned(percent));
    } else {
        StrPrintf(text, AUTO_TEXT_CHARS, L"%u / %u", s->current, s->max);
    }
    s->display.SetCount(0);
    s->display.AddRange(text, uint32_t(StrLen(text)) + 1);
}

// The standard drawing of a bar. The fill and the text are on separate layers and each is redrawn
// only when its own bit is set.
void DrawBar(uint32_t frameId, const CtlProgressDraw& record) {
    MathRect rect = record.build.client;
    bool vertical = CtlProgressRectIsVertical(rect);
    if (record.build.invalidLayers & PROGRESS_BAR_LAYER_BIT) {
        float fraction = record.max ? float(record.current) / float(record.max) : 0;
        // A vertical bar is laid out lying down so that one fill formula serves both cases. {2,
        // 10, 12, 90} becomes {10, -12, 90, -2}; half full, that is filled to x = 50, and turning
        // the model back makes it the part from y = 10 to 50.
        if (vertical)
            CtlProgressRotateRect(&rect);
        MathRect filled = {rect.x1, rect.y1, rect.x1 + (rect.x2 - rect.x1) * fraction, rect.y2};
        HGrModel model = nullptr;
        FrameDraw(frameId, DRAW_FILL, 0, filled, PROGRESS_BAR_LAYER, &model);
        if (model && vertical)
            CtlProgressRotateModels(1, &model);
        HandleCloseSafe(model);
    }
    rect = record.build.client;
    // The frame is checked again because the fill request above has already sent work out, and the
    // next step asks the frame for its font height.
    if (!(record.build.invalidLayers & CTL_TEXT_LAYER_BIT) || !record.text || vertical || !FrameIsValid(frameId))
        return;
    // A bar too low for its font shows no text: with a font height of 20 the limit is 17.
    if (rect.y2 - rect.y1 < 0.85f * FrameGetFontHeight(frameId))
        return;
    FrameTextRecord text = {
        record.text, {0xFFFFFFFF, rect, TEXT_LAYOUT_FLAGS, FRAME_TEXT_STYLE_DEFAULT, TEXT_FLAGS, 0}, nullptr, nullptr};
    FrameSendMessage(frameId, CTLPROGRESS_MSG_DRAW_TEXT, &text, nullptr);
}

// Turns elapsed time into whole increments and carries the rest over. At a rate of 4 and ticks of
// 0.375 s the first tick is worth 1.5: the value moves by 1 and 0.125 s stay. The second then has
// 0.5 s and moves it by 2.
void ProgressOnTime(ProgressState* s, uint32_t style, float elapsed) {
    if (s->rate == 0)
        return;
    float speed = std::fabs(s->rate);
    s->accumulated += elapsed;
    uint64_t n = uint64_t(std::floor(s->accumulated * speed));
    if (!n)
        return;
    // Takes off just the time that was used; clearing it would make the count run slow.
    s->accumulated -= float(n) / speed;
    bool passed = s->current > s->max;
    // Added in 64 bits, so a value near the top of the range is held at the maximum and does not
    // wrap.
    if (s->rate > 0)
        s->current = uint32_t(uint64_t(s->current) + n > s->max ? s->max : s->current + n);
    else
        s->current = n >= s->current ? 0 : uint32_t(s->current - n);
    Invalidate(s->frameId, ChangedParts(style));
    if (s->current == 0 || s->current == s->max || passed) {
        // The count is ended before the parent is told, so its handler can start a new one at
        // once. Nothing touches the state after the notification.
        s->rate = 0;
        FrameUnsubscribe(s->frameId, FRAME_MSG_TIME);
        FrameNotify(s->frameId, CTLPROGRESS_NOTIFY_ARRIVED, 0, nullptr);
    }
}

// Keeps the coded text and asks for its decoding. The old text stays on display until
// FRAME_MSG_TEXT_DECODED brings the new one; null clears both at once.
void ProgressSetText(ProgressState* s, uint32_t style, const wchar_t* coded) {
    // With an automatic style FormatAuto rewrites the display text at each draw, so a text set
    // here would be lost.
    ASSERT_MSG(!(style & CTL_PROGRESS_AUTO_TEXT_STYLE_MASK),
               "!FrameTestStyles(m_frameId, CTL_PROGRESS_AUTO_TEXT_STYLE_MASK)");
    if (!coded) {
        s->coded.SetCount(0);
        s->display.SetCount(0);
        Invalidate(s->frameId, PART_TEXT);
        return;
    }
    // The count is tested first because an empty array holds no string to compare with.
    if (s->coded.Count() && StrCmp(s->coded.Ptr(), coded) == 0)
        return;
    s->coded.SetCount(0);
    s->coded.AddRange(coded, uint32_t(StrLen(coded)) + 1);
    FrameDecodeText(s->frameId, coded, 0);
}

void ProgressOnControlMessage(ProgressState* s, const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t value = uint32_t(uintptr_t(data));
    switch (hdr->msgId) {
    case CTLPROGRESS_MSG_GET_CURRENT:
        ASSERT_MSG(result, "curr");
        *static_cast<uint32_t*>(result) = s->current;
        break;
    case CTLPROGRESS_MSG_GET_MAX:
        ASSERT_MSG(result, "max");
        *static_cast<uint32_t*>(result) = s->max;
        break;
    case CTLPROGRESS_MSG_SET_CURRENT:
        SetCurrent(s, hdr->style, value);
        break;
    case CTLPROGRESS_MSG_SET_RATE: {
        ASSERT_MSG(data, "incrementsPerSecond");
        float rate = *static_cast<const float*>(data);
        // Setting the same rate again keeps the carried time, so a caller may repeat it without
        // slowing the count.
        if (rate != s->rate) {
            s->rate = rate;
            s->accumulated = 0;
            FrameSubscribe(s->frameId, FRAME_MSG_TIME);
        }
        break;
    }
    case CTLPROGRESS_MSG_SET_MAX:
        // The current value stays as it is, but the filled share depends on the maximum, so the
        // bar is redrawn.
        if (value != s->max) {
            s->max = value;
            Invalidate(s->frameId, ChangedParts(hdr->style));
        }
        break;
    case CTLPROGRESS_MSG_SET_PERCENT:
        // Rounds down, in 64 bits: 50 percent of a maximum of 7 is 350 / 100 = 3.
        SetCurrent(s, hdr->style, uint32_t(uint64_t(value) * s->max / 100));
        break;
    case CTLPROGRESS_MSG_SET_TEXT:
        ProgressSetText(s, hdr->style, static_cast<const wchar_t*>(data));
        break;
    case CTLPROGRESS_MSG_DRAW_TEXT:
        FrameContentAddTextRecord(hdr->frameId, *static_cast<const FrameTextRecord*>(data));
        break;
    case CTLPROGRESS_MSG_DRAW_BAR:
        DrawBar(hdr->frameId, *static_cast<const CtlProgressDraw*>(data));
        break;
    // Translates part bits into layer bits; 0x7 marks both layers and 0 marks none.
    case CTLPROGRESS_MSG_INVALIDATE: {
        uint32_t mask = (value & PART_BAR) ? PROGRESS_BAR_LAYER_BIT : 0;
        if (value & PART_TEXT)
            mask |= CTL_TEXT_LAYER_BIT;
        if (mask)
            FrameInvalidateLayers(hdr->frameId, mask);
        break;
    }
    default:
        break;
    }
}

}  // namespace

uint32_t CtlProgressProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlDefProc;
        return 0;
    case FRAME_MSG_CREATE: {
        ProgressState* s = CtlInstanceCreate<ProgressState>(hdr);
        s->frameId = hdr->frameId;
        FrameSetMouseFlags(hdr->frameId, 0, ~0u);
        FrameSubscribe(hdr->frameId, FRAME_MSG_TEXT_LANGUAGE);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        CtlInstanceDestroy<ProgressState>(hdr);
        return 0;
    default:
        break;
    }
    // Without a frame there is no state to read, so this has to come before the param is used.
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    ASSERT_MSG(hdr->param && *hdr->param, "ptr");
    ProgressState* s = static_cast<ProgressState*>(*hdr->param);
    switch (hdr->msgId) {
    case FRAME_MSG_DRAWN: {
        // Formatted when drawn, not when set, so several changes between two draws cost one
        // formatting.
        if (hdr->style & CTL_PROGRESS_AUTO_TEXT_STYLE_MASK)
            FormatAuto(s, hdr->style);
        // An empty text is passed as null, which leaves DrawBar a single test. The record points
        // into the display array and is good only during the send.
        CtlProgressDraw record = {*static_cast<const FrameMsgDraw*>(data),
                                  s->display.Count() && s->display[0] ? s->display.Ptr() : nullptr, s->current, s->max};
        FrameSendMessage(hdr->frameId, CTLPROGRESS_MSG_DRAW_BAR, &record, nullptr);
        return 0;
    }
    case FRAME_MSG_TIME:
        ProgressOnTime(s, hdr->style, static_cast<const FrameMsgTime*>(data)->raw);
        return 0;
    case FRAME_MSG_TEXT_DECODED: {
        const wchar_t* text = static_cast<const FrameMsgTextDecoded*>(data)->text;
        s->display.SetCount(0);
        s->display.AddRange(text, uint32_t(StrLen(text)) + 1);
        Invalidate(hdr->frameId, PART_TEXT);
        return 0;
    }
    case FRAME_MSG_TEXT_LANGUAGE:
        // An automatic bar has no coded text and so nothing to decode again.
        if (s->coded.Count())
            FrameDecodeText(hdr->frameId, s->coded.Ptr(), static_cast<const FrameMsgTextLanguage*>(data)->flag);
        return 0;
    case FRAME_MSG_TEXT_STYLE:
        Invalidate(hdr->frameId, ChangedParts(hdr->style) | PART_TEXT);
        // The measured height is 1.5 font heights, so a new text style can change the layout as
        // well.
        FrameUpdateLayout(hdr->frameId);
        return 0;
    case FRAME_MSG_MEASURE: {
        auto* measure = static_cast<FrameMsgMeasure*>(data);
        *measure->result = {measure->availWidth, 1.5f * FrameGetFontHeight(hdr->frameId)};
        return 0;
    }
    default:
        break;
    }
    // Relies on the control's message numbers being consecutive; one added outside this range
    // would go to the base class instead.
    if (hdr->msgId >= CTLPROGRESS_MSG_GET_CURRENT && hdr->msgId <= CTLPROGRESS_MSG_INVALIDATE) {
        ProgressOnControlMessage(s, hdr, data, result);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t CtlProgressGetMax(uint32_t frameId) {
    uint32_t max = 0;
    FrameSendMessage(frameId, CTLPROGRESS_MSG_GET_MAX, nullptr, &max);
    return max;
}

// The rate travels by address and is read during the send, so the local parameter lives long
// enough.
void CtlProgressSetIncrementsPerSecond(uint32_t frameId, float incrementsPerSecond) {
    FrameSendMessage(frameId, CTLPROGRESS_MSG_SET_RATE, &incrementsPerSecond, nullptr);
}

// A square counts as horizontal.
bool CtlProgressRectIsVertical(const MathRect& rect) {
    ASSERT(MathRectIsValid(rect));
    return rect.y2 - rect.y1 > rect.x2 - rect.x1;
}

// Maps a point (x, y) to (y, -x). The x edges change places so that the smaller value still comes
// first. The result lies across, so a second call would fail the assertion.
void CtlProgressRotateRect(MathRect* rect) {
    ASSERT(rect);
    ASSERT(CtlProgressRectIsVertical(*rect));
    *rect = {rect->y1, -rect->x2, rect->y2, -rect->x1};
}

// Maps (x, y) to (-y, x), which undoes CtlProgressRotateRect: (50, -2) goes back to (2, 50). Each
// model gets its own push and pop, so the world transform is left as it was.
void CtlProgressRotateModels(uint32_t count, const HGrModel* models) {
    for (uint32_t index = 0; index < count; ++index) {
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformMultiplyAxes(GR_TRANSFORM_WORLD, GrAxis{0, -1, 0, 0}, GrAxis{1, 0, 0, 0}, GrAxis{0, 0, 1, 0});
        GrModelSetTransform(models[index], 0);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
    }
}

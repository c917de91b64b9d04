// The slider of ctlslider.h. A range of span 0 keeps the value at its minimum.
#include "engine/controls/ctlslider.h"

#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/grtransform.h"

namespace {

// Runs an integer slider as a frame procedure. CtlSliderProc creates and destroys the per-frame
// SliderState and hands other messages to SliderOnMessage, which passes input on to the press,
// release and key handlers. Those work on a fraction from 0 to 1, and SetFraction is where it
// changes, the thumb moves and the parent may be told. SliderDraw stores the thumb size and track
// length that pointer positions are converted with, so a draw has to come before mouse input means
// anything. The whole value is worked out from the fraction on demand.
const uint32_t FLAG_DRAGGING = 0x1;
// Each layer bit is 1 shifted by the layer's number: 0x20 for layer 5 and 0x10 for layer 4. Change
// the two together, or invalidating a layer will no longer redraw it.
const uint32_t SLIDER_THUMB_LAYER_BIT = 0x20;
const uint32_t SLIDER_TRACK_LAYER_BIT = 0x10;
const uint32_t SLIDER_THUMB_LAYER = 5;
const uint32_t SLIDER_TRACK_LAYER = 4;
const uint32_t SLIDER_DRAW_TRACK = 1;
const uint32_t SLIDER_DRAW_THUMB = 2;
const uint32_t STEP_TIMER = 0;
const float FIRST_STEP = 0.25f;

struct SliderState {
    uint32_t flags = 0;
    // How far the press landed from the thumb's centre along the track. It is subtracted from
    // later pointer positions so that the thumb does not jump to centre itself under the pointer.
    float grab = 0;
    uint32_t frameId = 0;
    int32_t min = 0;
    int32_t max = 0;
    float fraction = 0;
    // Where a press on the track is walking to, as a fraction. The walk may end short of it, on
    // the nearest step.
    float target = 0;
    Vec2 thumb = {0, 0};
    // The distance the thumb can travel, which is the window less the thumb and not the full drawn
    // track.
    Vec2 track = {0, 0};
    HGrModel thumbModel = nullptr;
    bool vertical = false;
};

// Widened before subtracting, because a range such as INT32_MIN to INT32_MAX has a span that does
// not fit in 32 bits.
int64_t SliderSpan(const SliderState* s) {
    return int64_t(s->max) - s->min;
}

int64_t Steps(const SliderState* s, float fraction) {
    return std::llround(double(fraction) * double(SliderSpan(s)));
}

int32_t Value(const SliderState* s) {
    return int32_t(s->min + Steps(s, s->fraction));
}

float Clamp01(float f) {
    return f < 0 ? 0 : (f > 1 ? 1 : f);
}

// Asks by message so that a skin can answer before the slider's own defaults do. The sizes start
// at zero in case nothing fills them in.
CtlSliderSizes Sizes(uint32_t frameId) {
    CtlSliderSizes sizes = {0, 0, 0};
    FrameSendMessage(frameId, CTLSLIDER_MSG_GET_SIZES, &sizes, nullptr);
    return sizes;
}

// Places the thumb at the rounded step, not at the raw fraction. With span 10 and a track of 92, a
// fraction of 0.75 counts as step 8, so the offset is 0.8 * 92 = 73.6.
void MoveThumb(SliderState* s) {
    // With no model to shift, the thumb layer is redrawn instead.
    if (!s->thumbModel) {
        FrameInvalidateLayers(s->frameId, SLIDER_THUMB_LAYER_BIT);
        return;
    }
    float along = SliderSpan(s) ? float(Steps(s, s->fraction)) / float(SliderSpan(s)) : 0;
    GrVec3 offset = s->vertical ? GrVec3{0, along * s->track.y, 0} : GrVec3{along * s->track.x, 0, 0};
    // The world transform is shared state, so it is reset first; otherwise the translation would
    // add to whatever was set before.
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, offset);
    GrModelSetTransform(s->thumbModel, 0);
}

// Clamps and stores the fraction, then notifies only when the rounded value differs. On a span of
// 10, moving from 0.71 to 0.73 shifts the fraction but stays at 7 and tells nobody.
void SetFraction(SliderState* s, float fraction, bool notify) {
    if (!SliderSpan(s))
        fraction = 0;
    fraction = Clamp01(fraction);
    if (fraction == s->fraction)
        return;
    // Taken before the fraction is overwritten, since Value reads it.
    int32_t before = Value(s);
    s->fraction = fraction;
    MoveThumb(s);
    if (notify && Value(s) != before)
        FrameNotify(s->frameId, CTLSLIDER_NOTIFY_CHANGED, uintptr_t(Value(s)), nullptr);
}

float SliderAlong(const SliderState* s, const FrameMsgMouse& mouse) {
    return s->vertical ? mouse.y : mouse.x;
}

// Treats the coordinate as the thumb's centre, hence the half thumb taken off. For an 8-wide thumb
// on a track of 92, x = 80 gives 76 / 92, about 0.83. A track without length gives 0.
float FractionAt(const SliderState* s, float coordinate) {
    float length = s->vertical ? s->track.y : s->track.x;
    float half = (s->vertical ? s->thumb.y : s->thumb.x) / 2;
    return length > 0 ? Clamp01((coordinate - half) / length) : 0;
}

bool StepTowardTarget(SliderState* s) {
    if (!SliderSpan(s))
        return false;
    float d = 1.0f / float(SliderSpan(s));
    float candidate = s->fraction < s->target ? s->fraction + d : s->fraction - d;
    if (std::fabs(candidate - s->target) >= std::fabs(s->fraction - s->target))
        return false;
    SetFraction(s, candidate, true);
    return true;
}

void SliderDraw(SliderState* s, const FrameMsgDraw& draw) {
    CtlSliderSizes sizes = Sizes(s->frameId);
    float w = draw.windowWidth;
    float h = draw.windowHeight;
    // Stored on every draw, whichever layers are invalid, because hit testing and FractionAt
    // depend on them.
    s->thumb = {sizes.thumbWidth, sizes.thumbHeight};
    s->track = {w - s->thumb.x, h - s->thumb.y};
    if (draw.invalidLayers & SLIDER_THUMB_LAYER_BIT) {
        HandleCloseSafe(s->thumbModel);
        s->thumbModel = nullptr;
        // The thumb is drawn at its minimum position, centred across the slider, and MoveThumb
        // then shifts the model along the track.
        MathRect rect = s->vertical ? MathRect{w / 2 - s->thumb.x / 2, 0, w / 2 + s->thumb.x / 2, s->thumb.y}
                                    : MathRect{0, h / 2 - s->thumb.y / 2, s->thumb.x, h / 2 + s->thumb.y / 2};
        FrameDraw(s->frameId, SLIDER_DRAW_THUMB, 0, rect, SLIDER_THUMB_LAYER, &s->thumbModel);
        // Calling MoveThumb without a model would invalidate this same layer again from inside its
        // own draw.
        if (s->thumbModel)
            MoveThumb(s);
    }
    if (draw.invalidLayers & SLIDER_TRACK_LAYER_BIT) {
        float t = sizes.trackThickness;
        MathRect rect =
            s->vertical ? MathRect{w / 2 - t / 2, 0, w / 2 + t / 2, h} : MathRect{0, h / 2 - t / 2, w, h / 2 + t / 2};
        FrameDraw(s->frameId, SLIDER_DRAW_TRACK, 0, rect, SLIDER_TRACK_LAYER, nullptr);
    }
}

void SliderOnPress(SliderState* s, const FrameMsgMouse& mouse) {
    // Goes out before the value can change, so the parent hears of the press ahead of any change
    // it causes.
    FrameNotify(s->frameId, CTLSLIDER_NOTIFY_PRESSED, 0, nullptr);
    if (!FrameIsValid(s->frameId))
        return;
    float length = s->vertical ? s->track.y : s->track.x;
    float start = s->fraction * length;
    float thumbLength = s->vertical ? s->thumb.y : s->thumb.x;
    float across = s->vertical ? mouse.x : mouse.y;
    float thickness = s->vertical ? s->thumb.x : s->thumb.y;
    float x = SliderAlong(s, mouse);
    if (x >= start && x < start + thumbLength && across >= 0 && across < thickness) {
        // With the thumb starting at 46 and 8 long, its centre is 50; a press at 48 stores -2, and
        // 48 + 2 gives the centre back, so the press alone leaves the thumb where it was.
        s->grab = x - (start + thumbLength / 2);
        SetFraction(s, FractionAt(s, x - s->grab), true);
        s->flags |= FLAG_DRAGGING;
        return;
    }
    s->target = FractionAt(s, x);
    // The first step is taken at once. The timer is set only if that step succeeded, and its first
    // wait differs from the 1 / span used for later ones.
    if (StepTowardTarget(s))
        FrameSetTimer(s->frameId, STEP_TIMER, FIRST_STEP);
}

// Ends a drag by snapping the fraction to a whole step, or ends a track press by stopping its
// timer. The snap is silent: a drag last told as 8 can be released at 7, and only the release
// notification carries the 7.
void SliderOnRelease(SliderState* s, const FrameMsgMouse& mouse) {
    if (s->flags & FLAG_DRAGGING) {
        int64_t steps = Steps(s, FractionAt(s, SliderAlong(s, mouse) - s->grab));
        SetFraction(s, SliderSpan(s) ? float(steps) / float(SliderSpan(s)) : 0, false);
        s->flags &= ~FLAG_DRAGGING;
    } else {
        FrameKillTimer(s->frameId, STEP_TIMER);
    }
    FrameNotify(s->frameId, CTLSLIDER_NOTIFY_RELEASED, uintptr_t(Value(s)), nullptr);
}

// One key press moves one whole value. At either end SetFraction clamps back to the same fraction
// and returns without notifying.
void SliderOnKey(SliderState* s, uint32_t key) {
    if (!SliderSpan(s))
        return;
    float d = 1.0f / float(SliderSpan(s));
    if (key == KEY_DOWN || key == KEY_RIGHT)
        SetFraction(s, s->fraction + d, true);
    else if (key == KEY_LEFT || key == KEY_UP)
        SetFraction(s, s->fraction - d, true);
}

// The length grows with the span at half the cross size per value: with the default sizes, span 10
// measures 80 by 16 horizontally and 8 by 40 vertically.
void SliderMeasure(const FrameMsgHdr* hdr, const SliderState* s, FrameMsgMeasure* measure) {
    CtlSliderSizes sizes = Sizes(hdr->frameId);
    float span = float(SliderSpan(s));
    if (s->vertical) {
        float width = MathMaxF(sizes.trackThickness, sizes.thumbWidth);
        *measure->result = {width, span * width / 2};
    } else {
        float height = MathMaxF(sizes.trackThickness, sizes.thumbHeight);
        *measure->result = {span * height / 2, height};
    }
}

// The fraction is kept, so the value scales with the range: 5 in 0 to 10 becomes 10 in 0 to 20,
// without a notification. Layout is updated because the measure depends on the span.
void SetRange(SliderState* s, const CtlSliderRange& range) {
    s->min = range.min;
    s->max = range.max;
    FrameInvalidateLayers(s->frameId, SLIDER_THUMB_LAYER_BIT);
    FrameUpdateLayout(s->frameId);
}

// Answers true for the messages the slider ends itself.
bool SliderOnMessage(SliderState* s, const FrameMsgHdr* hdr, void* data) {
    switch (hdr->msgId) {
    case FRAME_MSG_DRAW: {
        const auto* request = static_cast<const FrameMsgDrawLayer*>(data);
        if (request->value1 != SLIDER_DRAW_TRACK && request->value1 != SLIDER_DRAW_THUMB)
            return false;
        uint32_t color = 0xFFC8C8C8;
        // A disabled slider's thumb keeps the track's colour.
        if (request->value1 == SLIDER_DRAW_THUMB && FrameIsEnabledInTree(hdr->frameId))
            color = 0xFF808080;
        CtlContentAddSolid(hdr->frameId, request->rect, color, request->layer, request->outModel);
        return true;
    }
    case FRAME_MSG_DRAWN:
        SliderDraw(s, *static_cast<const FrameMsgDraw*>(data));
        break;
    case FRAME_MSG_KEY_DOWN:
        SliderOnKey(s, static_cast<const FrameMsgKey*>(data)->key);
        break;
    case FRAME_MSG_MOUSE_DOWN:
        if (static_cast<const FrameMsgMouse*>(data)->button == 0)
            SliderOnPress(s, *static_cast<const FrameMsgMouse*>(data));
        break;
    case FRAME_MSG_MOUSE_MOVE: {
        const auto* mouse = static_cast<const FrameMsgMouse*>(data);
        if (s->flags & FLAG_DRAGGING)
            SetFraction(s, FractionAt(s, SliderAlong(s, *mouse) - s->grab), true);
        else if (mouse->buttonState & 1)
            s->target = FractionAt(s, SliderAlong(s, *mouse));
        break;
    }
    case FRAME_MSG_MOUSE_UP:
        if (static_cast<const FrameMsgMouse*>(data)->button == 0)
            SliderOnRelease(s, *static_cast<const FrameMsgMouse*>(data));
        break;
    case FRAME_MSG_TIMER:
        // The span is checked again because the step may notify the parent, which can set a new
        // range before the division.
        if (StepTowardTarget(s) && SliderSpan(s))
            FrameSetTimer(hdr->frameId, STEP_TIMER, 1.0f / float(SliderSpan(s)));
        break;
    case FRAME_MSG_MEASURE:
        SliderMeasure(hdr, s, static_cast<FrameMsgMeasure*>(data));
        break;
    case FRAME_MSG_TEXT_STYLE:
        FrameUpdateLayout(hdr->frameId);
        break;
    case CTLSLIDER_MSG_SET_RANGE:
        SetRange(s, *static_cast<const CtlSliderRange*>(data));
        break;
    case CTLSLIDER_MSG_SET_VALUE: {
        // The number itself travels in the data pointer, so there is nothing to dereference.
        int32_t value = int32_t(intptr_t(data));
        ASSERT_MSG(value >= s->min, "value >= m_range.min");
        ASSERT_MSG(value <= s->max, "value <= m_range.max");
        SetFraction(s, SliderSpan(s) ? float(int64_t(value) - s->min) / float(SliderSpan(s)) : 0, false);
        break;
    }
    case CTLSLIDER_MSG_GET_VALUE:
        ASSERT_MSG(data, "value");
        *static_cast<int32_t*>(data) = Value(s);
        break;
    case CTLSLIDER_MSG_GET_SIZES:
        *static_cast<CtlSliderSizes*>(data) = {4, 16, 8};
        return true;
    default:
        break;
    }
    return false;
}

}  // namespace

uint32_t CtlSliderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlDefProc;
        return 0;
    case FRAME_MSG_CREATE: {
        SliderState* s = CtlInstanceCreate<SliderState>(hdr);
        s->frameId = hdr->frameId;
        s->vertical = (hdr->style & CTLSLIDER_STYLE_VERTICAL) != 0;
        // The data points at the create parameter, which is itself a pointer. When that is null
        // the range stays 0 to 0.
        const CtlSliderRange* range = *static_cast<const CtlSliderRange* const*>(data);
        if (range) {
            s->min = range->min;
            s->max = range->max;
        }
        return 0;
    }
    case FRAME_MSG_DESTROY:
        // The model has to be closed while the state that holds its handle still exists.
        if (*hdr->param)
            HandleCloseSafe(static_cast<SliderState*>(*hdr->param)->thumbModel);
        CtlInstanceDestroy<SliderState>(hdr);
        return 0;
    default:
        break;
    }
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    if (SliderOnMessage(CtlInstanceFromParam<SliderState>(hdr), hdr, data))
        return 1;
    return FrameDefProc(hdr, data, result);
}

void CtlSliderSetRange(uint32_t frameId, CtlSliderRange range) {
    FrameSendMessage(frameId, CTLSLIDER_MSG_SET_RANGE, &range, nullptr);
}

void CtlSliderSetValue(uint32_t frameId, int32_t value) {
    FrameSendMessage(frameId, CTLSLIDER_MSG_SET_VALUE, reinterpret_cast<void*>(intptr_t(value)), nullptr);
}

int32_t CtlSliderGetValue(uint32_t frameId) {
    int32_t value = 0;
    FrameSendMessage(frameId, CTLSLIDER_MSG_GET_VALUE, &value, nullptr);
    return value;
}

// The scroll bar of ctlscroll.h.
#include "engine/controls/ctlscroll.h"

#include <cmath>

#include "base/rtl/assertion.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"

namespace {

// The bar keeps a range, a page size and a position, and works out where arrows, track and thumb
// lie from the size it was last drawn at. Mouse, keys, the repeat timer and the animation do not
// move it: they notify the parent, which has to set the new position itself. Setting a position,
// page size or range limits the position and marks the thumb for redrawing, without a
// notification. Drawing sends out a request per part, which a derived class can answer before the
// plain rectangles here do.
const float DEFAULT_THICKNESS = 12;
const float DEFAULT_LENGTH = 24;
// The least thumb length, so that it can still be grabbed in a long range; on a track shorter than
// 64 half the track is used instead.
const float MIN_THUMB = 32;
// Longer than the later delays, so that a short click makes a single step.
const float FIRST_REPEAT = 0.5f;
const float NEXT_REPEAT = 0.1f;
// The easing curve in ScrollOnTime reaches its end at exactly this time, so the two have to change
// together.
const float ANIMATION_SECONDS = 0.25f;
const uint32_t REPEAT_TIMER = 0;
// The thumb has a layer of its own, so that moving it leaves track and arrows alone. Each bit is 1
// shifted by its layer number.
const uint32_t SCROLL_THUMB_LAYER_BIT = 0x20;
const uint32_t SCROLL_BAR_LAYER_BIT = 0x10;
const uint32_t SCROLL_THUMB_LAYER = 5;
const uint32_t SCROLL_BAR_LAYER = 4;

// Draw-layer requests the bar answers itself (the first word of message 1).
const uint32_t DRAW_FORWARD_ARROW = 1;
const uint32_t DRAW_BACK_ARROW = 2;
const uint32_t SCROLL_DRAW_TRACK = 3;
const uint32_t SCROLL_DRAW_THUMB = 4;

// One smooth scroll: the whole distance in positions and the seconds since it began.
struct Animation {
    int32_t delta;
    float elapsed;
};

struct ScrollState {
    // The part being pressed, or CTLSCROLL_NONE without a press.
    uint32_t element = CTLSCROLL_NONE;
    uint32_t frameId = 0;
    // Width and height are taken over at each draw; hit tests in between use them.
    float width = 0;
    float height = 0;
    float coordinate = 0;  // the pointer's, along the axis
    // Kept at 1 or more, which Limit and the geometry count on.
    uint32_t pageSize = 1;
    // The first position in view, from min to max + 1 - pageSize.
    int32_t position = 0;
    int32_t min = 0;
    int32_t max = 0;
    bool vertical = true;
    bool reversed = false;
    // Owned by the bar; null while nothing is moving.
    Animation* animation = nullptr;
    // The distance from the thumb's back edge to the pointer when it was grabbed.
    float grab = 0;
};

// Both ends count: 0 to 99 are 100 positions. 64 bits are needed because a full int32_t range has
// more positions than 32 signed bits can hold.
int64_t Count(const ScrollState* s) {
    return int64_t(s->max) - s->min + 1;
}

// Holds a position where a full page still fits: with 0 to 99 and a page of 10 the last one is 90.
// If the page covers the whole range, the minimum is the one possible position.
int32_t Limit(const ScrollState* s, int64_t position) {
    if (int64_t(s->pageSize) >= Count(s))
        return s->min;
    int64_t last = int64_t(s->max) + 1 - s->pageSize;
    if (position < s->min)
        return s->min;
    return int32_t(position > last ? last : position);
}

// The bar's axis-dependent geometry. Along a vertical bar y grows upward: its back end is the top.
struct Geometry {
    bool vertical;
    float length;     // along the axis
    float backInner;  // inner end of the back arrow
    float forwardInner;
    float track;
    float thumb;
    float step;  // units per position

    // Whether `a` lies beyond `b`, towards the forward end.
    bool Beyond(float a, float b) const { return vertical ? a < b : a > b; }
    // The thumb's other edge, towards the forward end.
    float Trailing(float leading) const { return vertical ? leading - thumb : leading + thumb; }
};

// Asks the frame itself, so a derived class can supply the measures. A value left at 0 means none
// was given, and the callers put a default in its place.
CtlScrollMetrics ScrollMetrics(uint32_t frameId) {
    CtlScrollMetrics metrics = {0, 0};
    FrameSendMessage(frameId, CTLSCROLL_MSG_GET_METRICS, &metrics, nullptr);
    return metrics;
}

// With 12 wide, 200 high, no given arrow length, positions 0 to 99 and a page of 10, the arrows
// end at 188 and 12 and the track is 176. The thumb's share would be 17.6, so it becomes 32, and a
// step is (176 - 32) / 90 = 1.6.
Geometry GetGeometry(const ScrollState* s) {
    Geometry g = {};
    g.vertical = s->vertical;
    float thickness = s->vertical ? s->width : s->height;
    g.length = s->vertical ? s->height : s->width;
    float arrow = ScrollMetrics(s->frameId).arrowLength;
    if (arrow == 0)
        arrow = thickness;
    if (s->vertical) {
        // In a short vertical bar each arrow gets at most half the length, so the two do not
        // overlap.
        g.forwardInner = MathMinF(arrow, g.length / 2);
        g.backInner = g.length - g.forwardInner;
        g.track = g.backInner - g.forwardInner;
    } else {
        g.backInner = arrow;
        g.forwardInner = MathMaxF(g.length - arrow, g.length / 2);
        g.track = g.forwardInner - g.backInner;
    }
    int64_t count = Count(s);
    if (int64_t(s->pageSize) < count) {
        g.thumb = g.track * float(s->pageSize) / float(count);
        if (g.thumb < MIN_THUMB)
            g.thumb = MathMinF(g.track / 2, MIN_THUMB);
        // Spread over the track that the thumb leaves free, so the last position puts the thumb
        // exactly at the forward end. The branch keeps the divisor above 0.
        g.step = (g.track - g.thumb) / float(count - s->pageSize);
    } else {
        g.thumb = g.track;
        // Everything is in view: the thumb fills the track, and a step of 0 tells DraggedPosition
        // that there is nothing to divide by.
        g.step = 0;
    }
    return g;
}

// Positions from the back end of the track to where the thumb stands.
float Offset(const ScrollState* s) {
    // Reversed, the minimum stands at the forward end: with 0 to 99 and a page of 10, position 0
    // is 90 steps from the back.
    if (s->reversed)
        return float(int64_t(s->max) + 1 - s->pageSize - s->position);
    return float(int64_t(s->position) - s->min);
}

// The thumb's back edge. While it is dragged it follows the pointer instead of the position, so it
// glides between steps and settles on the position once released.
float Leading(const ScrollState* s, const Geometry& g) {
    float along = g.step * Offset(s);
    float leading = g.vertical ? g.backInner - along : g.backInner + along;
    if (s->element != CTLSCROLL_THUMB)
        return leading;
    float dragged = g.vertical ? s->coordinate + s->grab : s->coordinate - s->grab;
    // The whole thumb stays on the track.
    if (g.vertical)
        return MathMaxF(MathMinF(dragged, g.backInner), g.forwardInner + g.thumb);
    return MathMinF(MathMaxF(dragged, g.backInner), g.forwardInner - g.thumb);
}

// Goes from the back end to the forward end, and each test relies on the ones before it having
// failed. In the 200-high example at position 0 the thumb reaches from 188 to 156: 170 hits it
// with a grab of 18, and 150 is the forward track.
uint32_t HitTest(const ScrollState* s, const Geometry& g, float x, float* grab) {
    if (x < 0 || x > g.length)
        return CTLSCROLL_NONE;
    if (g.Beyond(g.backInner, x))
        return CTLSCROLL_BACK_ARROW;
    if (g.Beyond(x, g.forwardInner))
        return CTLSCROLL_FORWARD_ARROW;
    float leading = Leading(s, g);
    if (g.Beyond(leading, x))
        return CTLSCROLL_BACK_TRACK;
    if (g.Beyond(x, g.Trailing(leading)))
        return CTLSCROLL_FORWARD_TRACK;
    if (grab)
        *grab = std::fabs(leading - x);
    return CTLSCROLL_THUMB;
}

// The reverse of Leading: the position at which the grabbed spot lies under the pointer. With a
// back end at 188, a grab of 18 and a step of 1.6, a pointer at 154 gives 16 / 1.6 = 10.
int32_t DraggedPosition(const ScrollState* s, const Geometry& g, float x) {
    if (g.step == 0)
        return Limit(s, s->min);
    float along = g.vertical ? (g.backInner - x) - s->grab : (x - g.backInner) - s->grab;
    int64_t d = std::lround(along / g.step);
    if (s->reversed)
        return Limit(s, int64_t(s->max) + 1 - s->pageSize - d);
    return Limit(s, int64_t(s->min) + d);
}

float ScrollAlong(const ScrollState* s, const FrameMsgMouse& mouse) {
    return s->vertical ? mouse.y : mouse.x;
}

// In a reversed bar the forward end leads to lower positions, so forward and back change places.
uint32_t Swapped(const ScrollState* s, uint32_t notifyId) {
    if (!s->reversed)
        return notifyId;
    static const uint32_t s_swap[] = {CTLSCROLL_NOTIFY_STEP_BACK, CTLSCROLL_NOTIFY_STEP_FORWARD,
                                      CTLSCROLL_NOTIFY_PAGE_BACK, CTLSCROLL_NOTIFY_PAGE_FORWARD};
    // The index needs consecutive ids in the order step forward, step back, page forward, page
    // back.
    return s_swap[notifyId - CTLSCROLL_NOTIFY_STEP_FORWARD];
}

// Runs on the press and again on each repeat.
void ScrollStep(ScrollState* s) {
    uint32_t notifyId = 0;
    switch (s->element) {
    case CTLSCROLL_FORWARD_ARROW:
        notifyId = CTLSCROLL_NOTIFY_STEP_FORWARD;
        break;
    case CTLSCROLL_BACK_ARROW:
        notifyId = CTLSCROLL_NOTIFY_STEP_BACK;
        break;
    case CTLSCROLL_FORWARD_TRACK:
        notifyId = CTLSCROLL_NOTIFY_PAGE_FORWARD;
        break;
    case CTLSCROLL_BACK_TRACK:
        notifyId = CTLSCROLL_NOTIFY_PAGE_BACK;
        break;
    default:
        ASSERT_NO_SWITCH_CASE(m_element);
    }
    Geometry g = GetGeometry(s);
    // Notifies only while the pointer is still on the pressed part. Paging in the track thus stops
    // once the thumb arrives under the pointer, and a pointer that leaves an arrow pauses it.
    if (HitTest(s, g, s->coordinate, nullptr) == s->element)
        FrameNotify(s->frameId, Swapped(s, notifyId), 0, nullptr);
}

// Takes the two ends in either order, since along a vertical bar the back end has the larger
// coordinate.
MathRect Band(const ScrollState* s, float a, float b) {
    float lo = MathMinF(a, b);
    float hi = MathMaxF(a, b);
    return s->vertical ? MathRect{0, lo, s->width, hi} : MathRect{lo, 0, hi, s->height};
}

void Request(uint32_t frameId, uint32_t what, const MathRect& rect, uint32_t layer) {
    // Parts without area, such as a track squeezed to nothing, are not requested.
    if (rect.x2 > rect.x1 && rect.y2 > rect.y1)
        FrameDraw(frameId, what, 0, rect, layer, nullptr);
}

void ScrollDraw(ScrollState* s, uint32_t style, const FrameMsgDraw& draw) {
    // The size has to be stored before the geometry is worked out from it.
    s->width = draw.windowWidth;
    s->height = draw.windowHeight;
    Geometry g = GetGeometry(s);
    bool arrowsOnly = (style & CTLSCROLL_STYLE_ARROWS_ONLY) != 0;
    if ((draw.invalidLayers & SCROLL_THUMB_LAYER_BIT) && !arrowsOnly) {
        float leading = Leading(s, g);
        Request(s->frameId, SCROLL_DRAW_THUMB, Band(s, leading, g.Trailing(leading)), SCROLL_THUMB_LAYER);
    }
    // After a mere move just the thumb's layer is marked, and the work ends here.
    if (!(draw.invalidLayers & SCROLL_BAR_LAYER_BIT))
        return;
    if (!arrowsOnly)
        Request(s->frameId, SCROLL_DRAW_TRACK, Band(s, g.backInner, g.forwardInner), SCROLL_BAR_LAYER);
    // The outer end of the back arrow is the top of a vertical bar but the left of a horizontal
    // one.
    Request(s->frameId, DRAW_BACK_ARROW, Band(s, g.vertical ? g.length : 0, g.backInner), SCROLL_BAR_LAYER);
    Request(s->frameId, DRAW_FORWARD_ARROW, Band(s, g.forwardInner, g.vertical ? 0 : g.length), SCROLL_BAR_LAYER);
}

// Answers whether the request was one of the bar's own.
bool ScrollDrawLayer(uint32_t frameId, const FrameMsgDrawLayer& request) {
    static const uint32_t s_colors[] = {0, 0xFF606060, 0xFF606060, 0xFFC8C8C8, 0xFF808080};
    // Checked before the value is used as an index into the colors; other requests are left to the
    // base class.
    if (request.value1 < DRAW_FORWARD_ARROW || request.value1 > SCROLL_DRAW_THUMB)
        return false;
    CtlContentAddSolid(frameId, request.rect, s_colors[request.value1], request.layer, request.outModel);
    return true;
}

// Across, the bar takes its thickness. Along, it takes the length on offer but at least two
// arrows; with arrows only, it stays at those two.
void ScrollMeasure(const FrameMsgHdr* hdr, FrameMsgMeasure* measure) {
    CtlScrollMetrics metrics = ScrollMetrics(hdr->frameId);
    float thickness = metrics.thickness ? metrics.thickness : DEFAULT_THICKNESS;
    float length = metrics.arrowLength ? 2 * metrics.arrowLength : DEFAULT_LENGTH;
    bool vertical = !(hdr->style & CTLSCROLL_STYLE_HORIZONTAL);
    if (!(hdr->style & CTLSCROLL_STYLE_ARROWS_ONLY))
        length = MathMaxF(length, vertical ? measure->availHeight : measure->availWidth);
    *measure->result = vertical ? Vec2{thickness, length} : Vec2{length, thickness};
}

// Leaves the time subscription in place; ScrollOnTime ends it at the next tick when it finds no
// animation.
void StopAnimation(ScrollState* s) {
    MemDeleteObject(s->animation);
    s->animation = nullptr;
}

// Tells the parent the next position, counted from the current one. The steps add up only if the
// parent sets each position it is told.
void ScrollOnTime(ScrollState* s, const FrameMsgTime& time) {
    if (!s->animation) {
        FrameUnsubscribe(s->frameId, FRAME_MSG_TIME);
        return;
    }
    // Fast at first, then slowing: 0 at the start, 0.75 after 0.125 s and 1 after 0.25 s. A delta
    // of 100 seen at those two times moves by 75 and then 25.
    auto ease = [](float t) { return 1 - (1 - 4 * t) * (1 - 4 * t); };
    Animation* a = s->animation;
    float before = ease(a->elapsed);
    // Past its end the curve would turn back, so the time is held there.
    a->elapsed = MathMinF(a->elapsed + time.raw, ANIMATION_SECONDS);
    float after = ease(a->elapsed);
    int64_t moved = std::lround(double(after - before) * double(a->delta));
    // Ended before the notification, so that a handler can start the next animation.
    if (a->elapsed >= ANIMATION_SECONDS)
        StopAnimation(s);
    FrameNotify(s->frameId, CTLSCROLL_NOTIFY_POSITION, uintptr_t(Limit(s, int64_t(s->position) + moved)), nullptr);
}

// Asks for the smallest move that brings the range into view. With a page of 10, the range 20 to
// 25 gives 15 when coming from position 0 and 20 when coming from 30. The larger range 20 to 50
// gives 20 from position 0 and 40 from 60.
void ShowRange(ScrollState* s, const CtlScrollRange& range) {
    int64_t p = s->position;
    int64_t size = s->pageSize;
    bool above = range.min < p;
    bool below = p + size < range.max;
    // Either the range is already in view, or it sticks out on both sides and the page is full of
    // it.
    if (above == below)
        return;
    int64_t target = range.min;
    if (above != (size >= int64_t(range.max) - range.min))
        target = int64_t(range.max) - size;
    FrameNotify(s->frameId, CTLSCROLL_NOTIFY_POSITION, uintptr_t(Limit(s, target)), nullptr);
}

// The arrow keys of both axes work whichever way the bar lies; other keys tell the parent nothing.
void ScrollOnKey(ScrollState* s, uint32_t key) {
    uint32_t notifyId = 0;
    switch (key) {
    case KEY_PAGE_DOWN:
        notifyId = CTLSCROLL_NOTIFY_PAGE_FORWARD;
        break;
    case KEY_PAGE_UP:
        notifyId = CTLSCROLL_NOTIFY_PAGE_BACK;
        break;
    case KEY_DOWN:
    case KEY_RIGHT:
        notifyId = CTLSCROLL_NOTIFY_STEP_FORWARD;
        break;
    case KEY_LEFT:
    case KEY_UP:
        notifyId = CTLSCROLL_NOTIFY_STEP_BACK;
        break;
    default:
        return;
    }
    FrameNotify(s->frameId, Swapped(s, notifyId), 0, nullptr);
}

void OnMouse(ScrollState* s, uint32_t msgId, const FrameMsgMouse& mouse) {
    float x = ScrollAlong(s, mouse);
    if (msgId == FRAME_MSG_MOUSE_DOWN) {
        if (mouse.buttonState != 1)
            return;
        StopAnimation(s);
        s->coordinate = x;
        // Cleared first because HitTest finds the thumb through Leading, which would place it by
        // the pointer if a drag were still noted.
        s->element = CTLSCROLL_NONE;
        s->element = HitTest(s, GetGeometry(s), x, &s->grab);
        FrameInvalidate(s->frameId);
        // Arrows and track act at once and then repeat; the thumb waits for the pointer to move.
        // The comparison needs the four codes to be consecutive.
        if (s->element >= CTLSCROLL_FORWARD_ARROW && s->element <= CTLSCROLL_BACK_TRACK) {
            ScrollStep(s);
            FrameSetTimer(s->frameId, REPEAT_TIMER, FIRST_REPEAT);
        }
    } else if (msgId == FRAME_MSG_MOUSE_MOVE) {
        if (!(mouse.buttonState & 1))
            return;
        if (s->element == CTLSCROLL_THUMB) {
            Geometry g = GetGeometry(s);
            // Compares where the last and the new pointer position lead, so moves within one step
            // stay silent. This is why the coordinate is stored only afterwards.
            int32_t before = DraggedPosition(s, g, s->coordinate);
            int32_t after = DraggedPosition(s, g, x);
            if (before != after)
                FrameNotify(s->frameId, CTLSCROLL_NOTIFY_POSITION, uintptr_t(after), nullptr);
        }
        s->coordinate = x;
    } else if (msgId == FRAME_MSG_MOUSE_UP && mouse.button == 0) {
        s->element = CTLSCROLL_NONE;
        FrameInvalidate(s->frameId);
        // Releasing the button ends the repeat as well as the press.
        FrameKillTimer(s->frameId, REPEAT_TIMER);
    }
}

void Moved(ScrollState* s) {
    FrameInvalidateLayers(s->frameId, SCROLL_THUMB_LAYER_BIT);
}

// The setters do not notify, so a parent can call them from its notification handler without going
// round in a circle.
void ScrollOnControlMessage(ScrollState* s, uint32_t msgId, void* data, void* result) {
    switch (msgId) {
    case CTLSCROLL_MSG_GET_ELEMENT:
        ASSERT_MSG(result, "element");
        *static_cast<uint32_t*>(result) = s->element;
        break;
    case CTLSCROLL_MSG_GET_PAGE_SIZE:
        ASSERT_MSG(result, "size");
        *static_cast<uint32_t*>(result) = s->pageSize;
        break;
    case CTLSCROLL_MSG_GET_POSITION:
        ASSERT_MSG(result, "pos");
        *static_cast<int32_t*>(result) = s->position;
        break;
    case CTLSCROLL_MSG_GET_RANGE:
        ASSERT_MSG(result, "range");
        *static_cast<CtlScrollRange*>(result) = {s->min, s->max};
        break;
    case CTLSCROLL_MSG_ANIMATE:
        // A running animation is reused and starts over with the new distance; what was left of
        // the old one is dropped.
        if (!s->animation)
            s->animation = MemNewObject<Animation>(__FILE__, __LINE__);
        *s->animation = {int32_t(intptr_t(data)), 0};
        FrameSubscribe(s->frameId, FRAME_MSG_TIME);
        break;
    case CTLSCROLL_MSG_SHOW_RANGE: {
        const auto* range = static_cast<const CtlScrollRange*>(data);
        ASSERT_MSG(range->max >= range->min, "range.max >= range.min");
        if (range->max >= range->min)
            ShowRange(s, *range);
        break;
    }
    case CTLSCROLL_MSG_SET_PAGE_SIZE: {
        uint32_t size = uint32_t(uintptr_t(data));
        // A page of 0 becomes 1.
        s->pageSize = size < 2 ? 1 : size;
        // A larger page can push the last position back: in 0 to 99, going from 10 to 20 moves 90
        // to 80.
        s->position = Limit(s, s->position);
        Moved(s);
        break;
    }
    case CTLSCROLL_MSG_SET_POSITION:
        s->position = Limit(s, int32_t(intptr_t(data)));
        Moved(s);
        break;
    case CTLSCROLL_MSG_SET_RANGE: {
        const auto* range = static_cast<const CtlScrollRange*>(data);
        ASSERT_MSG(range->max >= range->min, "range.max >= range.min");
        // A reversed range is ignored and the old one stays, since Count has to be at least 1.
        if (range->max < range->min)
            break;
        s->min = range->min;
        s->max = range->max;
        // Comes after the new bounds are stored, because Limit reads them.
        s->position = Limit(s, s->position);
        Moved(s);
        break;
    }
    default:
        break;
    }
}

}  // namespace

uint32_t CtlScrollProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlDefProc;
        return 0;
    case FRAME_MSG_CREATE: {
        ScrollState* s = CtlInstanceCreate<ScrollState>(hdr);
        s->frameId = hdr->frameId;
        s->vertical = !(hdr->style & CTLSCROLL_STYLE_HORIZONTAL);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        // The animation belongs to the state, so it has to go first; the param is null if there is
        // no state.
        if (*hdr->param)
            StopAnimation(static_cast<ScrollState*>(*hdr->param));
        CtlInstanceDestroy<ScrollState>(hdr);
        return 0;
    default:
        break;
    }
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    ScrollState* s = CtlInstanceFromParam<ScrollState>(hdr);
    // Read again at each message, so a changed style takes effect at once; the direction is read
    // when the bar is created.
    s->reversed = (hdr->style & CTLSCROLL_STYLE_REVERSED) != 0;
    switch (hdr->msgId) {
    case FRAME_MSG_DRAW:
        // Answered here, so the request does not go on to the base class.
        if (ScrollDrawLayer(hdr->frameId, *static_cast<const FrameMsgDrawLayer*>(data)))
            return 1;
        break;
    case FRAME_MSG_DRAWN:
        ScrollDraw(s, hdr->style, *static_cast<const FrameMsgDraw*>(data));
        break;
    case FRAME_MSG_MEASURE:
        ScrollMeasure(hdr, static_cast<FrameMsgMeasure*>(data));
        break;
    case FRAME_MSG_KEY_DOWN:
        ScrollOnKey(s, static_cast<const FrameMsgKey*>(data)->key);
        break;
    case FRAME_MSG_MOUSE_DOWN:
    case FRAME_MSG_MOUSE_MOVE:
    case FRAME_MSG_MOUSE_UP:
        OnMouse(s, hdr->msgId, *static_cast<const FrameMsgMouse*>(data));
        break;
    case FRAME_MSG_TIMER: {
        uint32_t code = static_cast<const FrameMsgTimer*>(data)->code;
        // The timer is set again only while a part is pressed, so the repeat ends by itself after
        // the release.
        if (s->element >= CTLSCROLL_FORWARD_ARROW && s->element <= CTLSCROLL_BACK_TRACK) {
            ScrollStep(s);
            FrameSetTimer(hdr->frameId, code, NEXT_REPEAT);
        }
        break;
    }
    case FRAME_MSG_TIME:
        ScrollOnTime(s, *static_cast<const FrameMsgTime*>(data));
        break;
    default:
        ScrollOnControlMessage(s, hdr->msgId, data, result);
        break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t CtlScrollGetElement(uint32_t frameId) {
    uint32_t element = 0;
    FrameSendMessage(frameId, CTLSCROLL_MSG_GET_ELEMENT, nullptr, &element);
    return element;
}

uint32_t CtlScrollGetPageSize(uint32_t frameId) {
    uint32_t size = 0;
    FrameSendMessage(frameId, CTLSCROLL_MSG_GET_PAGE_SIZE, nullptr, &size);
    return size;
}

int32_t CtlScrollGetPosition(uint32_t frameId) {
    int32_t position = 0;
    FrameSendMessage(frameId, CTLSCROLL_MSG_GET_POSITION, nullptr, &position);
    return position;
}

CtlScrollRange CtlScrollGetRange(uint32_t frameId) {
    CtlScrollRange range = {0, 0};
    FrameSendMessage(frameId, CTLSCROLL_MSG_GET_RANGE, nullptr, &range);
    return range;
}

// The same comparison as in Limit: a page of 10 over 0 to 9 cannot scroll, over 0 to 10 it can.
bool CtlScrollCanScroll(uint32_t frameId) {
    CtlScrollRange range = CtlScrollGetRange(frameId);
    return int64_t(CtlScrollGetPageSize(frameId)) < int64_t(range.max) - range.min + 1;
}

// Starts a smooth move by `delta` positions, negative towards the minimum. The parent is told each
// new position and has to set it.
void CtlScrollAnimate(uint32_t frameId, int32_t delta) {
    FrameSendMessage(frameId, CTLSCROLL_MSG_ANIMATE, reinterpret_cast<void*>(intptr_t(delta)), nullptr);
}

// Moves nothing itself: the parent is told the position to set, or nothing if the range is already
// in view.
void CtlScrollShowRange(uint32_t frameId, CtlScrollRange range) {
    FrameSendMessage(frameId, CTLSCROLL_MSG_SHOW_RANGE, &range, nullptr);
}

void CtlScrollSetPageSize(uint32_t frameId, uint32_t pageSize) {
    FrameSendMessage(frameId, CTLSCROLL_MSG_SET_PAGE_SIZE, reinterpret_cast<void*>(uintptr_t(pageSize)), nullptr);
}

// The position is limited to the range and page size in force, so those should be set first.
void CtlScrollSetPosition(uint32_t frameId, int32_t position) {
    FrameSendMessage(frameId, CTLSCROLL_MSG_SET_POSITION, reinterpret_cast<void*>(intptr_t(position)), nullptr);
}

void CtlScrollSetRange(uint32_t frameId, CtlScrollRange range) {
    FrameSendMessage(frameId, CTLSCROLL_MSG_SET_RANGE, &range, nullptr);
}

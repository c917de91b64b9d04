// The layout pass of frameint.h: the layout queue, the rectangles each queued frame gets, measuring
// and hit testing.
#include <cmath>
#include <cstddef>

#include "base/rtl/assertion.h"
#include "base/rtl/math.h"
#include "engine/frame/frcache.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frlayoutlist.h"

namespace {

// Rectangles closer than this count as unchanged, so rounding noise does not ripple through the
// tree.
const float FRAME_RECT_EPSILON = 0.1f;

// A measure without a limit.
const float FRAME_UNLIMITED = 100000.0f;

// The list links parts through their own queueLink member, found by its offset, so a part must be
// unlinked before its frame goes away.
TList<FrameRectPart>& Queue() {
    static TList<FrameRectPart> s_queue(int32_t(offsetof(FrameRectPart, queueLink)));
    return s_queue;
}

MathRect Screen() {
    Vec2 size = FrameGetRootSize();
    return {0, 0, size.x, size.y};
}

bool Near(const MathRect& a, const MathRect& b) {
    return std::fabs(a.x1 - b.x1) < FRAME_RECT_EPSILON && std::fabs(a.y1 - b.y1) < FRAME_RECT_EPSILON &&
           std::fabs(a.x2 - b.x2) < FRAME_RECT_EPSILON && std::fabs(a.y2 - b.y2) < FRAME_RECT_EPSILON;
}

// Compares extents only, so a pure move is no change: 0..100 against 50..150 gives false.
bool SizeChanged(const MathRect& a, const MathRect& b) {
    return std::fabs((a.x2 - a.x1) - (b.x2 - b.x1)) >= FRAME_RECT_EPSILON ||
           std::fabs((a.y2 - a.y1) - (b.y2 - b.y1)) >= FRAME_RECT_EPSILON;
}

// Turns an inverted rectangle into an empty one at its right or lower edge, so later code can rely
// on x1 <= x2 and y1 <= y2.
void Collapse(MathRect* rect) {
    if (rect->x1 > rect->x2)
        rect->x1 = rect->x2;
    if (rect->y1 > rect->y2)
        rect->y1 = rect->y2;
}

MathRect Intersect(const MathRect& a, const MathRect& b) {
    MathRect rect = {MathMaxF(a.x1, b.x1), MathMaxF(a.y1, b.y1), MathMinF(a.x2, b.x2), MathMinF(a.y2, b.y2)};
    Collapse(&rect);
    return rect;
}

// Edges count here, so rectangles that merely touch overlap, and so does an empty one lying on a
// border.
bool Overlaps(const MathRect& a, const MathRect& b) {
    return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
}

// Half open: the right and lower edges are outside, so a point on the border shared by two
// neighbours hits just one of them.
bool Contains(const MathRect& rect, Vec2 point) {
    return point.x >= rect.x1 && point.x < rect.x2 && point.y >= rect.y1 && point.y < rect.y2;
}

// Grows the rectangle to whole pixels, but forgives 0.01 pixel of rounding noise. With a pixel
// size of 0.5, an x1 of 10.499 is 20.998 pixels and becomes 21, giving 10.5; a plain floor would
// give 20 and grow the area by a whole pixel.
MathRect RoundOutToPixels(const MathRect& rect) {
    float p = FrameGetPixelSize();
    return {MathFloor(rect.x1 / p + 0.01f) * p, MathFloor(rect.y1 / p + 0.01f) * p,
            MathCeil(rect.x2 / p - 0.01f) * p, MathCeil(rect.y2 / p - 0.01f) * p};
}

// Where the frame wants to be, in screen coordinates.
MathRect WantedRect(Frame* frame) {
    Frame* parent = IFrameParent(frame);
    // The root has no parent to be placed in and covers the screen.
    if (!parent)
        return Screen();
    const MathRect& parentClient = parent->rect.client;
    if (frame->style & FRAME_STYLE_FILL_PARENT)
        return parentClient;

    uint32_t frameId = frame->msg.id;
    Vec2 screen = FrameGetRootSize();
    const FramePosition& position = frame->rect.position;
    MathRect anchored = IFrameAnchoredRect(position, IFrameParentClientSize(frame));
    float w = anchored.x2 - anchored.x1;
    float h = anchored.y2 - anchored.y1;
    Vec2 formSize;
    // A form frame counts as bound only once IFrameFormSize delivers a size, which then replaces
    // the anchored one.
    bool bound = (position.flags & FRAME_ANCHOR_FORM) && IFrameFormSize(frame, &formSize);
    if (bound) {
        w = formSize.x;
        h = formSize.y;
    }
    // A zero extent means "ask the frame". The side already known is passed as the limit and the
    // open side gets the screen's extent: with w = 200, h = 0 and a screen 768 high, the limit is
    // 200 by 768 and only h is taken from the answer.
    if (w == 0 || h == 0) {
        Vec2 measured;
        FrameMeasure(&measured, frameId, Vec2{w ? w : screen.x, h ? h : screen.y});
        // Measuring sends messages that can destroy the frame, hence the check through the saved
        // id. The empty rectangle is not a position; IFrameLayoutPass checks the id again before
        // using it.
        if (!IFrameAlive(frameId))
            return {};
        if (w == 0)
            w = measured.x;
        if (h == 0)
            h = measured.y;
    }
    // The default size acts as a minimum, for anchored, bound and measured extents alike.
    Vec2 defSize = FrameGetDefSize(frameId);
    w = MathMaxF(w, defSize.x);
    h = MathMaxF(h, defSize.y);

    // Frames placed by a form keep (0, 0) until they are bound to a form control.
    Vec2 offset = {0, 0};
    if (bound) {
        // Asked only now because the form offset depends on the final size.
        offset = IFrameFormOffset(frame, Vec2{w, h});
    } else if (!(position.flags & FRAME_ANCHOR_FORM)) {
        offset = {anchored.x1, anchored.y1};
        // Hanging from the parent's upper edge: the anchor line is the frame's upper edge.
        if ((position.flags & FRAME_ANCHOR_TOP) && anchored.y2 - anchored.y1 == 0)
            offset.y = anchored.y1 - h;
    }

    MathRect rect;
    // A modal popup is centred on the screen and ignores the offset and the parent: 400 wide on a
    // screen of 1024 gives 312..712.
    if ((frame->style & FRAME_STYLE_MODAL) && (frame->style & FRAME_STYLE_POPUP)) {
        rect.x1 = screen.x / 2 - w / 2;
        rect.y1 = screen.y / 2 - h / 2;
    } else {
        // The parent's childOffset shifts its children together, on top of each one's own offset.
        rect.x1 = parentClient.x1 + parent->rect.childOffset[0] + offset.x;
        rect.y1 = parentClient.y1 + parent->rect.childOffset[1] + offset.y;
    }
    rect.x2 = rect.x1 + w;
    rect.y2 = rect.y1 + h;
    Collapse(&rect);
    return rect;
}

// Popups stay on the screen: shifted back onto it, then cut to it.
void KeepOnScreen(MathRect* rect) {
    MathRect screen = Screen();
    // Moving both edges keeps the size: -30..70 becomes 0..100.
    if (rect->x1 < 0) {
        rect->x2 -= rect->x1;
        rect->x1 = 0;
    } else if (rect->x2 > screen.x2) {
        rect->x1 += screen.x2 - rect->x2;
        rect->x2 = screen.x2;
    }
    if (rect->y1 < 0) {
        rect->y2 -= rect->y1;
        rect->y1 = 0;
    } else if (rect->y2 > screen.y2) {
        rect->y1 += screen.y2 - rect->y2;
        rect->y2 = screen.y2;
    }
    // Matters when the frame is larger than the screen, as the shift then pushes the opposite edge
    // out. On a screen 800 wide, -50..900 shifts to 0..950 and is cut to 0..800.
    rect->x1 = MathMaxF(rect->x1, 0.0f);
    rect->y1 = MathMaxF(rect->y1, 0.0f);
    rect->x2 = MathMinF(rect->x2, screen.x2);
    rect->y2 = MathMinF(rect->y2, screen.y2);
}

// Stores `wanted` and what follows from it; false when a message destroyed the frame.
bool ApplyRect(Frame* frame, MathRect wanted) {
    ASSERT(MathRectIsValid(wanted));
    uint32_t frameId = frame->msg.id;
    Frame* parent = IFrameParent(frame);
    FrameRectPart& rect = frame->rect;
    if (frame->style & FRAME_STYLE_POPUP)
        KeepOnScreen(&wanted);

    // Copied because `rect` refers to the frame's own data, which is overwritten below, while the
    // resize test still needs the old size.
    MathRect previousWindow = rect.window;
    // The stored rectangle stays as it was when the new one is near it. Small shifts are therefore
    // measured against the last stored value and take effect once they add up to 0.1.
    bool windowSame = Near(wanted, rect.window);
    if (!windowSame)
        rect.window = wanted;

    if (Overlaps(rect.window, IFrameParentVisibleArea(frame)))
        IFrameModifyState(frame, 0, FRAME_STATE_OUTSIDE, 0);
    else
        IFrameModifyState(frame, FRAME_STATE_OUTSIDE, 0, 0);

    // The margins come from a message to the frame, so it may be gone afterwards.
    MathRect margins = IFrameNonClientMargins(frame);
    if (!IFrameAlive(frameId))
        return false;
    MathRect client = {rect.window.x1 + margins.x1, rect.window.y1 + margins.y1, rect.window.x2 - margins.x2,
                       rect.window.y2 - margins.y2};
    // Margins wider than the window would invert the client area; it becomes empty instead.
    Collapse(&client);
    bool clientSame = Near(client, rect.client);
    bool clientSizeChanged = SizeChanged(client, rect.client);
    if (!clientSame)
        rect.client = client;

    MathRect clip;
    // The order of the cases matters: a frame with unit coordinates or a child offset is cut to
    // its own client area even on the screen layer. An ordinary frame passes on its parent's clip
    // without narrowing it.
    if (!parent)
        clip = Screen();
    else if ((frame->style & FRAME_STYLE_UNIT_COORDS) || (frame->state & FRAME_STATE_CHILD_OFFSET))
        clip = Intersect(rect.client, parent->rect.clip);
    else if (IFrameOnScreenLayer(frame))
        clip = Screen();
    else
        clip = parent->rect.clip;
    Collapse(&clip);
    bool clipSame = Near(clip, rect.clip);
    if (!clipSame)
        rect.clip = clip;

    bool resized = SizeChanged(rect.window, previousWindow) || clientSizeChanged;
    if (resized || !windowSame || !clientSame || !clipSame) {
        FrameCacheReset();
        IFrameContentOnRect(frame, resized, true);
    }
    // Children are placed from this client area and clipped by this clip, so a change in either
    // queues them. This reaches direct children only; deeper levels follow as each child's own
    // rectangles change.
    if (!clientSame || !clipSame) {
        FrameRelation* relation = &frame->relation;
        for (FrameRelation* child = IFrameRelative(relation, FRAME_REL_FIRST_CHILD, nullptr); child;
             child = IFrameRelative(relation, FRAME_REL_NEXT_SIBLING, child))
            IFrameQueueLayout(child->frame);
    }

    if (clientSizeChanged || (frame->state & FRAME_STATE_LAYOUT_CHANGED)) {
        // Cleared before the message goes out, so that a handler setting the flag again keeps it
        // for the next layout.
        IFrameModifyState(frame, 0, FRAME_STATE_LAYOUT_CHANGED, 0);
        // The window is given relative to the client corner. A window of 100..300 with margins of
        // 5 has its client at 105..295 and is reported as -5..195.
        FrameMsgLayout layout = {rect.client.x2 - rect.client.x1,
                                 rect.client.y2 - rect.client.y1,
                                 {rect.window.x1 - rect.client.x1, rect.window.y1 - rect.client.y1,
                                  rect.window.x2 - rect.client.x1, rect.window.y2 - rect.client.y1}};
        IFrameSend(frame, FRAME_MSG_LAYOUT, &layout, nullptr);
        if (!IFrameAlive(frameId))
            return false;
    }

    // A frame not yet laid out gets the message even if its window did not change, so it learns
    // its first position. The root has no parent client to be relative to and gets none.
    if ((!windowSame || !(frame->state & FRAME_STATE_LAID_OUT)) && parent) {
        const MathRect& parentClient = parent->rect.client;
        FrameMsgMoved moved = {rect.window.x1 - parentClient.x1,
                               rect.window.y1 - parentClient.y1,
                               rect.window.x2 - rect.window.x1,
                               rect.window.y2 - rect.window.y1,
                               parentClient.x2 - parentClient.x1,
                               parentClient.y2 - parentClient.y1};
        IFrameSend(frame, FRAME_MSG_MOVED, &moved, nullptr);
        if (!IFrameAlive(frameId))
            return false;
    }
    return true;
}

// Clearing the flag and the rectangles makes the next pass treat the frame as new: Near fails
// against the zeroed values unless the result is itself about zero, and the moved message goes out
// again.
void RelayoutTree(Frame* frame) {
    IFrameModifyState(frame, 0, FRAME_STATE_LAID_OUT, 0);
    frame->rect.client = frame->rect.clip = frame->rect.window = MathRect{};
    IFrameQueueLayout(frame);
    FrameRelation* relation = &frame->relation;
    for (FrameRelation* child = IFrameRelative(relation, FRAME_REL_FIRST_CHILD, nullptr); child;
         child = IFrameRelative(relation, FRAME_REL_NEXT_SIBLING, child))
        RelayoutTree(child->frame);
}

}  // namespace

// The back pointer must be set before queueing, since the pass gets from the queued part to its
// frame through it.
void IFrameRectInit(Frame* frame) {
    frame->rect.frame = frame;
    IFrameQueueLayout(frame);
}

// Takes the part out of the queue, so the pass cannot reach a frame that is being destroyed.
void IFrameRectTeardown(Frame* frame) {
    frame->rect.queueLink.Unlink();
}

void IFrameQueueLayout(Frame* frame) {
    Queue().Link(&frame->rect);
}

void IFrameLayoutPass() {
    TList<FrameRectPart>& queue = Queue();
    // Takes the head anew each round instead of walking the links, because handlers called during
    // layout can queue or destroy other frames.
    while (FrameRectPart* part = queue.Head()) {
        // Unlinked before the work starts, so a frame queued again during its own layout stays
        // queued for another round.
        queue.Unlink(part);
        Frame* frame = part->frame;
        uint32_t frameId = frame->msg.id;
        Frame* parent = IFrameParent(frame);
        // The parent's own layout queues its children again.
        if (parent && !(parent->state & FRAME_STATE_LAID_OUT))
            continue;
        MathRect wanted = WantedRect(frame);
        if (!IFrameAlive(frameId) || !ApplyRect(frame, wanted))
            continue;
        const MathRect& client = frame->rect.client;
        if (!FrameLayoutPlace(frame, client.x2 - client.x1, client.y2 - client.y1))
            continue;
        // Set only when all steps succeeded. Until then the test above skips this frame's
        // children.
        IFrameModifyState(frame, FRAME_STATE_LAID_OUT, 0, 0);
    }
}

void IFrameRelayoutAll() {
    RelayoutTree(IFrameRoot());
}

// The result holds four edge widths, not a rectangle. They start at zero, so a frame that does not
// answer has no margins.
MathRect IFrameNonClientMargins(Frame* frame) {
    MathRect margins = {};
    IFrameSend(frame, FRAME_MSG_NC_MARGINS, nullptr, &margins);
    return margins;
}

MathRect IFrameParentVisibleArea(const Frame* frame) {
    const Frame* parent = IFrameParent(frame);
    if (!parent || IFrameOnScreenLayer(frame))
        return Screen();
    // Rounded out so that a pixel the clip covers only partly still counts as visible.
    return RoundOutToPixels(parent->rect.clip);
}

// Returns 0 for a miss. The window message starts with 1 or 0 and its handler may write another
// value; only a result of exactly 1 goes on to the client message, and anything else is final.
uint32_t IFrameHitTest(Frame* frame, Vec2 point) {
    if (!Contains(IFrameParentVisibleArea(frame), point))
        return 0;
    uint32_t frameId = frame->msg.id;
    const MathRect& window = frame->rect.window;
    uint32_t result = Contains(window, point) ? 1 : 0;
    // Handlers get the point relative to the corner of the area being tested, along with that
    // area's size.
    FrameMsgHitTest windowTest = {{point.x - window.x1, point.y - window.y1},
                                  window.x2 - window.x1,
                                  window.y2 - window.y1,
                                  &result};
    IFrameSend(frame, FRAME_MSG_HIT_WINDOW, &windowTest, nullptr);
    if (result != 1 || !IFrameAlive(frameId))
        return result;
    const MathRect& client = frame->rect.client;
    FrameMsgHitTest clientTest = {{point.x - client.x1, point.y - client.y1},
                                  client.x2 - client.x1,
                                  client.y2 - client.y1,
                                  &result};
    IFrameSend(frame, FRAME_MSG_HIT_CLIENT, &clientTest, nullptr);
    return result;
}

// Measures the frame including its margins. With a maximum width of 200 and margins of 5 on each
// side the content is offered 190; an answer of 120 comes back as 130. If the frame dies on the
// way, `out` is left at zero.
void FrameMeasure(Vec2* out, uint32_t frameId, Vec2 maximum) {
    ASSERT(out);
    ASSERT(frameId);
    Frame* frame = IFrameGet(frameId);
    Vec2 defSize = FrameGetDefSize(frameId);
    // Zero or less means no limit; a real limit is never below the default size.
    maximum.x = maximum.x <= 0 ? FRAME_UNLIMITED : MathMaxF(maximum.x, defSize.x);
    maximum.y = maximum.y <= 0 ? FRAME_UNLIMITED : MathMaxF(maximum.y, defSize.y);
    MathRect margins = IFrameNonClientMargins(frame);
    *out = {0, 0};
    if (!IFrameAlive(frameId))
        return;
    Vec2 result = {0, 0};
    FrameMsgMeasure measure = {MathMaxF(maximum.x - margins.x1 - margins.x2, 0.0f),
                               MathMaxF(maximum.y - margins.y1 - margins.y2, 0.0f), &result};
    IFrameSend(frame, FRAME_MSG_MEASURE, &measure, nullptr);
    if (!IFrameAlive(frameId))
        return;
    Vec2 designed = IFrameFormDesignedSize(frame);
    // An axis the handler left at zero falls back to the designed size, capped at the space
    // offered. The axes are independent, so a handler may answer for just one.
    if (!result.x)
        result.x = MathMinF(designed.x, measure.availWidth);
    if (!result.y)
        result.y = MathMinF(designed.y, measure.availHeight);
    // Runs after the fallback, so it starts from the handler's or the designed size.
    IFrameLayoutListMeasure(frameId, Vec2{measure.availWidth, measure.availHeight}, &result);
    if (!IFrameAlive(frameId))
        return;
    *out = {result.x + margins.x1 + margins.x2, result.y + margins.y1 + margins.y2};
}

// Where frames want to be, of frame.h and frameint.h: position records, default, maximum and
// child-offset sizes, and what callers read back.
#include "base/rtl/assertion.h"
#include "base/rtl/math.h"
#include "engine/frame/frameint.h"

namespace {

const uint32_t FRAME_ANCHORS_LEFT_BOTTOM = FRAME_ANCHOR_LEFT | FRAME_ANCHOR_BOTTOM;

// Larger values are held at 65535 instead of wrapping, so 70000 is stored as 65535 and not as
// 4464.
uint16_t ClampU16(uint32_t value) {
    return uint16_t(value > 0xFFFF ? 0xFFFF : value);
}

// One axis of an anchored rectangle: `low` and `high` are the record's values, `lowFlag` and
// `highFlag` anchor the axis to the parent's lower (left) and upper (right) edge.
void AnchorAxis(uint32_t flags, uint32_t lowFlag, uint32_t highFlag, float low, float high, float extent,
                float* outLow, float* outHigh) {
    bool atLow = (flags & lowFlag) != 0;
    bool atHigh = (flags & highFlag) != 0;
    // What `high` means depends on the anchors. With both edges it is an inset from the upper one:
    // extent 100, low 10, high 20 gives 10 to 80, and extent 25 gives 10 to 10 because MathMaxF
    // keeps the end from passing the start. With the upper edge alone both values are distances
    // back from it, so 30 and 10 give 70 to 90. With neither they reach out from the middle, so 20
    // and 30 give 30 to 80.
    if (atLow && atHigh) {
        *outLow = low;
        *outHigh = MathMaxF(low, extent - high);
    } else if (atLow) {
        *outLow = low;
        *outHigh = high;
    } else if (atHigh) {
        *outLow = extent - low;
        *outHigh = extent - high;
    } else {
        *outLow = extent / 2 - low;
        *outHigh = extent / 2 + high;
    }
    // Crossed values collapse to an empty span at the high end, so the extent does not go
    // negative. Centred values of -30 and 10 in an extent of 100 give 80 and 60, which becomes 60
    // to 60.
    if (*outHigh < *outLow)
        *outLow = *outHigh;
}

// The record's values of one axis that anchor the span `from` to `to` (inverse of AnchorAxis).
void UnanchorAxis(uint32_t flags, uint32_t lowFlag, uint32_t highFlag, float from, float to, float extent,
                  float* low, float* high) {
    bool atLow = (flags & lowFlag) != 0;
    bool atHigh = (flags & highFlag) != 0;
    // The span 30 to 80 in an extent of 100 is stored as 30, 20 with both edges, 30, 80 with the
    // lower, 70, 20 with the upper and 20, 30 with neither. The way back through AnchorAxis needs
    // `from` not above `to`, since a crossed span is collapsed there.
    if (atLow && atHigh) {
        *low = from;
        *high = extent - to;
    } else if (atLow) {
        *low = from;
        *high = to;
    } else if (atHigh) {
        *low = extent - from;
        *high = extent - to;
    } else {
        *low = extent / 2 - from;
        *high = to - extent / 2;
    }
}

// Gives one axis the extent `size`, keeping the edge the axis is anchored to, or its centre.
void ResizeAxis(uint32_t flags, uint32_t lowFlag, uint32_t highFlag, float size, float* low, float* high) {
    bool atLow = (flags & lowFlag) != 0;
    bool atHigh = (flags & highFlag) != 0;
    // Zero passes through unchanged, because an extent of zero is how a record says that the frame
    // has no anchored size.
    if (size < 0)
        size = 1;
    // Between two anchored edges the parent decides the extent, so the record stays as it is.
    if (atLow && atHigh)
        return;
    // With the upper anchor alone both values count back from that edge, so the lower edge has the
    // larger value and moves away by adding `size`.
    if (atLow) {
        *high = *low + size;
    } else if (atHigh) {
        *low = *high + size;
    } else {
        // `offset` is how far the span's centre lies from the parent's middle. Values 20 and 30
        // have offset 5, so size 10 gives 0 and 10, which is still centred at 5.
        float offset = (*high - *low) / 2;
        *low = size / 2 - offset;
        *high = size / 2 + offset;
    }
}

}  // namespace

// The result counts from the parent's lower left corner, with y growing upwards. The caller
// supplies the parent size, so the same record gives another rectangle once the parent has been
// resized.
MathRect IFrameAnchoredRect(const FramePosition& position, Vec2 parentSize) {
    MathRect rect;
    AnchorAxis(position.flags, FRAME_ANCHOR_LEFT, FRAME_ANCHOR_RIGHT, position.x1, position.x2, parentSize.x, &rect.x1,
               &rect.x2);
    AnchorAxis(position.flags, FRAME_ANCHOR_BOTTOM, FRAME_ANCHOR_TOP, position.y1, position.y2, parentSize.y,
               &rect.y1, &rect.y2);
    return rect;
}

// Uses the client rectangle the parent holds now and computes no layout itself. A frame without a
// parent is measured against the root size.
Vec2 IFrameParentClientSize(const Frame* frame) {
    const Frame* parent = IFrameParent(frame);
    if (!parent)
        return FrameGetRootSize();
    const MathRect& client = parent->rect.client;
    return {client.x2 - client.x1, client.y2 - client.y1};
}

void FrameSetRect(uint32_t frameId, Vec2 position, Vec2 size) {
    Frame* frame = IFrameChecked(frameId);
    // With the left and bottom anchors the record holds plain edge coordinates: position 10, 20
    // and size 100, 50 become 10, 20, 110, 70. Earlier anchors are lost.
    frame->rect.position = {FRAME_ANCHORS_LEFT_BOTTOM, position.x, position.y, position.x + size.x, position.y + size.y};
    IFrameQueueLayout(frame);
}

void FrameSetRectAnchored(uint32_t frameId, Vec2 position, Vec2 size, uint32_t flags) {
    Frame* frame = IFrameChecked(frameId);
    // The parent's present size is used only to translate the rectangle; afterwards the anchors
    // decide. In a parent 200 wide, position 150 and width 40 anchored right are stored as 50 and
    // 10, so a parent of 300 puts the frame at 250 to 290.
    Vec2 parentSize = IFrameParentClientSize(frame);
    FramePosition& record = frame->rect.position;
    record.flags = flags;
    UnanchorAxis(flags, FRAME_ANCHOR_LEFT, FRAME_ANCHOR_RIGHT, position.x, position.x + size.x, parentSize.x,
                 &record.x1, &record.x2);
    UnanchorAxis(flags, FRAME_ANCHOR_BOTTOM, FRAME_ANCHOR_TOP, position.y, position.y + size.y, parentSize.y,
                 &record.y1, &record.y2);
    IFrameQueueLayout(frame);
}

void FrameSetPosition(uint32_t frameId, Vec2 position) {
    Frame* frame = IFrameChecked(frameId);
    // The present size has to be resolved before the record is overwritten. FrameSetRect then
    // anchors the frame left and bottom, so one that stretched between two edges keeps a fixed
    // size from here on.
    MathRect anchored = IFrameAnchoredRect(frame->rect.position, IFrameParentClientSize(frame));
    Vec2 size = {anchored.x2 - anchored.x1, anchored.y2 - anchored.y1};
    FrameSetRect(frameId, position, size);
}

// The values are stored untranslated, so they must already have the meaning AnchorAxis gives them
// for these flags, unlike the plain rectangle that FrameSetRectAnchored takes.
void FrameSetAnchors(uint32_t frameId, const FramePosition& position) {
    Frame* frame = IFrameChecked(frameId);
    frame->rect.position = position;
    IFrameQueueLayout(frame);
}

void FrameGetPosition(uint32_t frameId, FramePosition* position) {
    ASSERT(position);
    *position = IFrameChecked(frameId)->rect.position;
}

void FrameSetSize(uint32_t frameId, Vec2 size) {
    FrameSetWidth(frameId, size.x);
    FrameSetHeight(frameId, size.y);
}

// An axis anchored to both edges keeps its record, yet a layout is queued all the same.
void FrameSetWidth(uint32_t frameId, float width) {
    Frame* frame = IFrameChecked(frameId);
    FramePosition& record = frame->rect.position;
    ResizeAxis(record.flags, FRAME_ANCHOR_LEFT, FRAME_ANCHOR_RIGHT, width, &record.x1, &record.x2);
    IFrameQueueLayout(frame);
}

void FrameSetHeight(uint32_t frameId, float height) {
    Frame* frame = IFrameChecked(frameId);
    FramePosition& record = frame->rect.position;
    ResizeAxis(record.flags, FRAME_ANCHOR_BOTTOM, FRAME_ANCHOR_TOP, height, &record.y1, &record.y2);
    IFrameQueueLayout(frame);
}

void FrameSetDefSize(uint32_t frameId, uint32_t width, uint32_t height) {
    Frame* frame = IFrameChecked(frameId);
    uint16_t size[2] = {ClampU16(width), ClampU16(height)};
    // The comparison comes after clamping, so 70000 following 65535 counts as no change and queues
    // no layout.
    if (size[0] == frame->rect.defSize[0] && size[1] == frame->rect.defSize[1])
        return;
    frame->rect.defSize[0] = size[0];
    frame->rect.defSize[1] = size[1];
    IFrameQueueLayout(frame);
}

void FrameSetMaxSize(uint32_t frameId, uint32_t width, uint32_t height) {
    Frame* frame = IFrameChecked(frameId);
    uint16_t size[2] = {ClampU16(width), ClampU16(height)};
    if (size[0] == frame->rect.maxSize[0] && size[1] == frame->rect.maxSize[1])
        return;
    frame->rect.maxSize[0] = size[0];
    frame->rect.maxSize[1] = size[1];
    IFrameQueueLayout(frame);
}

void FrameSetChildOffset(uint32_t frameId, Vec2 offset) {
    Frame* frame = IFrameChecked(frameId);
    // Offsets are kept as whole numbers, so 2.9 followed by 3.2 stores 3 both times and the second
    // call does nothing.
    int16_t x = int16_t(MathRoundToInt(offset.x));
    int16_t y = int16_t(MathRoundToInt(offset.y));
    // The state bit tells an offset of 0, 0 that was set from one that was never set, so a first
    // call with zeros still takes effect.
    bool had = (frame->state & FRAME_STATE_CHILD_OFFSET) != 0;
    if (had && x == frame->rect.childOffset[0] && y == frame->rect.childOffset[1])
        return;
    frame->rect.childOffset[0] = x;
    frame->rect.childOffset[1] = y;
    if (!had) {
        // From now on the frame clips its children, so its own clip rectangle changes too.
        IFrameModifyState(frame, FRAME_STATE_CHILD_OFFSET, 0, 0);
        IFrameQueueLayout(frame);
    }
    FrameRelation* relation = &frame->relation;
    for (FrameRelation* child = IFrameRelative(relation, FRAME_REL_FIRST_CHILD, nullptr); child;
         child = IFrameRelative(relation, FRAME_REL_NEXT_SIBLING, child))
        IFrameQueueLayout(child->frame);
}

// A null pointer skips that value. The position is measured from the corner of the parent's client
// rectangle, not of its window, and is 0, 0 for the root.
void FrameGetRects(uint32_t frameId, Vec2* position, Vec2* size, Vec2* parentSize, uint32_t* flags) {
    Frame* frame = IFrameGetOrRoot(frameId);
    const MathRect& window = frame->rect.window;
    if (position) {
        Frame* parent = IFrameParent(frame);
        *position = parent ? Vec2{window.x1 - parent->rect.client.x1, window.y1 - parent->rect.client.y1} : Vec2{0, 0};
    }
    if (size)
        *size = {window.x2 - window.x1, window.y2 - window.y1};
    if (parentSize)
        *parentSize = IFrameParentClientSize(frame);
    if (flags)
        *flags = frame->rect.position.flags;
}

MathRect FrameGetClipRect(uint32_t frameId) {
    return IFrameChecked(frameId)->rect.clip;
}

MathRect FrameGetNonClientMargins(uint32_t frameId) {
    return IFrameNonClientMargins(IFrameChecked(frameId));
}

Vec2 FrameGetDefSize(uint32_t frameId) {
    const Frame* frame = IFrameChecked(frameId);
    Vec2 size = {float(frame->rect.defSize[0]), float(frame->rect.defSize[1])};
    Vec2 form = IFrameFormDefSize(frame);
    // Each axis falls back on its own, zero meaning that no default was set. A stored 0 by 30 with
    // a form size of 80 by 20 gives 80 by 30.
    return {size.x ? size.x : form.x, size.y ? size.y : form.y};
}

void FrameGetPreferredSize(Vec2* out, uint32_t frameId) {
    FrameMeasure(out, frameId, Vec2{0, 0});
}

void FrameConvertPoint(Vec2* out, uint32_t srcId, Vec2 point, uint32_t dstId) {
    if (srcId == dstId) {
        ASSERT_FAIL("srcFrameId != dstFrameId");
        *out = {0, 0};
        return;
    }
    // Both client rectangles share one coordinate space, so the point goes through it: x 5 in a
    // client area starting at 100 is x 25 in one starting at 80.
    const MathRect& src = IFrameGetOrRoot(srcId)->rect.client;
    const MathRect& dst = IFrameGetOrRoot(dstId)->rect.client;
    *out = {point.x + src.x1 - dst.x1, point.y + src.y1 - dst.y1};
}

// Maps -1 to 1 onto the client area, counted from its own lower left corner. In a width of 200, x
// -1 gives 0, 0 gives 100 and 0.5 gives 150.
void FrameNdcToClient(Vec2* out, uint32_t frameId, Vec2 point) {
    const MathRect& client = IFrameChecked(frameId)->rect.client;
    *out = {(point.x + 1) / 2 * (client.x2 - client.x1), (point.y + 1) / 2 * (client.y2 - client.y1)};
}

void FrameInvalidateLayout(uint32_t frameId) {
    Frame* frame = IFrameChecked(frameId);
    IFrameModifyState(frame, FRAME_STATE_LAYOUT_CHANGED, 0, 0);
    IFrameQueueLayout(frame);
}

void FrameUpdateLayout(uint32_t frameId) {
    Frame* frame = IFrameChecked(frameId);
    IFrameRectParentReact(frame);
    // The parent's update sends notifications whose handlers may destroy this frame, so the id is
    // tested before the pointer is used again. The same holds after the frame's own notification.
    if (!IFrameAlive(frameId))
        return;
    IFrameNotify(frame, FRAME_NOTIFY_LAYOUT, 0, 0);
    if (!IFrameAlive(frameId))
        return;
    // A frame without an anchored size is measured by the layout pass, so a change of its wish
    // must reach that pass.
    MathRect anchored = IFrameAnchoredRect(frame->rect.position, IFrameParentClientSize(frame));
    // One empty axis is enough to queue the pass.
    if (anchored.x2 - anchored.x1 == 0 || anchored.y2 - anchored.y1 == 0)
        IFrameQueueLayout(frame);
}

// Together with FrameUpdateLayout this climbs the tree, one parent at a time, until a frame lacks
// FRAME_STYLE_PARENT_UPDATE or has no parent.
void IFrameRectParentReact(Frame* frame) {
    Frame* parent = IFrameParent(frame);
    if (!parent)
        return;
    // The id is taken first because the parent may be gone after its update, and the id can still
    // be tested then.
    uint32_t parentId = parent->msg.id;
    if (frame->style & FRAME_STYLE_PARENT_UPDATE)
        FrameUpdateLayout(parentId);
    if ((frame->style & FRAME_STYLE_PARENT_RELAYOUT) && IFrameAlive(parentId))
        FrameInvalidateLayout(parentId);
}

// The drawing order of frameint.h: the root's tree first, then the popups in stacking order, then
// the overlays by depth, each subtree drawn before the frames in front of it. Interim until the
// render cache keeps this list and rebuilds it only when the tree changes.
#include <algorithm>

#include "base/rtl/array.h"
#include "engine/frame/frameint.h"

namespace {

// Any of these bits drops a frame together with its whole subtree. FRAME_STATE_HIDE_WITH_UI is not
// among them, because it drops only the frame itself.
const uint32_t FRAME_UNDRAWN = FRAME_STATE_OUTSIDE | FRAME_STATE_HIDDEN | FRAME_STATE_TRANSPARENT;

struct DrawEntry {
    Frame* frame;
    int32_t depth;
};

struct DrawOrder {
    TArray<DrawEntry> entries;
    TArray<Frame*> frames;
};

DrawOrder& Order() {
    static DrawOrder s_order;
    return s_order;
}

bool OwnLayer(const Frame* frame) {
    return (frame->style & (FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY)) != 0;
}

// Popups and overlays are walked from their own lists, so a hidden ancestor, which ends the
// recursion in the root's tree, has to be looked for here.
bool VisibleUp(const Frame* frame) {
    for (; frame; frame = IFrameParent(frame)) {
        if (frame->state & FRAME_UNDRAWN)
            return false;
    }
    return true;
}

// Appends `frame` and its subtree from draw depth `depth`; answers the largest depth used.
int32_t Walk(Frame* frame, int32_t depth) {
    // One less than the depth offered, so the caller's maximum stays as it was and the next layer
    // can use this depth.
    if (frame->state & FRAME_UNDRAWN)
        return depth - 1;
    if (FrameIsUiShown() || !(frame->state & FRAME_STATE_HIDE_WITH_UI))
        Order().entries.Add(DrawEntry{frame, depth});
    int32_t largest = depth;
    const FrameRelation* previous = nullptr;
    int32_t previousDepth = depth;
    TList<FrameRelation>& children = frame->relation.m_depthList;
    for (FrameRelation* child = children.Head(); child; child = children.Next(child)) {
        if (OwnLayer(child->frame))
            continue;
        // Neighbours in the list with equal relation depth share a draw depth; a different one
        // starts above everything drawn so far. Under a parent at 0, children of relation depths
        // 1, 1, 2, the first with one child of its own, get 1, 1 and 3, and the grandchild gets 2.
        int32_t childDepth = !previous ? depth + 1 : previous->depth == child->depth ? previousDepth : largest + 1;
        largest = std::max(largest, Walk(child->frame, childDepth));
        previous = child;
        previousDepth = childDepth;
    }
    return largest;
}

}  // namespace

// The array returned belongs to the shared order and is rebuilt by the next call, including one
// made through IFrameCacheDrawDepth.
Frame* const* IFrameCacheDrawList(uint32_t* count) {
    DrawOrder& order = Order();
    order.entries.Clear();
    order.frames.Clear();
    Frame* root = IFrameRoot();
    int32_t largest = Walk(root, 0);

    const TList<FrameRelation>& popups = IFramePopups();
    for (FrameRelation* popup = popups.Head(); popup; popup = popups.Next(popup)) {
        if (VisibleUp(popup->frame))
            largest = std::max(largest, Walk(popup->frame, largest + 1));
    }
    TArray<Frame*> overlays;
    const TList<FrameRelation>& overlayList = IFrameOverlays();
    for (FrameRelation* overlay = overlayList.Head(); overlay; overlay = overlayList.Next(overlay))
        overlays.Add(overlay->frame);
    std::stable_sort(overlays.begin(), overlays.end(),
                     [](const Frame* a, const Frame* b) { return a->relation.depth < b->relation.depth; });
    for (Frame* overlay : overlays) {
        if (VisibleUp(overlay))
            largest = std::max(largest, Walk(overlay, largest + 1));
    }
    // The walk adds a first sibling's descendants before the second sibling, so sorting is needed
    // to draw both siblings first. Stability keeps walk order within a depth.
    std::stable_sort(order.entries.begin(), order.entries.end(),
                     [](const DrawEntry& a, const DrawEntry& b) { return a.depth < b.depth; });
    for (const DrawEntry& entry : order.entries)
        order.frames.Add(entry.frame);
    *count = order.frames.Count();
    return order.frames.Ptr();
}

// Rebuilds the whole list for each query; -1 means the frame is not drawn.
int32_t IFrameCacheDrawDepth(const Frame* frame) {
    uint32_t count;
    IFrameCacheDrawList(&count);
    for (const DrawEntry& entry : Order().entries) {
        if (entry.frame == frame)
            return entry.depth;
    }
    return -1;
}

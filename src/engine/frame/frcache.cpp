// The draw list, the compiled commands and their replay of frcache.h and frameint.h.
#include "engine/frame/frcache.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frcontent.h"
#include "engine/gr/grdevice.h"

namespace {

// Growth step of each batch slot, given to it when Slot creates it.
const uint32_t FRAME_BATCH_CHUNK = 64;

// Command types.
const uint32_t CMD_DRAW = 0;
const uint32_t CMD_RENDER_VIEWPORT = 1;
const uint32_t CMD_CLIP_VIEWPORT = 2;
const uint32_t CMD_OUTER_VIEWPORT = 3;

// A viewport command names its frame rather than a rectangle; Replay reads the rectangle from the
// frame each time.
struct Command {
    uint32_t type;
    // An index and not a pointer, because the pool may move as it grows.
    uint32_t index;  // first model in the pool, or frame reference
    uint32_t count;
};

// A run of layers, `endLayer` excluded, that is drawn in one kind of viewport.
struct Pass {
    uint32_t firstLayer;
    uint32_t endLayer;
    uint32_t viewportCommand;
};

// Layers 0 to 3 and 9 are drawn in the parent's visible area, 4 to 8 in the frame's own clip
// rectangle. This must agree with FRAME_OUTER_LAYERS in frcontent.cpp, which picks the projection
// of the same layers.
const Pass PASSES[] = {
    {0, 4, CMD_OUTER_VIEWPORT},
    {4, 9, CMD_CLIP_VIEWPORT},
    {9, 10, CMD_OUTER_VIEWPORT},
};

struct CacheState {
    int32_t count = 0;  // frames alive
    // Being empty is also the sign that it must be built again.
    TArray<Frame*> drawList;
    TArray<Frame*> popups;
    TArray<Frame*> overlays;
    TArray<Command> commands;
    // Model handles of the draw commands, one run after another, so that a draw can pass a pointer
    // to its run.
    TArray<HGrModel> pool;
    // Frames named by viewport commands; a frame may stand here more than once.
    TArray<Frame*> frames;
    // Models waiting for the next Flush. The slots stay allocated between flushes.
    TArray<TArray<HGrModel>> slots;
    // Also the stamp by which a frame shows that it belongs to the latest draw list.
    uint32_t builds = 0;
    uint32_t compiles = 0;
};

CacheState& Cache() {
    static CacheState s_state;
    return s_state;
}

bool Undrawable(const Frame* frame) {
    return (frame->state & FRAME_UNDRAWABLE) != 0;
}

// Walks `frame` at draw depth `depth`; answers the largest draw depth used in its subtree.
uint32_t Walk(Frame* frame, uint32_t depth) {
    // Returning before the children drops the whole subtree.
    if (Undrawable(frame))
        return depth;
    // With the interface hidden this leaves out the frame alone; its children are still walked and
    // may be drawn.
    if (FrameIsUiShown() || !(frame->state & FRAME_STATE_HIDE_WITH_UI)) {
        Cache().drawList.Add(frame);
        frame->drawDepth = depth;
        frame->drawBuild = Cache().builds;
    }
    // Siblings with the same relation depth share a draw depth, and the next group starts above
    // whatever the earlier groups used. With `depth` 0 and children A, B, C of relation depths 0,
    // 0, 1, where A has one child: A and B get 1, A's child 2, and C gets 3.
    uint32_t largest = depth;
    uint32_t childDepth = depth;
    const FrameRelation* previous = nullptr;
    FrameRelation* relation = &frame->relation;
    for (FrameRelation* child = IFrameRelative(relation, FRAME_REL_FIRST_DEPTH, nullptr); child;
         child = IFrameRelative(relation, FRAME_REL_NEXT_DEPTH, child)) {
        // Build walks popups and overlays by themselves, above the tree.
        if (IFrameOnScreenLayer(child->frame))
            continue;
        if (!previous)
            childDepth = depth + 1;
        else if (previous->depth != child->depth)
            childDepth = largest + 1;
        previous = child;
        largest = std::max(largest, Walk(child->frame, childDepth));
    }
    return largest;
}

void Build() {
    CacheState& state = Cache();
    ++state.builds;
    state.drawList.SetCount(0);
    IFrameCollectPopups(&state.popups);
    IFrameCollectOverlays(&state.overlays);
    uint32_t largest = Walk(IFrameRoot(), 0);
    // Each popup starts one above the largest depth so far, so it covers the tree and the popups
    // before it.
    for (Frame* popup : state.popups) {
        // The walk starts at the popup and would not notice a hidden ancestor, so the chain above
        // it is checked here.
        if (IFrameVisibleInEffect(popup))
            largest = std::max(largest, Walk(popup, largest + 1));
    }
    // Stable, so overlays of equal depth keep the order in which they were collected.
    std::stable_sort(state.overlays.begin(), state.overlays.end(),
                     [](const Frame* a, const Frame* b) { return a->relation.depth < b->relation.depth; });
    for (Frame* overlay : state.overlays) {
        if (IFrameVisibleInEffect(overlay))
            largest = std::max(largest, Walk(overlay, largest + 1));
    }
    // The walk goes depth first, which scatters the frames of one draw depth over the list.
    // Compile flushes whenever the depth changes, so they must stand together; a stable sort keeps
    // their walk order.
    std::stable_sort(state.drawList.begin(), state.drawList.end(),
                     [](const Frame* a, const Frame* b) { return a->drawDepth < b->drawDepth; });
}

// Turns the waiting slots into draw commands in slot order, which keeps a frame's lower layers
// below its higher ones.
void Flush() {
    CacheState& state = Cache();
    for (TArray<HGrModel>& slot : state.slots) {
        if (!slot.Count())
            continue;
        ASSERT_MSG(slot.Ptr(), "models");
        uint32_t first = state.pool.AddRange(slot.Ptr(), slot.Count());
        state.commands.Add(Command{CMD_DRAW, first, slot.Count()});
        // FrameCacheReset undoes this for the whole pool at once.
        GrModelsCache(slot.Count(), slot.Ptr());
        slot.SetCount(0);
    }
}

// Creates the slots up to `index`. The pointer may go stale when a later call adds a slot, so
// Compile fetches it again for each layer.
TArray<HGrModel>* Slot(uint32_t index) {
    TArray<TArray<HGrModel>>& slots = Cache().slots;
    while (slots.Count() <= index)
        slots[slots.Add(TArray<HGrModel>())].SetChunk(FRAME_BATCH_CHUNK);
    return &slots[index];
}

uint32_t FrameRef(Frame* frame) {
    return Cache().frames.Add(frame);
}

// The area for the outer layers: the parent's clip rectangle, or the whole screen for the root and
// for frames on a screen layer.
MathRect OuterRect(const Frame* frame) {
    Frame* parent = IFrameParent(frame);
    if (!parent || IFrameOnScreenLayer(frame)) {
        Vec2 screen = FrameGetRootSize();
        return {0, 0, screen.x, screen.y};
    }
    return parent->rect.clip;
}

bool SameRect(const MathRect& a, const MathRect& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
}

// Models gather in slots until the draw depth or the viewport changes; Flush then writes them out
// as commands.
void Compile() {
    CacheState& state = Cache();
    ++state.compiles;
    Vec2 screen = FrameGetRootSize();
    // Starts as an empty rectangle with `enabled` false, so frames whose rectangle is all zero at
    // the start of the list add nothing.
    MathRect current = {0, 0, 0, 0};
    bool enabled = false;
    bool first = true;
    uint32_t lastDepth = 0;
    for (Frame* frame : state.drawList) {
        // Everything of one depth must be drawn before the next depth covers it.
        if (!first && frame->drawDepth != lastDepth)
            Flush();
        first = false;
        lastDepth = frame->drawDepth;
        // The viewport message belongs to the clip pass, so this debt keeps the frame in the pass
        // loop until then, even when its layers have run out.
        bool owesRender = (frame->style & FRAME_STYLE_UNIT_COORDS) != 0;
        uint32_t slot = 0;
        for (const Pass& pass : PASSES) {
            bool isClipPass = pass.viewportCommand == CMD_CLIP_VIEWPORT;
            MathRect rect = isClipPass ? frame->rect.clip : OuterRect(frame);
            // Neighbours in the list with equal rectangles share one viewport and so can share
            // draws.
            if (!SameRect(rect, current)) {
                current = rect;
                MathRect clipped = {MathMaxF(rect.x1, 0.0f), MathMaxF(rect.y1, 0.0f), MathMinF(rect.x2, screen.x),
                                    MathMinF(rect.y2, screen.y)};
                // A rectangle wholly off the screen, or empty, gets no viewport command, and the
                // layers of the pass are skipped.
                enabled = clipped.x2 > clipped.x1 && clipped.y2 > clipped.y1;
                if (enabled) {
                    // Models already waiting were gathered for the old viewport and must be drawn
                    // before it changes.
                    Flush();
                    state.commands.Add(Command{pass.viewportCommand, FrameRef(frame), 1});
                }
            }
            if (!enabled)
                continue;
            if (isClipPass && owesRender) {
                state.commands.Add(Command{CMD_RENDER_VIEWPORT, FrameRef(frame), 1});
                owesRender = false;
            }
            bool more = true;
            for (uint32_t layer = pass.firstLayer; layer < pass.endLayer; ++layer) {
                // The slot advances only after a layer that gave models. If A fills layers 4 and 6
                // and B only layer 6, A uses slots 0 and 1 and B slot 0, so the two frames need
                // two draws instead of three.
                TArray<HGrModel>* batch = Slot(slot);
                uint32_t before = batch->Count();
                more = IFrameContentAppendLayer(frame, layer, batch);
                if (batch->Count() != before)
                    ++slot;
                // False means the frame has neither this layer nor a higher one.
                if (!more)
                    break;
            }
            if (!more && !owesRender)
                break;
        }
    }
    // The last depth has no following frame to trigger its flush.
    Flush();
}

// The rectangle as fractions of the screen; false when inverted.
bool Fractions(const MathRect& rect, GrViewport* viewport) {
    Vec2 screen = FrameGetRootSize();
    *viewport = {MathMaxF(0.0f, rect.x1 / screen.x), MathMaxF(0.0f, rect.y1 / screen.y),
                 MathMinF(1.0f, rect.x2 / screen.x), MathMinF(1.0f, rect.y2 / screen.y)};
    // A rectangle of zero width or height still passes.
    return viewport->x1 >= viewport->x0 && viewport->y1 >= viewport->y0;
}

void Replay(float seconds) {
    CacheState& state = Cache();
    // The last viewport set by this replay, handed to the frames that render their own.
    MathRect viewport = {0, 0, 0, 0};
    // The count is read on each round, so if a message handler below resets the cache, it drops to
    // 0 and the loop ends.
    for (uint32_t i = 0; i < state.commands.Count(); ++i) {
        Command command = state.commands[i];
        if (command.type == CMD_DRAW) {
            GrDeviceDraw(nullptr, command.count, &state.pool[command.index], 1);
            continue;
        }
        Frame* frame = state.frames[command.index];
        ASSERT_MSG(frame, "frame");
        if (!frame)
            continue;
        if (command.type == CMD_RENDER_VIEWPORT) {
            if (!(frame->state & FRAME_STATE_NO_VIEWPORT_RENDER)) {
                FrameMsgViewportRender record = {seconds, viewport};
                IFrameSend(frame, FRAME_MSG_VIEWPORT_RENDER, &record, nullptr);
            }
            continue;
        }
        MathRect rect = command.type == CMD_CLIP_VIEWPORT ? frame->rect.clip : OuterRect(frame);
        GrViewport fractions;
        if (!Fractions(rect, &fractions)) {
            LogMsg(1,
                   command.type == CMD_CLIP_VIEWPORT
                       ? "FrCache: ignored invalid client viewport rect (%0.6f,%0.6f,%0.6f,%0.6f)"
                       : "FrCache: ignored invalid frame viewport rect (%0.6f,%0.6f,%0.6f,%0.6f)",
                   double(fractions.x0), double(fractions.y0), double(fractions.x1), double(fractions.y1));
            // The viewport set before stays in force for the draws that follow.
            continue;
        }
        viewport = rect;
        GrDeviceSetViewport(nullptr, &fractions);
    }
    // Leaves the device with the whole screen for whatever draws next.
    const GrViewport whole = {0, 0, 1, 1};
    GrDeviceSetViewport(nullptr, &whole);
}

void EnsureDrawList() {
    CacheState& state = Cache();
    if (state.drawList.Count())
        return;
    Build();
    // The old commands came from the previous list; emptying them makes IFrameCacheRender compile
    // again.
    FrameCacheReset();
}

}  // namespace

void FrameCacheInvalidate() {
    Cache().drawList.SetCount(0);
    IFrameMouseReevaluate();
}

void FrameCacheReset() {
    CacheState& state = Cache();
    // Must come before the counts are set to 0, since it needs the handles in the pool.
    if (state.pool.Count())
        GrModelsUncache(state.pool.Count(), state.pool.Ptr());
    state.commands.SetCount(0);
    state.pool.SetCount(0);
    state.frames.SetCount(0);
}

// The array belongs to the cache and holds until the list is next invalidated or built.
Frame* const* IFrameCacheDrawList(uint32_t* count) {
    ASSERT_MSG(count, "count");
    EnsureDrawList();
    const TArray<Frame*>& list = Cache().drawList;
    *count = list.Count();
    return list.Ptr();
}

int32_t IFrameCacheDrawDepth(const Frame* frame) {
    EnsureDrawList();
    // A frame left out of the latest build still carries its old depth; the stamp exposes that,
    // and the answer is -1.
    return frame->drawBuild == Cache().builds ? int32_t(frame->drawDepth) : -1;
}

void IFrameCacheInit(Frame*) {
    ++Cache().count;
    FrameCacheInvalidate();
}

void IFrameCacheTeardown(Frame*) {
    CacheState& state = Cache();
    ASSERT_MSG(state.count > 0, "s_cacheCount");
    if (state.count > 0)
        --state.count;
    // The draw list and the frame references are plain pointers, so both are emptied with each
    // frame that goes.
    FrameCacheInvalidate();
    FrameCacheReset();
    // The storage itself is released only with the last frame.
    if (state.count)
        return;
    state.drawList.Clear();
    state.popups.Clear();
    state.overlays.Clear();
    state.commands.Clear();
    state.pool.Clear();
    state.frames.Clear();
    state.slots.Clear();
}

void IFrameCacheOnState(Frame*, uint32_t before, uint32_t after) {
    // Compares whether the frame is drawable at all: a swap of one undrawable bit for another
    // changes nothing in the list.
    if (bool(before & FRAME_UNDRAWABLE) != bool(after & FRAME_UNDRAWABLE))
        FrameCacheInvalidate();
}

void IFrameCacheRender(float seconds) {
    CacheState& state = Cache();
    // An empty list means build and compile, a list without commands means compile alone, and
    // otherwise the old commands are replayed as they are.
    if (!state.drawList.Count()) {
        Build();
        FrameCacheReset();
        Compile();
    } else if (!state.commands.Count()) {
        Compile();
    }
    Replay(seconds);
}

uint32_t FrameCacheTestBuildCount() {
    return Cache().builds;
}

uint32_t FrameCacheTestCompileCount() {
    return Cache().compiles;
}

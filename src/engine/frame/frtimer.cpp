// Frame timers of frtimer.h and frameint.h.
#include <cmath>
#include <cstddef>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frtimer.h"

struct FrameTimerNode {
    uint32_t code;
    float period;
    float accumulated;
    TLink<FrameTimerNode> link;
};

namespace {

TList<FrameTimerPart>& Frames() {
    static TList<FrameTimerPart> s_frames(int32_t(offsetof(FrameTimerPart, link)));
    return s_frames;
}

// The frame whose timers the tick walks now, with those it has not reached yet: they are the
// frame's timers too, so kills reach them and they keep the frame in the list.
struct TimerWalk {
    FrameTimerPart* part;
    TList<FrameTimerNode>* pending;
};

TimerWalk*& Walk() {
    static TimerWalk* s_walk;
    return s_walk;
}

TList<FrameTimerNode>* Pending(const FrameTimerPart& part) {
    TimerWalk* walk = Walk();
    return walk && walk->part == &part ? walk->pending : nullptr;
}

bool HasTimers(const FrameTimerPart& part) {
    const TList<FrameTimerNode>* pending = Pending(part);
    return part.nodes.Head() || (pending && pending->Head());
}

void KillIn(TList<FrameTimerNode>* nodes, uint32_t code) {
    for (FrameTimerNode* node = nodes->Head(); node;) {
        FrameTimerNode* next = nodes->Next(node);
        if (node->code == code)
            MemDeleteObject(node);
        node = next;
    }
}

}  // namespace

FrameTimerPart::FrameTimerPart() {
    nodes.SetLinkOffset(int32_t(offsetof(FrameTimerNode, link)));
}

void FrameSetTimer(uint32_t frameId, uint32_t code, float seconds) {
    ASSERT(frameId);
    ASSERT_MSG(seconds >= 0, "seconds >= 0");
    ASSERT_MSG(std::isfinite(seconds), "seconds < (float)HUGE_VAL");
    if (!(seconds >= 0) || !std::isfinite(seconds))
        return;
    Frame* frame = IFrameGet(frameId);
    FrameTimerNode* node = MemNewObject<FrameTimerNode>(__FILE__, __LINE__);
    node->code = code;
    node->period = seconds;
    node->accumulated = 0;
    frame->timers.nodes.Link(node);
    frame->timers.frame = frame;
    Frames().Link(&frame->timers);
}

void FrameKillTimer(uint32_t frameId, uint32_t code) {
    ASSERT(frameId);
    FrameTimerPart& part = IFrameGet(frameId)->timers;
    KillIn(&part.nodes, code);
    if (TList<FrameTimerNode>* pending = Pending(part))
        KillIn(pending, code);
    if (!HasTimers(part))
        part.link.Unlink();
}

void IFrameTimersTick(float seconds) {
    // Frames and nodes are walked from private lists, each put back before its message, so that
    // handlers may set and kill timers meanwhile; a node they remove is no longer walked.
    TList<FrameTimerPart> frames(int32_t(offsetof(FrameTimerPart, link)));
    frames.Link(&Frames(), nullptr, nullptr, LIST_LINK_BEFORE, nullptr);
    TimerWalk* outer = Walk();
    while (FrameTimerPart* part = frames.Head()) {
        Frames().Link(part);
        uint32_t frameId = part->frame->msg.id;
        TList<FrameTimerNode> nodes(int32_t(offsetof(FrameTimerNode, link)));
        nodes.Link(&part->nodes, nullptr, nullptr, LIST_LINK_BEFORE, nullptr);
        TimerWalk walk = {part, &nodes};
        Walk() = &walk;
        while (FrameTimerNode* node = nodes.Head()) {
            part->nodes.Link(node);
            node->accumulated += seconds;
            if (node->accumulated < node->period)
                continue;
            FrameMsgTimer fired = {node->code, node->accumulated};
            MemDeleteObject(node);
            if (!HasTimers(*part))
                part->link.Unlink();
            IFrameSend(part->frame, FRAME_MSG_TIMER, &fired, nullptr);
            if (!FrameIsValid(frameId))
                break;
        }
        Walk() = outer;
        // The nodes of a frame destroyed meanwhile are not walked on.
        while (FrameTimerNode* node = nodes.Head())
            MemDeleteObject(node);
    }
}

void IFrameTimersTeardown(Frame* frame) {
    while (FrameTimerNode* node = frame->timers.nodes.Head())
        MemDeleteObject(node);
    frame->timers.link.Unlink();
}

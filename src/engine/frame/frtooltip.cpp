// Tooltips of frtimer.h and frameint.h: one tooltip frame at a time, the root's child with code -1,
// shown for the frame pointed at.
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frtimer.h"

// Keeps a record on each frame's tip pointer saying what tooltip to build and where to put it, and
// builds or destroys the single live instance from that record. Hovering moves s_active to the new
// frame, drops the old instance and calls Show. The setters edit the record and rebuild through
// ShowAgain, which acts only when their frame is s_active. s_active is a raw pointer and the
// record is freed only in teardown or when replaced, so teardown has to run before a frame's
// memory goes.
struct FrameTipRecord {
    uint32_t style;
    FrameProc proc;
    void* param;
    uint32_t bytes;
    uint32_t anchorFlags;
    uint32_t alignFlags;
    Vec2 offset;
    uint32_t capacity;  // bytes of create data the record holds room for
    // The copy of the create data follows.
};

namespace {

const uint32_t FRAME_CODE_TOOLTIP = ~0u;
const uint32_t FRAME_TIP_DEFAULT_ANCHOR = FRAME_TIP_RIGHT | FRAME_TIP_UPPER;
const uint32_t FRAME_TIP_DEFAULT_ALIGN = FRAME_TIP_LOWER | FRAME_TIP_LEFT;

// The frame last hovered, even one without a tooltip class, so that attaching a class to it later
// shows the tooltip at once.
Frame* s_active;

uint8_t* DataOf(FrameTipRecord* record) {
    return reinterpret_cast<uint8_t*>(record + 1);
}

// Looked up by code on each call, so no pointer to a destroyed tooltip is kept.
Frame* TipFrame() {
    uint32_t id = FrameGetChild(0, FRAME_CODE_TOOLTIP);
    return id ? IFrameGet(id) : nullptr;
}

void DestroyTipFrame() {
    if (Frame* tip = TipFrame())
        FrameDestroy(tip->msg.id);
}

// The point of `rect` that `flags` name: left, right or centre; lower, upper or middle.
Vec2 PointOf(const MathRect& rect, uint32_t flags) {
    float x = flags & FRAME_TIP_LEFT ? rect.x1 : flags & FRAME_TIP_RIGHT ? rect.x2 : (rect.x1 + rect.x2) / 2;
    float y = flags & FRAME_TIP_LOWER ? rect.y1 : flags & FRAME_TIP_UPPER ? rect.y2 : (rect.y1 + rect.y2) / 2;
    return {x, y};
}

void Show(Frame* owner) {
    FrameTipRecord* record = owner->tip;
    if (!record || !record->proc)
        return;
    ASSERT_MSG(owner == s_active, "this == s_active");
    uint32_t tipId = FrameCreate(0, record->style | FRAME_STYLE_POPUP, FRAME_CODE_TOOLTIP, record->proc,
                                 record->param, nullptr);
    ASSERT_MSG(tipId, "frame");
    if (!FrameIsValid(tipId))
        return;
    FrameSetMouseFlags(tipId, 0, ~0u);
    Vec2 size;
    FrameGetPreferredSize(&size, tipId);
    if (!FrameIsValid(tipId) || !FrameIsValid(owner->msg.id))
        return;
    Vec2 anchor = PointOf(owner->rect.window, record->anchorFlags);
    Vec2 aligned = PointOf(MathRect{0, 0, size.x, size.y}, record->alignFlags);
    // Puts the tooltip's aligned point on the anchor. With an anchor at (50, 40), a 30 by 8
    // tooltip, no alignment flags and no offset, the aligned point is (15, 4) and the position
    // (35, 36).
    Vec2 position = {anchor.x - aligned.x + record->offset.x, anchor.y - aligned.y + record->offset.y};
    FrameSetRect(tipId, position, size);
}

// The frame's record, made with the default placement when it has none, with room for `bytes`.
FrameTipRecord* Record(Frame* frame, uint32_t bytes) {
    FrameTipRecord* old = frame->tip;
    if (old && old->capacity >= bytes)
        return old;
    FrameTipRecord* record = static_cast<FrameTipRecord*>(
        MemAlloc(sizeof(FrameTipRecord) + bytes, 0, __FILE__, __LINE__));
    *record = {0, nullptr, nullptr, 0, FRAME_TIP_DEFAULT_ANCHOR, FRAME_TIP_DEFAULT_ALIGN, {0, 0}, bytes};
    // Only the placement carries over to a larger record; FrameSetTooltip, the one caller that can
    // outgrow a record, fills in the rest.
    if (old) {
        record->anchorFlags = old->anchorFlags;
        record->alignFlags = old->alignFlags;
        record->offset = old->offset;
        MemFree(old);
    }
    frame->tip = record;
    return record;
}

void ShowAgain(Frame* frame) {
    if (frame != s_active)
        return;
    DestroyTipFrame();
    // Tested again because s_active may change during the destroy, and Show asserts that its owner
    // is s_active.
    if (s_active == frame)
        Show(frame);
}

}  // namespace

void FrameSetTooltip(uint32_t frameId, uint32_t style, FrameProc proc, const void* param, uint32_t bytes) {
    ASSERT(frameId);
    ASSERT_MSG(proc, "frameProc");
    ASSERT_MSG(!bytes || param, "!createBytes || createParam");
    Frame* frame = IFrameGet(frameId);
    FrameTipRecord* record = Record(frame, bytes);
    record->style = style;
    record->proc = proc;
    record->bytes = bytes;
    if (bytes) {
        std::memcpy(DataOf(record), param, bytes);
        record->param = DataOf(record);
    } else {
        // Without a byte count the pointer itself is kept and handed to FrameCreate at every
        // showing, so what it points to must last as long.
        record->param = const_cast<void*>(param);
    }
    ShowAgain(frame);
}

void FrameUpdateTooltip(uint32_t frameId, uint32_t anchorFlags, uint32_t alignFlags, Vec2 offset) {
    ASSERT(frameId);
    Frame* frame = IFrameGet(frameId);
    FrameTipRecord* record = Record(frame, 0);
    record->anchorFlags = anchorFlags;
    record->alignFlags = alignFlags;
    record->offset = offset;
    ShowAgain(frame);
}

void FrameClearTooltip(uint32_t frameId) {
    ASSERT(frameId);
    Frame* frame = IFrameGet(frameId);
    if (FrameTipRecord* record = frame->tip) {
        record->style = 0;
        record->proc = nullptr;
        record->param = nullptr;
        record->bytes = 0;
    }
    if (frame == s_active)
        DestroyTipFrame();
}

bool FrameHasTooltip(uint32_t frameId) {
    ASSERT(frameId);
    FrameTipRecord* record = IFrameGet(frameId)->tip;
    return record && record->proc;
}

uint32_t FrameGetTooltipFrame() {
    Frame* tip = TipFrame();
    return tip ? tip->msg.id : 0;
}

void IFrameTooltipHover(Frame* frame) {
    if (frame == s_active)
        return;
    Frame* tip = TipFrame();
    // Pointing at the tooltip or anything inside it leaves it up, with s_active unchanged.
    for (const Frame* inner = frame; tip && inner; inner = IFrameParent(inner)) {
        if (inner == tip)
            return;
    }
    DestroyTipFrame();
    s_active = frame;
    if (!frame)
        return;
    ASSERT_MSG(FrameIsValid(frame->msg.id), "CMsg::Validate(id)");
    Show(frame);
}

void IFrameTooltipTeardown(Frame* frame) {
    if (frame == s_active) {
        // Cleared before the destroy, so ShowAgain cannot rebuild a tooltip for the dying frame.
        s_active = nullptr;
        DestroyTipFrame();
    }
    MemFree(frame->tip);
    frame->tip = nullptr;
}

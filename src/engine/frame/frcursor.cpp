// The cursor choice and the drag frame of frinput.h and frameint.h: which of the system cursors or
// a frame's own cursor shows, the counted show and hide, and the frame that follows the mouse
// during a drag. The cursor's pixels reach the device with the graphics core's textures.
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/frame/frameint.h"

struct FrameCursorRecord {
    uint32_t cursor;  // the system cursor the frame's own record was copied from
};

namespace {

const uint32_t FRAME_CODE_DRAG = uint32_t(-2);

struct CursorState {
    int32_t shown = 0;            // the cursor shows while 0 or more
    uint32_t defaultCursor = 0;
    uint32_t activeCursor = 0;
    Frame* activeFrame = nullptr;
    uint32_t dragFrame = 0;
    Vec2 dragHotspot = {0, 0};
};

CursorState s_cursor;

}  // namespace

void IFrameCursorActivate(Frame* frame) {
    s_cursor.activeFrame = frame;
    if (!frame)
        s_cursor.activeCursor = s_cursor.defaultCursor;
    else
        s_cursor.activeCursor = frame->cursor ? frame->cursor->cursor : 0;
}

void IFrameCursorMoved(Vec2 point) {
    if (!FrameIsValid(s_cursor.dragFrame))
        return;
    FrameSetPosition(s_cursor.dragFrame, Vec2{point.x - s_cursor.dragHotspot.x, point.y - s_cursor.dragHotspot.y});
}

void IFrameCursorTeardown(Frame* frame) {
    MemDeleteObject(frame->cursor);
    frame->cursor = nullptr;
    if (s_cursor.activeFrame == frame)
        IFrameCursorActivate(nullptr);
    if (s_cursor.dragFrame == frame->msg.id)
        s_cursor.dragFrame = 0;
}

void FrameShowCursor(bool show) {
    s_cursor.shown += show ? 1 : -1;
}

bool FrameIsCursorShown() {
    return s_cursor.shown >= 0;
}

void FrameSetCursor(uint32_t frameId, uint32_t cursor) {
    ASSERT(frameId);
    ASSERT_MSG(cursor < FRAME_CURSORS, "cursor < arrsize(s_sysArt)");
    if (cursor >= FRAME_CURSORS)
        return;
    Frame* frame = IFrameGet(frameId);
    if (!frame->cursor)
        frame->cursor = MemNewObject<FrameCursorRecord>(__FILE__, __LINE__);
    frame->cursor->cursor = cursor;
    if (s_cursor.activeFrame == frame)
        IFrameCursorActivate(frame);
}

void FrameClearCursor(uint32_t frameId) {
    ASSERT(frameId);
    Frame* frame = IFrameGet(frameId);
    MemDeleteObject(frame->cursor);
    frame->cursor = nullptr;
    if (s_cursor.activeFrame == frame)
        IFrameCursorActivate(frame);
}

void FrameSetDefaultCursor(uint32_t cursor) {
    ASSERT_MSG(cursor < FRAME_CURSORS, "cursor < arrsize(s_sysArt)");
    if (cursor >= FRAME_CURSORS)
        return;
    s_cursor.defaultCursor = cursor;
    if (!s_cursor.activeFrame)
        IFrameCursorActivate(nullptr);
}

uint32_t FrameGetShownCursor(uint32_t* frameId) {
    if (frameId)
        *frameId = s_cursor.activeFrame ? s_cursor.activeFrame->msg.id : 0;
    return s_cursor.activeCursor;
}

uint32_t FrameDragBegin(uint32_t style, FrameProc proc, void* param, Vec2 size, Vec2 hotspot) {
    ASSERT_MSG(proc && !FrameIsValid(s_cursor.dragFrame), "frameProc && !s_dragFrame");
    uint32_t frameId = FrameCreate(0, style | FRAME_STYLE_POPUP, FRAME_CODE_DRAG, proc, param, nullptr);
    if (!FrameIsValid(frameId))
        return frameId;
    s_cursor.dragFrame = frameId;
    s_cursor.dragHotspot = hotspot;
    FrameSetMouseFlags(frameId, 0, ~0u);
    Vec2 mouse = IFrameMousePoint();
    FrameSetRectAnchored(frameId, Vec2{mouse.x - hotspot.x, mouse.y - hotspot.y}, size,
                         FRAME_ANCHOR_LEFT | FRAME_ANCHOR_BOTTOM);
    return frameId;
}

bool FrameDragEnd() {
    uint32_t frameId = s_cursor.dragFrame;
    if (!FrameIsValid(frameId))
        return false;
    s_cursor.dragFrame = 0;
    FrameClose(frameId);
    return !FrameIsValid(frameId);
}

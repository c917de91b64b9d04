// Starting and stopping the toolkit, and creating, closing and destroying frames, of frame.h and
// frameint.h.
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/event/event.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frfont.h"
#include "engine/frame/frmodel.h"

namespace {

// The window size the interface starts with while the window has none.
const uint32_t FRAME_DEFAULT_WIDTH = 1024;
const uint32_t FRAME_DEFAULT_HEIGHT = 768;

bool s_initialized;

// Sets up the parts only: no class is attached and FRAME_STATE_CREATED is still clear, so the
// caller has to finish the frame.
Frame* NewFrame(Frame* parent, uint32_t style, uint32_t childCode, const wchar_t* name) {
    Frame* frame = MemNewObject<Frame>(__FILE__, __LINE__);
    IFrameCacheInit(frame);
    IFrameContentInit(frame);
    IFrameCursorInit(frame);
    IFrameMsgInit(frame, childCode);
    IFrameRectInit(frame);
    IFrameRelationInit(frame, parent, childCode, name);
    frame->style = style;
    if (parent)
        frame->textStyle = parent->textStyle;
    return frame;
}

// Destroys the last child of `frame` until none is left; false when that destroyed `frame`.
bool DestroyChildren(Frame* frame) {
    // Kept apart because a child's handlers may destroy the frame itself, after which the pointer
    // must not be read.
    uint32_t frameId = frame->msg.id;
    // The last child is looked up afresh each round, so handlers may add or remove siblings
    // meanwhile.
    while (FrameRelation* child = IFrameRelative(&frame->relation, FRAME_REL_LAST_CHILD, nullptr)) {
        IFrameDestroy(child->frame);
        if (!IFrameAlive(frameId))
            return false;
    }
    return true;
}

}  // namespace

// Does nothing when already initialized or without a device, should the assertions let execution
// go on.
void FrameInit(HGrDevice device) {
    ASSERT(!s_initialized);
    ASSERT(device);
    if (s_initialized || !device)
        return;
    if (EventContextIsPlayback()) {
        FrameShowCursor(false);
        IFrameCaptureStart(device);
    }
    EventSetGrDevice(device);
    IFrameRegisterHandlers();

    uint32_t width;
    uint32_t height;
    EventGetClientSize(&width, &height);
    // A window without an area gets a 1024 x 768 interface and is marked invalid for layout.
    if (width && height) {
        IFrameUiScaleUpdate(width, height);
        IFrameSetWindowSizeValid(true);
    } else {
        IFrameUiScaleUpdate(FRAME_DEFAULT_WIDTH, FRAME_DEFAULT_HEIGHT);
        IFrameSetWindowSizeValid(false);
    }
    IFrameRootCreate();
    s_initialized = true;
}

void FrameShutdown() {
    if (!s_initialized)
        return;
    IFrameRootDestroy();
    // Needs no playback test: it returns at once when capture never started.
    IFrameCaptureStop();
    FrameModelReleaseAll();
    FrameFontShutdown();
    IFrameUnregisterHandlers();
    s_initialized = false;
}

void IFrameRootCreate() {
    // The root gets no class chain, so the created state is set here directly; IFrameDestroy
    // refuses a frame without it.
    Frame* root = NewFrame(nullptr, 0, 0, nullptr);
    IFrameModifyState(root, FRAME_STATE_CREATED, 0, 0);
}

void IFrameRootDestroy() {
    IFrameDestroy(IFrameRoot());
}

uint32_t FrameCreate(uint32_t parentId, uint32_t style, uint32_t childCode, FrameProc proc, void* createParam,
                     const wchar_t* name) {
    Frame* parent = IFrameGetOrRoot(parentId);
    Frame* frame = NewFrame(parent, style, childCode, name);
    uint32_t frameId = frame->msg.id;

    TArray<void*> createParams;
    // The classes may change the style while the chain is built, so the steps below read
    // frame->style and not the argument.
    IFrameBuildChain(frame, parent->msg.id, proc, createParam, &createParams);
    IFrameContentAttach(frame);
    IFrameKeyOnCreate(frame);
    IFrameMouseOnCreate(frame);
    IFrameRectParentReact(frame);
    IFrameRelationAttach(frame);
    uint32_t set = 0;
    if (frame->style & FRAME_STYLE_HIDDEN)
        set |= FRAME_STATE_HIDDEN;
    if (frame->style & FRAME_STYLE_DISABLED)
        set |= FRAME_STATE_DISABLED;
    IFrameModifyState(frame, set, 0, 0);
    IFrameCreateClasses(frame, createParams);

    // From here on handlers can destroy the frame, hence the liveness test between the
    // notification and the message.
    IFrameModifyState(frame, FRAME_STATE_CREATED, 0, 0);
    IFrameNotify(frame, FRAME_NOTIFY_CREATED, 0, 0);
    if (IFrameAlive(frameId))
        IFrameSend(frame, FRAME_MSG_CREATED, nullptr, nullptr);
    // The id may already be dead if a handler destroyed the frame.
    return frameId;
}

void IFrameDestroy(Frame* frame) {
    if (!(frame->state & FRAME_STATE_CREATED)) {
        ASSERT_FAIL("frame->state.Test(FRAME_STATE_CREATED)");
        return;
    }
    uint32_t frameId = frame->msg.id;
    // A handler may destroy a frame whose destruction is under way. The inner call then skips the
    // notification and completes the teardown, and the outer one finds the id dead and returns
    // without touching the freed frame.
    bool again = (frame->state & FRAME_STATE_DESTROYING) != 0;
    IFrameModifyState(frame, FRAME_STATE_DESTROYING, 0, 0);
    // A frame already being destroyed told its parent once.
    if (!again)
        IFrameNotify(frame, FRAME_NOTIFY_DESTROYING, 0, 0);
    if (!IFrameAlive(frameId) || !DestroyChildren(frame))
        return;
    IFrameRelationDetach(frame);
    if (!IFrameAlive(frameId) || !IFrameDestroyClasses(frame))
        return;

    IFrameTextTeardown(frame);
    IFrameKeyTeardown(frame);
    IFrameMouseTeardown(frame);
    IFrameTooltipTeardown(frame);
    IFrameTimersTeardown(frame);
    IFrameGamepadTeardown(frame);
    IFrameRelationTeardown(frame);
    // Runs once the frame has left its parent's lists, the counterpart of the call in FrameCreate,
    // where it was already linked.
    IFrameRectParentReact(frame);
    IFrameRectTeardown(frame);
    IFrameNonclientTeardown(frame);
    IFrameCursorTeardown(frame);
    IFrameMsgTeardown(frame);
    IFrameContentTeardown(frame);
    IFrameCacheTeardown(frame);
    MemDeleteObject(frame);
}

// An id that is no longer valid is ignored, unlike in FrameClose, where IFrameGet asserts.
void FrameDestroy(uint32_t frameId) {
    ASSERT(frameId);
    if (FrameIsValid(frameId))
        IFrameDestroy(IFrameGet(frameId));
}

void FrameDestroyChildren(uint32_t frameId) {
    ASSERT(frameId);
    if (FrameIsValid(frameId))
        DestroyChildren(IFrameGet(frameId));
}

void FrameClose(uint32_t frameId) {
    ASSERT(frameId);
    Frame* frame = IFrameGet(frameId);
    // Shared by both questions: first the frame's own classes, then the parent, which gets its
    // address as the notification value. Any nonzero answer keeps the frame open.
    uint32_t veto = 0;
    IFrameSend(frame, FRAME_MSG_CLOSE_QUERY, nullptr, &veto);
    if (!IFrameAlive(frameId) || veto)
        return;
    IFrameNotify(frame, FRAME_NOTIFY_CLOSE, 0, reinterpret_cast<uintptr_t>(&veto));
    if (!IFrameAlive(frameId) || veto)
        return;
    IFrameDestroy(frame);
}

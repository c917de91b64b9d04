// The frame bracket of grdevice.h and the commands a device queues for its frame state: clears,
// haze, constants, clip planes, viewport, the window, validation, the end of frame and present.
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/time.h"
#include "engine/gr/grdebug.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grdeviceint.h"
#include "engine/gr/grfont.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grmaterialint.h"
#include "engine/gr/grmodelint.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtexcube.h"
#include "engine/gr/grtextureint.h"

namespace {

// Frames this long or longer (loading stalls) leave the smoothed frame time alone.
const float GR_FRAME_STALL_SECONDS = 0.25f;
// Each frame moves the smoothed time an eighth of the way to the measured one: from 0.030 s, a
// frame of 0.038 s gives 0.031 s.
const float GR_FRAME_SMOOTHING = 0.125f;
const uint64_t GR_TICKS_PER_MS = 10000;

// These two are shared by all devices, though each device keeps its own m_lastEndFrame.
float s_smoothTime = 0.03f;
// Measured seconds not yet given out in a smoothed time. It goes negative when more has been given
// out than measured.
float s_smoothRemainder = 0.0f;

// The records below must begin with the header, which Alloc fills; the fields after it are the
// payload. inFrame holds the answer of InFrameWord.
struct CmdSetHaze {
    DdiCmdHeader hdr;
    uint32_t color;
    float start;
    float end;
    uint32_t inFrame;
};

struct CmdSetHazeHeight {
    DdiCmdHeader hdr;
    float bottom;
    float top;
    uint32_t inFrame;
};

struct CmdSetViewport {
    DdiCmdHeader hdr;
    float x0;
    float y0;
    float x1;
    float y1;
    uint32_t inFrame;
};

struct CmdOneWord {
    DdiCmdHeader hdr;
    uint32_t value;
};


// The queue allocation writes the size word and this adds the type. The result points into queue
// storage that may move when the queue grows, so it must be filled before anything else is queued.
template <class T>
T* Alloc(CIGrDevice* device, uint32_t queue, uint32_t type) {
    T* cmd = static_cast<T*>(IGrDeviceAllocCommand(device, queue, sizeof(T)));
    cmd->hdr.type = type;
    return cmd;
}

// State queued outside a frame is also marked for the back end to apply at the next settings.
uint32_t InFrameWord(CIGrDevice* device, uint32_t settings) {
    if (device->InFrame())
        return 1;
    // Bits gather here until IGrDeviceSendSettings delivers them, which happens at the latest when
    // IGrDeviceOpenSubFrame opens the next sub-frame.
    device->m_pendingSettings |= settings;
    return 0;
}

void QueueHaze(CIGrDevice* device) {
    const GrHaze& top = device->m_hazeStack.Top();
    CmdSetHaze* cmd = Alloc<CmdSetHaze>(device, 2, DDI_CMD_SET_HAZE);
    cmd->color = top.color;
    cmd->start = top.start;
    cmd->end = top.end;
    cmd->inFrame = InFrameWord(device, GR_SETTINGS_HAZE);
}

void QueueHazeHeight(CIGrDevice* device) {
    const GrHaze& top = device->m_hazeStack.Top();
    CmdSetHazeHeight* cmd = Alloc<CmdSetHazeHeight>(device, 2, DDI_CMD_SET_HAZE_HEIGHT);
    cmd->bottom = top.bottom;
    cmd->top = top.top;
    cmd->inFrame = InFrameWord(device, GR_SETTINGS_HAZE);
}

// The frame time in seconds and milliseconds since the last end of frame. A clock that stepped
// back gives 0 rather than a negative time.
void MeasureFrame(CIGrDevice* device, float* ms, float* smoothed) {
    uint64_t now = TimeGetFileTime();
    // Ticks are 100 ns long, so 160000 of them make 16 ms.
    uint64_t elapsed = now > device->m_lastEndFrame ? now - device->m_lastEndFrame : 0;
    *ms = float(elapsed) / float(GR_TICKS_PER_MS);
    float s = *ms / 1000.0f;
    float v;
    if (s < GR_FRAME_STALL_SECONDS) {
        // The output is the running average plus an eighth of the remainder, and what it misses
        // goes back into the remainder, so the smoothed times add up to the measured ones over
        // time. With an average of 0.030 and no remainder, a frame of 0.038 gives out 0.031 and
        // leaves 0.007 for later frames.
        s_smoothTime += (s - s_smoothTime) * GR_FRAME_SMOOTHING;
        v = s_smoothTime + s_smoothRemainder * GR_FRAME_SMOOTHING;
        s_smoothRemainder += s - v;
    } else {
        // A stall is reported in full together with all time still owed, so the remainder starts
        // again from zero.
        v = s + s_smoothRemainder;
        s_smoothRemainder = 0;
    }
    *smoothed = v * 1000.0f;
    device->m_lastEndFrame = now;
}

}  // namespace

// Calling this again within an open sub-frame does nothing. The settings go out before the
// sub-frame is marked open.
void IGrDeviceOpenSubFrame(CIGrDevice* device) {
    if (!device->InFrame())
        device->m_inFrame = 1;
    if (!device->InSubFrame()) {
        IGrDeviceSendSettings(device);
        device->m_inSubFrame = 1;
    }
}

void IGrDeviceCloseSubFrame(CIGrDevice* device) {
    // Queued draw records hold pointers to the parts' params, so they must reach the back end
    // before the render queue is released. The frame itself stays open.
    IGrDeviceFlush(device);
    IGrModelRenderQueueRelease(device->GetId());
    GrLightReleaseSlots();
    device->m_inSubFrame = 0;
}

void GrDeviceClear(HGrDevice device, uint32_t flags, const uint32_t* color) {
    CIGrDevice* ptr = IGrDeviceResolve(device);
    IGrDeviceOpenSubFrame(ptr);
    // The debug object may change the flags and the color, so it works on copies and the caller's
    // color stays as it was.
    uint32_t argb = *color;
    IGrDebugAdjustClear(ptr->m_debug, &flags, &argb);
    DdiCmdClear* cmd = Alloc<DdiCmdClear>(ptr, 2, DDI_CMD_CLEAR);
    cmd->flags = flags;
    cmd->color = argb;
}

void GrDeviceSetHaze(HGrDevice device, const uint32_t* color, float start, float end) {
    CIGrDevice* ptr = IGrDeviceResolve(device);
    // The top entry is changed in place; entries below it keep their values for GrDevicePopHaze.
    GrHaze& top = ptr->m_hazeStack.Top();
    top.color = *color;
    top.start = start;
    top.end = end;
    QueueHaze(ptr);
}

void GrDeviceSetHazeHeight(HGrDevice device, float bottom, float top) {
    CIGrDevice* ptr = IGrDeviceResolve(device);
    GrHaze& entry = ptr->m_hazeStack.Top();
    entry.bottom = bottom;
    entry.top = top;
    QueueHazeHeight(ptr);
}

void GrDevicePushHaze(HGrDevice device) {
    CIGrDevice* ptr = IGrDeviceResolve(device);
    // The copy is needed because Add may move the array's storage, which a reference to the top
    // would point into. Nothing is queued, since the values in force do not change.
    GrHaze top = ptr->m_hazeStack.Top();
    ptr->m_hazeStack.Add(top);
}

void GrDevicePopHaze(HGrDevice device) {
    CIGrDevice* ptr = IGrDeviceResolve(device);
    ASSERT_MSG(ptr->m_hazeStack.Count(), "this->m_count");
    ptr->m_hazeStack.Pop();
    // One entry must remain after the pop, because both queue functions read the new top. Both are
    // called as an entry holds the distances and the heights.
    ASSERT_MSG(ptr->m_hazeStack.Count(), "m_count");
    QueueHaze(ptr);
    QueueHazeHeight(ptr);
}

void GrDeviceSetConstant(HGrDevice device, uint32_t index, const float value[4]) {
    CIGrDevice* ptr = IGrDeviceResolve(device);
    uint32_t count = ptr->m_constants.Count();
    // The count is in floats, four to a constant. Setting index 5 with 8 floats stored grows the
    // array to 24, zeroes floats 8 to 23 and then writes 20 to 23, so skipped constants read as
    // zero. No command is queued.
    if (count < (index + 1) * 4) {
        ptr->m_constants.SetCount((index + 1) * 4);
        ptr->m_constants.ZeroRange(count, (index + 1) * 4 - count);
    }
    MemCopy(&ptr->m_constants[index * 4], value, 4 * sizeof(float));
}

void GrDeviceSetClipPlanes(HGrDevice device, uint32_t count, const GrPlane* planes) {
    CIGrDevice* ptr = IGrDeviceResolve(device);
    ASSERT(!count || planes);
    // The record type already has room for one plane, which is taken off before the real number is
    // added: three planes take 48 bytes after the fixed part, and none leaves the fixed part
    // alone.
    uint32_t bytes = uint32_t(sizeof(DdiCmdSetClipPlanes) - sizeof(float[4]) + count * sizeof(float[4]));
    DdiCmdSetClipPlanes* cmd = static_cast<DdiCmdSetClipPlanes*>(IGrDeviceAllocCommand(ptr, 2, bytes));
    cmd->hdr.type = DDI_CMD_SET_CLIP_PLANES;
    cmd->applyNow = InFrameWord(ptr, GR_SETTINGS_CLIP_PLANES);
    cmd->count = count;
    for (uint32_t i = 0; i < count; ++i) {
        float plane[4] = {planes[i].x, planes[i].y, planes[i].z, planes[i].d};
        MemCopy(cmd->planes[0] + 4 * i, plane, sizeof(plane));
    }
}

void GrDeviceSetViewport(HGrDevice device, const GrViewport* viewport) {
    CIGrDevice* ptr = IGrDeviceResolve(device);
    // Viewport edges are fractions from 0 to 1. An empty viewport, with equal edges, passes.
    ASSERT_MSG(viewport->x0 >= 0, "viewport.x0 >= 0");
    ASSERT_MSG(viewport->y0 >= 0, "viewport.y0 >= 0");
    ASSERT_MSG(viewport->x1 >= viewport->x0, "viewport.x1 >= viewport.x0");
    ASSERT_MSG(viewport->y1 >= viewport->y0, "viewport.y1 >= viewport.y0");
    ASSERT_MSG(viewport->x1 <= 1, "viewport.x1 <= 1");
    ASSERT_MSG(viewport->y1 <= 1, "viewport.y1 <= 1");
    CmdSetViewport* cmd = Alloc<CmdSetViewport>(ptr, 2, DDI_CMD_SET_VIEWPORT);
    cmd->x0 = viewport->x0;
    cmd->y0 = viewport->y0;
    cmd->x1 = viewport->x1;
    cmd->y1 = viewport->y1;
    cmd->inFrame = InFrameWord(ptr, GR_SETTINGS_VIEWPORT);
}

bool GrDeviceDisableCaps(HGrDevice device, uint32_t caps) {
    CIGrDevice* ptr = IGrDeviceResolve(device);
    Alloc<DdiCmdDisableCaps>(ptr, 2, DDI_CMD_DISABLE_CAPS)->disabledDevCaps = caps;
    // Queue 2 is flushed last and holds this command, so the result of the flush is the answer for
    // the queue it went in.
    return IGrDeviceFlush(ptr);
}

bool GrDeviceImeCommand(HGrDevice device, uint32_t command, uint32_t a, uint32_t b) {
    CIGrDevice* ptr = IGrDeviceResolveOutsideSubFrame(device);
    DdiCmdWindowInput* cmd = Alloc<DdiCmdWindowInput>(ptr, 2, DDI_CMD_WINDOW_INPUT);
    cmd->command = command;
    cmd->a = a;
    cmd->b = b;
    return IGrDeviceFlush(ptr);
}

void* GrDeviceGetWindow(HGrDevice device) {
    CIGrDevice* ptr = IGrDeviceResolveOutsideSubFrame(device);
    IGrDeviceSendSettings(ptr);
    void* window = nullptr;
    // The back end writes the window through this pointer to a local, so the flush must come
    // before the return. The result stays null if nothing is written.
    Alloc<DdiCmdGetWindow>(ptr, 2, DDI_CMD_GET_WINDOW)->window = &window;
    IGrDeviceFlush(ptr);
    return window;
}

bool GrDeviceValidate(HGrDevice device) {
    CIGrDevice* ptr = IGrDeviceResolve(device);
    IGrDeviceOpenSubFrame(ptr);
    // The result is taken here because closing the sub-frame flushes again, by then usually with
    // empty queues, which counts as success.
    bool result = IGrDeviceFlush(ptr);
    IGrDeviceCloseSubFrame(ptr);
    return result;
}

void GrDeviceEndFrame(HGrDevice device) {
    CIGrDevice* ptr = IGrDeviceResolve(device);
    // A frame in which nothing was drawn still opens a sub-frame, so its pending settings are
    // sent.
    IGrDeviceOpenSubFrame(ptr);
    ASSERT(ptr->InFrame());
    float values[2];
    MeasureFrame(ptr, &values[0], &values[1]);
    IGrPerfGraphUpdate(ptr->m_frameTimeGraph, values);
    // The command has to be queued before the sub-frame closes, as that flush delivers it.
    Alloc<DdiCmdEndFrame>(ptr, 2, DDI_CMD_END_FRAME)->skipPresenting = ptr->m_skipPresent;
    // Cleared before the flush, so a request raised by the back end during it counts for the next
    // frame.
    ptr->m_skipPresent = 0;
    IGrDeviceCloseSubFrame(ptr);
    ptr->m_inFrame = 0;
    GrFontEndFrame();
    GrLightFrameStats();
    IGrPerfEndFrame();
    IGrTextureResetBudget();
    IGrMaterialPollFiles();
    IGrTextureUpdateFrame();
    GrTextureCubeEndFrame();
    FontRampSweep(0);
}

uint32_t GrDevicePresent(HGrDevice device) {
    CIGrDevice* ptr = IGrDeviceResolve(device);
    // The direct record bypasses the queues, so waiting commands are sent first to keep their
    // order.
    IGrDeviceFlush(ptr);
    DdiCmdHeader present = {sizeof(DdiCmdHeader), DDI_CMD_RESET_DEVICE};
    int32_t answer = IGrDeviceProcessDirect(ptr->m_interfaceId, ptr->GetId(), &present);
    // The count grows whatever the back end answered.
    ++ptr->m_frameCount;
    return uint32_t(answer);
}

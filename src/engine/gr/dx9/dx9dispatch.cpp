// The command walk and dispatcher of dx9.h, the null back end and the table of device contexts.
#include "engine/gr/dx9/dx9.h"

#include "base/os/win32/osfpu.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/dx9/dx9buffer.h"
#include "engine/gr/dx9/dx9draw.h"
#include "engine/gr/dx9/dx9frame.h"
#include "engine/gr/dx9/dx9int.h"
#include "engine/gr/dx9/dx9perf.h"
#include "engine/gr/dx9/dx9shader.h"
#include "engine/gr/dx9/dx9texture.h"

namespace {

// Indexed by device id; entry 0 is never a device and serves the enumeration commands.
TArray<DxDeviceContext*> s_contexts;
// The thread the back end is tied to, 0 while there is none. The first call of Dx9DdiProcess sets
// it, and TrimContexts clears it once the table is empty.
DWORD s_threadId;
// One copy shared by all devices. The latest create command replaces it.
DdiCallbacks s_callbacks;

// Grows the table to hold `deviceId`, new entries null.
void GrowContexts(uint32_t deviceId) {
    // The old count marks where the new entries begin. Growing from 1 entry for device 3 gives 4
    // entries and zeroes the three from index 1.
    uint32_t count = s_contexts.Count();
    if (count > deviceId)
        return;
    s_contexts.SetCount(deviceId + 1);
    s_contexts.ZeroRange(count, deviceId + 1 - count);
}

// Drops null entries from the end only. A gap below a live device has to stay, because the index
// is the device id. When nothing is left the thread tie goes too, so another thread may make the
// next call.
void TrimContexts() {
    while (s_contexts.Count() && !s_contexts.Top())
        s_contexts.Pop();
    if (!s_contexts.Count())
        s_threadId = 0;
}

// Looks up without growing the table, so an unknown id gives null and leaves the table and the
// thread tie alone.
DxDeviceContext* ContextOf(uint32_t deviceId) {
    return deviceId < s_contexts.Count() ? s_contexts[deviceId] : nullptr;
}

int32_t CreateDevice(uint32_t deviceId, const DdiCmdCreateDevice* cmd) {
    // Installed first, so that the creation code already reaches the core through IDxCallbacks.
    IDxSetCallbacks(cmd->callbacks);
    // Dx9DdiProcess has grown the table already, but an earlier command in the same buffer may
    // have trimmed it since.
    GrowContexts(deviceId);
    DxDeviceContext* context = MemNewObject<DxDeviceContext>(__FILE__, __LINE__);
    context->deviceId = deviceId;
    // Entered before the device is made, so lookups by id work during creation. The record stays
    // in the table even when creation reports a failure, until a destroy command removes it.
    s_contexts[deviceId] = context;
    return DxCreateDeviceCmd(context, cmd);
}

// The teardown runs while the record is still alive and in the table; only then is the record
// freed and its slot cleared. A null context skips the freeing. The bound is checked because the
// table may have been trimmed below this id.
int32_t DestroyDevice(uint32_t deviceId, DxDeviceContext* context) {
    int32_t result = DxDestroyDeviceCmd(context);
    if (context)
        MemDeleteObject(context);
    if (deviceId < s_contexts.Count())
        s_contexts[deviceId] = nullptr;
    TrimContexts();
    return result;
}

int32_t Release(DxDeviceContext* context, const DdiCmdRelease* cmd) {
    switch (cmd->type) {
        case DDI_TYPE_GEOSET:
            // A geoset owns two separate things here, indices and vertices, and both have to go.
            Dx9BufferReleaseGeosetIndices(context, cmd->id);
            Dx9BufferReleaseGeosetVertices(context, cmd->id);
            break;
        case DDI_TYPE_PERF_GRAPH:
            DxReleasePerfGraph(context, cmd->id);
            break;
        case DDI_TYPE_MATERIAL:
            Dx9ShaderRelease(context, cmd->id);
            break;
        case DDI_TYPE_TEXTURE:
            Dx9TextureRelease(context, cmd->id);
            break;
        default:
            ASSERT_NO_SWITCH_CASE(cmd.type);
    }
    return DDI_RESULT_OK;
}

// The bytes the walk steps over for the command at `command` with `remaining` bytes left, 0 when
// its framing is broken (too short, or reaching past the buffer).
uint32_t CheckedStep(const uint8_t* command, uint32_t remaining) {
    // Fewer bytes than a header cannot even be read for their size.
    if (remaining < DDI_CMD_HEADER_BYTES)
        return 0;
    const DdiCmdHeader* header = reinterpret_cast<const DdiCmdHeader*>(command);
    uint32_t step = header->size;
    // A draw batch is stepped over by `batchBytes`, not by the size in its header. The header's
    // size is checked first, so that the structure holding `batchBytes` is known to lie within the
    // buffer before it is read.
    if (header->type == DDI_CMD_DRAW_BATCH) {
        if (step < sizeof(DdiCmdDrawBatch) || step > remaining)
            return 0;
        step = reinterpret_cast<const DdiCmdDrawBatch*>(command)->batchBytes;
        if (step < sizeof(DdiCmdDrawBatch))
            return 0;
    }
    // A step is at least one header long, so the walk always moves forward and ends. With 20 bytes
    // left a size of 20 passes, while 24 gives 0.
    return step >= DDI_CMD_HEADER_BYTES && step <= remaining ? step : 0;
}

}  // namespace

const DdiCallbacks& IDxCallbacks() {
    return s_callbacks;
}

void IDxSetCallbacks(const DdiCallbacks* callbacks) {
    ASSERT(callbacks);
    // Copied, so the caller's structure need not outlive the call.
    s_callbacks = *callbacks;
}

// Walks a buffer of commands laid end to end and hands each to Dx9DdiDispatch. The result is that
// of the last command handled: an earlier failure does not stop the walk, only broken framing
// does. An empty buffer gives DDI_RESULT_OK.
int32_t Dx9DdiProcess(uint32_t deviceId, uint32_t byteCount, const void* buffer) {
    DWORD threadId = GetCurrentThreadId();
    if (!s_threadId)
        s_threadId = threadId;
    ASSERT(s_threadId == threadId);
    // Makes the index below valid for any id. Without a device the entry is null, and the commands
    // receive a null context.
    GrowContexts(deviceId);
    DxDeviceContext* context = s_contexts[deviceId];

    // Direct3D runs in single precision; the caller's precision comes back on return.
    uint16_t precision = OsSetFpuPrecision(0);
    int32_t result = DDI_RESULT_OK;
    const uint8_t* command = static_cast<const uint8_t*>(buffer);
    uint32_t remaining = byteCount;
    while (remaining) {
        uint32_t checked = CheckedStep(command, remaining);
        if (!checked) {
            LogMsg(2, "Dx9DdiProcess: broken command framing with %u bytes left\n", unsigned(remaining));
            result = DDI_RESULT_FAILED;
            break;
        }
        uint32_t step = 0;
        result = Dx9DdiDispatch(deviceId, context, command, &step);
        // A lost device or a driver error is not passed to the caller as a failure of the call.
        if (result == DDI_RESULT_DEVICE_LOST || result == DDI_RESULT_DRIVER_ERROR)
            result = DDI_RESULT_OK;
        if (static_cast<const DdiCmdHeader*>(static_cast<const void*>(command))->type == DDI_CMD_DESTROY_DEVICE)
            context = nullptr;  // freed: nothing after it may reach the old record
        // Advances by the checked length, which is known to stay within the buffer, and not by the
        // `step` the dispatcher reports.
        command += checked;
        remaining -= checked;
    }
    // Broken framing leaves the loop by `break` and not by returning, so the precision is restored
    // on that path too.
    OsSetFpuPrecision(precision);
    return result;
}

// Picks the handler by type and passes its result on. `step` receives the header's size, or for a
// draw batch the length of the whole batch.
int32_t Dx9DdiDispatch(uint32_t deviceId, DxDeviceContext* context, const void* command, uint32_t* step) {
    const DdiCmdHeader* header = static_cast<const DdiCmdHeader*>(command);
    *step = header->size;
    switch (header->type) {
        case DDI_CMD_CLEAR:
            return DxClear(context, static_cast<const DdiCmdClear*>(command));
        case DDI_CMD_SET_CLIP_PLANES:
            return DxSetClipPlanesCmd(context, static_cast<const DdiCmdSetClipPlanes*>(command));
        case DDI_CMD_DESTROY_WINDOW:
            return DxDestroyWindowCmd(context);
        case DDI_CMD_COPY_RENDER_TARGET:
        case DDI_CMD_SET_CURSOR:
        case DDI_CMD_SET_HAZE:
        case DDI_CMD_SET_HAZE_HEIGHT:
        case DDI_CMD_READ_BACK_BUFFER:
        case DDI_CMD_SET_RENDER_TARGET:
        case DDI_CMD_SET_VIEWPORT:
        case DDI_CMD_SET_LIGHT:
            return DxFrameStateCmd(context, command);
        case DDI_CMD_DESTROY_DEVICE:
            return DestroyDevice(deviceId, context);
        case DDI_CMD_DISABLE_CAPS:
            return DxDisableCapsCmd(context, static_cast<const DdiCmdDisableCaps*>(command));
        case DDI_CMD_GET_ADAPTER_INFO:
            return DxGetAdapterInfoCmd(context, static_cast<const DdiCmdGetAdapterInfo*>(command));
        case DDI_CMD_GET_WINDOW:
            return DxGetWindowCmd(context, static_cast<const DdiCmdGetWindow*>(command));
        case DDI_CMD_WINDOW_INPUT:
            return DxWindowInputCmd(context, static_cast<const DdiCmdWindowInput*>(command));
        case DDI_CMD_CREATE_DEVICE:
            return CreateDevice(deviceId, static_cast<const DdiCmdCreateDevice*>(command));
        case DDI_CMD_RESET_DEVICE:
            return DxResetDeviceCmd(context);
        case DDI_CMD_SHOW_PERF_HUD:
            return DxShowPerfHudCmd(context, command);
        case DDI_CMD_END_FRAME:
            return DxEndFrameCmd(context, static_cast<const DdiCmdEndFrame*>(command));
        case DDI_CMD_SET_SETTINGS:
            return DxSetSettingsCmd(context, static_cast<const DdiCmdSetSettings*>(command));
        case DDI_CMD_DRAW_BATCH:
            *step = static_cast<const DdiCmdDrawBatch*>(command)->batchBytes;
            // Within a scene, a batch for a lost or failed device is dropped and counts as done.
            if (context && context->inScene && (context->devLost || context->driverError))
                return DDI_RESULT_OK;
            return Dx9DrawBatch(context, static_cast<const DdiCmdDrawBatch*>(command));
        case DDI_CMD_DRAW_MATERIAL:
        case DDI_CMD_DRAW_DYNASET:
        case DDI_CMD_DRAW_GEOSET:
            ASSERT_FAIL("Encountered draw command outside of draw batch");
        case DDI_CMD_ENUM_ADAPTERS: {
            int32_t result = DxEnumAdapterCmd(static_cast<const DdiCmdEnumAdapters*>(command));
            TrimContexts();  // enumerating before any device exists ties no thread
            return result;
        }
        case DDI_CMD_ENUM_MODES:
            return DxEnumModeCmd(static_cast<const DdiCmdEnumModes*>(command));
        case DDI_CMD_RELEASE:
            return Release(context, static_cast<const DdiCmdRelease*>(command));
        case DDI_CMD_PERF_HUD:
            return DxPerfHudCmd(context, command);
        case DDI_CMD_VALIDATE_MATERIAL:
            // Validation needs a live device, so both cases are answered before the shader code is
            // reached. The walk turns the lost result into DDI_RESULT_OK.
            if (!context || !context->device)
                return DDI_RESULT_NO_DEVICE;
            if (context->devLost)
                return DDI_RESULT_DEVICE_LOST;
            return Dx9ShaderValidate(context, static_cast<const DdiCmdValidateMaterial*>(command));
        case DDI_CMD_TEXTURE_UPDATE:
            // Without a usable device the update is dropped, and the caller still gets
            // DDI_RESULT_OK.
            if (context && context->device && !context->devLost)
                Dx9TextureUpdate(context, command);
            return DDI_RESULT_OK;
        case DDI_CMD_TEXTURE_REPLACE: {
            const DdiCmdTextureReplace* replace = static_cast<const DdiCmdTextureReplace*>(command);
            // While the device is lost the texture's record is released instead of being given new
            // contents.
            if (context && context->devLost)
                Dx9TextureRelease(context, replace->id);
            else
                Dx9TextureReplace(context, replace);
            return DDI_RESULT_OK;
        }
        default:
            // An unknown type fails by itself only; the walk has its length from the framing check
            // and goes on to the next command.
            return DDI_RESULT_FAILED;
    }
}

// Has the same signature as Dx9DdiProcess, so it can be used in its place. It reads nothing and
// refuses all commands alike.
int32_t NullDdiProcess(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_UNSUPPORTED;
}

// Returns the context's own pointer without adding a reference. Null means that there is no such
// device.
IDirect3DDevice9* Dx9TestGetDevice(uint32_t deviceId) {
    DxDeviceContext* context = ContextOf(deviceId);
    return context ? context->device : nullptr;
}

DxDeviceContext* Dx9TestGetContext(uint32_t deviceId) { return ContextOf(deviceId); }

HWND Dx9TestGetWindow(uint32_t deviceId) {
    DxDeviceContext* context = ContextOf(deviceId);
    return context ? context->devWindow : nullptr;
}

void Dx9TestSetVertexFormat(uint32_t deviceId, uint32_t grfvf) {
    DxDeviceContext* context = ContextOf(deviceId);
    // Unlike the lookups above, this one requires a created device and asserts it.
    ASSERT(context && context->device);
    Dx9SetVertexFormat(context, Dx9FvfFromGr(grfvf));
}

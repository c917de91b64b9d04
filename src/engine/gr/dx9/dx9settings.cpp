// Settings, frame end, clip planes and capability commands of dx9int.h.
#include <cmath>
#include <cstddef>

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/osinput.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/gr/dx9/dx9buffer.h"
#include "engine/gr/dx9/dx9draw.h"
#include "engine/gr/dx9/dx9frame.h"
#include "engine/gr/dx9/dx9int.h"
#include "engine/gr/dx9/dx9perf.h"
#include "engine/gr/dx9/dx9shader.h"
#include "engine/gr/dx9/dx9state.h"
#include "engine/gr/dx9/dx9texture.h"

namespace {

// Applies changed settings to the window and device, ends frames, and handles clip planes, gamma
// and capability commands. DxSetSettingsCmd passes a set of flag bits to DxApplySettings, which
// settles the window mode first, then restores the device if needed, and last sets the state that
// needs a working device. DxEndFrameCmd closes the scene, reports video memory, draws the
// performance display, presents and does the upkeep of the frame. Both work on the same
// DxDeviceContext, where devLost keeps device work from being tried on a lost device.
const uint32_t DX_SETTINGS_CLIP = 0x2082;
// These masks overlap on purpose of the tests below, which run a step when one of its bits is set.
// The bits 0x2000 and 0x80 are in the clip, cursor, gamma and viewport masks, so either of them
// refreshes all four.
const uint32_t DX_SETTINGS_CURSOR = 0x2080;
const uint32_t DX_SETTINGS_GAMMA_RAMP = 0x20A0;
const uint32_t DX_SETTINGS_VIEWPORT = 0x42080;
const uint32_t DX_SETTINGS_FILTERING = 0x24000;
const uint32_t DX_SETTINGS_DESKTOP = 0x880;
const uint32_t DX_CAPS_DISABLE_ALLOWED = 0xC08000;
// File times count units of 100 nanoseconds, 10,000 to a millisecond.
const uint64_t DX_TICKS_PER_MS = 10000;

// Null unless a test sets it; called after a Present that did not report a lost device.
void (*s_presentHook)();

// Tells DxEndFrameCmd to count 4 bytes a pixel for the display. R8G8B8 is counted that way too,
// and other formats at 2.
bool Is32BitFormat(D3DFORMAT format) {
    return format == D3DFMT_R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
}

// The full path: style, placement and a new or reset device.
uint32_t ApplyFullPath(DxDeviceContext* context, uint32_t flags) {
    ASSERT(context->devWindow);
    ASSERT(IsWindow(context->devWindow));
    DxSetWindowStyle(context);
    DxPlaceWindow(context, flags);
    uint32_t restored = DxDeviceRestore(context);
    IDirect3DSurface9* backBuffer = nullptr;
    // The size is read back from the device, so the metrics hold what was really created rather
    // than what was asked for.
    if (context->device && SUCCEEDED(context->device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer))) {
        DX_CHECK(backBuffer->GetDesc(&context->backBufferDesc));
        backBuffer->Release();
        IDxSetMetric(context, GR_METRIC_WIDTH, context->backBufferDesc.Width, false);
        IDxSetMetric(context, GR_METRIC_HEIGHT, context->backBufferDesc.Height, false);
    } else {
        context->backBufferDesc.Width = 0;
        context->backBufferDesc.Height = 0;
    }
    if (!restored) {
        ASSERT(context->devLost);
        // DxApplySettings returns at once when this fails, so the flag it raised has to be lowered
        // here, or the next call would assert.
        IDxUpdating() = false;
        return 0;
    }
    // The window is moved and shown only once the device works.
    DxMoveWindow(context);
    ShowWindow(context->devWindow, context->devMode == GR_MODE_HIDDEN ? SW_HIDE : SW_SHOW);
    return 1;
}

}  // namespace

// Returns 0 when there is no window or the device could not be restored, else 1. The order
// matters: the mode is settled before the window and device are touched, and shaders are destroyed
// before the device is restored.
uint32_t DxApplySettings(DxDeviceContext* context, uint32_t flags) {
    if (!context->devWindow)
        return 0;
    // Settings put off earlier are joined to this call and cleared, so they are applied once.
    flags |= context->deferredSettings;
    context->deferredSettings = 0;
    DxEndScene(context);
    // Guards against a nested call while the window and device are half changed.
    ASSERT_MSG(!IDxUpdating(), "!s_updating");
    IDxUpdating() = true;

    const DdiCallbacks& callbacks = IDxCallbacks();
    // The window is taken out of the count under its old mode and put back under the new one, so a
    // change between two visible modes leaves the count as it was.
    if (context->devMode != GR_MODE_HIDDEN)
        --IDxVisibleWindowCount();
    // Preset to the present mode, which therefore stays if the callback writes nothing.
    uint32_t mode = context->devMode;
    callbacks.deviceGetMode(context->deviceId, &mode);
    // A mode out of range hides the window.
    if (mode >= GR_MODES)
        mode = GR_MODE_HIDDEN;
    if (mode == GR_MODE_WINDOWED && (context->adapter.compatFlags & COMPAT_WINDOWED_AS_FULLSCREEN))
        mode = GR_MODE_FULLSCREEN;
    context->devMode = mode;
    // The core is told the mode in use, which may differ from its answer after the two corrections
    // above.
    callbacks.deviceSetMode(context->deviceId, mode, 0);
    if (mode != GR_MODE_HIDDEN)
        ++IDxVisibleWindowCount();

    if (mode == GR_MODE_WINDOWED || (flags & DX_SETTINGS_DESKTOP))
        DxRefreshDesktopMode(context);
    if (flags & DX_SETTINGS_SHADERS)
        Dx9ShaderDestroyAll(context);
    if (flags & DX_SETTINGS_TITLE) {
        const char* title = callbacks.deviceGetTitle(context->deviceId);
        SetWindowTextA(context->devWindow, title ? title : "Untitled");
    }
    if (flags & DX_SETTINGS_FPS_LIMIT) {
        uint32_t fps = IDxGetMetricOr(context, GR_METRIC_FPS_LIMIT, 0);
        // Milliseconds a frame, rounded down: a limit of 60 gives 16. A limit of 0 means no cap,
        // and one above 1000 also ends up as 0.
        context->frameTimeCap = fps ? 1000 / fps : 0;
    }

    // A minimized window skips the full path and takes the lighter branch, even when its flags ask
    // for the full one.
    if ((flags & DX_SETTINGS_FULL_PATH) && !IsIconic(context->devWindow)) {
        if (!ApplyFullPath(context, flags))
            return 0;
    } else {
        if (flags & DX_SETTINGS_PLACEMENT) {
            DxPlaceWindow(context, flags);
            DxMoveWindow(context);
        }
        // The shaders were destroyed above, so the cached state must not go on referring to them.
        if (flags & DX_SETTINGS_SHADERS)
            Dx9StateReset(context);
    }

    // These steps call into the device, so they are left out while it is lost or missing.
    if (!context->devLost && context->device) {
        if (flags & DX_SETTINGS_CLIP)
            DxSetClipPlanes(context, nullptr);
        if (flags & DX_SETTINGS_CURSOR)
            DxBuildCursor(context);
        if (flags & DX_SETTINGS_GAMMA_RAMP)
            DxSetGammaRamp(context);
        if (flags & DX_SETTINGS_VIEWPORT)
            DxApplyViewport(context);
    }
    if (flags & DX_SETTINGS_FILTERING) {
        // Filtering needs both the setting and an adapter that can do it.
        context->filtering = IDxGetMetricOr(context, GR_METRIC_FILTERING, 0) && (context->adapter.caps & DX_CAPS_TRILINEAR);
        // As with the shader flag, shaders and cached state are dropped together.
        Dx9ShaderDestroyAll(context);
        Dx9StateReset(context);
    }
    if (flags & DX_SETTINGS_SHADERS)
        context->shaderLevel = IDxGetMetricOr(context, GR_METRIC_SHADER_LEVEL, 3);
    if (flags & DX_SETTINGS_TEXTURE_DETAIL)
        Dx9TextureSetSkip(context, IDxGetMetricOr(context, GR_METRIC_TEXTURE_DETAIL, 0));
    IDxUpdating() = false;
    return 1;
}

// Missing Direct3D is an error, but a missing context or window is not: there is nothing to apply
// to, and the command succeeds.
int32_t DxSetSettingsCmd(DxDeviceContext* context, const DdiCmdSetSettings* cmd) {
    if (!DxGetDirect3D()) {
        ASSERT_FAIL("d3d");
        return DDI_RESULT_NO_DIRECT3D;
    }
    if (!context || !context->devWindow)
        return DDI_RESULT_OK;
    return DxApplySettings(context, cmd->settings) ? DDI_RESULT_OK : DDI_RESULT_SETTINGS_FAILED;
}

void DxRefreshDesktopMode(DxDeviceContext* context) {
    IDirect3D9* d3d = DxGetDirect3D();
    ASSERT(d3d);
    HRESULT result = d3d->GetAdapterDisplayMode(context->adapter.adapter, &context->desktopMode);
    // While the device is lost the desktop cannot be asked, so a plain 1024 x 768 mode with an
    // unspecified refresh rate stands in. Other failures are reported and leave the mode as it
    // was.
    if (result == D3DERR_DEVICELOST)
        context->desktopMode = {1024, 768, 0, D3DFMT_X8R8G8B8};
    else if (FAILED(result))
        DxCheckFailed(result, __FILE__, __LINE__);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &context->workArea, 0);
    IDxSetMetric(context, GR_METRIC_DESKTOP_REFRESH, context->desktopMode.RefreshRate, false);
}

// Gamma is 16.16 fixed point, so 65536 means 1.0, and 0 is taken as 1.0 too. The exponent is its
// inverse: for a gamma of 2.0, entry 64 is the square root of 64/255, about 0.501, times 65535, or
// 32831. Entries 0 and 255 stay at 0 and 65535.
void DxBuildGammaRamp(uint32_t gamma, D3DGAMMARAMP* ramp) {
    float exponent = 1.0f / (gamma ? float(gamma) / 65536.0f : 1.0f);
    for (uint32_t i = 0; i < 256; ++i) {
        WORD value = WORD(std::floor(std::pow(float(i) / 255.0f, exponent) * 65535.0f));
        ramp->red[i] = value;
        ramp->green[i] = value;
        ramp->blue[i] = value;
    }
}

void DxSetGammaRamp(DxDeviceContext* context) {
    uint32_t gamma;
    // Without the capability or a gamma setting the ramp is left alone.
    if (!(context->adapter.caps & DX_CAPS_GAMMA) || !IDxGetMetric(context, GR_METRIC_GAMMA, &gamma))
        return;
    D3DGAMMARAMP current;
    context->device->GetGammaRamp(0, &current);
    D3DGAMMARAMP ramp;
    DxBuildGammaRamp(gamma, &ramp);
    // Some drivers skip setting a ramp equal to theirs even after the desktop changed it.
    if (!MemCmp(&ramp, &current, sizeof(ramp))) {
        // Flipping the lowest bit of the last entry turns 65535 into 65534, enough to make the
        // ramps differ and a single step in brightness.
        ramp.red[255] ^= 1;
        ramp.green[255] ^= 1;
        ramp.blue[255] ^= 1;
    }
    context->device->SetGammaRamp(0, 0, &ramp);
}

int32_t DxEndFrameCmd(DxDeviceContext* context, const DdiCmdEndFrame* cmd) {
    if (!context || !context->device) {
        ASSERT_FAIL("context->device");
        return DDI_RESULT_NO_DEVICE;
    }
    if (!context->devWindow)
        return DDI_RESULT_OK;
    // The scene must be closed before the display opens its own and before Present.
    DxEndScene(context);

    const D3DDISPLAYMODE& display = context->displayMode;
    // Widened to 64 bits before multiplying. A 1920 x 1080 display at 4 bytes comes to 8,294,400.
    uint64_t total = uint64_t(display.Width) * display.Height * (Is32BitFormat(display.Format) ? 4 : 2);
    // Any of these may be null and is then skipped; the sizes of the others are added to that of
    // the display.
    IDirect3DSurface9* surfaces[] = {context->backBuffer, context->depthSurface, context->targetDepthSurface};
    for (IDirect3DSurface9* surface : surfaces) {
        if (!surface)
            continue;
        D3DSURFACE_DESC desc;
        DX_CHECK(surface->GetDesc(&desc));
        total += Dx9SurfaceCalcBytes(desc);
    }
    const DdiCallbacks& callbacks = IDxCallbacks();
    callbacks.perfAddCounter(GR_COUNTER_VIDMEM_RESOURCES, context->frameResourceBytes);
    callbacks.perfAddCounter(GR_COUNTER_VIDMEM_TOTAL, uint32_t(total + context->frameResourceBytes));
    DxReleaseSurfaces(context, false);

    // Drawn after the frame's own scene so that it lies on top of everything.
    if (context->perfDisplay && !context->devLost) {
        Dx9StateSetOverlay(context);
        DxPerfDraw(context);
        // The display sets its vertex format with SetFVF, which replaces the declaration on the
        // device. The draw state must forget the one it remembers, or it could skip setting it
        // again for the next frame.
        Dx9DrawStateForgetDecl(context);
    }
    // Skipping the present also skips the hook and the frame time cap, while the upkeep further
    // down still runs.
    if (!cmd->skipPresenting) {
        if (context->device->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST)
            context->devLost = 1;
        else if (s_presentHook)
            s_presentHook();
        if (context->frameTimeCap) {
            uint64_t now = ExeTimeGetFileTime();
            uint64_t elapsed = (now - context->lastPresentTime) / DX_TICKS_PER_MS;
            // Sleeps for what is left of the cap: with a cap of 16 and 5 milliseconds gone, 11.
            if (elapsed < context->frameTimeCap)
                Sleep(DWORD(context->frameTimeCap - elapsed));
            context->lastPresentTime = now;
        }
    }
    Dx9BufferTick(context);
    Dx9TextureBudget(context, uint32_t(total));
    // The counter steps over 0 when it wraps, so 0 is not used as a frame number.
    if (++context->frameCounter == 0)
        context->frameCounter = 1;
    // Cleared after it was reported above, so the count starts anew for the next frame.
    context->frameResourceBytes = 0;
    OsInputCompact(context->devWindow);
    if (context->driverError) {
        // Cleared first, so one driver error leads to one message.
        context->driverError = 0;
        OsInputFilterMessage(context->devWindow, DX_MSG_DRIVER_ERROR, 0, 0);
    }
    return DDI_RESULT_OK;
}

int32_t DxSetClipPlanesCmd(DxDeviceContext* context, const DdiCmdSetClipPlanes* cmd) {
    if (!context || !context->device) {
        ASSERT_FAIL("context->device");
        return DDI_RESULT_NO_DEVICE;
    }
    // No more planes than the command holds, nor, where the device clips, than it can clip with.
    uint64_t header = offsetof(DdiCmdSetClipPlanes, planes);
    // The size is compared before subtracting, as a command shorter than its header would wrap to
    // a huge number. A partial plane at the end is not counted: room for two and a half planes
    // gives 2.
    uint64_t limit = cmd->hdr.size > header ? (cmd->hdr.size - header) / sizeof(DxPlane) : 0;
    // Where clipping is not done by the device its limit does not matter, and the planes are kept
    // up to what the command holds.
    if (!(context->adapter.compatFlags & COMPAT_NO_CLIP_PLANES) && limit > context->adapter.userClipPlanes)
        limit = context->adapter.userClipPlanes;
    uint32_t count = cmd->count;
    // Too many planes are cut and logged, and the command still succeeds.
    if (count > limit) {
        LogMsg(2, "DDI_CMD_SET_CLIP_PLANES: %u planes cut to %u\n", unsigned(count), unsigned(limit));
        count = uint32_t(limit);
    }
    context->clipPlaneArray.Set(reinterpret_cast<const DxPlane*>(cmd->planes), count);
    // Without this the planes are just stored, to be sent by a later DxSetClipPlanes.
    if (cmd->applyNow && !context->devLost)
        DxSetClipPlanes(context, nullptr);
    return DDI_RESULT_OK;
}

// Sends the stored planes to the device, transformed by the matrix if one is given. A plane that
// fails does not stop the rest; the result then says unsupported.
int32_t DxSetClipPlanes(DxDeviceContext* context, const float* matrix) {
    uint32_t count = context->clipPlaneArray.Count();
    // Recorded even where the device does not clip, so the context still knows how many planes are
    // in force.
    context->clipPlanes = count;
    if (context->adapter.compatFlags & COMPAT_NO_CLIP_PLANES)
        return DDI_RESULT_OK;
    // Planes sent without a matrix belong to no view, so the remembered view id is dropped.
    if (!matrix)
        context->clipPlaneViewId = DDI_INVALID_ID;
    int32_t result = DDI_RESULT_OK;
    for (uint32_t i = 0; i < count; ++i) {
        const float* p = context->clipPlaneArray[i].v;
        float plane[4] = {p[0], p[1], p[2], p[3]};
        if (matrix) {
            // The plane is a row vector multiplied by the row-major matrix. It reads from p and
            // writes to the copy, so the stored plane stays untouched for the next view.
            for (uint32_t j = 0; j < 4; ++j)
                plane[j] = p[0] * matrix[j] + p[1] * matrix[4 + j] + p[2] * matrix[8 + j] + p[3] * matrix[12 + j];
        }
        if (FAILED(context->device->SetClipPlane(i, plane)))
            result = DDI_RESULT_UNSUPPORTED;
    }
    // One bit for each plane: three planes give 7, and none gives 0, which turns clipping off.
    if (FAILED(context->device->SetRenderState(D3DRS_CLIPPLANEENABLE, (1u << count) - 1)))
        result = DDI_RESULT_UNSUPPORTED;
    return result;
}

int32_t DxSetClipPlanesForView(DxDeviceContext* context, const float* matrix, uint32_t frustumId) {
    ASSERT_MSG(frustumId == DDI_INVALID_ID || matrix, "frustumId == DDI_INVALID_ID || matrix");
    int32_t result = DxSetClipPlanes(context, matrix);
    // Set after the call, because DxSetClipPlanes resets the id when it gets no matrix.
    context->clipPlaneViewId = frustumId;
    return result;
}

// Inverts in place, or fills the matrix with zeros when it cannot be inverted. For a diagonal of
// 2, 2, 2, 1 the minors s0 = 4 and c5 = 2 give a determinant of 8, and the first element becomes 2
// * 2 / 8 = 0.5.
void MatrixInvert4(float* m) {
    // Cofactors of the 4 x 4 matrix (row-major), from the 2 x 2 minors of its lower and upper halves.
    float s0 = m[0] * m[5] - m[4] * m[1];
    float s1 = m[0] * m[6] - m[4] * m[2];
    float s2 = m[0] * m[7] - m[4] * m[3];
    float s3 = m[1] * m[6] - m[5] * m[2];
    float s4 = m[1] * m[7] - m[5] * m[3];
    float s5 = m[2] * m[7] - m[6] * m[3];
    // The c minors come from the last two rows. Each is paired with the s minor of the other two
    // columns, so s0 of columns 0 and 1 goes with c5 of columns 2 and 3.
    float c5 = m[10] * m[15] - m[14] * m[11];
    float c4 = m[9] * m[15] - m[13] * m[11];
    float c3 = m[9] * m[14] - m[13] * m[10];
    float c2 = m[8] * m[15] - m[12] * m[11];
    float c1 = m[8] * m[14] - m[12] * m[10];
    float c0 = m[8] * m[13] - m[12] * m[9];
    float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // A mirror has a negative determinant and is as invertible as any other matrix.
    if (std::fabs(det) <= 1e-8f) {
        for (int i = 0; i < 16; ++i)
            m[i] = 0.0f;
        return;
    }
    float inv = 1.0f / det;
    // A separate result is needed because each element reads several of the old ones.
    float r[16];
    r[0] = (m[5] * c5 - m[6] * c4 + m[7] * c3) * inv;
    r[1] = (-m[1] * c5 + m[2] * c4 - m[3] * c3) * inv;
    r[2] = (m[13] * s5 - m[14] * s4 + m[15] * s3) * inv;
    r[3] = (-m[9] * s5 + m[10] * s4 - m[11] * s3) * inv;
    r[4] = (-m[4] * c5 + m[6] * c2 - m[7] * c1) * inv;
    r[5] = (m[0] * c5 - m[2] * c2 + m[3] * c1) * inv;
    r[6] = (-m[12] * s5 + m[14] * s2 - m[15] * s1) * inv;
    r[7] = (m[8] * s5 - m[10] * s2 + m[11] * s1) * inv;
    r[8] = (m[4] * c4 - m[5] * c2 + m[7] * c0) * inv;
    r[9] = (-m[0] * c4 + m[1] * c2 - m[3] * c0) * inv;
    r[10] = (m[12] * s4 - m[13] * s2 + m[15] * s0) * inv;
    r[11] = (-m[8] * s4 + m[9] * s2 - m[11] * s0) * inv;
    r[12] = (-m[4] * c3 + m[5] * c1 - m[6] * c0) * inv;
    r[13] = (m[0] * c3 - m[1] * c1 + m[2] * c0) * inv;
    r[14] = (-m[12] * s3 + m[13] * s1 - m[14] * s0) * inv;
    r[15] = (m[8] * s3 - m[9] * s1 + m[10] * s0) * inv;
    for (int i = 0; i < 16; ++i)
        m[i] = r[i];
}

int32_t DxDisableCapsCmd(DxDeviceContext* context, const DdiCmdDisableCaps* cmd) {
    ASSERT(context);
    // At least one of the bits must be among those that may be disabled; the assertion does not
    // look at the others.
    ASSERT_MSG(cmd->disabledDevCaps & DX_CAPS_DISABLE_ALLOWED, "cmd.disabledDevCaps & allowDisable");
    uint32_t disabled = cmd->disabledDevCaps;
    // The constant limit describes vertex shaders, so it goes when they do.
    if (disabled & DX_CAPS_VERTEX_SHADERS)
        disabled |= DX_CAPS_VS_CONST_LIMIT;
    context->adapter.caps &= ~disabled;
    // The metric is written again so that it agrees with the reduced caps.
    IDxWriteCapsMetric(context);
    return DDI_RESULT_OK;
}

int32_t DxGetAdapterInfoCmd(DxDeviceContext* context, const DdiCmdGetAdapterInfo* cmd) {
    ASSERT(context);
    *cmd->flag = (context->adapter.compatFlags & COMPAT_NO_ADAPTER_INFO) ? 0 : 1;
    // The name is copied whatever the flag says. A caller that wants just the flag passes no
    // buffer or a capacity of 0.
    if (cmd->buffer && cmd->capacity)
        StrCopy(cmd->buffer, context->adapter.vendorName, cmd->capacity);
    return DDI_RESULT_OK;
}

// Passing null removes the hook. It is shared by all devices and stays set until then.
void Dx9TestSetPresentHook(void (*proc)()) {
    s_presentHook = proc;
}

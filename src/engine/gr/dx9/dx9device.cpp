// The device context's Direct3D device of dx9int.h: creation with its window, creation or reset of
// the device from the metrics, scenes, loss and recovery, and destruction; and the device
// description the crash report carries.
#include "base/os/win32/osexcept.h"
#include "base/os/win32/osinput.h"
#include "base/os/win32/osime.h"
#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "engine/gr/dx9/dx9.h"
#include "engine/gr/dx9/dx9buffer.h"
#include "engine/gr/dx9/dx9draw.h"
#include "engine/gr/dx9/dx9frame.h"
#include "engine/gr/dx9/dx9int.h"
#include "engine/gr/dx9/dx9perf.h"
#include "engine/gr/dx9/dx9shader.h"
#include "engine/gr/dx9/dx9state.h"
#include "engine/gr/dx9/dx9texture.h"

namespace {

// The adapter description in Direct3D's identifier structure holds up to 512 characters, which
// leaves about half of this for the labels and numbers around it.
const size_t DX9_DEVICE_INFO_CHARS = 1024;
// The core's first skinning constant register; each bone takes three after it.
const uint32_t DX_SKIN_FIRST_CONSTANT = 53;

// True while DxDestroyDeviceCmd takes a context apart. It is one flag for all contexts, and
// IDxUpdating hands it out by reference, so other code can set it as well as read it.
bool s_updating;
uint32_t s_visibleWindows;
// A LONG because the interlocked functions work on it. It goes from 0 to 1 once per process, so
// the first device to be recorded is the one described.
LONG s_deviceInfoRecorded;

// The 24-bit format counts as 32-bit too. The answer sets the default colour depth for full screen
// and decides whether a windowed device dithers.
bool IsDesktop32Bit(D3DFORMAT format) {
    return format == D3DFMT_R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8;
}

// Bundles the arguments and the result of CreateDevice, because OsCallGuarded passes its function
// a single pointer.
struct CreateCall {
    IDirect3D9* d3d;
    DxDeviceContext* context;
    DWORD behaviour;
    D3DPRESENT_PARAMETERS* params;
    HRESULT result;
};

void CallCreateDevice(void* param) {
    CreateCall* call = static_cast<CreateCall*>(param);
    DxDeviceContext* context = call->context;
    call->result = call->d3d->CreateDevice(context->adapter.adapter, D3DDEVTYPE(context->adapter.deviceType),
                                           context->devWindow, call->behaviour, call->params, &context->device);
}

// Writes the adapter's facts under every mode, since metrics are stored per mode and these do not
// depend on it. IDxSetMetric, in contrast, writes to the current mode only.
void WriteAdapterMetrics(DxDeviceContext* context) {
    const DdiCallbacks& callbacks = IDxCallbacks();
    const DxAdapterInfo& adapter = context->adapter;
    for (uint32_t mode = 0; mode < GR_MODES; ++mode) {
        callbacks.deviceSetModeMetric(context->deviceId, mode, GR_METRIC_VIDEO_MEMORY, adapter.videoMemory, 0);
        callbacks.deviceSetModeMetric(context->deviceId, mode, GR_METRIC_CARD_VALUE_A, adapter.cardValueA, 0);
        callbacks.deviceSetModeMetric(context->deviceId, mode, GR_METRIC_CARD_VALUE_B, adapter.cardValueB, 0);
        callbacks.deviceSetModeMetric(context->deviceId, mode, GR_METRIC_DEVICE_ID, adapter.deviceId, 0);
        callbacks.deviceSetModeMetric(context->deviceId, mode, GR_METRIC_VENDOR_ID, adapter.vendorId, 0);
    }
}

// Makes one attempt with one set of behaviour flags. The caller's params stay as they were on
// success as well as on failure, so they can be reused for the next attempt and read afterwards.
HRESULT CreateDevice(DxDeviceContext* context, DWORD behaviour, D3DPRESENT_PARAMETERS* params) {
    IDirect3D9* d3d = DxGetDirect3D();
    ASSERT(d3d);
    D3DPRESENT_PARAMETERS attempt = *params;  // a failed call may have changed them
    CreateCall call = {d3d, context, behaviour, &attempt, E_FAIL};
    if (!OsCallGuarded(CallCreateDevice, &call))
        call.result = E_FAIL;
    if (FAILED(call.result)) {
        // A guarded call that broke off may have left anything here. DxDeviceRestore takes a
        // non-null pointer as a device to reset, so a failure must leave null.
        context->device = nullptr;
        return call.result;
    }
    WriteAdapterMetrics(context);
    // Exchanging 0 for 0 is just an atomic read, which spares later devices the identifier query.
    // The flag is claimed inside Dx9RecordDeviceInfo, so two threads passing this test together
    // still add one section.
    if (!InterlockedCompareExchange(&s_deviceInfoRecorded, 0, 0)) {
        D3DADAPTER_IDENTIFIER9 identifier;
        DX_CHECK(d3d->GetAdapterIdentifier(context->adapter.adapter, 0, &identifier));
        Dx9RecordDeviceInfo(identifier, context->adapter.compatFlags, context->adapter.videoMemory);
    }
    return call.result;
}

// Creates the device, trying a pure hardware device first where the adapter allows it and
// software vertex processing last.
bool CreateWithDepth(DxDeviceContext* context, D3DPRESENT_PARAMETERS* params) {
    bool software = (context->adapter.compatFlags & COMPAT_DISABLE_HARDWARE_VERTEX_PROCESSING) ||
                    !(context->adapter.caps & DX_CAPS_VERTEX_SHADERS);
    DWORD behaviour = software ? D3DCREATE_SOFTWARE_VERTEXPROCESSING : D3DCREATE_HARDWARE_VERTEXPROCESSING;
    context->softwareVertexProcessing = software;
    if (context->adapter.deviceType == D3DDEVTYPE_HAL) {
        if (SUCCEEDED(CreateDevice(context, behaviour | D3DCREATE_PUREDEVICE, params)) ||
            SUCCEEDED(CreateDevice(context, behaviour, params)))
            return true;
    }
    if (FAILED(CreateDevice(context, D3DCREATE_SOFTWARE_VERTEXPROCESSING, params)))
        return false;
    // The value set above reflected the preferred mode. It has to be corrected here, because a
    // hardware-capable adapter can also end up on this last attempt.
    context->softwareVertexProcessing = 1;
    return true;
}

void SetDefaultRenderStates(DxDeviceContext* context, bool is32Bit) {
    IDirect3DDevice9* device = context->device;
    DX_CHECK(device->SetRenderState(D3DRS_NORMALIZENORMALS, (context->adapter.caps & DX_CAPS_HARDWARE_TNL) ? 1 : 0));
    // Dithering is for 16-bit targets, where it hides colour banding.
    DX_CHECK(device->SetRenderState(D3DRS_DITHERENABLE, is32Bit ? 0 : 1));
    DX_CHECK(device->SetRenderState(D3DRS_LOCALVIEWER, 0));
    D3DMATERIAL9 material = {};
    material.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    DX_CHECK(device->SetMaterial(&material));
}

void ReleaseSurface(IDirect3DSurface9** surface) {
    if (*surface)
        (*surface)->Release();
    *surface = nullptr;
}

}  // namespace

bool IDxGetMetric(const DxDeviceContext* context, uint32_t metric, uint32_t* value) {
    return IDxCallbacks().deviceGetMetric(context->deviceId, metric, value);
}

// The fallback is placed in value beforehand and the return of IDxGetMetric is ignored, so this
// relies on the callback leaving value alone when the metric is not set.
uint32_t IDxGetMetricOr(const DxDeviceContext* context, uint32_t metric, uint32_t fallback) {
    uint32_t value = fallback;
    IDxGetMetric(context, metric, &value);
    return value;
}

void IDxSetMetric(const DxDeviceContext* context, uint32_t metric, uint32_t value, bool markPending) {
    IDxCallbacks().deviceSetModeMetric(context->deviceId, context->devMode, metric, value, markPending ? 1 : 0);
}

uint32_t& IDxVisibleWindowCount() {
    return s_visibleWindows;
}

bool& IDxUpdating() {
    return s_updating;
}

// Depends on context->stencil, which is known only once a depth format has been accepted;
// DxDeviceRestore therefore calls it near its end.
void IDxWriteCapsMetric(DxDeviceContext* context) {
    IDxSetMetric(context, GR_METRIC_CAPS, context->adapter.caps | (context->stencil ? DX_CAPS_STENCIL : 0), false);
}

// Prepares the binding, adapter record and window, but no Direct3D device; that is made by
// DxDeviceRestore. The mode stays hidden until the window exists, which DxDestroyDeviceCmd relies
// on when it finds no window.
int32_t DxCreateDeviceCmd(DxDeviceContext* context, const DdiCmdCreateDevice* cmd) {
    context->devMode = GR_MODE_HIDDEN;
    if (!DxBindAddRef())
        return DDI_RESULT_NO_DIRECT3D;
    if (!DxCopyAdapterInfo(cmd->adapter, &context->adapter))
        return DDI_RESULT_NO_DEVICE;
    if (!DxCreateWindow(context))
        return DDI_RESULT_NO_DEVICE;
    ++s_visibleWindows;
    context->viewport[0] = 0.0f;
    context->viewport[1] = 0.0f;
    context->viewport[2] = 1.0f;
    context->viewport[3] = 1.0f;
    context->frameCounter = 1;
    context->clipPlaneViewId = DDI_INVALID_ID;
    context->cursorTextureId = DDI_INVALID_ID;
    context->devRenderTarget = DDI_INVALID_ID;
    context->devMode = GR_MODE_WINDOWED;
    // Whole bones that fit after the first 53 constants: with 256 constants (256 - 53) / 3 = 67,
    // the remainder being dropped.
    if (context->adapter.caps & DX_CAPS_VERTEX_SHADERS)
        context->skinningMatrixLimit = (context->adapter.vertexConstants - DX_SKIN_FIRST_CONSTANT) / 3;
    return DDI_RESULT_OK;
}

// Calling it inside an open scene does nothing and succeeds. This is also where a lost device gets
// its chance to recover, before drawing starts.
int32_t DxBeginScene(DxDeviceContext* context) {
    if (context->inScene)
        return DDI_RESULT_OK;
    if (context->devLost && !DxApplySettings(context, DX_SETTINGS_RESTORE))
        return DDI_RESULT_DEVICE_LOST;
    ASSERT(context->device);
    if (FAILED(context->device->BeginScene()))
        return DDI_RESULT_DEVICE_LOST;
    context->inScene = 1;
    return DDI_RESULT_OK;
}

void DxEndScene(DxDeviceContext* context) {
    if (!context->inScene)
        return;
    // Cleared even when there is no device, so the flag cannot outlast a device that is already
    // gone.
    context->inScene = 0;
    if (context->device)
        context->device->EndScene();
}

// Creates the device if there is none and resets it otherwise. Returns 1 on success; on failure it
// marks the device lost and returns 0, and a later DxBeginScene tries again.
uint32_t DxDeviceRestore(DxDeviceContext* context) {
    // Direct3D refuses a reset while resources in its default pool are still held, so they go
    // first. Passing false keeps the shaders.
    DxReleaseResources(context, false);
    IDirect3D9* d3d = DxGetDirect3D();
    ASSERT(d3d);
    const DxAdapterInfo& adapter = context->adapter;
    bool fullScreen = context->devMode == GR_MODE_FULLSCREEN;

    bool is32Bit = IsDesktop32Bit(context->desktopMode.Format);
    D3DFORMAT format = context->desktopMode.Format;
    UINT refreshRate = 0;
    if (fullScreen) {
        // Any depth above 16 becomes 32 and the rest 16. The result is written back so that the
        // metric shows what is really used: a request for 24 reads 32 afterwards.
        uint32_t bits = IDxGetMetricOr(context, GR_METRIC_COLOR_BITS, is32Bit ? 32 : 16);
        is32Bit = bits > 16;
        IDxSetMetric(context, GR_METRIC_COLOR_BITS, is32Bit ? 32 : 16, false);
        format = is32Bit ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5;
        refreshRate = IDxGetMetricOr(context, GR_METRIC_REFRESH_RATE, 0);
    }

    uint32_t vsync;
    UINT interval = D3DPRESENT_INTERVAL_DEFAULT;
    // Three outcomes: without the metric Direct3D's default interval stays, 0 presents at once,
    // and other values wait for the vertical retrace.
    if (IDxGetMetric(context, GR_METRIC_VSYNC, &vsync))
        interval = vsync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;

    uint32_t multisampleType = 0;
    uint32_t multisampleQuality = 0;
    uint32_t level = 0;
    // Levels come from the core's metric; a level past the tables' end counts as none.
    if (!(adapter.compatFlags & COMPAT_NO_ANTIALIAS) && IDxGetMetric(context, GR_METRIC_ANTIALIAS, &level) && level &&
        level < 5) {
        if (adapter.qualityMultisampling) {
            multisampleType = D3DMULTISAMPLE_NONMASKABLE;
            multisampleQuality = adapter.qualityTable[level];
        } else {
            multisampleType = DX_ANTIALIAS_TYPES[level];
        }
    }

    uint32_t dialogMode = 0;
    DWORD version = GetVersion();
    if (IDxIsWin9x() || LOBYTE(LOWORD(version)) <= 5)
        dialogMode = IDxGetMetricOr(context, GR_METRIC_DIALOG_MODE, 0);

    ImeSetOwnUi(fullScreen);

    D3DPRESENT_PARAMETERS params = {};
    LONG width = context->windowRect.right - context->windowRect.left;
    LONG height = context->windowRect.bottom - context->windowRect.top;
    // A window rectangle without area gives 1, not 0, because Direct3D reads a 0 in windowed mode
    // as a request to use the window's own size.
    params.BackBufferWidth = width > 0 ? UINT(width) : 1;
    params.BackBufferHeight = height > 0 ? UINT(height) : 1;
    params.BackBufferFormat = format;
    params.BackBufferCount = 0;
    params.MultiSampleType = D3DMULTISAMPLE_TYPE(multisampleType);
    params.MultiSampleQuality = multisampleQuality;
    params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    params.hDeviceWindow = context->devWindow;
    params.EnableAutoDepthStencil = TRUE;
    // SetDialogBoxMode needs a lockable back buffer, so this must be decided now, before the
    // device is made or reset.
    params.Flags = dialogMode ? D3DPRESENTFLAG_LOCKABLE_BACKBUFFER : 0;
    params.PresentationInterval = interval;
    bool tryStencil = true;
    if (fullScreen) {
        params.FullScreen_RefreshRateInHz = refreshRate;
    } else {
        params.Windowed = TRUE;
        tryStencil = !(adapter.compatFlags & COMPAT_WINDOWED_D16);
    }

    static const D3DFORMAT DEPTH_FORMATS[] = {D3DFMT_D24S8, D3DFMT_D16};
    bool reset = context->device != nullptr;
    bool done = false;
    if (reset)
        DxReleaseSurfaces(context, false);
    // Tries D24S8 and then D16; without stencil it starts at index 1 and tries D16 alone. Both
    // branches work on copies of params, so after the loop AutoDepthStencilFormat still names the
    // format that succeeded.
    for (uint32_t attempt = tryStencil ? 0 : 1; attempt < 2 && !done; ++attempt) {
        params.AutoDepthStencilFormat = DEPTH_FORMATS[attempt];
        if (reset) {
            D3DPRESENT_PARAMETERS attemptParams = params;
            context->device->TestCooperativeLevel();
            done = SUCCEEDED(context->device->Reset(&attemptParams));
        } else {
            done = CreateWithDepth(context, &params);
        }
    }
    if (!done) {
        // After a failed reset the old device pointer remains and the next call resets again;
        // after a failed creation it is null and the next call creates.
        context->devLost = 1;
        return 0;
    }
    context->stencil = params.AutoDepthStencilFormat == D3DFMT_D24S8;
    context->devLost = 0;

    if (fullScreen)
        context->device->SetDialogBoxMode(dialogMode ? TRUE : FALSE);
    DX_CHECK(context->device->GetDisplayMode(0, &context->displayMode));
    context->depthFormat = params.AutoDepthStencilFormat;
    context->multisampleType = multisampleType;
    context->multisampleQuality = multisampleQuality;
    context->videoMemoryAtReset = adapter.videoMemory;

    // A new or reset device starts with Direct3D's default states, so everything set up from here
    // on has to be repeated each time.
    SetDefaultRenderStates(context, is32Bit);
    Dx9DrawStateReset(context);
    Dx9StateReset(context);
    Dx9TexturesRecreate(context);
    DxSetGammaRamp(context);
    IDxWriteCapsMetric(context);
    // Only a reset is announced; the first creation of a device stays silent.
    if (reset) {
        OsInputFilterMessage(context->devWindow, DX_MSG_DEVICE_RESET, 0, 0);
        IDxCallbacks().deviceNotifyReset(context->deviceId);
    }
    return 1;
}

int32_t DxResetDeviceCmd(DxDeviceContext* context) {
    if (!context || !context->device) {
        ASSERT_FAIL("context->device");
        return DDI_RESULT_NO_DEVICE;
    }
    DxEndScene(context);
    // A device already lost is left to DxBeginScene. The command reports success even if the
    // restore fails, which then shows in devLost.
    if (!context->devLost && !(context->adapter.compatFlags & COMPAT_NO_RESET))
        DxDeviceRestore(context);
    return DDI_RESULT_OK;
}

int32_t DxDestroyDeviceCmd(DxDeviceContext* context) {
    if (!context)
        return DDI_RESULT_OK;
    ASSERT(!s_updating);
    s_updating = true;
    DxReleaseResources(context, true);
    DxReleaseSurfaces(context, true);
    if (context->devWindow) {
        DestroyWindow(context->devWindow);
        // DestroyWindow delivers its messages before it returns, and the pointer must have been
        // cleared during that time, since nothing here does it.
        ASSERT(!context->devWindow);
    } else {
        ASSERT(context->devMode == GR_MODE_HIDDEN);
    }
    s_updating = false;
    DxBindRelease();
    return DDI_RESULT_OK;
}

void DxReleaseSurfaces(DxDeviceContext* context, bool full) {
    ReleaseSurface(&context->backBuffer);
    ReleaseSurface(&context->depthSurface);
    ReleaseSurface(&context->resolveSurface);
    if (!full)
        return;
    // These two come before the release because ending a scene needs the device.
    DxPerfFree(context);
    DxEndScene(context);
    if (context->device)
        context->device->Release();
    context->device = nullptr;
}

void DxReleaseResources(DxDeviceContext* context, bool full) {
    DxDestroyCursor(context);
    if (full)
        Dx9ShaderDestroyAll(context);
    Dx9VertexDeclCacheFree(context);
    Dx9BufferDestroyAll(context);
    Dx9TexturesRelease(context, full);
    ReleaseSurface(&context->targetDepthSurface);
    context->targetDepthWidth = 0;
    context->targetDepthHeight = 0;
}

void Dx9RecordDeviceInfo(const D3DADAPTER_IDENTIFIER9& identifier, uint32_t compatFlags, uint64_t videoMemory) {
    if (InterlockedExchange(&s_deviceInfoRecorded, 1))
        return;
    LARGE_INTEGER version = identifier.DriverVersion;
    char text[DX9_DEVICE_INFO_CHARS];
    // Adding half a megabyte before the shift rounds to the nearest: 127.5 MB prints as 128. The
    // last two version parts are padded, so 4.13.1.1240 prints as 4.13.0001.1240.
    StrPrintfA(text, DX9_DEVICE_INFO_CHARS,
               "VendorId    = 0x%04x\r\nDeviceId    = 0x%04x\r\nVersion     = %u.%u.%04u.%04u\r\n"
               "Description = %s\r\nCompat      = 0x%08x\r\nVidMem      = %u MB\r\n",
               unsigned(identifier.VendorId), unsigned(identifier.DeviceId), unsigned(HIWORD(version.HighPart)),
               unsigned(LOWORD(version.HighPart)), unsigned(HIWORD(version.LowPart)), unsigned(LOWORD(version.LowPart)),
               identifier.Description, unsigned(compatFlags), unsigned((videoMemory + 0x80000) >> 20));
    ErrDumpAddSection("DirectX Device Info", text);
}

// Source and destination may be the same array, since each element is read before it is written.
void Vec4Scale(float* destination, const float* source, float factor) {
    for (int i = 0; i < 4; ++i)
        destination[i] = source[i] * factor;
}

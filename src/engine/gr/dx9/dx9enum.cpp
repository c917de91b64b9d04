// Adapter and mode enumeration of dx9int.h: the list of usable adapters with their capability
// flags and video memory, built when Direct3D is bound, and the two enumeration commands.
#include <dxdiag.h>
#include <ddraw.h>
#include <objbase.h>

#include <cwchar>

#include "base/os/win32/osexcept.h"
#include "base/os/win32/oslibrary.h"
#include "base/os/win32/osstr.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/gr/dx9/dx9int.h"

// Samples per antialias level, with level 0 meaning none: level 4 asks for 8 samples. The numbers
// equal the D3DMULTISAMPLE_TYPE values, which lets AddAntialiasLevels cast them directly.
const uint32_t DX_ANTIALIAS_TYPES[5] = {0, 2, 3, 4, 8};

namespace {

// Marks "not measured yet". Zero cannot serve for that, as it is the answer of a measurement that
// found nothing.
const uint32_t DX_VIDMEM_UNKNOWN = 0xFFFFFFFF;
const uint32_t VENDOR_NVIDIA = 0x10DE;
// Quality level for each antialias level, used with nonmaskable multisampling. Levels 3 and 4
// share quality 2, so only levels 1 to 3 differ.
const uint32_t QUALITY_NVIDIA[5] = {0, 0, 1, 2, 2};
// Here levels 1 and 2 share quality 0, and levels 3 and 4 share quality 1.
const uint32_t QUALITY_OTHER[5] = {0, 0, 0, 1, 1};

// The diagnostics provider's class and interface ids, as the DirectX SDK publishes them.
const GUID DX_CLSID_DXDIAG_PROVIDER = {0xA65B8071, 0x3BFE, 0x4213, {0x9A, 0x5B, 0x49, 0x1D, 0xA4, 0x46, 0x1C, 0xA7}};
const GUID DX_IID_DXDIAG_PROVIDER = {0x9C6B4CB0, 0x23F8, 0x49CC, {0xA3, 0xED, 0x45, 0xA5, 0x50, 0x00, 0xA6, 0xA0}};
const GUID DX_IID_DIRECTDRAW7 = {0x15E65EC0, 0x3B9C, 0x11D2, {0xB9, 0x2F, 0x00, 0x60, 0x97, 0x97, 0xEA, 0x5B}};

// The position in this list is the adapter number of the commands. It can differ from the Direct3D
// ordinal, because AddAdapter leaves out unusable adapters; each record keeps its ordinal in
// `adapter`.
TArray<DxAdapterInfo> s_adapters;
// Measured once, for the first adapter that gets that far, then reused for each later record and
// each new enumeration.
uint32_t s_videoMemory = DX_VIDMEM_UNKNOWN;

// The interfaces are kept here rather than in locals of ReadDxDiag, so that the caller can release
// whatever was obtained even when an exception cuts the reading short.
struct DxDiagQuery {
    IDxDiagProvider* provider;
    IDxDiagContainer* root;
    IDxDiagContainer* devices;
    IDxDiagContainer* device;
    uint32_t megabytes;
};

// Runs under OsCallGuarded and returns at the first failure without releasing anything;
// QueryDxDiagVideoMemory does that. `megabytes` then keeps its initial 0.
void ReadDxDiag(void* param) {
    DxDiagQuery* query = static_cast<DxDiagQuery*>(param);
    if (FAILED(CoCreateInstance(DX_CLSID_DXDIAG_PROVIDER, nullptr, CLSCTX_INPROC_SERVER, DX_IID_DXDIAG_PROVIDER,
                                reinterpret_cast<void**>(&query->provider))))
        return;
    DXDIAG_INIT_PARAMS params = {};
    params.dwSize = sizeof(params);
    params.dwDxDiagHeaderVersion = 111;
    params.bAllowWHQLChecks = FALSE;
    if (FAILED(query->provider->Initialize(&params)) || FAILED(query->provider->GetRootContainer(&query->root)))
        return;
    if (FAILED(query->root->GetChildContainer(L"DxDiag_DisplayDevices", &query->devices)) ||
        FAILED(query->devices->GetChildContainer(L"0", &query->device)))
        return;
    VARIANT value;
    // Needed before GetProp, since VariantClear below runs even when GetProp failed and must find
    // a valid variant.
    VariantInit(&value);
    // wcstoul stops at the first character that is not part of a number, so a text such as "512.0
    // MB" gives 512, and one without a leading number gives 0.
    if (SUCCEEDED(query->device->GetProp(L"szDisplayMemoryEnglish", &value)) && value.vt == VT_BSTR && value.bstrVal)
        query->megabytes = uint32_t(wcstoul(value.bstrVal, nullptr, 0));
    VariantClear(&value);
}

// Returns bytes, or 0 when nothing could be read. 512 megabytes become 512 << 20 = 0x20000000; the
// largest that fits is 4095 << 20 = 0xFFF00000, which is also the cap.
uint32_t QueryDxDiagVideoMemory() {
    CoInitialize(nullptr);
    DxDiagQuery query = {};
    if (!OsCallGuarded(ReadDxDiag, &query))
        LogMsg(2, "Exception while retrieving local video memory from dxdiag.");
    // Children go before their parents, and all of them before COM is closed. The query started
    // zeroed, so a step that was never reached has left a null here.
    if (query.device)
        query.device->Release();
    if (query.devices)
        query.devices->Release();
    if (query.root)
        query.root->Release();
    if (query.provider)
        query.provider->Release();
    CoUninitialize();
    // Megabytes beyond 4 GB do not fit the record's word.
    return query.megabytes >= 4096 ? 0xFFF00000u : query.megabytes << 20;
}

typedef HRESULT(WINAPI* DirectDrawCreateProc)(GUID* guid, IDirectDraw** ddraw, IUnknown* outer);

// Fallback measurement through DirectDraw, looked up at run time. Every failure leads to 0, never
// to an error.
uint32_t QueryDirectDrawVideoMemory() {
    HMODULE module = OsLoadSystemLibrary(L"ddraw.dll");
    if (!module)
        return 0;
    uint32_t total = 0;
    DirectDrawCreateProc create = OsGetProc<DirectDrawCreateProc>(module, "DirectDrawCreate");
    IDirectDraw* ddraw = nullptr;
    if (create && SUCCEEDED(create(nullptr, &ddraw, nullptr))) {
        IDirectDraw7* ddraw7 = nullptr;
        if (SUCCEEDED(ddraw->QueryInterface(DX_IID_DIRECTDRAW7, reinterpret_cast<void**>(&ddraw7)))) {
            DDSCAPS2 caps = {};
            // Local video memory only, so system memory that the card can reach is not counted.
            caps.dwCaps = DDSCAPS_LOCALVIDMEM | DDSCAPS_3DDEVICE;
            DWORD totalBytes = 0;
            DWORD freeBytes = 0;
            if (SUCCEEDED(ddraw7->GetAvailableVidMem(&caps, &totalBytes, &freeBytes)))
                total = totalBytes;
            ddraw7->Release();
        }
        ddraw->Release();
    }
    // Unloading comes last: the code behind both Release calls above lives in this module.
    FreeLibrary(module);
    return total;
}

// A compatibility rule overrides any measurement, and the 16 MB rule wins when both are set.
// DirectDraw is asked only when the diagnostics give 0.
uint32_t MeasureVideoMemory(uint32_t compatFlags) {
    if (compatFlags & COMPAT_VIDMEM_16MB)
        return 0x1000000;
    if (compatFlags & COMPAT_VIDMEM_64MB)
        return 0x4000000;
    uint32_t bytes = QueryDxDiagVideoMemory();
    return bytes ? bytes : QueryDirectDrawVideoMemory();
}

// Adds the antialias flags in two attempts: fixed sample counts first, then quality levels of
// nonmaskable multisampling. It adds to record->caps, so the caller must have stored the other
// flags already.
void AddAntialiasLevels(IDirect3D9* d3d, DxAdapterInfo* record, D3DDEVTYPE type) {
    static const uint32_t LEVEL_CAPS[] = {DX_CAPS_ANTIALIAS_1, DX_CAPS_ANTIALIAS_2, DX_CAPS_ANTIALIAS_3,
                                          DX_CAPS_ANTIALIAS_4};
    // Level 0 is skipped, as it needs no support. FALSE in the call asks about full screen use.
    for (uint32_t level = 1; level <= 4; ++level) {
        if (SUCCEEDED(d3d->CheckDeviceMultiSampleType(record->adapter, type, D3DFMT_X8R8G8B8, FALSE,
                                                      D3DMULTISAMPLE_TYPE(DX_ANTIALIAS_TYPES[level]), nullptr)))
            record->caps |= LEVEL_CAPS[level - 1];
    }
    // Level 4 is missing from this test: an adapter that accepts 8 samples but none of the smaller
    // counts still goes on to the quality levels.
    if (record->caps & (DX_CAPS_ANTIALIAS_1 | DX_CAPS_ANTIALIAS_2 | DX_CAPS_ANTIALIAS_3))
        return;
    DWORD quality = 0;
    if (FAILED(d3d->CheckDeviceMultiSampleType(record->adapter, type, D3DFMT_X8R8G8B8, FALSE,
                                               D3DMULTISAMPLE_NONMASKABLE, &quality)))
        return;
    // Level 1 uses quality 0 in both tables, so it is offered as soon as the nonmaskable type is
    // accepted.
    record->caps |= DX_CAPS_ANTIALIAS_1;
    record->qualityMultisampling = 1;
    if (record->vendorId == VENDOR_NVIDIA) {
        record->qualityTable = QUALITY_NVIDIA;
        if (quality >= 1)
            record->caps |= DX_CAPS_ANTIALIAS_2;
        if (quality >= 2)
            record->caps |= DX_CAPS_ANTIALIAS_3;
    } else {
        // Level 2 is not offered here because its table entry equals that of level 1; the next
        // real step is level 3 with quality 1.
        record->qualityTable = QUALITY_OTHER;
        if (quality >= 1)
            record->caps |= DX_CAPS_ANTIALIAS_3;
    }
}

void AddAdapter(IDirect3D9* d3d, uint32_t ordinal, D3DDEVTYPE type) {
    D3DCAPS9 caps;
    if (FAILED(d3d->GetDeviceCaps(ordinal, type, &caps)))
        return;
    // A HAL device must rasterize in hardware, and any other type must not; a mismatch keeps the
    // adapter out of the list.
    if ((type == D3DDEVTYPE_HAL) != !!(caps.DevCaps & D3DDEVCAPS_HWRASTERIZATION))
        return;
    DxAdapterInfo record = {};
    record.adapter = ordinal;
    record.deviceType = type;
    record.userClipPlanes = caps.MaxUserClipPlanes;
    record.pixelShaderVersion = caps.PixelShaderVersion;
    // The smaller limit counts: 8 blend stages with 4 simultaneous textures give 4.
    record.textureStages = caps.MaxTextureBlendStages < caps.MaxSimultaneousTextures ? caps.MaxTextureBlendStages
                                                                                      : caps.MaxSimultaneousTextures;
    record.vertexShaderVersion = caps.VertexShaderVersion;
    // Must come before the first look at compatFlags, which decides the memory size and several
    // capabilities below. The vendor id that AddAntialiasLevels compares is not set in this
    // function either.
    DxApplyCompatRules(&record);
    if (!record.userClipPlanes)
        record.compatFlags |= COMPAT_NO_CLIP_PLANES;
    if (s_videoMemory == DX_VIDMEM_UNKNOWN)
        s_videoMemory = MeasureVideoMemory(record.compatFlags);
    record.videoMemory = s_videoMemory;

    uint32_t flags = DX_CAPS_ALWAYS;
    if (type == D3DDEVTYPE_HAL) {
        flags |= DX_CAPS_HARDWARE_DEVICE;
        if (caps.DevCaps & D3DDEVCAPS_HWRASTERIZATION)
            flags |= DX_CAPS_HARDWARE_RASTER;
        if (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
            flags |= DX_CAPS_HARDWARE_TNL;
    } else if (type == D3DDEVTYPE_REF) {
        flags |= DX_CAPS_REFERENCE;
    }
    if (caps.Caps2 & D3DCAPS2_FULLSCREENGAMMA)
        flags |= DX_CAPS_GAMMA;
    if ((caps.TextureFilterCaps & D3DPTFILTERCAPS_MINFANISOTROPIC) && !(record.compatFlags & COMPAT_NO_ANISOTROPY)) {
        if (caps.MaxAnisotropy >= 4)
            flags |= DX_CAPS_ANISOTROPY_4;
        if (caps.MaxAnisotropy >= 8)
            flags |= DX_CAPS_ANISOTROPY_8;
        if (caps.MaxAnisotropy >= 16)
            flags |= DX_CAPS_ANISOTROPY_16;
    }
    if (caps.TextureFilterCaps & D3DPTFILTERCAPS_MIPFLINEAR)
        flags |= DX_CAPS_TRILINEAR;
    if (caps.CubeTextureFilterCaps & D3DPTFILTERCAPS_MIPFPOINT)
        flags |= DX_CAPS_CUBE_MIPMAP;
    // The version word holds the major number in its second lowest byte and the minor in the
    // lowest, so 0xFFFF0104 is 1.4 and plain comparison orders versions. An adapter with 2.0 gets
    // all three flags.
    if (record.pixelShaderVersion >= 0xFFFF0101)
        flags |= DX_CAPS_PS_11;
    if (record.pixelShaderVersion >= 0xFFFF0104)
        flags |= DX_CAPS_PS_14;
    if (record.pixelShaderVersion >= 0xFFFF0200)
        flags |= DX_CAPS_PS_20;
    if (record.vertexShaderVersion >= 0xFFFE0101)
        flags |= DX_CAPS_VERTEX_SHADERS;
    if ((caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) || !(caps.TextureCaps & D3DPTEXTURECAPS_POW2))
        flags |= DX_CAPS_NON_POW2;
    // Vertex shaders run in software here, so the flags and version 1.1 are set whatever the
    // hardware reports. This stands before the pixel shader test below, which can still take the
    // vertex shader flag away.
    if (record.compatFlags & COMPAT_SOFTWARE_VS_11) {
        ASSERT_MSG(record.compatFlags & COMPAT_DISABLE_HARDWARE_VERTEX_PROCESSING,
                   "device->compatFlags & COMPAT_DISABLE_HARDWARE_VERTEX_PROCESSING");
        flags |= DX_CAPS_VERTEX_SHADERS | DX_CAPS_HARDWARE_TNL;
        record.vertexShaderVersion = 0xFFFE0101;
    }
    // Vertex shaders are only used together with pixel shaders 1.1.
    if ((flags & DX_CAPS_VERTEX_SHADERS) && !(flags & DX_CAPS_PS_11))
        flags &= ~DX_CAPS_VERTEX_SHADERS;
    if (record.compatFlags & COMPAT_NO_PS_11)
        flags &= ~DX_CAPS_PS_11;
    if (record.compatFlags & COMPAT_NO_VERTEX_SHADERS)
        flags &= ~DX_CAPS_VERTEX_SHADERS;
    // Tested after all the removals above, so the constant limits are filled in only when vertex
    // shaders stay enabled. The count is held within 96 and 256: a report of 0 becomes 96, and
    // 1024 becomes 256.
    if (flags & DX_CAPS_VERTEX_SHADERS) {
        flags |= DX_CAPS_VS_CONST_LIMIT;
        record.vertexShaderWord = 128;
        uint32_t constants = caps.MaxVertexShaderConst;
        record.vertexConstants = constants < 96 ? 96 : constants > 256 ? 256 : constants;
    }
    // The assignment must precede AddAntialiasLevels, or it would overwrite the flags added there.
    record.caps = flags;
    if (!(record.compatFlags & COMPAT_NO_ANTIALIAS))
        AddAntialiasLevels(d3d, &record, type);
    s_adapters.Add(record);
}

// The pointer leads into the list, so it holds only until the list is cleared or rebuilt.
const DxAdapterInfo* AdapterAt(uint32_t index) {
    return index < s_adapters.Count() ? &s_adapters[index] : nullptr;
}

// Direct3D and the listed adapter `index` for an enumeration command, or the command's answer
// in `*result` when either is missing.
const DxAdapterInfo* CommandAdapter(uint32_t index, IDirect3D9** d3d, int32_t* result) {
    *d3d = DxGetDirect3D();
    *result = DDI_RESULT_NO_DIRECT3D;
    // `*result` is set ahead of each test, so a null return always carries the matching code.
    // After success it still holds an error code, and callers must look at the pointer only.
    if (!*d3d)
        return nullptr;
    *result = DDI_RESULT_NO_DEVICE;
    return AdapterAt(index);
}

}  // namespace

// Rebuilds the list from scratch, so positions and record pointers from before no longer count.
// Only HAL devices are listed.
void DxEnumAdapters(IDirect3D9* d3d) {
    ASSERT(d3d);
    s_adapters.Clear();
    UINT count = d3d->GetAdapterCount();
    for (UINT ordinal = 0; ordinal < count; ++ordinal)
        AddAdapter(d3d, ordinal, D3DDEVTYPE_HAL);
    s_adapters.SetAlloc(s_adapters.Count(), s_adapters.Count());
}

// Copies the record, so the caller's data survives a rebuild of the list. When the index is out of
// range the destination is left as it was.
bool DxCopyAdapterInfo(uint32_t index, DxAdapterInfo* destination) {
    const DxAdapterInfo* record = AdapterAt(index);
    if (!record)
        return false;
    *destination = *record;
    return true;
}

void Dx9EnumFree() {
    s_adapters.Clear();
}

// Every output is optional: a null pointer skips it, and so does a name buffer of zero capacity.
int32_t DxEnumAdapterCmd(const DdiCmdEnumAdapters* cmd) {
    IDirect3D9* d3d;
    int32_t result;
    const DxAdapterInfo* record = CommandAdapter(cmd->adapter, &d3d, &result);
    if (!record)
        return result;
    D3DADAPTER_IDENTIFIER9 identifier;
    DX_CHECK(d3d->GetAdapterIdentifier(record->adapter, 0, &identifier));
    if (cmd->name && cmd->capacity)
        OsStrToWide(cmd->name, identifier.Description, cmd->capacity);
    if (cmd->caps)
        *cmd->caps = record->caps;
    if (cmd->videoMemory)
        *cmd->videoMemory = record->videoMemory;
    return DDI_RESULT_OK;
}

int32_t DxEnumModeCmd(const DdiCmdEnumModes* cmd) {
    IDirect3D9* d3d;
    int32_t result;
    const DxAdapterInfo* record = CommandAdapter(cmd->adapter, &d3d, &result);
    if (!record)
        return result;
    // The mode number counts within X8R8G8B8 modes, so the count here and the lookup below must
    // use the same format.
    if (cmd->mode >= d3d->GetAdapterModeCount(record->adapter, D3DFMT_X8R8G8B8))
        return DDI_RESULT_OUT_OF_RANGE;
    D3DDISPLAYMODE mode;
    DX_CHECK(d3d->EnumAdapterModes(record->adapter, D3DFMT_X8R8G8B8, cmd->mode, &mode));
    if (cmd->width)
        *cmd->width = mode.Width;
    if (cmd->height)
        *cmd->height = mode.Height;
    // R8G8B8, A8R8G8B8 and X8R8G8B8 have consecutive values, so a range test covers them. The
    // result counts colour bits only: a 32-bit X8R8G8B8 mode reports 24.
    if (cmd->colorBits)
        *cmd->colorBits = (mode.Format >= D3DFMT_R8G8B8 && mode.Format <= D3DFMT_X8R8G8B8) ? 24 : 16;
    if (cmd->refreshRate)
        *cmd->refreshRate = mode.RefreshRate;
    return DDI_RESULT_OK;
}

// The Direct3D 9 back end's internal layer: the adapter record, the device context that every
// device on this interface owns, and the operations the back end's files call on each other.
// Everything here runs on the one thread that Dx9DdiProcess records.
#pragma once

#include <windows.h>

#include <d3d9.h>

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/gr/ddi.h"

struct DxVertexDeclCache;
struct DxDeviceContext;
struct DxTextureState;
struct DxShaderCache;
class DxShaderObject;
struct DxBufferAllocator;
struct DxGeosetBuffers;

// --- Capability flags of an adapter (DxAdapterInfo::caps) ---
const uint32_t DX_CAPS_CUBE_MIPMAP = 0x1;
const uint32_t DX_CAPS_ANISOTROPY_4 = 0x2;
const uint32_t DX_CAPS_ANISOTROPY_8 = 0x4;
const uint32_t DX_CAPS_ANISOTROPY_16 = 0x8;
const uint32_t DX_CAPS_TRILINEAR = 0x10;
const uint32_t DX_CAPS_GAMMA = 0x20;
const uint32_t DX_CAPS_HARDWARE_DEVICE = 0x40;
const uint32_t DX_CAPS_HARDWARE_RASTER = 0x80;
const uint32_t DX_CAPS_HARDWARE_TNL = 0x100;
const uint32_t DX_CAPS_ANTIALIAS_1 = 0x400;
const uint32_t DX_CAPS_ANTIALIAS_2 = 0x800;
const uint32_t DX_CAPS_ANTIALIAS_3 = 0x1000;
const uint32_t DX_CAPS_ANTIALIAS_4 = 0x2000;
const uint32_t DX_CAPS_NON_POW2 = 0x4000;
const uint32_t DX_CAPS_PS_11 = 0x8000;
const uint32_t DX_CAPS_PS_14 = 0x10000;
const uint32_t DX_CAPS_PS_20 = 0x20000;
const uint32_t DX_CAPS_REFERENCE = 0x40000;
const uint32_t DX_CAPS_STENCIL = 0x200000;  // only in GR_METRIC_CAPS
const uint32_t DX_CAPS_VS_CONST_LIMIT = 0x400000;
const uint32_t DX_CAPS_VERTEX_SHADERS = 0x800000;
const uint32_t DX_CAPS_ALWAYS = 0x2000000;

// --- Compatibility flags (DxAdapterInfo::compatFlags) ---
const uint32_t COMPAT_NO_CLIP_PLANES = 0x1;
const uint32_t COMPAT_OWN_SET_CURSOR = 0x2;
const uint32_t COMPAT_NO_ANISOTROPY = 0x10;
const uint32_t COMPAT_DISABLE_HARDWARE_VERTEX_PROCESSING = 0x40;
const uint32_t COMPAT_NO_ANTIALIAS = 0x200;
const uint32_t COMPAT_NO_PS_11 = 0x800;
const uint32_t COMPAT_NO_RESET = 0x2000;
const uint32_t COMPAT_WINDOWED_D16 = 0x4000;
const uint32_t COMPAT_NO_VERTEX_SHADERS = 0x10000;
const uint32_t COMPAT_WINDOWED_AS_FULLSCREEN = 0x40000;
const uint32_t COMPAT_NO_ADAPTER_INFO = 0x400000;
const uint32_t COMPAT_SOFTWARE_VS_11 = 0x4000000;
const uint32_t COMPAT_VIDMEM_16MB = 0x8000000;
const uint32_t COMPAT_VIDMEM_64MB = 0x10000000;

// --- Settings bits of DDI_CMD_SET_SETTINGS ---
const uint32_t DX_SETTINGS_COLOR_BITS = 0x1;
const uint32_t DX_SETTINGS_CLIP_PLANES = 0x2;
const uint32_t DX_SETTINGS_FPS_LIMIT = 0x10;
const uint32_t DX_SETTINGS_GAMMA = 0x20;
const uint32_t DX_SETTINGS_RESTORE = 0x80;
const uint32_t DX_SETTINGS_PLACEMENT = 0x400;
const uint32_t DX_SETTINGS_SHADERS = 0x1000;
const uint32_t DX_SETTINGS_SIZE = 0x2000;
const uint32_t DX_SETTINGS_TEXTURE_DETAIL = 0x8000;
const uint32_t DX_SETTINGS_TITLE = 0x10000;
const uint32_t DX_SETTINGS_STYLE_CHANGED = 0x80000;
const uint32_t DX_SETTINGS_FULL_PATH = 0x2B8D;
const uint32_t DX_SETTINGS_DISPLAY_CHANGE = 0x2005;

// Messages of the back end's own that the OS input layer receives with zero arguments.
const UINT DX_MSG_DRIVER_ERROR = 0x8000;
const UINT DX_MSG_DEVICE_RESET = 0x8001;

// One usable adapter, built by the enumeration and the compatibility rules; a device context
// embeds a copy.
struct DxAdapterInfo {
    uint32_t adapter;  // Direct3D ordinal
    uint32_t compatFlags;
    uint32_t deviceType;  // D3DDEVTYPE_HAL
    uint32_t caps;
    uint32_t deviceId;
    uint32_t vendorId;
    uint32_t userClipPlanes;
    uint32_t vertexConstants;  // 96 to 256; 0 without vertex shaders
    uint32_t vertexShaderWord;  // 128 with vertex shaders
    uint32_t qualityMultisampling;
    const uint32_t* qualityTable;  // level to quality, with qualityMultisampling
    uint32_t cardValueA;
    uint32_t cardValueB;
    uint32_t pixelShaderVersion;
    uint32_t textureStages;
    wchar_t vendorName[32];
    uint32_t vertexShaderVersion;
    uint32_t videoMemory;  // bytes
};

struct DxPlane {
    float v[4];
};

// Texture stages whose sampler and texture-stage states are cached; stage 7 is only ever reset.
const uint32_t DX_CACHED_STAGES = 7;
const uint32_t SHADER_MAX_VS_CONST = 53;
const uint32_t SHADER_MAX_PS_CONST = 8;

// What the device holds of the states that state blocks set, and of the shader constants: a set
// mask bit means the device holds the cached value, a clear bit that it holds the default.
struct DxStateCache {
    uint32_t renderMask[2];
    uint32_t renderValue[64];
    uint32_t samplerMask[DX_CACHED_STAGES];
    uint32_t samplerValue[DX_CACHED_STAGES][32];
    uint32_t stageMask[DX_CACHED_STAGES];
    uint32_t stageValue[DX_CACHED_STAGES][32];
    float vertexConst[SHADER_MAX_VS_CONST][4];
    float pixelConst[SHADER_MAX_PS_CONST][4];
    IDirect3DPixelShader9* pixelShader;  // the one set on the device, not owned
};

// One light slot as DDI_CMD_SET_LIGHT fills it: 56 bytes.
struct DxLight {
    uint32_t type;  // GR_LIGHT_DIRECTIONAL 0 or GR_LIGHT_OMNI 1
    float position[3];  // the direction of a directional light
    float color[4];  // red, green, blue, 0
    float secondColor[4];  // red, green, blue, 0
    float invFar32;  // 32 / far distance
    float farDist;  // at most 1e19
};
static_assert(sizeof(DxLight) == 56, "light slot size");

const uint32_t DX_LIGHT_SLOTS = 32;

// The stream and index buffers currently set on the device, so that unchanged ones are not set again.
struct DxSelectedBuffers {
    IDirect3DVertexBuffer9* vertexBuffer;
    uint32_t stride;
    IDirect3DIndexBuffer9* indexBuffer;
};

// What is set on the device for drawing (the draw batch's record), so that unchanged state is not
// sent again; the batch forgets what points into its own memory when it ends.
struct DxSelected {
    float eye[4];
    const DdiCmdDrawMaterial* material;
    uint32_t colorWrite;
    uint32_t textureFactor;
    uint32_t depthBias;
    uint32_t depthFunc;
    uint32_t depthWrite;
    uint32_t depthTest;
    uint32_t viewId;
    const DdiCmdDrawPart* item;
    float ambient[4];
    uint32_t dirCount;
    uint32_t dir[8];
    uint32_t omniCount;
    uint32_t omni[8];
    uint32_t itemFlags;
    float projection[16];
    float view[16];
    float viewProj[16];
    uint32_t pass;
    const DdiCmdDrawShader* shader;
    uint32_t samplerCount;
    uint32_t texCoordCount;
    uint32_t slots[54];
    uint32_t ambientColor;
    uint32_t ambientSet;
};

struct DxDeviceContext {
    uint32_t clipPlanes;
    uint32_t deviceId;
    uint32_t depthDisabled;
    DxAdapterInfo adapter;
    IDirect3DDevice9* device;
    uint32_t devLost;
    uint32_t drawInBatch;
    uint32_t driverError;
    uint32_t frameCounter;
    uint32_t videoMemoryAtReset;
    uint32_t frameResourceBytes;
    uint32_t inScene;
    uint32_t skinningMatrixLimit;
    uint32_t multisampleType;
    uint32_t multisampleQuality;
    void* perfDisplay;
    uint32_t shaderLevel;
    uint32_t softwareVertexProcessing;
    uint32_t stencil;
    uint32_t filtering;
    TArray<DxPlane> clipPlaneArray{16};
    uint32_t clipPlaneViewId;
    IDirect3DSurface9* backBuffer;
    D3DSURFACE_DESC backBufferDesc;
    IDirect3DSurface9* depthSurface;
    IDirect3DSurface9* targetDepthSurface;
    uint32_t targetDepthWidth;
    uint32_t targetDepthHeight;
    uint32_t depthFormat;
    D3DDISPLAYMODE desktopMode;
    RECT workArea;
    D3DDISPLAYMODE displayMode;
    uint64_t lastPresentTime;
    uint32_t frameTimeCap;
    uint32_t devMode;
    RECT windowRect;
    RECT frameBorders;  // widths of the frame around the client area
    HMONITOR monitor;
    IDirect3DSurface9* resolveSurface;
    uint32_t resolveWidth;
    uint32_t resolveHeight;
    uint32_t resolveFormat;
    uint32_t devRenderTarget;
    float viewport[4];
    HWND devWindow;
    uint32_t deferredSettings;
    STICKYKEYS stickyKeys;
    HCURSOR cursor;
    uint32_t cursorHotspotX;
    uint32_t cursorHotspotY;
    uint32_t cursorTextureId;
    DxVertexDeclCache* vertexDecls;
    DxTextureState* textures;  // the texture records (dx9texture.cpp)
    DxStateCache states;  // dx9state.cpp
    DxShaderCache* shaderCache;  // made by the first state reset (dx9state.cpp)
    TArray<DxShaderObject*> shaderArray{64};  // material shader objects by shader id (dx9shader.cpp)
    IDirect3DVertexShader9* vertexShader;  // the one set for drawing, owned by the shader cache
    uint32_t vertexFvf;  // the vertex format whose declaration is set for drawing, 0 none
    DxSelected selected;  // dx9draw.cpp
    // Haze (DDI_CMD_SET_HAZE and DDI_CMD_SET_HAZE_HEIGHT), read by the draws' shaders.
    uint32_t hazeOn;
    float hazeColor[4];  // red, green, blue, 1
    uint32_t hazeColorWord;
    float hazeVector[4];  // start, end, 1 / (end - start), end / (end - start)
    uint32_t hazeHeightOn;
    float hazeHeightVector[4];  // lower, 1 / (2 (upper - lower)), 1 / (upper - lower), upper / (upper - lower)
    DxLight lights[DX_LIGHT_SLOTS];
    DxBufferAllocator* bufferAllocator;  // made by the first draw that needs a buffer
    DxGeosetBuffers* geosetBuffers;  // the buffers kept per geoset id
    DxSelectedBuffers selectedBuffers;
};

// --- The core's services (the table copied from the last DDI_CMD_CREATE_DEVICE) ---
const DdiCallbacks& IDxCallbacks();
void IDxSetCallbacks(const DdiCallbacks* callbacks);
// `metric` of the device's current mode into `*value`; false, `*value` untouched, when unset.
bool IDxGetMetric(const DxDeviceContext* context, uint32_t metric, uint32_t* value);
// `metric` of the current mode, or `fallback` when it is unset.
uint32_t IDxGetMetricOr(const DxDeviceContext* context, uint32_t metric, uint32_t fallback);
void IDxSetMetric(const DxDeviceContext* context, uint32_t metric, uint32_t value, bool markPending);

// --- Binding, fatal results and vertex formats (dx9bind.cpp, dx9fvf.cpp) ---
IDirect3D9* DxGetDirect3D();
uint32_t DxBindAddRef();
void DxBindRelease();
[[noreturn]] void DxCheckFailed(HRESULT error, const char* file, uint32_t line);
#define DX_CHECK(call)                                     \
    do {                                                   \
        HRESULT dxCheckResult = (call);                    \
        if (FAILED(dxCheckResult))                         \
            DxCheckFailed(dxCheckResult, __FILE__, __LINE__); \
    } while (0)
uint32_t Dx9FvfFromGr(uint32_t grfvf);
void Dx9SetVertexFormat(DxDeviceContext* context, uint32_t fvf);
void Dx9VertexDeclCacheFree(DxDeviceContext* context);
// Back-end FVF bits Direct3D never sees.
const uint32_t D3DFVF_TANGENT = 0x10000;
const uint32_t D3DFVF_BITANGENT = 0x20000;
const uint32_t D3DFVF_TANGENT_FRAME = 0x40000;

// --- Compatibility rules (dx9compat.cpp) ---
struct DxCompatKey {
    uint32_t vendorId;
    uint32_t deviceId;
    uint64_t driverVersion;  // four 16-bit parts, the highest first
    uint32_t windowsVersion;  // GetVersion's low word: major | minor << 8
};
struct DxCompatResult {
    uint32_t compatFlags;
    uint32_t cardValueA;
    uint32_t cardValueB;
    wchar_t vendorName[32];
};
// The compatibility flags (0x1 always among them), card values and vendor name of `key`.
void DxCompatLookup(const DxCompatKey& key, DxCompatResult* result);
// Fills `record`'s compatibility flags, PCI ids, card values and vendor name for its adapter.
void DxApplyCompatRules(DxAdapterInfo* record);

// --- Adapters and modes (dx9enum.cpp) ---
void DxEnumAdapters(IDirect3D9* d3d);
bool DxCopyAdapterInfo(uint32_t index, DxAdapterInfo* destination);
void Dx9EnumFree();
int32_t DxEnumAdapterCmd(const DdiCmdEnumAdapters* cmd);
int32_t DxEnumModeCmd(const DdiCmdEnumModes* cmd);
// Multisample type of each antialiasing level 0 to 4.
extern const uint32_t DX_ANTIALIAS_TYPES[5];

// --- Device lifecycle (dx9device.cpp) ---
int32_t DxCreateDeviceCmd(DxDeviceContext* context, const DdiCmdCreateDevice* cmd);
int32_t DxDestroyDeviceCmd(DxDeviceContext* context);
int32_t DxResetDeviceCmd(DxDeviceContext* context);
int32_t DxBeginScene(DxDeviceContext* context);
void DxEndScene(DxDeviceContext* context);
uint32_t DxDeviceRestore(DxDeviceContext* context);
void DxReleaseSurfaces(DxDeviceContext* context, bool full);
void DxReleaseResources(DxDeviceContext* context, bool full);
// The number of devices whose mode is not hidden.
uint32_t& IDxVisibleWindowCount();
// A settings application or destroy is under way.
bool& IDxUpdating();
// Writes GR_METRIC_CAPS of the current mode from the capability flags.
void IDxWriteCapsMetric(DxDeviceContext* context);
// Writes the four floats of `source` multiplied by `factor` to `destination`, which may be
// `source` itself.
void Vec4Scale(float* destination, const float* source, float factor);

// --- Device window (dx9window.cpp) ---
uint32_t DxCreateWindow(DxDeviceContext* context);
void DxSetWindowStyle(DxDeviceContext* context);
void DxPlaceWindow(DxDeviceContext* context, uint32_t flags);
void DxMoveWindow(DxDeviceContext* context);
int32_t DxDestroyWindowCmd(DxDeviceContext* context);
int32_t DxGetWindowCmd(DxDeviceContext* context, const DdiCmdGetWindow* cmd);
int32_t DxWindowInputCmd(DxDeviceContext* context, const DdiCmdWindowInput* cmd);
// The system is Windows 9x (ANSI window functions).
bool IDxIsWin9x();

// --- Settings, frame end and clip planes (dx9settings.cpp) ---
uint32_t DxApplySettings(DxDeviceContext* context, uint32_t flags);
int32_t DxSetSettingsCmd(DxDeviceContext* context, const DdiCmdSetSettings* cmd);
int32_t DxEndFrameCmd(DxDeviceContext* context, const DdiCmdEndFrame* cmd);
int32_t DxSetClipPlanesCmd(DxDeviceContext* context, const DdiCmdSetClipPlanes* cmd);
int32_t DxSetClipPlanes(DxDeviceContext* context, const float* matrix);
// DxSetClipPlanes through `matrix` (null only with DDI_INVALID_ID), remembering the view it was for.
int32_t DxSetClipPlanesForView(DxDeviceContext* context, const float* matrix, uint32_t frustumId);
// Inverts the row-major 4 x 4 matrix `m` in place; one whose determinant is at most 1e-8 in size
// becomes the zero matrix.
void MatrixInvert4(float* m);
int32_t DxDisableCapsCmd(DxDeviceContext* context, const DdiCmdDisableCaps* cmd);
int32_t DxGetAdapterInfoCmd(DxDeviceContext* context, const DdiCmdGetAdapterInfo* cmd);
void DxRefreshDesktopMode(DxDeviceContext* context);
void DxSetGammaRamp(DxDeviceContext* context);
// The gamma ramp for `gamma` (16.16 fixed point, 0 standing for 1.0), before the change against the
// current ramp.
void DxBuildGammaRamp(uint32_t gamma, D3DGAMMARAMP* ramp);

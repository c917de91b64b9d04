// The device driver interface between the graphics core and its back ends: command buffers of
// {u32 size, u32 type, payload} that a device flushes to its back end's entry, the results the
// back end answers, the ids by which it names the core's objects and the table of core services
// it calls back. The core writes the commands; the Direct3D 9 back end (engine/gr/dx9) and the
// null back end read them. Both sides run in one process on one thread, so addresses travel as
// they are.
#pragma once

#include <cstdint>

// --- Commands ---

enum EDdiCmd : uint32_t {
    DDI_CMD_CLEAR = 0,
    DDI_CMD_SET_CLIP_PLANES = 1,
    DDI_CMD_DESTROY_WINDOW = 2,
    DDI_CMD_COPY_RENDER_TARGET = 3,
    DDI_CMD_SET_CURSOR = 4,
    DDI_CMD_DESTROY_DEVICE = 5,
    DDI_CMD_DISABLE_CAPS = 6,
    DDI_CMD_GET_ADAPTER_INFO = 7,
    DDI_CMD_GET_WINDOW = 8,
    DDI_CMD_SET_HAZE = 9,
    DDI_CMD_SET_HAZE_HEIGHT = 10,
    DDI_CMD_WINDOW_INPUT = 11,
    DDI_CMD_CREATE_DEVICE = 12,
    DDI_CMD_RESET_DEVICE = 13,
    DDI_CMD_SHOW_PERF_HUD = 14,
    DDI_CMD_END_FRAME = 15,
    DDI_CMD_READ_BACK_BUFFER = 16,
    DDI_CMD_SET_SETTINGS = 17,
    DDI_CMD_SET_RENDER_TARGET = 18,
    DDI_CMD_SET_VIEWPORT = 20,
    DDI_CMD_DRAW_BATCH = 21,
    DDI_CMD_DRAW_MATERIAL = 22,
    DDI_CMD_DRAW_DYNASET = 23,
    DDI_CMD_DRAW_GEOSET = 24,
    DDI_CMD_DRAW_SHADER = 25,
    DDI_CMD_ENUM_ADAPTERS = 26,
    DDI_CMD_ENUM_MODES = 27,
    DDI_CMD_RELEASE = 28,
    DDI_CMD_SET_LIGHT = 29,
    DDI_CMD_PERF_HUD = 30,
    DDI_CMD_VALIDATE_MATERIAL = 32,
    DDI_CMD_TEXTURE_UPDATE = 33,
    DDI_CMD_TEXTURE_REPLACE = 34,
    DDI_CMDS = 35,
};

enum EDdiResult : int32_t {
    DDI_RESULT_OK = 0,
    DDI_RESULT_SETTINGS_FAILED = 1,
    DDI_RESULT_DEVICE_LOST = 2,
    DDI_RESULT_DRIVER_ERROR = 3,
    DDI_RESULT_NO_DEVICE = 4,
    DDI_RESULT_NO_DIRECT3D = 5,
    DDI_RESULT_OUT_OF_RANGE = 6,
    DDI_RESULT_UNSUPPORTED = 7,
    DDI_RESULT_OUT_OF_VIDEO_MEMORY = 8,
    DDI_RESULT_FAILED = 9,
};

// The back ends' entry: runs the `byteCount` bytes of commands at `buffer` for device `deviceId`.
typedef int32_t (*DdiProcessProc)(uint32_t deviceId, uint32_t byteCount, const void* buffer);

// Every command starts with this header; `size` counts the header.
struct DdiCmdHeader {
    uint32_t size;
    uint32_t type;
};

const uint32_t DDI_CMD_HEADER_BYTES = 8;

// Payloads of the commands, field by field after the header. Records that hold an address have
// their i686 sizes only there.
struct DdiCmdClear {
    DdiCmdHeader hdr;
    uint32_t flags;  // 1 colour target, 2 depth, 4 stencil
    uint32_t color;  // A8R8G8B8
};

struct DdiCmdSetClipPlanes {
    DdiCmdHeader hdr;
    uint32_t applyNow;
    uint32_t count;
    float planes[1][4];  // `count` planes follow
};

struct DdiCmdDisableCaps {
    DdiCmdHeader hdr;
    uint32_t disabledDevCaps;
};

struct DdiCmdGetAdapterInfo {
    DdiCmdHeader hdr;
    uint32_t* flag;
    uint32_t capacity;  // characters
    wchar_t* buffer;
};

struct DdiCmdGetWindow {
    DdiCmdHeader hdr;
    void** window;
};

struct DdiCmdWindowInput {
    DdiCmdHeader hdr;
    uint32_t command;
    uint32_t a;
    uint32_t b;
};

struct DdiCmdCreateDevice {
    DdiCmdHeader hdr;
    uint32_t adapter;
    const struct DdiCallbacks* callbacks;
};

struct DdiCmdEndFrame {
    DdiCmdHeader hdr;
    uint32_t skipPresenting;
};

struct DdiCmdSetSettings {
    DdiCmdHeader hdr;
    uint32_t settings;
};

struct DdiCmdDrawBatch {
    DdiCmdHeader hdr;
    uint32_t ambient;
    uint32_t batchBytes;  // the whole batch, header and sub-commands
};

struct DdiCmdEnumAdapters {
    DdiCmdHeader hdr;
    uint32_t adapter;
    uint32_t capacity;  // characters
    wchar_t* name;
    uint32_t* caps;
    uint32_t* videoMemory;
};

struct DdiCmdEnumModes {
    DdiCmdHeader hdr;
    uint32_t adapter;
    uint32_t mode;
    uint32_t* width;
    uint32_t* height;
    uint32_t* colorBits;
    uint32_t* refreshRate;
};

struct DdiCmdRelease {
    DdiCmdHeader hdr;
    uint32_t type;
    uint32_t id;
};

struct DdiCmdTextureReplace {
    DdiCmdHeader hdr;
    uint32_t id;
    uint32_t change[4];
};

#if defined(__i386__)
static_assert(sizeof(DdiCmdGetAdapterInfo) == 20, "i686 record size");
static_assert(sizeof(DdiCmdGetWindow) == 12, "i686 record size");
static_assert(sizeof(DdiCmdCreateDevice) == 16, "i686 record size");
static_assert(sizeof(DdiCmdEnumAdapters) == 28, "i686 record size");
static_assert(sizeof(DdiCmdEnumModes) == 32, "i686 record size");
#endif
static_assert(sizeof(DdiCmdClear) == 16 && sizeof(DdiCmdRelease) == 16 && sizeof(DdiCmdWindowInput) == 20,
              "command sizes");
static_assert(sizeof(DdiCmdTextureReplace) == 28 && sizeof(DdiCmdDrawBatch) == 16, "command sizes");

// --- Ids ---

enum EDdiIdType : uint32_t {
    DDI_TYPE_TEXTURE_LIST = 0,
    DDI_TYPE_DEVICE = 1,
    DDI_TYPE_DYNAMIC = 2,
    DDI_TYPE_FRUSTUM = 3,
    DDI_TYPE_GEOSET = 4,
    DDI_TYPE_MODEL = 5,
    DDI_TYPE_PERF_GRAPH = 6,
    DDI_TYPE_MATERIAL = 7,
    DDI_TYPE_MATERIAL_SUB_A = 8,
    DDI_TYPE_MATERIAL_SUB_B = 9,
    DDI_TYPE_TEXTURE = 10,
    DDI_IDS = 11,
};

const uint32_t DDI_INVALID_ID = 0xFFFFFFFF;

// --- Device metrics, modes and counters the back end reads and writes ---

enum EGrMode : uint32_t {
    GR_MODE_FULLSCREEN = 0,
    GR_MODE_HIDDEN = 1,
    GR_MODE_WINDOWED = 2,
    GR_MODES = 3,
};

enum EGrMetric : uint32_t {
    GR_METRIC_COLOR_BITS = 0,
    GR_METRIC_DIALOG_MODE = 2,
    GR_METRIC_FPS_LIMIT = 3,
    GR_METRIC_GAMMA = 4,
    GR_METRIC_ANTIALIAS = 5,
    GR_METRIC_WINDOW_X = 6,
    GR_METRIC_WINDOW_Y = 7,
    GR_METRIC_REFRESH_RATE = 8,
    GR_METRIC_SHADER_LEVEL = 9,
    GR_METRIC_WIDTH = 10,
    GR_METRIC_HEIGHT = 11,
    GR_METRIC_ANISOTROPIC = 12,
    GR_METRIC_TEXTURE_DETAIL = 13,
    GR_METRIC_FILTERING = 14,
    GR_METRIC_VSYNC = 15,
    GR_METRIC_WINDOW_STYLE = 16,
    GR_METRIC_DEVICE_ID = 17,
    GR_METRIC_VENDOR_ID = 18,
    GR_METRIC_CAPS = 19,
    GR_METRIC_CARD_VALUE_A = 20,
    GR_METRIC_CARD_VALUE_B = 21,
    GR_METRIC_DESKTOP_REFRESH = 22,
    GR_METRIC_VIDEO_MEMORY = 25,
    GR_METRICS = 26,
};

enum EGrCounter : uint32_t {
    GR_COUNTER_DRAW_CALLS = 2,
    GR_COUNTER_MATERIALS = 6,
    GR_COUNTER_MATERIAL_PASSES = 7,
    GR_COUNTER_VERTICES_HARDWARE_TRANSFORM = 14,
    GR_COUNTER_VERTICES_SOFTWARE_TRANSFORM = 15,
    GR_COUNTER_VIDMEM_RESOURCES = 16,
    GR_COUNTER_VIDMEM_TOTAL = 17,
    GR_COUNTERS = 18,
};

// Vertex-format bits of the graphics core; texture-coordinate sets take bits 0x100 to 0x8000.
const uint32_t GR_FVF_POSITION = 0x1;
const uint32_t GR_FVF_GROUP = 0x2;
const uint32_t GR_FVF_NORMAL = 0x4;
const uint32_t GR_FVF_DIFFUSE = 0x8;
const uint32_t GR_FVF_TANGENT = 0x10;
const uint32_t GR_FVF_BITANGENT = 0x20;
const uint32_t GR_FVF_TANGENT_FRAME = 0x40;
const uint32_t GR_FVF_TEXCOORD_MASK = 0xFF00;

// --- The core's services, in the order of the table handed over with DDI_CMD_CREATE_DEVICE ---

typedef void (*DdiProc)();  // a slot whose service the back end does not call through this table

struct DdiCallbacks {
    DdiProc materialGetLayerTextures;  // 0
    DdiProc doNothing;                 // 1
    DdiProc deviceGetConstants;        // 2
    // False, leaving `*value` alone, when `metric` is not set for the device's current mode.
    bool (*deviceGetMetric)(uint32_t deviceId, uint32_t metric, uint32_t* value);  // 3
    // The core's current display mode; false when none is chosen yet.
    bool (*deviceGetMode)(uint32_t deviceId, uint32_t* mode);  // 4
    // The window the device window is to be a child of, or null.
    void* (*deviceGetParentWindow)(uint32_t deviceId);  // 5
    // The device title, "Untitled" when none was given.
    const char* (*deviceGetTitle)(uint32_t deviceId);  // 6
    // Stores `value` for `metric` of `mode`; raises its settings bits when `markPending` and the
    // mode is the current one.
    void (*deviceSetModeMetric)(uint32_t deviceId, uint32_t mode, uint32_t metric, uint32_t value,
                                uint32_t markPending);  // 7
    // Makes `mode` current; `markAll` raises every settings bit but 0x80000.
    void (*deviceSetMode)(uint32_t deviceId, uint32_t mode, uint32_t markAll);  // 8
    // The device was reset: the next end of frame skips presenting.
    void (*deviceNotifyReset)(uint32_t deviceId);  // 9
    DdiProc dynasetGetFormat;          // 10
    DdiProc dynasetGetIndexCount;      // 11
    DdiProc dynasetGetVertexCount;     // 12
    DdiProc dynasetFill;               // 13
    DdiProc fvfCalcVertexDepths;       // 14
    DdiProc convertFvf;                // 15
    DdiProc geosetGetIndices;          // 16
    DdiProc geosetGetVertices;         // 17
    // The back end has made its own object for id `id` of `type` on device `deviceId`.
    void (*idNotifyCreated)(uint32_t deviceId, uint32_t type, uint32_t id);  // 18
    DdiProc modelGetUserData;          // 19
    // Adds `amount` to `counter` of the current period.
    void (*perfAddCounter)(uint32_t counter, uint32_t amount);  // 20
    DdiProc perfGraphGetDesc;          // 21
    DdiProc perfGraphSetToggles;       // 22
    DdiProc shaderGetStageDefs;        // 23
    DdiProc materialConstGet;          // 24
    DdiProc materialConstName;         // 25
    DdiProc materialGetShaderData;     // 26
    DdiProc materialServiceA;          // 27
    DdiProc materialServiceB;          // 28
    DdiProc materialHasShaderData;     // 29
    DdiProc textureTransferDone;       // 30
    DdiProc textureBltLevel;           // 31
    DdiProc textureBltRect;            // 32
    DdiProc textureCubeBlt;            // 33
    DdiProc textureGetDesc;            // 34
    DdiProc textureGetFormat;          // 35
    DdiProc textureGetType;            // 36
    DdiProc textureExists;             // 37
    // The view and projection of a view snapshot as 4x4 row-vector matrices, and its eye point.
    void (*frustumGetMatrices)(uint32_t frustumId, float view[16], float projection[16], float eye[3]);  // 38
    DdiProc modelGetDepthPlanes;       // 39
    DdiProc modelGetPartMatrices;      // 40
    DdiProc modelGetPartMatrices4x4;   // 41
    DdiProc modelGetTexMatrices2x2;    // 42
    DdiProc modelGetTexMatrices4x4;    // 43
};

const uint32_t DDI_CALLBACKS = 44;
static_assert(sizeof(DdiCallbacks) == DDI_CALLBACKS * sizeof(void*), "one address per slot");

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

// Interface 1, the Direct3D 9 back end (engine/gr/dx9): runs every command of the `byteCount`
// bytes at `buffer` on the context of device `deviceId` and answers the last command's result,
// device lost and driver errors answered as 0. A command whose size is below 8 or runs past the
// end of the buffer ends the walk with DDI_RESULT_FAILED. A call from a second thread while the
// first holds a device is a fatal assertion.
int32_t Dx9DdiProcess(uint32_t deviceId, uint32_t byteCount, const void* buffer);
// Interface 2, the null back end: answers DDI_RESULT_UNSUPPORTED to every buffer and reads nothing.
int32_t NullDdiProcess(uint32_t deviceId, uint32_t byteCount, const void* buffer);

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

// The sub-commands of a draw batch, which follow its header in the same queue.
struct DdiCmdDrawShader {
    DdiCmdHeader hdr;
    uint32_t shaderId;
    uint32_t shaderFlags;
};

struct DdiCmdDrawMaterial {
    DdiCmdHeader hdr;
    uint32_t materialId;  // the collage
    float nearestDistance;  // of the batch's parts with this material
};

// One parameter of a model part: an object address and four floats.
struct DdiPartParam {
    const void* key;
    float value[4];
};

// DDI_CMD_DRAW_DYNASET or DDI_CMD_DRAW_GEOSET: one model part with the last shader and material.
struct DdiCmdDrawPart {
    DdiCmdHeader hdr;
    uint32_t modelId;
    uint32_t partIndex;
    int32_t geometryId;  // the dynaset, respectively the geoset
    int32_t frustumId;
    uint32_t materialFlags;
    uint32_t color;  // ARGB, halved for materials that draw at double brightness
    uint32_t stateGroup;  // parts of one group share their render state
    uint32_t lightSelection;
    const DdiPartParam* params;  // sorted by key, read while the buffer runs
    uint32_t paramCount;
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

struct DdiCmdCopyRenderTarget {
    DdiCmdHeader hdr;
    uint32_t textureId;  // receives the back buffer
};

struct DdiCmdValidateMaterial {
    DdiCmdHeader hdr;
    uint32_t shaderId;
};

struct DdiCmdSetCursor {
    DdiCmdHeader hdr;
    uint32_t textureId;  // DDI_INVALID_ID: no cursor
    uint32_t hotX;
    uint32_t hotY;
};

struct DdiCmdSetRenderTarget {
    DdiCmdHeader hdr;
    uint32_t textureId;  // DDI_INVALID_ID: the back buffer
    uint32_t useDepthBuffer;
};

struct DdiCmdSetHaze {
    DdiCmdHeader hdr;
    uint32_t color;  // A8R8G8B8
    float start;
    float end;
    uint32_t inFrame;  // not read
};

struct DdiCmdSetHazeHeight {
    DdiCmdHeader hdr;
    float lower;
    float upper;
    uint32_t inFrame;  // not read
};

struct DdiCmdSetViewport {
    DdiCmdHeader hdr;
    float x0;  // fractions of the target, y from the bottom edge
    float y0;
    float x1;
    float y1;
    uint32_t applyNow;
};

// DDI_CMD_SET_LIGHT: a light into one of the back end's 32 slots.
struct DdiCmdSetLight {
    DdiCmdHeader hdr;
    uint32_t slot;
    uint32_t type;  // GR_LIGHT_DIRECTIONAL 0, GR_LIGHT_OMNI 1
    float color[3];  // blue, green, red
    float secondColor[3];  // blue, green, red
    float position[3];  // the direction of a directional light
    float nearDist;
    float farDist;
};

// The back end hands the back buffer to the core's read-back: `source` (null when it has no image)
// of `sourceFormat`, `sourceDims` {width, height}, rows `sourcePitch` bytes apart, into `dest` of
// `destFormat` and `destDims`.
typedef void (*DdiReadBackProc)(void* dest, uint32_t destFormat, const uint32_t destDims[2], const void* source,
                                uint32_t sourceFormat, const uint32_t sourceDims[2], uint32_t sourcePitch);

struct DdiCmdReadBackBuffer {
    DdiCmdHeader hdr;
    DdiReadBackProc callback;
    uint32_t format;
    uint32_t width;
    uint32_t height;
    void* dest;
};

struct DdiCmdPerfHud {
    DdiCmdHeader hdr;
    uint32_t graphId;
    const float* values;  // one per series, read while the buffer runs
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
static_assert(sizeof(DdiCmdPerfHud) == 16, "i686 record size");
static_assert(sizeof(DdiCmdReadBackBuffer) == 28, "i686 record size");
static_assert(sizeof(DdiCmdDrawPart) == 48, "i686 record size");
#endif
static_assert(sizeof(DdiCmdClear) == 16 && sizeof(DdiCmdRelease) == 16 && sizeof(DdiCmdWindowInput) == 20,
              "command sizes");
static_assert(sizeof(DdiCmdSetHaze) == 24 && sizeof(DdiCmdSetHazeHeight) == 20 && sizeof(DdiCmdSetViewport) == 28 &&
                  sizeof(DdiCmdSetLight) == 60,
              "command sizes");
static_assert(sizeof(DdiCmdTextureReplace) == 28 && sizeof(DdiCmdDrawBatch) == 16, "command sizes");
static_assert(sizeof(DdiCmdDrawShader) == 16 && sizeof(DdiCmdDrawMaterial) == 16, "command sizes");
static_assert(sizeof(DdiCmdSetCursor) == 20 && sizeof(DdiCmdSetRenderTarget) == 16 && sizeof(DdiCmdCopyRenderTarget) == 12 &&
                  sizeof(DdiCmdValidateMaterial) == 12,
              "command sizes");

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

struct GrMatrix;

// One stage of a material pass as the core describes it to the back end. A pass is a run of
// stages ended by a terminator record whose alphaOp is DDI_STAGE_TERMINATOR.
struct DdiStageDef {
    int32_t argMask;
    int32_t colorOp;
    int32_t alphaOp;
    int32_t texFlags;
    int32_t texLayer;
    int32_t texArray;
    int32_t texTransform;
    int32_t pixelProgram;
    int32_t vertexProgram;
};

const int32_t DDI_STAGE_TERMINATOR = 24;

struct DdiCallbacks {
    // The texture ids of collage `collageId`, refreshed first: `*count` of them at `*ids`.
    void (*materialGetLayerTextures)(uint32_t collageId, uint32_t* count, const uint32_t** ids);  // 0
    void (*doNothing)();  // 1
    // The device's shader constants: `*count` entries of four floats at `*constants`.
    void (*deviceGetConstants)(uint32_t deviceId, uint32_t* count, const float** constants);  // 2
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
    // The back end counted a frame of its own: the next end of frame skips presenting.
    void (*deviceNotifyReset)(uint32_t deviceId);  // 9
    // The vertex format, index count (0: no index list) and vertex count of dynamic geometry.
    uint32_t (*dynasetGetFormat)(uint32_t dynasetId);       // 10
    uint32_t (*dynasetGetIndexCount)(uint32_t dynasetId);   // 11
    uint32_t (*dynasetGetVertexCount)(uint32_t dynasetId);  // 12
    // Dynamic geometry writes its vertices and indices for a view into the back end's buffers.
    void (*dynasetFill)(uint32_t vertexCount, void* vertices, uint32_t vertexFormat, uint32_t indexCount,
                        uint16_t* indices, uint32_t dynasetId, uint32_t frustumId, const GrMatrix* transforms,
                        uint32_t* transformed, uint32_t materialFlags);  // 13
    // a·x + b·y + c·z + d of each vertex position against its group's plane (four floats each).
    void (*fvfCalcVertexDepths)(float* depths, const void* vertices, uint32_t format, uint32_t count,
                                const float* planes);  // 14
    // Converts `count` vertices between vertex formats, groups through `matrices`.
    void (*convertFvf)(void* dest, uint32_t destFormat, const void* source, uint32_t sourceFormat, uint32_t count,
                       const GrMatrix* matrices);  // 15
    // A geoset's 16-bit indices with their count and the vertex count they may reach.
    void (*geosetGetIndices)(uint32_t geosetId, uint32_t* indexCount, const uint16_t** indices,
                             uint32_t* vertexCount);  // 16
    // A geoset's vertices with their count and format.
    void (*geosetGetVertices)(uint32_t geosetId, uint32_t* vertexCount, const void** vertices,
                              uint32_t* format);  // 17
    // The back end has made its own object for id `id` of `type` on device `deviceId`.
    void (*idNotifyCreated)(uint32_t deviceId, uint32_t type, uint32_t id);  // 18
    // The model's user value.
    uint32_t (*modelGetUserData)(uint32_t modelId);  // 19
    // Adds `amount` to `counter` of the current period.
    void (*perfAddCounter)(uint32_t counter, uint32_t amount);  // 20
    // A performance graph's description; an id no longer live writes only both counts, 0.
    void (*perfGraphGetDesc)(uint32_t graphId, const wchar_t** title, uint32_t* seriesCount,
                             const wchar_t* const** seriesNames, const uint32_t** seriesColors, uint32_t range[2],
                             uint32_t* toggleCount, const wchar_t* const** toggleNames,
                             uint32_t* toggleState);  // 21
    // Stores the toggle state the performance display chose for a graph.
    void (*perfGraphSetToggles)(uint32_t graphId, uint32_t toggleState);  // 22
    // The stage records of pass `pass` of a shader (stageCounts[pass] in: room, out: written);
    // 0 with the default pass when the pass cannot be made.
    uint32_t (*shaderGetStageDefs)(uint32_t shaderId, uint32_t pass, uint32_t* stageCounts, DdiStageDef* stages,
                                   uint32_t* shaderFlags, uint32_t* isLast);  // 23
    // The id of a named shader constant of `registers` four-float registers.
    uint32_t (*materialConstGet)(const char* name, uint32_t registers);  // 24
    // The name of constant `id`, "" when there is none.
    const char* (*materialConstName)(uint32_t id);  // 25
    // The chunk `tag` of a compiled shader's material data (its tag first), or null.
    const void* (*materialGetShaderData)(uint32_t shaderId, uint32_t tag, uint32_t* shaderFlags,
                                         uint32_t* transformCount, const uint32_t** transformIndices);  // 26
    // A pixel (27) or vertex (28) program's bytes and constant names (0 and null without a list).
    void (*pixelProgramGet)(uint32_t programId, uint32_t* bytes, const void** data, uint32_t* constantCount,
                            const char* const** constantNames);  // 27
    void (*vertexProgramGet)(uint32_t programId, uint32_t* bytes, const void** data, uint32_t* constantCount,
                             const char* const** constantNames);  // 28
    // Whether a shader is compiled material data.
    uint32_t (*materialHasShaderData)(uint32_t shaderId);  // 29
    // The back end holds its own copy of a texture.
    void (*textureTransferDone)(uint32_t textureId);  // 30
    // Level `level` of a 2-D texture converted into `dest` of `destFormat`, rows `destPitch` apart.
    void (*textureBltLevel)(uint32_t textureId, void* dest, uint32_t destFormat, uint32_t destPitch,
                            uint32_t level);  // 31
    // Rectangle {x0, y0, x1, y1} of `levels` levels of a 2-D texture copied to `destPos` of the
    // back end's levels of `destDims`.
    void (*textureBltRect)(uint32_t textureId, void* const* destLevels, uint32_t destFormat, const uint32_t destPos[2],
                           const uint32_t destDims[2], const uint32_t* destPitches, const uint32_t sourceRect[4],
                           uint32_t levels);  // 32
    // One level of one face of a cube texture converted into `dest`.
    void (*textureCubeBlt)(uint32_t textureId, uint32_t face, void* dest, uint32_t destFormat, uint32_t destPitch,
                           uint32_t level);  // 33
    // A texture's dims, level count and flags.
    void (*textureGetDesc)(uint32_t textureId, uint32_t dims[2], uint32_t* levels, uint32_t* flags);  // 34
    // Format candidate `index` of a texture with its bits per pixel; 0, format 23 and 0 bits past
    // the last one.
    uint32_t (*textureGetFormat)(uint32_t textureId, uint32_t index, uint32_t* format,
                                 uint32_t* bitsPerPixel);  // 35
    // DDI_TEXTURE_2D or DDI_TEXTURE_CUBE.
    uint32_t (*textureGetType)(uint32_t textureId);  // 36
    // Whether the id still names texture data.
    uint32_t (*textureExists)(uint32_t textureId);  // 37
    // The view and projection of a view snapshot as 4x4 row-vector matrices, and its eye point.
    void (*frustumGetMatrices)(uint32_t frustumId, float view[16], float projection[16], float eye[3]);  // 38
    // The view's depth plane (four floats) in the space of each combined transform of a part.
    void (*modelGetDepthPlanes)(uint32_t frustumId, uint32_t modelId, uint32_t part, const float** planes);  // 39
    // The address of a part's combined transforms.
    void (*modelGetPartMatrices)(uint32_t modelId, uint32_t part, const GrMatrix** matrices);  // 40
    // A part's combined transforms as transposed 4x4 matrices, with their count.
    void (*modelGetPartMatrices4x4)(uint32_t modelId, uint32_t part, uint32_t* count, const float** matrices);  // 41
    // {m00, m10, m01, m11} of each numbered entry of the second texture-transform set into `out`
    // (four floats per number; -1 leaves its record alone).
    void (*modelGetTexMatrices2x2)(uint32_t modelId, uint32_t count, const int32_t* indices, float* out);  // 42
    // A 4x4 matrix of each numbered entry of the first set into `out` (16 floats per number).
    void (*modelGetTexMatrices4x4)(uint32_t modelId, uint32_t count, const int32_t* indices, const uint32_t* full,
                                   float* out);  // 43
};

const uint32_t DDI_CALLBACKS = 44;
static_assert(sizeof(DdiCallbacks) == DDI_CALLBACKS * sizeof(void*), "one address per slot");

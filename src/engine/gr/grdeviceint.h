// The device's internal layer: the device object, its command queues and the services the other
// graphics modules (ids, lights, performance graphs, debug objects, draws, textures, models) reach
// it through.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grid.h"

class CIGrPerfGraph;
class CIGrTexture;
class CIGrDebug;

const uint32_t GR_QUEUES = 3;  // 0 releases, 1 texture traffic, 2 state and drawing
const uint32_t GR_QUEUE_CHUNK = 65536;

// All settings pending but the one only the window style change raises.
const uint32_t GR_SETTINGS_ALL = 0xFFF7FFFF;
const uint32_t GR_SETTINGS_CLIP_PLANES = 0x2;
const uint32_t GR_SETTINGS_HAZE = 0x40;
const uint32_t GR_SETTINGS_TITLE = 0x10000;
const uint32_t GR_SETTINGS_VIEWPORT = 0x40000;

// Shader quality of a mode whose metric 9 was never set.
const uint32_t GR_SHADER_QUALITY_DEFAULT = 3;
// Model groups the device keeps triangle sums for.
const uint32_t GR_DEVICE_GROUPS = 9;

struct GrHaze {
    uint32_t color;
    float start;
    float end;
    float top;
    float bottom;
};

class CIGrDevice : public CIGrIdObject {
public:
    CIGrDevice();
    // Sends the destroy command and lets go of everything the device holds.
    ~CIGrDevice() override;

    bool InFrame() const { return m_inFrame != 0; }
    bool InSubFrame() const { return m_inSubFrame != 0; }

    CIGrDebug* m_debug = nullptr;
    uint32_t m_debugMode = 0;
    uint32_t m_skipPresent = 0;
    TArray<GrHaze> m_hazeStack{12};
    uint32_t m_inFrame = 0;
    uint32_t m_inSubFrame = 0;
    uint32_t m_interfaceId = 0xFFFFFFFF;
    TArray<float> m_constants{16 * 4};  // four floats per constant
    uint32_t m_metrics[GR_MODES][GR_METRICS] = {};
    uint32_t m_metricSet[GR_MODES] = {};
    uint32_t m_mode = GR_MODES;
    uint32_t m_parentWindow = 0;
    TArray<uint8_t> m_queues[GR_QUEUES]{TArray<uint8_t>(GR_QUEUE_CHUNK), TArray<uint8_t>(GR_QUEUE_CHUNK),
                                        TArray<uint8_t>(GR_QUEUE_CHUNK)};
    uint32_t m_queueFlushing = GR_QUEUES;
    CIGrTexture* m_cursor = nullptr;
    CIGrTexture* m_renderTarget = nullptr;
    uint32_t m_frameCount = 0;
    char* m_title = nullptr;
    uint32_t m_pendingSettings = GR_SETTINGS_ALL;
    uint64_t m_lastEndFrame = 0;
    CIGrPerfGraph* m_frameTimeGraph = nullptr;
    float m_groupTriangles[GR_DEVICE_GROUPS] = {};
};

// The device of `device` (null: the default device); null when there is none. A handle of
// another type logs and is a fatal assertion.
CIGrDevice* IGrDeviceGet(HGrDevice device);
// The same for a device that must exist (a fatal assertion otherwise); the second form is for
// calls that need the back end's answer at once, which refuse to run inside a sub-frame.
CIGrDevice* IGrDeviceResolve(HGrDevice device);
CIGrDevice* IGrDeviceResolveOutsideSubFrame(HGrDevice device);
// The default device's graphics id, or DDI_INVALID_ID.
uint32_t IGrDeviceGetDefaultId();
// The number of devices.
uint32_t IGrDeviceGetCount();
// Metric 9 of the current mode of device `deviceId` when set, else 3.
uint32_t IGrDeviceGetShaderQuality(uint32_t deviceId);
// Stores metric `metric` of `mode` and marks it set; with `mark` and the mode current it also
// raises the metric's settings bits.
void IGrDeviceSetModeMetric(CIGrDevice* device, uint32_t mode, uint32_t metric, uint32_t value, bool mark);
// The back end chosen when a caller asks for none (made once and kept).
uint32_t GrDeviceGetDdiInterface();

// Queue 2 command 17 with the pending settings and flush; clears them only when accepted.
void IGrDeviceSendSettings(CIGrDevice* device);
// Opens the frame and a sub-frame, sending the pending settings as the sub-frame opens.
void IGrDeviceOpenSubFrame(CIGrDevice* device);
// Flushes, releases the device's render queue and the lights' sub-frame state, and leaves the
// sub-frame.
void IGrDeviceCloseSubFrame(CIGrDevice* device);

// A new record of `bytes` bytes (its size word written) at the end of queue `queue` of `device`,
// or of the next queue while that one is being flushed. The caller writes the rest at once.
void* IGrDeviceAllocCommand(CIGrDevice* device, uint32_t queue, uint32_t bytes);
// The same by device graphics id; a stale id logs and is a fatal assertion.
void* IGrDeviceAllocCommandById(uint32_t deviceId, uint32_t queue, uint32_t bytes);
// Hands the queues to the back end in the order 0, 1, 2; true when it accepted the last
// non-empty queue (or every queue was empty). A flush inside a flush is a fatal assertion.
bool IGrDeviceFlush(CIGrDevice* device);
// Sends one command record past the queues to back end `interfaceId`; its answer.
int32_t IGrDeviceProcessDirect(uint32_t interfaceId, uint32_t deviceId, const void* command);

// Lets go of the cursor and render-target textures the device holds.
void IGrDeviceReleaseTextures(CIGrDevice* device);

// The table of the core's services handed to the back end with every create command.
const DdiCallbacks* IGrDeviceGetCallbacks();

// Callback slots 2 to 9.
void DdiDeviceGetConstants(uint32_t deviceId, uint32_t* count, const float** constants);
bool DdiDeviceGetMetric(uint32_t deviceId, uint32_t metric, uint32_t* value);
bool DdiDeviceGetMode(uint32_t deviceId, uint32_t* mode);
void* DdiDeviceGetParentWindow(uint32_t deviceId);
const char* DdiDeviceGetTitle(uint32_t deviceId);
void DdiDeviceSetModeMetric(uint32_t deviceId, uint32_t mode, uint32_t metric, uint32_t value, uint32_t mark);
void DdiDeviceSetMode(uint32_t deviceId, uint32_t mode, uint32_t mark);
// The back end counted a frame itself: the frame count grows and the next end of frame skips
// presenting.
void DdiDeviceCountFrame(uint32_t deviceId);

// Devices of grdevice.h: creation and destruction, display modes, metrics and settings, and the
// back end's callbacks into the device.
#include "engine/gr/grdevice.h"

#include "base/os/win32/osstr.h"
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "engine/gr/grdebug.h"
#include "engine/gr/grdeviceint.h"
#include "engine/gr/grfont.h"
#include "engine/gr/grfrustum.h"
#include "engine/gr/grmodelint.h"
#include "engine/gr/grperf.h"

namespace {

// Creates and destroys devices and keeps their display modes, metrics and settings. Each device
// stores a table of metrics per mode, a bit mask of those that were set, and a word of pending
// settings bits. Setters store the value and raise bits; IGrDeviceSendSettings later sends the
// word to the back end, which reads the values through the Ddi callbacks. The callbacks find a
// device by id, the public functions by handle, where null means the default device. The device
// count and the default are shared by the whole module.
uint32_t s_deviceCount;
// A plain pointer without a reference: the first device created takes it, and the destructor
// clears it.
CIGrDevice* s_default;

// The settings bits each metric of the current mode raises when it changes.
const uint32_t s_metricSettings[GR_METRICS] = {
    0x1,    0x4,    0x8,    0x10,    0x20,    0x100,   0x400, 0x400, 0x800, 0x1000, 0x2000, 0x2000, 0x4000,
    0x8000, 0x20000, 0x800, 0x82400, 0,       0,       0,     0,     0,     0,      0,      0,      0,
};

const wchar_t* const s_frameTimeSeries[] = {L"Time", L"Smooth time"};
const uint32_t s_frameTimeColors[] = {0xFF4040FF, 0xFFFFFF00};

// For ids that come from the back end; the result is used without a null check, so the id must
// belong to a live device.
CIGrDevice* DeviceById(uint32_t deviceId) {
    return static_cast<CIGrDevice*>(IGrIdDeref(DDI_TYPE_DEVICE, deviceId));
}

// Getters call this before they read, so a mode or metric the back end changes through its
// callbacks during the send is already in the answer. Within a frame the bits stay pending.
void SendSettingsOutsideFrame(CIGrDevice* device) {
    if (!device->InFrame())
        IGrDeviceSendSettings(device);
}

}  // namespace

CIGrDevice::CIGrDevice() {
    AssignId(DDI_TYPE_DEVICE);
    m_hazeStack.Add(GrHaze{});
    // Shader level is the one metric every mode starts with. The others count as unset until their
    // bit in m_metricSet is raised, and getters report them as 0.
    for (uint32_t mode = 0; mode < GR_MODES; ++mode) {
        m_metrics[mode][GR_METRIC_SHADER_LEVEL] = GR_SHADER_QUALITY_DEFAULT;
        m_metricSet[mode] = 1u << GR_METRIC_SHADER_LEVEL;
    }
    ++s_deviceCount;
    const uint32_t range[2] = {0x00000000, 0x42C80000};  // the floats 0.0 and 100.0
    m_frameTimeGraph = IGrPerfGraphCreate(L"Frame Time (ms)", 2, s_frameTimeSeries, s_frameTimeColors, range, 0,
                                          nullptr);
}

// The order matters: queued models and the destroy command still need the device's id, so it is
// read first and forgotten only after the flush. Textures, title and graph follow.
CIGrDevice::~CIGrDevice() {
    uint32_t deviceId = GetId();
    IGrModelRenderQueueRelease(deviceId);
    GrFontEndFrame();
    DdiCmdHeader* cmd = static_cast<DdiCmdHeader*>(IGrDeviceAllocCommand(this, 2, sizeof(DdiCmdHeader)));
    cmd->type = DDI_CMD_DESTROY_DEVICE;
    IGrDeviceFlush(this);
    IGrIdForgetDevice(deviceId);
    if (m_debug)
        m_debug->Release();
    IGrDeviceReleaseTextures(this);
    MemFree(m_title);
    m_frameTimeGraph->Release();
    // No other device moves up, so null handles resolve to nothing until a new default is set or
    // created.
    if (s_default == this)
        s_default = nullptr;
    // The frustum cache and font ramps are shared between devices and go with the last one.
    if (!--s_deviceCount) {
        IGrFrustumCacheDestroy();
        FontRampSweep(1);
    }
}

CIGrDevice* IGrDeviceResolve(HGrDevice device) {
    CIGrDevice* ptr = IGrDeviceGet(device);
    ASSERT(ptr);
    return ptr;
}

CIGrDevice* IGrDeviceResolveOutsideSubFrame(HGrDevice device) {
    CIGrDevice* ptr = IGrDeviceResolve(device);
    ASSERT_MSG(!ptr->InSubFrame(), "!ptr->InSubFrame()");
    return ptr;
}

// May return null, for a null handle while there is no default; IGrDeviceResolve is the variant
// that asserts.
CIGrDevice* IGrDeviceGet(HGrDevice device) {
    if (!device)
        return s_default;
    return static_cast<CIGrDevice*>(IGrIdFromHandle(device, GR_DEVICE_KEY, DDI_TYPE_DEVICE));
}

uint32_t IGrDeviceGetDefaultId() {
    return s_default ? s_default->GetId() : DDI_INVALID_ID;
}

uint32_t IGrDeviceGetCount() {
    return s_deviceCount;
}

uint32_t IGrDeviceGetShaderQuality(uint32_t deviceId) {
    CIGrDevice* device = DeviceById(deviceId);
    // The range test must come first, since a device without a valid mode would index past
    // m_metricSet.
    if (device->m_mode < GR_MODES && (device->m_metricSet[device->m_mode] & (1u << GR_METRIC_SHADER_LEVEL)))
        return device->m_metrics[device->m_mode][GR_METRIC_SHADER_LEVEL];
    return GR_SHADER_QUALITY_DEFAULT;
}

// Stores a metric for any mode, but raises settings bits just for the current one, as the others
// are not in effect. Metrics 6 and 7 both raise 0x400, so changing the two leads to one bit; those
// with a 0 in the table raise nothing.
void IGrDeviceSetModeMetric(CIGrDevice* device, uint32_t mode, uint32_t metric, uint32_t value, bool mark) {
    ASSERT(mode < GR_MODES);
    ASSERT(metric < GR_METRICS);
    device->m_metrics[mode][metric] = value;
    device->m_metricSet[mode] |= 1u << metric;
    if (mark && mode == device->m_mode)
        device->m_pendingSettings |= s_metricSettings[metric];
}

void IGrDeviceSendSettings(CIGrDevice* device) {
    if (!device->m_pendingSettings)
        return;
    DdiCmdSetSettings* cmd =
        static_cast<DdiCmdSetSettings*>(IGrDeviceAllocCommand(device, 2, sizeof(DdiCmdSetSettings)));
    cmd->hdr.type = DDI_CMD_SET_SETTINGS;
    cmd->settings = device->m_pendingSettings;
    // A refused word goes again with the next send.
    if (IGrDeviceFlush(device))
        device->m_pendingSettings = 0;
}

HGrDevice GrDeviceCreate(uint32_t interfaceId, uint32_t adapter, HGrDevice templateDevice) {
    // The template must be named explicitly: a null handle here means no template, not the default
    // device.
    CIGrDevice* source = templateDevice ? IGrDeviceResolve(templateDevice) : nullptr;
    CIGrDevice* device = MemNewObject<CIGrDevice>(__FILE__, __LINE__);
    device->m_interfaceId = interfaceId ? interfaceId : GrDeviceGetDdiInterface();
    if (source) {
        // Copied before the create command is flushed, so that callbacks asking for mode, metrics
        // or title find the final values.
        MemCopy(device->m_metrics, source->m_metrics, sizeof(device->m_metrics));
        MemCopy(device->m_metricSet, source->m_metricSet, sizeof(device->m_metricSet));
        device->m_mode = source->m_mode;
        if (source->m_title) {
            ASSERT(!device->m_title);
            // Gets its own copy, because each device frees its title.
            device->m_title = StrDupA(source->m_title);
        }
    }
    DdiCmdCreateDevice* cmd =
        static_cast<DdiCmdCreateDevice*>(IGrDeviceAllocCommand(device, 2, sizeof(DdiCmdCreateDevice)));
    cmd->hdr.type = DDI_CMD_CREATE_DEVICE;
    cmd->adapter = adapter;
    cmd->callbacks = IGrDeviceGetCallbacks();
    // Flushing at once shows whether the back end accepted the device. On refusal the object is
    // deleted, which runs the full destructor and lowers the device count again; s_default has not
    // been touched yet.
    if (!IGrDeviceFlush(device)) {
        MemDeleteObject(device);
        return nullptr;
    }
    if (!s_default)
        s_default = device;
    ASSERT(PropIsInteractive());
    return HandleCreate(device, "HGrDevice", GR_DEVICE_KEY, nullptr, nullptr);
}

void GrDeviceSetDefault(HGrDevice device) {
    // A null handle would resolve to the present default and change nothing.
    ASSERT(device);
    s_default = IGrDeviceResolve(device);
}

bool GrDeviceHasDefault() {
    return s_default != nullptr;
}

uint32_t GrDeviceGetInterface(HGrDevice device) {
    CIGrDevice* ptr = IGrDeviceResolve(device);
    return ptr->m_interfaceId;
}

uint32_t GrDeviceGetMode(HGrDevice device) {
    CIGrDevice* ptr = IGrDeviceResolve(device);
    SendSettingsOutsideFrame(ptr);
    return ptr->m_mode;
}

void GrDeviceSetMode(HGrDevice device, uint32_t mode) {
    ASSERT(mode < GR_MODES);
    CIGrDevice* ptr = IGrDeviceResolve(device);
    // Setting the current mode again must not raise settings; a real change marks everything, and
    // the next send passes it on.
    if (ptr->m_mode == mode)
        return;
    ptr->m_mode = mode;
    ptr->m_pendingSettings = GR_SETTINGS_ALL;
}

uint32_t GrDeviceGetModeMetric(HGrDevice device, uint32_t mode, uint32_t metric) {
    ASSERT(metric < GR_METRICS);
    CIGrDevice* ptr = IGrDeviceResolve(device);
    SendSettingsOutsideFrame(ptr);
    // An unknown mode and an unset metric both give 0, so callers cannot tell either from a stored
    // 0. DdiDeviceGetMetric does report the difference.
    if (mode >= GR_MODES || !(ptr->m_metricSet[mode] & (1u << metric)))
        return 0;
    return ptr->m_metrics[mode][metric];
}

uint32_t GrDeviceGetMetric(HGrDevice device, uint32_t metric) {
    ASSERT(metric < GR_METRICS);
    CIGrDevice* ptr = IGrDeviceResolve(device);
    SendSettingsOutsideFrame(ptr);
    // Read after the send above, which may have changed the mode.
    uint32_t mode = ptr->m_mode;
    if (mode >= GR_MODES || !(ptr->m_metricSet[mode] & (1u << metric)))
        return 0;
    return ptr->m_metrics[mode][metric];
}

void GrDeviceSetModeMetric(HGrDevice device, uint32_t mode, uint32_t metric, uint32_t value) {
    // Callers may not set the two texture limits; DdiDeviceSetModeMetric has no such check, so the
    // back end can.
    ASSERT(metric != GR_METRIC_TEXTURE_MAX_CX);
    ASSERT(metric != GR_METRIC_TEXTURE_MAX_CY);
    IGrDeviceSetModeMetric(IGrDeviceResolve(device), mode, metric, value, true);
}

bool GrDeviceApplySettings(HGrDevice device) {
    CIGrDevice* ptr = IGrDeviceResolve(device);
    ASSERT(!ptr->InSubFrame());
    IGrDeviceSendSettings(ptr);
    // True also when nothing was pending; false means the back end refused and the bits wait for
    // another try.
    return !ptr->m_pendingSettings;
}

void GrDeviceSetTitle(HGrDevice device, const wchar_t* title) {
    ASSERT(title);
    CIGrDevice* ptr = IGrDeviceResolve(device);
    // Two bytes a character hold any code page's text.
    uint32_t bytes = uint32_t(StrLen(title)) * 2 + 1;
    char* ansi = static_cast<char*>(MemAlloc(bytes, 0, __FILE__, __LINE__));
    OsStrToAnsi(ansi, title, bytes);
    MemFree(ptr->m_title);
    ptr->m_title = ansi;
    ptr->m_pendingSettings |= GR_SETTINGS_TITLE;
}

uint32_t GrDeviceGetDebugMode(HGrDevice device) {
    return IGrDeviceResolve(device)->m_debugMode;
}

void GrDeviceSetDebugMode(HGrDevice device, uint32_t debugMode) {
    ASSERT(debugMode < GR_DEBUGS);
    CIGrDevice* ptr = IGrDeviceResolve(device);
    // Every call rebuilds the object, even for the same mode. IGrDebugCreate must run for modes 0
    // and 1 too: it returns null there but still switches the performance display.
    if (ptr->m_debug)
        ptr->m_debug->Release();
    ptr->m_debug = IGrDebugCreate(debugMode);
    ptr->m_debugMode = debugMode;
}

uint32_t GrDeviceGetFrameCount(HGrDevice device) {
    return IGrDeviceResolve(device)->m_frameCount;
}

// --- Callback slots 2 to 9 ---

void DdiDeviceGetConstants(uint32_t deviceId, uint32_t* count, const float** constants) {
    // Constants are counted in groups of four floats, so 12 floats are reported as 3. The pointer
    // leads into the device's own array.
    CIGrDevice* device = DeviceById(deviceId);
    *count = device->m_constants.Count() / 4;
    *constants = device->m_constants.Ptr();
}

bool DdiDeviceGetMetric(uint32_t deviceId, uint32_t metric, uint32_t* value) {
    CIGrDevice* device = DeviceById(deviceId);
    uint32_t mode = device->m_mode;
    ASSERT(mode < GR_MODES);
    // On false `*value` is left untouched.
    if (metric >= GR_METRICS || !(device->m_metricSet[mode] & (1u << metric)))
        return false;
    *value = device->m_metrics[mode][metric];
    return true;
}

bool DdiDeviceGetMode(uint32_t deviceId, uint32_t* mode) {
    CIGrDevice* device = DeviceById(deviceId);
    if (device->m_mode >= GR_MODES)
        return false;
    *mode = device->m_mode;
    return true;
}

void* DdiDeviceGetParentWindow(uint32_t deviceId) {
    return reinterpret_cast<void*>(uintptr_t(DeviceById(deviceId)->m_parentWindow));
}

const char* DdiDeviceGetTitle(uint32_t deviceId) {
    CIGrDevice* device = DeviceById(deviceId);
    // The string belongs to the device and is freed by the next GrDeviceSetTitle.
    return device->m_title ? device->m_title : "Untitled";
}

void DdiDeviceSetModeMetric(uint32_t deviceId, uint32_t mode, uint32_t metric, uint32_t value, uint32_t mark) {
    ASSERT(mode < GR_MODES);
    IGrDeviceSetModeMetric(DeviceById(deviceId), mode, metric, value, mark != 0);
}

// With `mark` 0 the back end records a mode without having all settings sent back to it.
void DdiDeviceSetMode(uint32_t deviceId, uint32_t mode, uint32_t mark) {
    CIGrDevice* device = DeviceById(deviceId);
    if (device->m_mode == mode)
        return;
    device->m_mode = mode;
    if (mark)
        device->m_pendingSettings = GR_SETTINGS_ALL;
}

void DdiDeviceCountFrame(uint32_t deviceId) {
    CIGrDevice* device = DeviceById(deviceId);
    ++device->m_frameCount;
    device->m_skipPresent = 1;
}

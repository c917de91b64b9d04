// The device front end of grdevice.h (interim).
#include "engine/gr/grdevice.h"

#include "base/os/win32/osstr.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "engine/gr/dx9/dx9.h"
#include "engine/gr/grid.h"
#include "engine/gr/grqueue.h"

namespace {

const uint32_t GR_DEVICE_TITLE_BYTES = 256;
const uint32_t GR_DEVICE_QUEUE = 2;

// Every settings bit but the window-style one, which only the back end raises for itself.
const uint32_t GR_SETTINGS_ALL = 0xFFF7FFFF;
const uint32_t GR_SETTINGS_TITLE = 0x10000;

// The back end picks material techniques by the shader level, which is 3 until the UI lowers it.
const uint32_t GR_METRIC_SHADER_LEVEL_DEFAULT = 3;

// The settings the back end must read again after a metric of the current mode changed.
const uint32_t GR_METRIC_SETTINGS[GR_METRICS] = {
    0x1,    0x4,    0x8,    0x10,   0x20,   0x100,  0x400, 0x400, 0x800, 0x1000, 0x2000, 0x2000, 0x4000,
    0x8000, 0x20000, 0x800, 0x82400, 0,     0,      0,     0,     0,     0,      0,      0,      0,
};

class CGrDevice : public CIGrIdObject {
public:
    ~CGrDevice() override;

    uint32_t interfaceId = GR_INTERFACE_DX9;
    uint32_t metrics[GR_MODES][GR_METRICS] = {};
    uint32_t metricSet[GR_MODES] = {};  // bit per metric set in that mode
    uint32_t mode = GR_MODES;
    uint32_t pending = GR_SETTINGS_ALL;
    uint32_t skipPresent = 0;
    bool inFrame = false;
    bool created = false;  // the back end holds a device for it
    char title[GR_DEVICE_TITLE_BYTES] = {};
};

CGrDevice* s_default;

void LogFirstCall(bool* logged, const char* name) {
    if (*logged)
        return;
    *logged = true;
    LogMsg(0, "%s (interim)", name);
}

DdiProcessProc ProcessOf(uint32_t interfaceId) {
    switch (interfaceId) {
        case GR_INTERFACE_DX9: return Dx9DdiProcess;
        case GR_INTERFACE_NULL: return NullDdiProcess;
        default: ASSERT_NO_SWITCH_CASE(interfaceId);
    }
}

// The back end that a device made with interface 0 gets. The null back end refuses everything,
// so the choice always falls on Direct3D 9.
uint32_t ChooseInterface(uint32_t interfaceId) {
    return interfaceId == GR_INTERFACE_CHOOSE ? GR_INTERFACE_DX9 : interfaceId;
}

CGrDevice* Resolve(HGrDevice device) {
    CGrDevice* ptr = device ? static_cast<CGrDevice*>(HandleGet(device, GR_DEVICE_KEY)) : s_default;
    ASSERT(ptr);
    return ptr;
}

// The device of a callback's id: the back end only names devices it was given.
CGrDevice* DeviceOfId(uint32_t deviceId) {
    return static_cast<CGrDevice*>(IGrIdDeref(DDI_TYPE_DEVICE, deviceId));
}

// A command of `Cmd`, size and type written, at the end of the device's queue.
template <class Cmd>
Cmd* QueueCommand(CGrDevice* ptr, uint32_t type) {
    void* memory = IGrDeviceAllocCommandById(ptr->GetId(), GR_DEVICE_QUEUE, sizeof(Cmd));
    static_cast<DdiCmdHeader*>(memory)->type = type;
    return static_cast<Cmd*>(memory);
}

void SetModeMetric(CGrDevice* ptr, uint32_t mode, uint32_t metric, uint32_t value, bool mark) {
    ASSERT_MSG(mode < GR_MODES, "mode < GR_MODES");
    ASSERT_MSG(metric < GR_METRICS, "metric < GR_METRICS");
    ptr->metrics[mode][metric] = value;
    ptr->metricSet[mode] |= 1u << metric;
    if (mark && mode == ptr->mode)
        ptr->pending |= GR_METRIC_SETTINGS[metric];
}

// Refused settings stay pending, so that they go again with the next try.
bool SendSettings(CGrDevice* ptr) {
    if (!ptr->pending)
        return true;
    QueueCommand<DdiCmdSetSettings>(ptr, DDI_CMD_SET_SETTINGS)->settings = ptr->pending;
    if (!IGrDeviceFlush(ptr->GetId()))
        return false;
    ptr->pending = 0;
    return true;
}

void OpenFrame(CGrDevice* ptr) {
    if (ptr->inFrame)
        return;
    ptr->inFrame = true;
    SendSettings(ptr);
}

// --- The back end's calls into the device ---

bool DdiDeviceGetMetric(uint32_t deviceId, uint32_t metric, uint32_t* value) {
    CGrDevice* ptr = DeviceOfId(deviceId);
    if (ptr->mode >= GR_MODES || metric >= GR_METRICS || !(ptr->metricSet[ptr->mode] & (1u << metric)))
        return false;
    *value = ptr->metrics[ptr->mode][metric];
    return true;
}

bool DdiDeviceGetMode(uint32_t deviceId, uint32_t* mode) {
    CGrDevice* ptr = DeviceOfId(deviceId);
    if (ptr->mode >= GR_MODES)
        return false;
    *mode = ptr->mode;
    return true;
}

void* DdiDeviceGetParentWindow(uint32_t) {
    return nullptr;
}

const char* DdiDeviceGetTitle(uint32_t deviceId) {
    CGrDevice* ptr = DeviceOfId(deviceId);
    return ptr->title[0] ? ptr->title : "Untitled";
}

void DdiDeviceSetModeMetric(uint32_t deviceId, uint32_t mode, uint32_t metric, uint32_t value, uint32_t mark) {
    SetModeMetric(DeviceOfId(deviceId), mode, metric, value, mark != 0);
}

void DdiDeviceSetMode(uint32_t deviceId, uint32_t mode, uint32_t markAll) {
    CGrDevice* ptr = DeviceOfId(deviceId);
    if (mode == ptr->mode)
        return;
    ptr->mode = mode;
    if (markAll)
        ptr->pending = GR_SETTINGS_ALL;
}

void DdiDeviceCountFrame(uint32_t deviceId) {
    DeviceOfId(deviceId)->skipPresent = 1;
}

// The performance counters are not kept yet.
void DdiPerfAddCounter(uint32_t, uint32_t) {}

DdiCallbacks MakeCallbacks() {
    DdiCallbacks callbacks = {};
    callbacks.deviceGetMetric = DdiDeviceGetMetric;
    callbacks.deviceGetMode = DdiDeviceGetMode;
    callbacks.deviceGetParentWindow = DdiDeviceGetParentWindow;
    callbacks.deviceGetTitle = DdiDeviceGetTitle;
    callbacks.deviceSetModeMetric = DdiDeviceSetModeMetric;
    callbacks.deviceSetMode = DdiDeviceSetMode;
    callbacks.deviceNotifyReset = DdiDeviceCountFrame;
    callbacks.idNotifyCreated = DdiIdNotifyCreated;
    callbacks.perfAddCounter = DdiPerfAddCounter;
    return callbacks;
}

// The back end keeps the table's address for the device's whole life.
const DdiCallbacks s_callbacks = MakeCallbacks();

CGrDevice::~CGrDevice() {
    if (created) {
        QueueCommand<DdiCmdHeader>(this, DDI_CMD_DESTROY_DEVICE);
        IGrDeviceFlush(GetId());
    }
    IGrIdForgetDevice(GetId());
    IGrDeviceCloseQueues(GetId());
    if (s_default == this)
        s_default = nullptr;
}

}  // namespace

HGrDevice GrDeviceCreate(uint32_t interfaceId, uint32_t adapter, HGrDevice templateDevice) {
    LogMsg(0, "GrDeviceCreate (interim) interface %u adapter %u", interfaceId, adapter);
    CGrDevice* source = templateDevice ? Resolve(templateDevice) : nullptr;
    CGrDevice* ptr = MemNewObject<CGrDevice>(__FILE__, __LINE__);
    ptr->AssignId(DDI_TYPE_DEVICE);
    for (uint32_t mode = 0; mode < GR_MODES; ++mode)
        SetModeMetric(ptr, mode, GR_METRIC_SHADER_LEVEL, GR_METRIC_SHADER_LEVEL_DEFAULT, false);
    ptr->interfaceId = ChooseInterface(interfaceId);
    if (source) {
        MemCopy(ptr->metrics, source->metrics, sizeof(ptr->metrics));
        MemCopy(ptr->metricSet, source->metricSet, sizeof(ptr->metricSet));
        MemCopy(ptr->title, source->title, sizeof(ptr->title));
        ptr->mode = source->mode;
    }
    IGrDeviceOpenQueues(ptr->GetId(), ProcessOf(ptr->interfaceId));

    DdiCmdCreateDevice* create = QueueCommand<DdiCmdCreateDevice>(ptr, DDI_CMD_CREATE_DEVICE);
    create->adapter = adapter;
    create->callbacks = &s_callbacks;
    if (!IGrDeviceFlush(ptr->GetId())) {
        LogMsg(2, "Gr: the back end refused a device on adapter %u", adapter);
        MemDeleteObject(ptr);
        return nullptr;
    }
    ptr->created = true;
    if (!s_default)
        s_default = ptr;
    ASSERT(PropIsInteractive());
    return HandleCreate(ptr, "HGrDevice", GR_DEVICE_KEY, nullptr, nullptr);
}

void GrDeviceSetTitle(HGrDevice device, const wchar_t* title) {
    ASSERT(title);
    CGrDevice* ptr = Resolve(device);
    OsStrToAnsi(ptr->title, title, GR_DEVICE_TITLE_BYTES);
    ptr->pending |= GR_SETTINGS_TITLE;
}

uint32_t GrDeviceGetMode(HGrDevice device) {
    return Resolve(device)->mode;
}

void GrDeviceSetMode(HGrDevice device, uint32_t mode) {
    ASSERT_MSG(mode < GR_MODES, "mode < GR_MODES");
    CGrDevice* ptr = Resolve(device);
    if (mode == ptr->mode)
        return;
    ptr->mode = mode;
    ptr->pending = GR_SETTINGS_ALL;
}

uint32_t GrDeviceGetMetric(HGrDevice device, uint32_t metric) {
    ASSERT_MSG(metric < GR_METRICS, "metric < GR_METRICS");
    if (!device && !s_default)
        return 0;
    CGrDevice* ptr = Resolve(device);
    return ptr->mode < GR_MODES ? ptr->metrics[ptr->mode][metric] : 0;
}

uint32_t GrDeviceGetModeMetric(HGrDevice device, uint32_t mode, uint32_t metric) {
    ASSERT_MSG(mode < GR_MODES, "mode < GR_MODES");
    ASSERT_MSG(metric < GR_METRICS, "metric < GR_METRICS");
    return Resolve(device)->metrics[mode][metric];
}

void GrDeviceSetModeMetric(HGrDevice device, uint32_t mode, uint32_t metric, uint32_t value) {
    ASSERT_MSG(metric != GR_METRIC_TEXTURE_MAX_CX, "metric != GR_METRIC_TEXTURE_MAX_CX");
    ASSERT_MSG(metric != GR_METRIC_TEXTURE_MAX_CY, "metric != GR_METRIC_TEXTURE_MAX_CY");
    SetModeMetric(Resolve(device), mode, metric, value, true);
}

bool GrDeviceApplySettings(HGrDevice device) {
    static bool s_logged;
    LogFirstCall(&s_logged, "GrDeviceApplySettings");
    return SendSettings(Resolve(device));
}

void GrDeviceClear(HGrDevice device, uint32_t flags, const uint32_t* color) {
    static bool s_logged;
    LogFirstCall(&s_logged, "GrDeviceClear");
    ASSERT(color);
    CGrDevice* ptr = Resolve(device);
    OpenFrame(ptr);
    DdiCmdClear* cmd = QueueCommand<DdiCmdClear>(ptr, DDI_CMD_CLEAR);
    cmd->flags = flags;
    cmd->color = *color;
}

void GrDeviceEndFrame(HGrDevice device) {
    static bool s_logged;
    LogFirstCall(&s_logged, "GrDeviceEndFrame");
    CGrDevice* ptr = Resolve(device);
    OpenFrame(ptr);
    QueueCommand<DdiCmdEndFrame>(ptr, DDI_CMD_END_FRAME)->skipPresenting = ptr->skipPresent;
    ptr->skipPresent = 0;
    IGrDeviceFlush(ptr->GetId());
    ptr->inFrame = false;
}

bool GrDeviceEnumAdapter(uint32_t interfaceId, uint32_t adapter, uint32_t nameChars, wchar_t* name,
                         uint32_t* flags, uint32_t* value) {
    LogMsg(0, "GrDeviceEnumAdapter (interim) interface %u adapter %u", interfaceId, adapter);
    if (nameChars && name)
        name[0] = 0;
    if (flags)
        *flags = 0;
    if (value)
        *value = 0;
    DdiCmdEnumAdapters cmd = {};
    cmd.hdr = {uint32_t(sizeof(cmd)), DDI_CMD_ENUM_ADAPTERS};
    cmd.adapter = adapter;
    cmd.capacity = name ? nameChars : 0;
    cmd.name = name;
    cmd.caps = flags;
    cmd.videoMemory = value;
    return ProcessOf(ChooseInterface(interfaceId))(0, sizeof(cmd), &cmd) == DDI_RESULT_OK;
}

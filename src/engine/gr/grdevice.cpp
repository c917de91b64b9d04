#include "engine/gr/grdevice.h"

#include "base/os/win32/osinput.h"
#include "base/os/win32/osstr.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "engine/gr/dx9/dx9window.h"

namespace {

const uint32_t GR_DEVICE_TITLE_CHARS = 256;

class CGrDevice : public CHandleObject {
public:
    static void* operator new(size_t bytes, const char* file, uint32_t line) { return MemAlloc(bytes, 0, file, line); }
    static void operator delete(void* block) { MemFree(block); }
    static void operator delete(void* block, const char*, uint32_t) { MemFree(block); }

    ~CGrDevice() override;

    uint32_t metrics[GR_MODES][GR_METRICS] = {};
    uint32_t mode = GR_MODES;
    char title[GR_DEVICE_TITLE_CHARS] = "Untitled";
    HWND window = nullptr;
};

CGrDevice* s_default;
WNDPROC s_windowProc;

// The back end ends the game thread's message loop when its window goes; so does this one, so
// that closing the window ends the program.
LRESULT CALLBACK QuitOnDestroyProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return CallWindowProcA(s_windowProc, window, message, wParam, lParam);
}

CGrDevice::~CGrDevice() {
    if (window && IsWindow(window))
        DestroyWindow(window);
    if (s_default == this)
        s_default = nullptr;
}

void LogFirstCall(bool* logged, const char* name) {
    if (*logged)
        return;
    *logged = true;
    LogMsg(0, "%s (interim)", name);
}

CGrDevice* Resolve(HGrDevice device) {
    CGrDevice* ptr = device ? static_cast<CGrDevice*>(HandleGet(device, GR_DEVICE_KEY)) : s_default;
    ASSERT(ptr);
    return ptr;
}

void ShowGameWindow(CGrDevice* ptr) {
    if (ptr->window || (ptr->mode != GR_MODE_FULLSCREEN && ptr->mode != GR_MODE_WINDOWED))
        return;
    int width = int(ptr->metrics[ptr->mode][GR_METRIC_WIDTH]);
    int height = int(ptr->metrics[ptr->mode][GR_METRIC_HEIGHT]);
    ptr->window = Dx9WindowCreate(ptr->title, width, height, ptr->mode == GR_MODE_FULLSCREEN);
    if (!ptr->window) {
        LogMsg(2, "Gr: the game window could not be created");
        return;
    }
    s_windowProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(ptr->window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(QuitOnDestroyProc)));
}

}  // namespace

HGrDevice GrDeviceCreate(uint32_t interfaceId, uint32_t adapter, HGrDevice templateDevice) {
    LogMsg(0, "GrDeviceCreate (interim) interface %u adapter %u", interfaceId, adapter);
    CGrDevice* ptr = new (__FILE__, __LINE__) CGrDevice;
    if (templateDevice) {
        CGrDevice* source = Resolve(templateDevice);
        MemCopy(ptr->metrics, source->metrics, sizeof(ptr->metrics));
        ptr->mode = source->mode;
        StrCopyA(ptr->title, source->title, GR_DEVICE_TITLE_CHARS);
    }
    if (!s_default)
        s_default = ptr;
    ASSERT(PropIsInteractive());
    return HandleCreate(ptr, "HGrDevice", GR_DEVICE_KEY, nullptr, nullptr);
}

void GrDeviceSetTitle(HGrDevice device, const wchar_t* title) {
    ASSERT(title);
    CGrDevice* ptr = Resolve(device);
    OsStrToAnsi(ptr->title, title, GR_DEVICE_TITLE_CHARS);
    if (ptr->window)
        SetWindowTextA(ptr->window, ptr->title);
}

uint32_t GrDeviceGetMode(HGrDevice device) {
    return Resolve(device)->mode;
}

void GrDeviceSetMode(HGrDevice device, uint32_t mode) {
    ASSERT(mode < GR_MODES);
    Resolve(device)->mode = mode;
}

uint32_t GrDeviceGetMetric(HGrDevice device, uint32_t metric) {
    ASSERT(metric < GR_METRICS);
    CGrDevice* ptr = Resolve(device);
    return ptr->mode < GR_MODES ? ptr->metrics[ptr->mode][metric] : 0;
}

uint32_t GrDeviceGetModeMetric(HGrDevice device, uint32_t mode, uint32_t metric) {
    ASSERT(mode < GR_MODES);
    ASSERT(metric < GR_METRICS);
    return Resolve(device)->metrics[mode][metric];
}

void GrDeviceSetModeMetric(HGrDevice device, uint32_t mode, uint32_t metric, uint32_t value) {
    ASSERT(mode < GR_MODES);
    ASSERT(metric < GR_METRICS);
    ASSERT(metric != GR_METRIC_TEXTURE_MAX_CX);
    ASSERT(metric != GR_METRIC_TEXTURE_MAX_CY);
    Resolve(device)->metrics[mode][metric] = value;
}

bool GrDeviceApplySettings(HGrDevice device) {
    static bool s_logged;
    LogFirstCall(&s_logged, "GrDeviceApplySettings");
    ShowGameWindow(Resolve(device));
    return true;
}

void GrDeviceClear(HGrDevice device, uint32_t, const uint32_t*) {
    static bool s_logged;
    LogFirstCall(&s_logged, "GrDeviceClear");
    Resolve(device);
}

void GrDeviceEndFrame(HGrDevice device) {
    static bool s_logged;
    LogFirstCall(&s_logged, "GrDeviceEndFrame");
    CGrDevice* ptr = Resolve(device);
    if (ptr->window)
        OsInputCompact(ptr->window);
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
    return false;
}

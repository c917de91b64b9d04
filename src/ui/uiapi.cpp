#include "ui/uiapi.h"

#include "base/rtl/log.h"
#include "base/rtl/product.h"
#include "engine/event/event.h"
#include "engine/frame/frame.h"
#include "param/param.h"
#include "pref/pref.h"

namespace {

const UiPrefMapping UI_IDENTITY_MAPPING[] = {{0, 0}};

// The rate of a display whose refresh is unknown.
const uint32_t UI_DEFAULT_FPS = 60;

HGrDevice s_device;
LogQueueReader* s_logReader;
ClientStartInfo* s_startInfo;
uint32_t s_frameRate;

}  // namespace

bool UiStartup(LogQueueReader* reader, ClientStartInfo* startInfo) {
    LogMsg(0, "UiStartup (interim)");
    s_logReader = reader;
    s_startInfo = startInfo;
    s_device = GrDeviceCreate(0, 0, nullptr);
    if (!s_device) {
        LogMsg(2, "Ui: no graphics device");
        EventContextQuit();
        return false;
    }
    GrDeviceSetTitle(s_device, ProductGetName());
    bool windowed = ParamGetFlag(PARAM_FLAG_WINDOWED) || PrefGetFlag(PREF_FLAG_WINDOWED);
    uint32_t mode = windowed ? GR_MODE_WINDOWED : GR_MODE_FULLSCREEN;
    uint32_t width = PrefGetValue(windowed ? PREF_VALUE_WINDOW_SIZE_X : PREF_VALUE_SCREEN_SIZE_X);
    uint32_t height = PrefGetValue(windowed ? PREF_VALUE_WINDOW_SIZE_Y : PREF_VALUE_SCREEN_SIZE_Y);
    GrDeviceSetModeMetric(s_device, mode, GR_METRIC_WIDTH, width);
    GrDeviceSetModeMetric(s_device, mode, GR_METRIC_HEIGHT, height);
    GrDeviceSetMode(s_device, mode);
    FrameInit(s_device);
    return true;
}

void UiShutdown() {
    LogMsg(0, "UiShutdown (interim)");
    FrameShutdown();
    if (s_device)
        HandleClose(s_device);
    s_device = nullptr;
    s_logReader = nullptr;
    s_startInfo = nullptr;
}

void UiCreateRoot() {
    LogMsg(0, "UiCreateRoot (interim)");
}

void UiSetFrameRateCap(uint32_t cap) {
    uint32_t rate = cap ? cap : UI_DEFAULT_FPS;
    if (rate == s_frameRate)
        return;
    LogMsg(0, "UiSetFrameRateCap (interim) %u", cap);
    s_frameRate = rate;
    EventSetFrameRate(rate);
}

void UiGetPrefMappingTable(uint32_t pref, const UiPrefMapping** table, uint32_t* tableSize) {
    LogMsg(0, "UiGetPrefMappingTable (interim) %u", pref);
    *table = UI_IDENTITY_MAPPING;
    *tableSize = 1;
}

// The frame-rate cap of uiapi.h.
#include "client/pref/pref.h"
#include "engine/event/event.h"
#include "param/param.h"
#include "ui/uiapi.h"
#include "ui/uiint.h"

namespace {

// Works out the frame-rate cap from a requested rate, the command line, the limit preference and
// the monitor, and hands it to the event loop. UiSetFrameRateCap gathers the limits from their
// sources on each call. IUiCalcFrameRateCap then decides from those values alone, so it needs no
// device and keeps no state.
const uint32_t UI_FPS_MAX = 400;
const uint32_t UI_FPS_MIN = 15;
// A monitor that reports no refresh rate is taken to run at the common rate.
const uint32_t UI_DEFAULT_REFRESH = 60;

const int32_t UI_FPS_LIMIT_30 = 1;
const int32_t UI_FPS_LIMIT_60 = 2;
const int32_t UI_FPS_LIMIT_MONITOR = 3;

uint32_t ClampFps(uint32_t fps) {
    if (fps == 0 || fps > UI_FPS_MAX)
        return UI_FPS_MAX;
    return fps < UI_FPS_MIN ? UI_FPS_MIN : fps;
}

// A request at or above the cap ends here; a lower one still gets the floor, so 5 under a cap of
// 60 becomes 15.
uint32_t CapAt(uint32_t fps, uint32_t cap) {
    return fps >= cap ? cap : ClampFps(fps);
}

}  // namespace

uint32_t IUiCalcFrameRateCap(uint32_t fps, const IUiFrameRateLimits& limits) {
    if (fps == 0)
        fps = UI_FPS_MAX;
    if (limits.commandLineFps) {
        fps = ClampFps(fps < limits.commandLineFps ? fps : limits.commandLineFps);
    } else {
        switch (limits.fpsLimit) {
        case UI_FPS_LIMIT_30: fps = CapAt(fps, 30); break;
        case UI_FPS_LIMIT_60: fps = CapAt(fps, 60); break;
        case UI_FPS_LIMIT_MONITOR:
            fps = ClampFps(fps < limits.monitorRefresh ? fps : limits.monitorRefresh);
            break;
        default:
            fps = ClampFps(fps);
            break;
        }
    }
    // Vertical sync paces the frames already; a cap would only add stutter.
    if (limits.hasDevice && limits.verticalSync && fps >= limits.monitorRefresh)
        return 0;
    return fps;
}

void UiSetFrameRateCap(uint32_t fps) {
    IUiFrameRateLimits limits = {};
    limits.commandLineFps = ParamGetValue(PARAM_VALUE_FPS);
    limits.fpsLimit = PrefGetEnum(PREF_ENUM_FPS_LIMIT);
    limits.hasDevice = GrDeviceHasDefault();
    uint32_t refresh = limits.hasDevice ? GrDeviceGetMetric(nullptr, GR_METRIC_DESKTOP_REFRESH) : 0;
    // The fallback also keeps this nonzero: with 0 the monitor limit would pick 0, which ClampFps
    // turns into 400.
    limits.monitorRefresh = refresh ? refresh : UI_DEFAULT_REFRESH;
    limits.verticalSync = limits.hasDevice && GrDeviceGetMetric(nullptr, GR_METRIC_VSYNC) != 0;
    EventSetFrameRate(IUiCalcFrameRateCap(fps, limits));
}

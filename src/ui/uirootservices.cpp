// The root frame's own services of uiroot.h: the pre-game per-frame work, the window placement
// kept in the preferences, the interface scale of small screens and the play-time reminder.
#include <cmath>

#include "base/rtl/time.h"
#include "client/comm/commcli.h"
#include "client/download/dnapi.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref.h"
#include "engine/const/consttime.h"
#include "engine/frame/frtimer.h"
#include "engine/net/gamelib/gc.h"
#include "engine/text/text.h"
#include "sound/sound.h"
#include "ui/uicontext.h"
#include "ui/uiroot.h"

namespace {

// How long the game-server client gathers outgoing messages: the game server may tune it.
const char UI_MSG_QUEUE_FLUSH_NAME[] = "MsgQueueFlushMs";
const uint32_t UI_MSG_QUEUE_FLUSH_MS = 16;

const int32_t UI_SCALE_SMALL_SCREEN = -1;
const uint32_t UI_SMALL_SCREEN_WIDTH = 800;
const uint32_t UI_SMALL_SCREEN_HEIGHT = 600;

const uint32_t UI_REMINDER_MINUTES = 60;
const uint32_t UI_REMINDER_LONG_MINUTES = 120;
const uint32_t UI_TEXT_PLAYED = 31476;
const uint32_t UI_TEXT_PLAYED_LONG = 31477;
const uint32_t UI_REMINDER_CHANNEL = 2;

// Starts at -2, one below the small-screen scale of -1, so the first UiRootApplyUiScale on a small
// screen still sees a change and passes the scale on.
int32_t s_uiScale = UI_SCALE_SMALL_SCREEN - 1;

}  // namespace

// Sound is updated here and not in UiRunFrameServices, so a caller of that function alone gets the
// other services without it.
void UiRootOnFrame(float elapsed) {
    UiRunFrameServices(elapsed);
    SndUpdate();
}

// The elapsed time comes in seconds and is rounded to whole milliseconds: 0.0167 becomes 17, where
// plain truncation would give 16. The flush interval is looked up on every call, so a changed
// setting works from the next frame.
void UiRunFrameServices(float elapsed) {
    DownloadUpdate();
    TextUpdate(uint32_t(std::lround(elapsed * 1000)));
    TextFlushTempBuffers();
    GcFlushOutgoing(MissionCliConfigGet(UI_MSG_QUEUE_FLUSH_NAME, UI_MSG_QUEUE_FLUSH_MS));
}

// Width and height go to separate preferences for the two modes, so playing full screen does not
// overwrite the size the window had. Without a device, or in some other mode, the stored values
// stay as they are.
void UiRootStoreWindowState() {
    if (!GrDeviceHasDefault())
        return;
    uint32_t mode = GrDeviceGetMode(nullptr);
    if (mode != GR_MODE_FULLSCREEN && mode != GR_MODE_WINDOWED)
        return;
    bool windowed = mode == GR_MODE_WINDOWED;
    PrefSetFlag(PREF_FLAG_WINDOWED, windowed);
    PrefSetValue(PREF_VALUE_SCREEN_BORDERLESS, GrDeviceGetModeMetric(nullptr, mode, GR_METRIC_WINDOW_STYLE));
    PrefSetValue(windowed ? PREF_VALUE_WINDOW_SIZE_X : PREF_VALUE_SCREEN_SIZE_X,
                 GrDeviceGetModeMetric(nullptr, mode, GR_METRIC_WIDTH));
    PrefSetValue(windowed ? PREF_VALUE_WINDOW_SIZE_Y : PREF_VALUE_SCREEN_SIZE_Y,
                 GrDeviceGetModeMetric(nullptr, mode, GR_METRIC_HEIGHT));
}

// One small dimension is enough, and both limits are inclusive: 1024x600 and 800x768 give -1,
// while 801x601 takes the player's preference.
int32_t UiRootCalcUiScale(uint32_t width, uint32_t height) {
    if (width <= UI_SMALL_SCREEN_WIDTH || height <= UI_SMALL_SCREEN_HEIGHT)
        return UI_SCALE_SMALL_SCREEN;
    return PrefGetEnum(PREF_ENUM_UI_SCALE);
}

void UiRootApplyUiScale() {
    if (!GrDeviceHasDefault())
        return;
    int32_t scale = UiRootCalcUiScale(GrDeviceGetMetric(nullptr, GR_METRIC_WIDTH),
                                      GrDeviceGetMetric(nullptr, GR_METRIC_HEIGHT));
    // Remembering the last applied scale makes repeated calls cheap: FrameSetUiSize runs only when
    // the result differs.
    if (scale == s_uiScale)
        return;
    s_uiScale = scale;
    FrameSetUiSize(scale);
}

// Runs more often than it prints. The timer is set again first, and the message waits until 60
// minutes have passed since the last one.
void UiRootOnReminderTimer(uint32_t rootId) {
    FrameSetTimer(rootId, UI_ROOT_TIMER_REMINDER, UI_ROOT_REMINDER_SECONDS);
    UiContext* context = UiContextGet();
    uint32_t now = TimeGetMinutes();
    if (now - context->lastReminderMinutes < UI_REMINDER_MINUTES)
        return;
    context->lastReminderMinutes = now;
    // Played time counts from the start of play, not from the last reminder. The minutes are
    // multiplied by 60 because the elapsed text is made from seconds. Exactly 120 minutes still
    // takes the shorter text, and 121 takes the long one.
    uint32_t played = now - context->playStartMinutes;
    const wchar_t* elapsed = ConstTimeGetElapsedText(played * 60);
    uint32_t text = played > UI_REMINDER_LONG_MINUTES ? UI_TEXT_PLAYED_LONG : UI_TEXT_PLAYED;
    CommCliPrint(UI_REMINDER_CHANNEL, TextEncodeArgs(text, TEXT_PARAM_SEG1, elapsed, TEXT_PARAM_END));
}

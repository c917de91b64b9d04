// The toolkit's share of each pump of the interactive context, of frameint.h: the smoothed time
// step, the rendered frame, application messages and window sizes.
#include <cstring>

#include "base/os/win32/osimerecord.h"
#include "base/rtl/assertion.h"
#include "engine/event/event.h"
#include "engine/frame/frameint.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grdevice.h"

namespace {

// Steps this long or longer (loading stalls) pass unsmoothed.
const float FRAME_SMOOTH_LIMIT = 0.25f;
const float FRAME_SMOOTH_RATE = 0.125f;

// The render step never advances animations by more than a second at once.
const float FRAME_MAX_RENDER_SECONDS = 1;

// After the window changed size the depth buffer holds what the old size left there.
const uint32_t FRAME_CLEAR_DEPTH = 2;

struct FrameTime {
    float raw = 0;
    FrameSmoothing smoothing;
    bool windowSizeValid = false;
    float deferred = 0;  // render time gathered while the window had no size
    bool clearNextFrame = false;
};

FrameTime s_time;

// The input-method state record: which road made it, the open state, the layout's language.
struct ImeState {
    uint32_t road;  // 0 imm32, 1 text services
    uint32_t open;
    uint32_t language;
};

template <class T>
T ReadData(const EventHdr* hdr, const void* data) {
    ASSERT_MSG(hdr->bytes == sizeof(T), "hdr.bytes == sizeof(*data)");
    T value;
    std::memcpy(&value, data, sizeof(T));
    return value;
}

void OnTime(const EventHdr* hdr, const void* data) {
    IFrameTimeStep(ReadData<uint32_t>(hdr, data));
}

void OnFrame(const EventHdr* hdr, const void*) {
    if (s_time.smoothing.smoothed <= 0)
        return;
    ASSERT_MSG(hdr->out, "param");
    FrameMsgUpdate update = {s_time.smoothing.smoothed, s_time.raw, hdr->out};
    IFramePublish(FRAME_MSG_UPDATE, &update, 0);
    IFrameTimersTick(s_time.raw);
    if (!s_time.windowSizeValid) {
        s_time.deferred += s_time.smoothing.smoothed;
        return;
    }
    float renderElapsed = s_time.smoothing.smoothed;
    if (s_time.deferred != 0) {
        renderElapsed = s_time.deferred;
        s_time.deferred = 0;
    }
    ASSERT(renderElapsed >= 0);
    if (renderElapsed >= FRAME_MAX_RENDER_SECONDS)
        renderElapsed = FRAME_MAX_RENDER_SECONDS;

    IFrameLayoutPass();
    IFrameMouseFrameStep();
    GrDeviceApplySettings(nullptr);
    // The device takes a cursor image only before the frame's first drawing, which the render
    // message's receivers may already make.
    IFrameCursorUpdateHardware();
    IFramePublish(FRAME_MSG_RENDER, &renderElapsed, 0);
    IFrameContentPass(renderElapsed);
    if (s_time.clearNextFrame) {
        uint32_t black = 0;
        GrDeviceClear(nullptr, FRAME_CLEAR_DEPTH, &black);
        s_time.clearNextFrame = false;
    }
    IFrameCacheRender(renderElapsed);
    IFrameCursorDrawSoftware();
    IFrameCaptureFrame();
    IFramePublish(FRAME_MSG_RENDERED, nullptr, 0);
    GrDeviceEndFrame(nullptr);
}

void OnApp(const EventHdr* hdr, const void* data) {
    EventAppHead head;
    ASSERT(hdr->bytes >= sizeof(head));
    std::memcpy(&head, data, sizeof(head));
    FrameMsgApp app = {head.sourceId, head.code, head.bytes, static_cast<const uint8_t*>(data) + sizeof(head)};
    IFramePublish(FRAME_MSG_APP, &app, 0);
}

struct WindowSize {
    uint32_t width;
    uint32_t height;
};

void OnWindowSize(const EventHdr* hdr, const void* data) {
    WindowSize size = ReadData<WindowSize>(hdr, data);
    bool valid = size.width && size.height && float(size.width) / float(size.height) > 0;
    if (s_time.windowSizeValid && !valid)
        s_time.deferred = 0;
    s_time.windowSizeValid = valid;
    if (!valid)
        return;
    IFrameUiScaleUpdate(size.width, size.height);
    IFrameRelayoutAll();
    IFrameCursorWindowSized();
    s_time.clearNextFrame = true;
}

struct FrameHandler {
    uint32_t id;
    EventHandler handler;
};

// Cursor show and hide around mouse-look: 0 when it began, 1 when it ended.
void OnMouseLook(const EventHdr* hdr, const void* data) {
    if (hdr->bytes == sizeof(uint32_t))
        FrameShowCursor(ReadData<uint32_t>(hdr, data) != 0);
}

// In the order the toolkit registers them.
const FrameHandler FRAME_HANDLERS[] = {
    {EVENT_TIME, OnTime},
    {EVENT_FRAME, OnFrame},
    {EVENT_CHAR, IFrameOnChar},
    {EVENT_MOUSE_LOOK, OnMouseLook},
    {EVENT_IME_CANDIDATES_CLOSED, IFrameOnImeCandidatesClosed},
    {EVENT_IME_CANDIDATES_CHANGED, IFrameOnImeCandidatesChanged},
    {EVENT_IME_CANDIDATES_OPENED, IFrameOnImeCandidatesOpened},
    {EVENT_IME_CHAR, IFrameOnImeChar},
    {EVENT_IME_STATE, IFrameOnImeState},
    {EVENT_IME_READING, IFrameOnImeReading},
    {EVENT_IME_READING_CLOSED, IFrameOnImeReadingClosed},
    {EVENT_IME_SELECTION, IFrameOnImeSelection},
    {EVENT_IME_COMPOSITION, IFrameOnImeComposition},
    {EVENT_KEY_DOWN, IFrameOnKeyDown},
    {EVENT_KEY_UP, IFrameOnKeyUp},
    {EVENT_BUTTON_DOWN, IFrameOnButtonDown},
    {EVENT_MOUSE_LEAVE, IFrameOnMouseLeave},
    {EVENT_MOUSE_MOVE, IFrameOnMouseMove},
    {EVENT_MOUSE_LOOK_MOVE, IFrameOnMouseLookMove},
    {EVENT_BUTTON_UP, IFrameOnButtonUp},
    {EVENT_WHEEL, IFrameOnWheel},
    {EVENT_APP, OnApp},
    {EVENT_WINDOW_SIZE, OnWindowSize},
    {EVENT_GAMEPAD_ADDED, IFrameOnGamepadAdded},
    {EVENT_GAMEPAD_REMOVED, IFrameOnGamepadRemoved},
    {EVENT_GAMEPAD_AXES, IFrameOnGamepadAxes},
    {EVENT_GAMEPAD_DOWN, IFrameOnGamepadDown},
    {EVENT_GAMEPAD_UP, IFrameOnGamepadUp},
};

}  // namespace

void IFrameRegisterHandlers() {
    for (const FrameHandler& entry : FRAME_HANDLERS)
        EventRegisterHandler(entry.id, entry.handler, 0);
}

void IFrameUnregisterHandlers() {
    for (const FrameHandler& entry : FRAME_HANDLERS)
        EventUnregisterHandler(entry.id, entry.handler);
}

void IFrameSetWindowSizeValid(bool valid) {
    s_time.windowSizeValid = valid;
}

void IFrameSmooth(FrameSmoothing* smoothing, float raw) {
    if (raw < FRAME_SMOOTH_LIMIT) {
        smoothing->average += (raw - smoothing->average) * FRAME_SMOOTH_RATE;
        smoothing->smoothed = smoothing->average + smoothing->carry * FRAME_SMOOTH_RATE;
        smoothing->carry += raw - smoothing->smoothed;
    } else {
        smoothing->smoothed = raw + smoothing->carry;
        smoothing->carry = 0;
    }
}

void IFrameTimeStep(uint32_t ms) {
    s_time.raw = float(ms) / 1000;
    IFrameSmooth(&s_time.smoothing, s_time.raw);
    if (s_time.smoothing.smoothed <= 0)
        return;
    IFrameReleaseParkedIds();
    FrameMsgTime time = {s_time.smoothing.smoothed, s_time.raw};
    IFramePublish(FRAME_MSG_TIME, &time, 0);
}

void IFrameOnImeState(const EventHdr* hdr, const void* data) {
    ImeState record = {};
    if (hdr->bytes >= sizeof(record))
        std::memcpy(&record, data, sizeof(record));
    // Simplified-Chinese input methods on the imm32 road draw windows of their own over the game:
    // the device shows them in its dialog mode, which goes without antialiasing.
    if (record.language == IME_LANG_CHS && record.road == 0 &&
        GrDeviceGetModeMetric(nullptr, 0, GR_METRIC_DIALOG_MODE) == 0) {
        GrDeviceSetModeMetric(nullptr, 0, GR_METRIC_DIALOG_MODE, 1);
        GrDeviceSetModeMetric(nullptr, 0, GR_METRIC_ANTIALIAS, 0);
    }
    uint32_t old = IFrameKeyImeState();
    IFrameKeyOnImeState(hdr, data);
    uint32_t now = IFrameKeyImeState();
    if (now != old) {
        uint32_t change[2] = {old, now};
        IFramePublish(FRAME_MSG_IME_STATE, change, 0);
    }
}

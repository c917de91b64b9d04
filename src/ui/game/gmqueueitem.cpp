// GmQueueItem of gmqueueitem.h.
#include "ui/game/gmqueueitem.h"

#include <algorithm>

#include "base/rtl/array.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frtimer.h"
#include "ui/game/gmapi.h"

namespace {

const float ITEM_FADE_SECONDS = 1;
// Its time counts from the start of the fade in.
const float EXTRA_SECONDS = 1;
const uint32_t ITEM_TIMER_SHOWN = 0;

}  // namespace

void GmQueueItem::Start() {
    const uint32_t frame = ThisFrame();
    FrameKillTimer(frame, ITEM_TIMER_SHOWN);
    FrameFadeOpacity(frame, 0, 1, ITEM_FADE_SECONDS, 0);
    FrameSetTimer(frame, ITEM_TIMER_SHOWN, StaySeconds());
    OnStart();
}

float GmQueueItem::StaySeconds() {
    // With 4 seconds to read, the timer fires 5 seconds after the fade in begins, the first of
    // them spent fading in.
    return m_seconds + EXTRA_SECONDS;
}

void GmQueueItem::FadeOut() {
    // An item hidden early still has its timer running; left alone, it could fire during the fade
    // and make End fade and notify again.
    FrameKillTimer(ThisFrame(), ITEM_TIMER_SHOWN);
    FrameFadeOpacity(ThisFrame(), 1, 0, ITEM_FADE_SECONDS, FRAME_FADE_DESTROY);
}

// Does not check that the time is known: with 0 seconds the timer would fire after 1, so set the
// time first.
void GmQueueItem::StartIfShown() {
    if (UiFrameQueueIsShown(ThisFrame()))
        Start();
}

void GmQueueItem::TakeReadingTime(const void* notifyData, uint32_t textCode, float minSeconds) {
    const FrameNotifyRecord& notify = *static_cast<const FrameNotifyRecord*>(notifyData);
    if (notify.childCode != textCode || notify.notifyId != CTLTEXTML_NOTIFY_DECODED || m_seconds)
        return;
    TArray<wchar_t> decoded;
    CtlTextMlGetDecodedText(notify.childId, &decoded);
    m_seconds = std::max(minSeconds, GmGetTextDisplayTime(decoded.Count() ? decoded.Ptr() : L""));
    StartIfShown();
}

// Shown before its time is known, the item waits, and TakeReadingTime starts it later.
void GmQueueItem::OnQueueShown() {
    if (m_seconds)
        Start();
}

// Unlike End, this sends no leave notification.
void GmQueueItem::OnMayHide(uint32_t* result) {
    *result = 0;
    FadeOut();
}

void GmQueueItem::OnTimer(void* data) {
    if (static_cast<const FrameMsgTimer*>(data)->code != ITEM_TIMER_SHOWN)
        return;
    End();
}

void GmQueueItem::End() {
    FadeOut();
    FrameNotify(ThisFrame(), UI_FRAME_QUEUE_NOTIFY_LEAVE, 0, nullptr);
}

// Adds no EXTRA_SECONDS, unlike the time Start sets.
void GmQueueItem::RestartTimer(float seconds) {
    FrameSetTimer(ThisFrame(), ITEM_TIMER_SHOWN, seconds);
}

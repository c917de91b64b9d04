// The base of the in-game view's queue items that stay for a reading time (hints, unlock cards,
// non-player lines): once its queue shows it and its time is known, the item fades in over a
// second, stays its time and a second more, then fades out over a second and leaves the queue.
// Asked by its queue to go early, it fades out the same way.
#pragma once

#include <cstdint>

#include "ui/uictlbase.h"
#include "ui/uiframequeue.h"

class GmQueueItem : public UiCtlBase {
public:
    void OnTimer(void* data) override;

    void OnQueueShown();
    void OnMayHide(uint32_t* result);

protected:
    // Seconds it stays; 0 while not known yet.
    float Seconds() const { return m_seconds; }
    void SetSeconds(float seconds) { m_seconds = seconds; }
    // Starts at once when its queue shows it already (the time has just become known).
    void StartIfShown();
    // On the notification `notifyData` (a FrameNotifyRecord) that its text child `textCode` has
    // decoded its text, while its time is not known: the time to read that text, at least
    // `minSeconds`; then starts when shown already. Other notifications change nothing.
    void TakeReadingTime(const void* notifyData, uint32_t textCode, float minSeconds = 0);
    // Ends it now, as its time running out does: it fades out and leaves the queue.
    void End();
    // It fades out `seconds` from now.
    void RestartTimer(float seconds);
    // Called as it begins to fade in.
    virtual void OnStart() {}
    // Seconds from the start of the fade in until it fades out.
    virtual float StaySeconds();

private:
    void Start();
    void FadeOut();

    float m_seconds = 0;
};

// The frame procedure of queue item class T (derived from GmQueueItem): the queue's messages, then
// UiCtlInstance<T>.
template <typename T>
uint32_t GmQueueItemProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case UI_FRAME_QUEUE_MSG_SHOWN: UiCtlInstanceFromParam<T>(hdr)->OnQueueShown(); return 0;
    case UI_FRAME_QUEUE_MSG_MAY_HIDE:
        UiCtlInstanceFromParam<T>(hdr)->OnMayHide(static_cast<uint32_t*>(result));
        return 0;
    default: break;
    }
    return UiCtlInstance<T>(hdr, data, result);
}

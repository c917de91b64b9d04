// The notice of gmnotifytext.h.
#include "ui/game/gmnotifytext.h"

#include <algorithm>

#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/gmapi.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/uiframequeue.h"

namespace {

const uint32_t NOTICE_TEXT_STYLE = 0x24300;
const int32_t NOTICE_FONT_STYLE = 8;
const uint32_t NOTICE_COLOR = 0xFFF0F0F0;
const uint32_t NOTICE_LAYOUT_FLAGS = 96;
const uint32_t NOTICE_MEASURE_FLAGS = 20;
// Measured from far below, so that the text's height is not limited.
const float NOTICE_MEASURE_BOTTOM = -10000;
const float NOTICE_FADE_SECONDS = 1;
const float NOTICE_MIN_SECONDS = 4;
const float NOTICE_EXTRA_SECONDS = 1;
const uint32_t NOTICE_TIMER_SHOWN = 0;

// One per notice frame, kept from its creation to its destruction. A zero in `seconds` also serves
// as the flag that the notice cannot be timed yet.
struct Notice {
    uint32_t frameId;
    float seconds;  // how long it stays; 0 until the text has been decoded
};

// Runs once both the decoded text and the queue's turn are there, whichever comes second. The stay
// is the reading time plus a second, held to at least 4: 10 characters read in 1.75 s give 2.75,
// raised to 4, and 40 characters read in 4 s give 5. The timer starts together with the fade in,
// so that fade is part of the stay.
void Show(Notice* notice) {
    FrameFadeOpacity(notice->frameId, 0, 1, NOTICE_FADE_SECONDS, 0);
    notice->seconds = std::max(notice->seconds + NOTICE_EXTRA_SECONDS, NOTICE_MIN_SECONDS);
    FrameKillTimer(notice->frameId, NOTICE_TIMER_SHOWN);
    FrameSetTimer(notice->frameId, NOTICE_TIMER_SHOWN, notice->seconds);
}

// Ends the notice whether its time ran out or the queue wants it gone. The timer is killed first
// so that it cannot fire during the fade and start a second one. The frame is destroyed when the
// fade ends.
void FadeOut(const Notice* notice) {
    FrameKillTimer(notice->frameId, NOTICE_TIMER_SHOWN);
    FrameFadeOpacity(notice->frameId, 1, 0, NOTICE_FADE_SECONDS, FRAME_FADE_DESTROY);
}

void NoticeOnCreate(const FrameMsgHdr* hdr, const wchar_t* text) {
    Notice* notice = GmPanelRecordCreate<Notice>(hdr);
    FrameSetMouseFlags(notice->frameId, 0, ~0u);
    // Stays transparent until Show fades it in, so the line is not seen before its text is
    // decoded.
    FrameSetOpacity(notice->frameId, 0);
    // The null test must come first, as the next one reads the first character.
    if (!text || !text[0] || !TextValidateCoded(text)) {
        // Nothing to read: out of the queue, and gone with the next pass.
        LogMsg(1, "GmNotifyText: an empty or malformed notice; skipped");
        FrameSetUserData(notice->frameId, UI_FRAME_QUEUE_NOT_QUEUED);
        // A fade of no length with the destroy flag removes the frame later, since it is still
        // handling its own create message here.
        FrameFadeOpacity(notice->frameId, 0, 0, 0, FRAME_FADE_DESTROY);
        return;
    }
    const uint32_t child =
        FrameCreate(notice->frameId, NOTICE_TEXT_STYLE, GM_NOTIFY_TEXT_CHILD_TEXT, CtlTextProc, nullptr, nullptr);
    FrameSetTextStyle(child, NOTICE_FONT_STYLE);
    CtlTextSetTextStyle(child, NOTICE_FONT_STYLE);
    CtlTextSetColor(child, NOTICE_COLOR);
    // The control reports back with CTLTEXT_NOTIFY_DECODED, which NoticeOnNotify waits for to work
    // out the time.
    CtlTextSetCodedText(child, text);
}

// Its reading time is known once the text is decoded; the queue may have shown it before.
void NoticeOnNotify(Notice* notice, const FrameNotifyRecord& notify) {
    // The last test lets only the first decoding count. A later one would overwrite the time and
    // start the fade in again.
    if (notify.childCode != GM_NOTIFY_TEXT_CHILD_TEXT || notify.notifyId != CTLTEXT_NOTIFY_DECODED || notice->seconds)
        return;
    TArray<wchar_t> decoded;
    CtlTextGetDecodedText(notify.childId, &decoded);
    // An empty array may have no storage to point to, so an empty string stands in for it.
    notice->seconds = GmGetTextDisplayTime(decoded.Count() ? decoded.Ptr() : L"");
    if (UiFrameQueueIsShown(notice->frameId))
        Show(notice);
}

void NoticeOnLayout(const Notice* notice, const FrameMsgLayout& layout) {
    MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
    if (uint32_t child = FrameGetChild(notice->frameId, GM_NOTIFY_TEXT_CHILD_TEXT))
        FrameMarginsPlace(child, NOTICE_LAYOUT_FLAGS, &margins, nullptr);
}

void NoticeOnMeasure(const Notice* notice, const FrameMsgMeasure& measure) {
    MathRect margins = {0, NOTICE_MEASURE_BOTTOM, measure.availWidth, measure.availHeight};
    // Remains zero when there is no text child, as for a skipped notice, which then asks for no
    // room.
    Vec2 occupied = {0, 0};
    if (uint32_t child = FrameGetChild(notice->frameId, GM_NOTIFY_TEXT_CHILD_TEXT))
        FrameMarginsAdd(child, NOTICE_MEASURE_FLAGS, &margins, &occupied, nullptr);
    *measure.result = occupied;
}

}  // namespace

uint32_t GmNotifyTextProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        // The data points to the create parameter, which is itself the pointer to the text, hence
        // the double indirection.
        NoticeOnCreate(hdr, *static_cast<const wchar_t* const*>(data));
        return FrameDefProc(hdr, data, result);
    }
    Notice* notice = GmPanelRecordGet<Notice>(hdr);
    if (!notice)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    // The record is freed here, so nothing after the switch may use `notice`.
    case FRAME_MSG_DESTROY: GmPanelRecordDestroy<Notice>(hdr); break;
    case FRAME_MSG_NOTIFY:
        NoticeOnNotify(notice, *static_cast<const FrameNotifyRecord*>(data));
        break;
    case FRAME_MSG_LAYOUT:
        NoticeOnLayout(notice, *static_cast<const FrameMsgLayout*>(data));
        return 0;
    case FRAME_MSG_MEASURE:
        NoticeOnMeasure(notice, *static_cast<const FrameMsgMeasure*>(data));
        return 0;
    case FRAME_MSG_TIMER:
        if (static_cast<const FrameMsgTimer*>(data)->code == NOTICE_TIMER_SHOWN) {
            // The fade begins before the queue hears that the notice leaves, so the next notice
            // can show while this one is still fading.
            FadeOut(notice);
            FrameNotify(notice->frameId, UI_FRAME_QUEUE_NOTIFY_LEAVE, 0, nullptr);
        }
        return 0;
    case UI_FRAME_QUEUE_MSG_SHOWN:
        // With the text still undecoded nothing happens here, and NoticeOnNotify calls Show when
        // the decoding is done.
        if (notice->seconds)
            Show(notice);
        return 0;
    // The answer is 0 because the notice leaves by its own fade, which also destroys it.
    case UI_FRAME_QUEUE_MSG_MAY_HIDE:
        *static_cast<uint32_t*>(result) = 0;
        FadeOut(notice);
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

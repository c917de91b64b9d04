// The time-out dialog of uidlgtimeout.h.
#include "ui/uidlgtimeout.h"

#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/uictlskins.h"

namespace {

// "%text% (%num1%)": the creator's text with the seconds left.
const uint32_t DLG_TIMEOUT_TEXT = 1416;
// The message box builds buttons 6 and 4 and their confirm and cancel keys.
const uint32_t DLG_TIMEOUT_BOX_STYLE = DLG_MSG_STYLE_BTN_4 | DLG_MSG_STYLE_BTN_6;

struct TimeoutRecord {
    wchar_t* text;
};

// Makes the record on first use and keeps it in the frame's slot, so creation and the countdown
// reach the same one whichever asks first.
TimeoutRecord* Record(const FrameMsgHdr* hdr) {
    if (!*hdr->param)
        *hdr->param = MemNewObject<TimeoutRecord>(__FILE__, __LINE__);
    return static_cast<TimeoutRecord*>(*hdr->param);
}

// Runs at each timer message. The seconds left travel in the timer's code, not in the record: with
// code 15 and 5.2 seconds accumulated, 5 come off, 10 are shown and the next timer is set with
// code 10.
void Countdown(const FrameMsgHdr* hdr, const FrameMsgTimer& timer) {
    uint32_t frameId = hdr->frameId;
    // A stall of several seconds takes them all off at once, never below zero.
    float elapsed = std::round(timer.accumulated);
    // Compared as floats before the cast, since converting a float too large for 32 bits is
    // undefined and a larger `passed` would wrap the subtraction below.
    uint32_t passed = elapsed >= float(timer.code) ? timer.code : uint32_t(elapsed);
    uint32_t left = timer.code - passed;
    const wchar_t* text = Record(hdr)->text;
    const wchar_t* shown = text ? TextEncodeArgs(DLG_TIMEOUT_TEXT, TEXT_PARAM_SEG1, text, TEXT_PARAM_NUM1, left,
                                                 TEXT_PARAM_END)
                                : TextEncodeArgs(DLG_TIMEOUT_TEXT, TEXT_PARAM_NUM1, left, TEXT_PARAM_END);
    FrameSendMessage(frameId, DLGMSG_MSG_SET_TEXT, const_cast<wchar_t*>(shown), nullptr);
    if (left) {
        FrameSetTimer(frameId, left, 1.0f);
        return;
    }
    // The parent may destroy the dialog while it handles this notice, so the frame is checked
    // again before it is destroyed here.
    FrameNotify(frameId, DLGMSG_NOTIFY_BUTTON_4, 0, nullptr);
    if (FrameIsValid(frameId) && !FrameIsDestroying(frameId))
        FrameDestroy(frameId);
}

}  // namespace

uint32_t DlgTimeoutProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: {
        // Or-ed in, so the style bits the creator chose stay.
        FrameBaseQuery& query = *static_cast<FrameBaseQuery*>(data);
        *query.style |= DLG_TIMEOUT_BOX_STYLE;
        query.baseProc = UiCtlMsgBoxProc;
        // The box is made empty; the text follows once this class has kept its copy.
        query.baseParam = nullptr;
        return 0;
    }
    case FRAME_MSG_CREATE: {
        const wchar_t* text = *static_cast<const wchar_t* const*>(data);
        TimeoutRecord* record = Record(hdr);
        ASSERT_MSG(record, "prop");
        // The countdown encodes this text again at each tick, long after the create message, so
        // the record owns a copy until the frame is destroyed.
        record->text = text ? StrDup(text) : nullptr;
        if (text)
            FrameSendMessage(hdr->frameId, DLGMSG_MSG_SET_TEXT, const_cast<wchar_t*>(text), nullptr);
        return 0;
    }
    case FRAME_MSG_DESTROY: {
        TimeoutRecord* record = static_cast<TimeoutRecord*>(*hdr->param);
        ASSERT_MSG(record, "prop");
        MemFree(record->text);
        MemDeleteObject(record);
        *hdr->param = nullptr;
        return 0;
    }
    case FRAME_MSG_TIMER: Countdown(hdr, *static_cast<const FrameMsgTimer*>(data)); return 0;
    default: return FrameDefProc(hdr, data, result);
    }
}

// The zero delay makes the next tick show the full count; from then on the countdown sets its own
// timers one second apart.
void DlgTimeoutStart(uint32_t dialog, uint32_t seconds) {
    FrameSetTimer(dialog, seconds, 0);
}

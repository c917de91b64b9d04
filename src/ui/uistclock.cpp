// The clock of uistclock.h.
#include "ui/uistclock.h"

#include "base/os/win32/ostime.h"
#include "base/rtl/time.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref.h"
#include "engine/const/consttime.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"

namespace {

const uint32_t CLOCK_TEXT_CHILD = 0;
const uint32_t CLOCK_TEXT_STYLE_BITS = 0xA4000;
const uint32_t CLOCK_TEXT_STYLE = 11;
const uint32_t CLOCK_TIMER = 0;
const float CLOCK_SECONDS = 1;
const uint32_t CLOCK_PLACE = 0x62;

// Starts the count but writes no text: the child stays without a time until the first pass, one
// second later. The subscription is what lets a change of the preference cut that wait short.
void ClockCreate(uint32_t frameId) {
    uint32_t text = FrameCreate(frameId, CLOCK_TEXT_STYLE_BITS, CLOCK_TEXT_CHILD, CtlTextProc, nullptr, nullptr);
    CtlTextSetTextStyle(text, CLOCK_TEXT_STYLE);
    FrameSetMouseFlags(frameId, 0, 0xFFFFFFFF);
    FrameSubscribe(frameId, PREF_MSG_VALUE_CHANGED);
    FrameSetTimer(frameId, CLOCK_TIMER, CLOCK_SECONDS);
}

void Tick(uint32_t frameId) {
    // Each pass arms the next one with a full second, so the zero-delay pass that a preference
    // change asks for is followed by the normal rhythm again.
    FrameSetTimer(frameId, CLOCK_TIMER, CLOCK_SECONDS);
    uint32_t choice = PrefGetValue(UI_PREF_VALUE_CLOCK);
    uint32_t flags = OsTimeGetLocaleClockFlags();
    // For a choice that is neither local nor server the time stays 0. A text is still made from it
    // below, but the child holding it is hidden.
    uint64_t time = 0;
    if (choice == UI_CLOCK_LOCAL) {
        time = TimeGetFileTime();
    } else if (choice == UI_CLOCK_SERVER) {
        time = MissionCliGetServerTime();
        flags |= CONST_CLOCK_NO_LOCAL;
    }
    uint32_t text = FrameGetChild(frameId, CLOCK_TEXT_CHILD);
    FrameShow(text, choice == UI_CLOCK_LOCAL || choice == UI_CLOCK_SERVER);
    CtlTextSetCodedText(text, ConstTimeGetClockText(time, flags));
}

}  // namespace

uint32_t UiStClockProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    case PREF_MSG_VALUE_CHANGED:
        // A running second would show the old choice: the next pass comes at once instead.
        if (static_cast<const PrefChange*>(data)->pref == UI_PREF_VALUE_CLOCK) {
            // Both calls name the same timer, so the second already running is dropped rather than
            // left to fire beside the new one.
            FrameKillTimer(frameId, CLOCK_TIMER);
            FrameSetTimer(frameId, CLOCK_TIMER, 0);
        }
        // Ends here for changes of other preferences too; the default procedure does not see this
        // message.
        return 0;
    case FRAME_MSG_CREATE:
        ClockCreate(frameId);
        break;
    case FRAME_MSG_LAYOUT: {
        const FrameMsgLayout& layout = *static_cast<const FrameMsgLayout*>(data);
        MathRect rect = layout.window;
        FrameMarginsPlace(FrameGetChild(frameId, CLOCK_TEXT_CHILD), CLOCK_PLACE, &rect, nullptr);
        break;
    }
    case FRAME_MSG_MEASURE: {
        // The default answer comes first because the size it may write is then replaced: the clock
        // takes all the space offered, however short its text.
        uint32_t answer = FrameDefProc(hdr, data, result);
        const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
        *measure.result = Vec2{measure.availWidth, measure.availHeight};
        return answer;
    }
    case FRAME_MSG_TIMER: Tick(frameId); break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

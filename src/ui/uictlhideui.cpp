// The hide-interface check box of uictlhideui.h.
#include "ui/uictlhideui.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctlbtn.h"
#include "engine/event/event.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/uicountdown.h"
#include "ui/uictlbtn.h"

namespace {

const uint32_t TIMER_COUNTDOWN_DELAY = 1;
const float COUNTDOWN_DELAY_SECONDS = 1.0f;
const int32_t COUNTDOWN_SECONDS = 10;
const uint32_t CAPTION_TEXT = 50513;
const uint32_t STRING_TEXT = 8;
// Registering and removing both walk this list, so an event added here is covered by both.
const uint32_t INPUT_EVENTS[] = {EVENT_KEY_DOWN, EVENT_BUTTON_DOWN, EVENT_MOUSE_MOVE};
const int32_t INPUT_PRIORITY = 1;

struct HideUi {
    uint32_t m_frameId = 0;
    // Negative while counting: it starts at -10 and climbs towards 0.
    float m_counter = 0;
    bool m_counting = false;
    // What this control last asked for, not what the toolkit reports.
    bool m_shown = true;
};

// Event handlers get no frame, so OnInput finds the control here. Create sets it and Destroy
// clears it.
HideUi* s_instance;

void Caption(const HideUi& hide, bool counting) {
    const wchar_t* text = TextEncode(CAPTION_TEXT);
    if (counting) {
        text = TextConcatCoded(text, TextEncodeArgs(STRING_TEXT, TEXT_PARAM_STR1, L" ", TEXT_PARAM_END));
        text = TextConcatCoded(text, TimeCountdownFormat(hide.m_counter));
    }
    CtlBtnSetCodedText(hide.m_frameId, text);
}

void ShowUi(HideUi* hide, bool show) {
    // OnInput asks for this at each key or mouse move; without the test every one of them would
    // call the toolkit again.
    if (hide->m_shown == show)
        return;
    hide->m_shown = show;
    FrameShowUi(show);
    FrameShowCursor(show);
}

// Ends the count and restores the plain caption, but leaves the delay timer and the visibility to
// the caller.
void StopCounting(HideUi* hide) {
    hide->m_counting = false;
    FrameUnsubscribe(hide->m_frameId, FRAME_MSG_TIME);
    Caption(*hide, false);
}

// Input brings the interface back and puts the countdown off for another delay.
void OnInput(const EventHdr*, const void*) {
    if (!s_instance)
        return;
    StopCounting(s_instance);
    ShowUi(s_instance, true);
    // Killing the timer first restarts the delay in full: input 0.9 seconds into it still leaves a
    // whole second to wait.
    FrameKillTimer(s_instance->m_frameId, TIMER_COUNTDOWN_DELAY);
    FrameSetTimer(s_instance->m_frameId, TIMER_COUNTDOWN_DELAY, COUNTDOWN_DELAY_SECONDS);
}

void RemoveInputHandlers() {
    for (uint32_t event : INPUT_EVENTS)
        EventUnregisterHandler(event, OnInput);
}

void StartListening(const HideUi& hide) {
    // A check can come in by notification and by message; removing first keeps OnInput registered
    // once per event.
    RemoveInputHandlers();
    for (uint32_t event : INPUT_EVENTS)
        EventRegisterHandler(event, OnInput, INPUT_PRIORITY);
    FrameKillTimer(hide.m_frameId, TIMER_COUNTDOWN_DELAY);
    FrameSetTimer(hide.m_frameId, TIMER_COUNTDOWN_DELAY, COUNTDOWN_DELAY_SECONDS);
}

// Without its input handlers nothing would bring back an interface hidden now: stopping shows it.
void StopListening(HideUi* hide) {
    StopCounting(hide);
    ShowUi(hide, true);
    RemoveInputHandlers();
    FrameKillTimer(hide->m_frameId, TIMER_COUNTDOWN_DELAY);
}

void StartCounting(HideUi* hide) {
    // The delay can run out on an unchecked box, so the button is asked before anything starts.
    if (!CtlBtnIsChecked(hide->m_frameId))
        return;
    // The counter has to be set before Caption, which formats it.
    TimeCountdownSet(&hide->m_counter, -COUNTDOWN_SECONDS);
    hide->m_counting = true;
    Caption(*hide, true);
    FrameSubscribe(hide->m_frameId, FRAME_MSG_TIME);
}

void Count(HideUi* hide, float elapsed) {
    if (!hide->m_counting)
        return;
    uint32_t secondChanged = 0;
    TimeCountdownAdd(&hide->m_counter, elapsed, &secondChanged);
    // From -10, steps of 0.25 leave -0.25 after 39 and reach 0 on the 40th, which hides the
    // interface. Counting stops first, so later time messages find nothing to do.
    if (TimeCountdownGetSeconds(hide->m_counter) >= 0) {
        StopCounting(hide);
        ShowUi(hide, false);
    } else if (secondChanged) {
        // The caption is rebuilt when the whole second changes, not at each time message.
        Caption(*hide, true);
    }
}

void Create(const FrameMsgHdr* hdr) {
    // The old control's Destroy asserts that it is still s_instance and then clears it, so it must
    // run before the new one is stored.
    if (s_instance)
        FrameDestroy(s_instance->m_frameId);
    auto* hide = MemNewObject<HideUi>(__FILE__, __LINE__);
    hide->m_frameId = hdr->frameId;
    *hdr->param = hide;
    s_instance = hide;
    Caption(*hide, false);
}

void Destroy(const FrameMsgHdr* hdr) {
    auto* hide = static_cast<HideUi*>(*hdr->param);
    ASSERT_MSG(s_instance == hide, "s_instance == this");
    // Must precede the delete: this control may have hidden the interface, and its m_shown is the
    // record of that.
    ShowUi(hide, true);
    RemoveInputHandlers();
    s_instance = nullptr;
    MemDeleteObject(hide);
    *hdr->param = nullptr;
}

}  // namespace

uint32_t UiCtlHideUiProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Null until Create has stored the state; the base query below does without it.
    auto* hide = hdr->param ? static_cast<HideUi*>(*hdr->param) : nullptr;
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: {
        auto* query = static_cast<FrameBaseQuery*>(data);
        query->baseProc = UiCtlBtnProc;
        *query->style |= CTLBTN_STYLE_CHECKBOX;
        return 0;
    }
    case FRAME_MSG_CREATE: Create(hdr); break;
    case FRAME_MSG_DESTROY: Destroy(hdr); break;
    case FRAME_MSG_NOTIFY_CHILD: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        // The button's own check change arrives as a notification carrying this frame's id, so
        // notes about other children are passed over.
        if (note.childId == hdr->frameId && note.notifyId == CTLBTN_NOTIFY_CHECKED)
            StartListening(*hide);
        else if (note.childId == hdr->frameId && note.notifyId == CTLBTN_NOTIFY_UNCHECKED)
            StopListening(hide);
        break;
    }
    case CTLBTN_MSG_SET_CHECKED:
        // The pointer itself is the flag. The message still goes on to the button afterwards, so
        // the button's checked state isn't consulted here.
        if (data)
            StartListening(*hide);
        else
            StopListening(hide);
        break;
    // The button's own timers pass on.
    case FRAME_MSG_TIMER:
        if (static_cast<const FrameMsgTimer*>(data)->code == TIMER_COUNTDOWN_DELAY) {
            StartCounting(hide);
            return 0;
        }
        break;
    case FRAME_MSG_TIME: Count(hide, static_cast<const FrameMsgTime*>(data)->raw); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

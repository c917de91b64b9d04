// ObGameSelectCountdownProc of obgameselectint.h.
#include "client/pref/pref.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/observe/obgameselectint.h"
#include "ui/uicountdown.h"
#include "ui/uictlbtn.h"

namespace {

// Shows a check box that turns an automatic countdown on or off, and sends a notice when the time
// is up. While it is on, a text child exists and FRAME_MSG_TIME drives Advance, which refreshes
// that text and sends OB_COUNTDOWN_NOTIFY_ELAPSED at zero. OB_COUNTDOWN_MSG_RESTART starts the
// count over. The choice is kept in a preference flag, read on creation and written when the
// switch changes.
const uint32_t CHECK_STYLE = 0x8300;
const uint32_t COUNTDOWN_STYLE_TEXT = 0x24300;
const uint32_t COUNTDOWN_TEXT_STYLE = 7;
const uint32_t TEXT_AUTOMATIC = 50512;
const uint32_t TEXT_NEXT_IN = 50511;
const uint32_t TEXT_LITERAL = 8;
const uint32_t COUNTDOWN_ROW = FRAME_PLACE_TOP | FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_TAKE_HEIGHT;

class ObCountdown : public CtlInstance {
public:
    void OnCreate(void*) override {
        const uint32_t check = FrameCreate(m_frameId, CHECK_STYLE, OB_COUNTDOWN_CHILD_CHECK, UiCtlBtnProc,
                                           const_cast<wchar_t*>(TextEncode(TEXT_AUTOMATIC)), nullptr);
        // Enable is called directly rather than left to the check box's notice; should both
        // arrive, the second finds the text child and does nothing.
        const bool on = PrefGetFlag(OB_PREF_FLAG_AUTOMATIC) != 0;
        CtlBtnSetChecked(check, on);
        if (on)
            Enable(true);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY: OnChildNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        case FRAME_MSG_TIME: Advance(static_cast<const FrameMsgTime*>(data)->raw); return false;
        case OB_COUNTDOWN_MSG_RESTART:
            Restart();
            return true;
        case FRAME_MSG_LAYOUT: {
            const auto& layout = *static_cast<const FrameMsgLayout*>(data);
            MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
            FrameMarginsPlace(Child(OB_COUNTDOWN_CHILD_CHECK), COUNTDOWN_ROW, &margins, nullptr);
            if (const uint32_t text = Child(OB_COUNTDOWN_CHILD_TEXT)) {
                // Leaves one empty line between the check box and the text. FRAME_MSG_MEASURE
                // reserves the same height, and the two must stay equal or the text no longer fits
                // the measured size.
                margins.y2 -= FrameGetFontHeight(m_frameId);
                FrameMarginsPlace(text, COUNTDOWN_ROW, &margins, nullptr);
            }
            return false;
        }
        case FRAME_MSG_MEASURE: {
            const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
            MathRect margins = {0, 0, measure.availWidth, measure.availHeight};
            FrameMarginsAdd(Child(OB_COUNTDOWN_CHILD_CHECK), COUNTDOWN_ROW, &margins, measure.result, nullptr);
            if (const uint32_t text = Child(OB_COUNTDOWN_CHILD_TEXT)) {
                FrameMarginsReserve(FrameGetFontHeight(m_frameId), FRAME_EDGE_TOP, &margins, measure.result);
                FrameMarginsAdd(text, COUNTDOWN_ROW, &margins, measure.result, nullptr);
            }
            return true;
        }
        default: return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    void OnChildNotify(const FrameNotifyRecord& note) {
        if (note.childCode != OB_COUNTDOWN_CHILD_CHECK)
            return;
        if (note.notifyId == CTLBTN_NOTIFY_CHECKED)
            Enable(true);
        else if (note.notifyId == CTLBTN_NOTIFY_UNCHECKED)
            Enable(false);
    }

    // The text child's existence is the on state, so there is no separate flag to keep in step,
    // and a repeated call returns before it touches the count, the subscription or the preference.
    void Enable(bool on) {
        const uint32_t text = Child(OB_COUNTDOWN_CHILD_TEXT);
        if (on == (text != 0))
            return;
        if (on) {
            TimeCountdownSet(&m_countdown, -OB_COUNTDOWN_SECONDS);
            FrameSubscribe(m_frameId, FRAME_MSG_TIME);
            const uint32_t created = FrameCreate(m_frameId, COUNTDOWN_STYLE_TEXT, OB_COUNTDOWN_CHILD_TEXT, CtlTextProc, nullptr,
                                                 nullptr);
            CtlTextSetTextStyle(created, COUNTDOWN_TEXT_STYLE);
            // RefreshText looks the child up by its code, so it has to run after FrameCreate.
            RefreshText();
        } else {
            FrameDestroy(text);
            FrameUnsubscribe(m_frameId, FRAME_MSG_TIME);
        }
        PrefSetFlag(OB_PREF_FLAG_AUTOMATIC, on);
    }

    void Restart() {
        TimeCountdownSet(&m_countdown, -OB_COUNTDOWN_SECONDS);
        // Advance unsubscribed if the last count ran out, so a new count has to subscribe again.
        FrameSubscribe(m_frameId, FRAME_MSG_TIME);
        RefreshText();
    }

    void Advance(float elapsed) {
        uint32_t secondChanged = 0;
        TimeCountdownAdd(&m_countdown, elapsed, &secondChanged);
        if (secondChanged)
            RefreshText();
        if (TimeCountdownGetSeconds(m_countdown) < 0)
            return;
        // Unsubscribing first sends the notice once per count and lets a receiver answer it with
        // OB_COUNTDOWN_MSG_RESTART; in the other order this call would undo the new subscription.
        FrameUnsubscribe(m_frameId, FRAME_MSG_TIME);
        FrameNotify(m_frameId, OB_COUNTDOWN_NOTIFY_ELAPSED, 0, nullptr);
    }

    // "Next in" and the time left, one space between.
    void RefreshText() const {
        const uint32_t text = Child(OB_COUNTDOWN_CHILD_TEXT);
        if (!text)
            return;
        const wchar_t* coded = TextEncode(TEXT_NEXT_IN);
        // TextConcatCoded joins coded strings, so even the single space is wrapped as
        // TEXT_LITERAL.
        coded = TextConcatCoded(coded, TextEncodeArgs(TEXT_LITERAL, TEXT_PARAM_STR1, L" ", TEXT_PARAM_END));
        CtlTextSetCodedText(text, TextConcatCoded(coded, TimeCountdownFormat(m_countdown)));
    }

    // Seconds, counted upwards from -OB_COUNTDOWN_SECONDS: were that 30, it would run from -30 to
    // 0, where Advance stops it.
    float m_countdown = 0;
};

}  // namespace

uint32_t ObGameSelectCountdownProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<ObCountdown>(hdr, data, result);
}

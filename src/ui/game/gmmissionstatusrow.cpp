// A status row of gmmissionstatus.h: its look, its running clock, its message and its buttons.
#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "client/mission/missionstatus.h"
#include "client/party/partycli.h"
#include "engine/const/consttime.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/gmmissionstatus.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/uictlbase.h"
#include "ui/uictlbtn.h"
#include "ui/uictltip.h"

namespace {

// The automated-tournament window answers whether it is shown, opens on a tournament, and tells
// when it comes and goes.
const uint32_t UI_MSG_AUTO_TOURN_QUERY_SHOWN = 0x10000186;  // data: the answer, starting 0
const uint32_t UI_MSG_AUTO_TOURN_OPEN = 0x10000187;         // {tournament}
const uint32_t UI_MSG_AUTO_TOURN_SHOWN = 0x10000188;        // {shown}

const uint32_t ROW_BUTTON_STYLE = 0x20300;
const uint32_t ROW_CLOCK_STYLE = 0x80300;
const uint32_t ROW_MESSAGE_STYLE = 0x4300;
const uint32_t ROW_TEXT_LOOK = 8;
const uint32_t ROW_NOTIFY_CLICKED = 6;
const uint32_t ROW_RED_BACKGROUND = 0x40FF0000;
const float ROW_BLINK_PERIOD = 0.5f;
const uint32_t ROW_TICK_TIMER = 0;
// Shorter than the second the clock shows, so the text changes at most about a quarter second
// late; Tick rewrites it only when the rounded second differs.
const float ROW_TICK_SECONDS = 0.25f;
// A countdown's accept button blinks from this many seconds left.
const double ROW_BLINK_FROM_SECONDS = 30;
// The pieces stack from the top edge, so the gaps in Arrange are taken from FRAME_EDGE_TOP too;
// change both together or the gaps land on another side than the pieces.
const uint32_t ROW_PLACE = FRAME_PLACE_TOP | FRAME_PLACE_CENTER | FRAME_PLACE_TAKE_HEIGHT;
const float ROW_PART_GAP = 4;
const float ROW_MESSAGE_MAX_WIDTH = 300;
const float ROW_BUTTON_MIN_WIDTH = 100;
const MathRect ROW_PLAIN_MARGINS = {7, 9, 7, 9};

// Ties a button's child code to the row flag that asks for it and to the text id of its caption.
struct RowButton {
    uint32_t code;
    uint32_t flag;
    uint32_t caption;
};
// In the order the row stacks them.
const RowButton ROW_BUTTONS[] = {
    {MISSION_STATUS_ROW_BUTTON_TOURNAMENT, MISSION_STATUS_FLAG_TOURNAMENT, 63139},
    {MISSION_STATUS_ROW_BUTTON_ACCEPT, MISSION_STATUS_FLAG_ACCEPT, 1210},
    {MISSION_STATUS_ROW_BUTTON_CANCEL, MISSION_STATUS_FLAG_CANCEL, 24},
};

// The look of a row without the tooltip look: its margins alone.
uint32_t RowPlainProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NC_MARGINS) {
        *static_cast<MathRect*>(result) = ROW_PLAIN_MARGINS;
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

// One row's state between records. Set takes a record and makes the children it asks for, Tick
// keeps the clock text and the blink flag current, and Arrange serves both layout and measuring.
class GmMissionStatusRow : public UiCtlBase {
public:
    void OnCreate(void*) override;
    void OnChildNotify(void* data) override;
    void OnLayout(void* data) override;
    void OnMeasure(void* data) override;
    void OnTimer(void* data) override;

    void Set(const GmMissionStatusRowMsg& msg);
    void OnAutoTournShown(bool shown) const;

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }
    uint32_t EnsureText(uint32_t code, uint32_t style) const;
    void ChooseLook();
    void RebuildButtons() const;
    void Tick(double elapsed, bool forced);
    // The row's pieces in margins of `offered`, placed or only added up.
    Vec2 Arrange(Vec2 offered, bool place) const;

    // Set once a look class has been pushed; m_tipLook means nothing before that.
    bool m_looked = false;
    bool m_tipLook = false;
    uint32_t m_extra = 0;
    // The record's flags, except that Tick turns the blink bit on or off while a countdown with an
    // accept button runs.
    uint32_t m_flags = 0;
    uint32_t m_timerType = MISSION_STATUS_TIMER_MISSION;
    // Keeps the fraction between ticks, so quarter seconds add up instead of being rounded away.
    double m_seconds = 0;
    // The whole second the clock text stands at; -1 matches no real value, as the seconds never go
    // below 0.
    int64_t m_shownSeconds = -1;
};

void GmMissionStatusRow::OnCreate(void*) {
    FrameSubscribe(ThisFrame(), UI_MSG_AUTO_TOURN_SHOWN);
    FrameSetMouseFlags(ThisFrame(), 0, ~0u);
}

// The look is the first record's: the panel makes a row anew for every record it shows.
void GmMissionStatusRow::ChooseLook() {
    const bool tipLook = m_flags & MISSION_STATUS_FLAG_TIP_LOOK;
    // Pushed only once, as a second Set on the same row would otherwise stack another look class
    // on the frame.
    if (!m_looked) {
        FramePushClass(ThisFrame(), tipLook ? UiCtlTipProc : RowPlainProc, 0);
        m_looked = true;
        m_tipLook = tipLook;
    }
    ASSERT_MSG(tipLook == m_tipLook, "a row keeps its look");
    // The colour message belongs to the tooltip class, so it is sent after the push above and only
    // to a row that has that look.
    if (tipLook && (m_flags & MISSION_STATUS_FLAG_RED)) {
        uint32_t color = ROW_RED_BACKGROUND;
        FrameSendMessage(ThisFrame(), UI_CTL_TIP_MSG_SET_COLOR, &color, nullptr);
    }
}

// Returns the child text of this code, made on first use, so a repeated Set reuses the frame and
// changes only its text.
uint32_t GmMissionStatusRow::EnsureText(uint32_t code, uint32_t style) const {
    if (const uint32_t text = Child(code))
        return text;
    const uint32_t text = FrameCreate(ThisFrame(), style, code, CtlTextProc, nullptr, nullptr);
    CtlTextSetTextStyle(text, ROW_TEXT_LOOK);
    return text;
}

void GmMissionStatusRow::Set(const GmMissionStatusRowMsg& msg) {
    // A row without a clock must bring no seconds. The panel's ShowRow keeps to this by choosing
    // the countdown exactly when its seconds are not 0.
    ASSERT_MSG(msg.clockSeconds == 0 || msg.timerType != MISSION_STATUS_TIMER_NONE,
               "msg.clockSeconds == 0 || msg.timerType != TIMER_TYPE_NONE");
    ASSERT_MSG(msg.timerType < MISSION_STATUS_TIMERS, "msg.timerType < MISSION_STATUS_TIMERS");
    // Stored before ChooseLook and Tick, which read the flags from the member and not from the
    // record.
    m_flags = msg.flags;
    m_extra = msg.extra;
    ChooseLook();
    FrameInvalidateLayout(ThisFrame());
    // A row set to no timer must not go on ticking from its last record; for the other types Tick
    // sets the timer again.
    FrameKillTimer(ThisFrame(), ROW_TICK_TIMER);
    m_timerType = msg.timerType;
    ASSERT_MSG(m_timerType != MISSION_STATUS_TIMER_COUNTDOWN || msg.clockSeconds > 0, "m_timeSec > 0");
    m_seconds = m_timerType == MISSION_STATUS_TIMER_COUNTDOWN ? msg.clockSeconds : 0;
    if (m_timerType != MISSION_STATUS_TIMER_NONE) {
        // The clock text has to exist before Tick, which looks it up by code and writes to it.
        EnsureText(MISSION_STATUS_ROW_CLOCK_TEXT, ROW_CLOCK_STYLE);
        // No time has passed, but the forced tick writes the text at once, even if the second
        // equals the one last shown, and starts the timer.
        Tick(0, true);
    } else if (const uint32_t clock = Child(MISSION_STATUS_ROW_CLOCK_TEXT)) {
        FrameDestroy(clock);
    }
    if (msg.text && *msg.text)
        CtlTextSetCodedText(EnsureText(MISSION_STATUS_ROW_MESSAGE, ROW_MESSAGE_STYLE), msg.text);
    else if (const uint32_t message = Child(MISSION_STATUS_ROW_MESSAGE))
        FrameDestroy(message);
    // Comes after Tick, which may have changed the blink bit: a countdown set at 20 seconds with
    // an accept button gets it blinking from the start.
    RebuildButtons();
}

void GmMissionStatusRow::RebuildButtons() const {
    // All old buttons go first, including those whose flag is no longer set, so the new ones are
    // created in table order with their codes free.
    for (const RowButton& button : ROW_BUTTONS) {
        if (const uint32_t old = Child(button.code))
            FrameDestroy(old);
    }
    for (const RowButton& button : ROW_BUTTONS) {
        if (!(m_flags & button.flag))
            continue;
        const uint32_t frame = FrameCreate(ThisFrame(), ROW_BUTTON_STYLE, button.code, UiCtlBtnProc,
                                           const_cast<wchar_t*>(TextEncode(button.caption)), nullptr);
        if (button.code == MISSION_STATUS_ROW_BUTTON_ACCEPT && (m_flags & MISSION_STATUS_FLAG_BLINK))
            CtlBtnSetBlink(frame, ROW_BLINK_PERIOD);
        if (button.code == MISSION_STATUS_ROW_BUTTON_TOURNAMENT) {
            // A shown tournament window writes its answer here. With no answer it stays 0 and the
            // button is enabled; later changes arrive through OnAutoTournShown.
            uint32_t shown = 0;
            FrameBroadcast(UI_MSG_AUTO_TOURN_QUERY_SHOWN, &shown, 0);
            FrameEnable(frame, shown == 0);
        }
    }
}

void GmMissionStatusRow::Tick(double elapsed, bool forced) {
    switch (m_timerType) {
    case MISSION_STATUS_TIMER_COUNTDOWN:
        m_seconds = std::max(0.0, m_seconds - elapsed);
        break;
    case MISSION_STATUS_TIMER_COUNT_UP:
        m_seconds += elapsed;
        break;
    // The mission clock is read afresh from the mission client and not counted here, so `elapsed`
    // plays no part. A row without a timer must not get here, which Set and OnTimer see to.
    default: {
        uint32_t ms = 0;
        MissionCliClockGet(&ms);
        m_seconds = ms / 1000.0;
        break;
    }
    }
    // Rounds to the nearest second, halves upwards: from 45, ticks of 0.25 give 44.75 and 44.5,
    // both still shown as 45, then 44.25, shown as 44.
    const int64_t whole = std::llround(m_seconds);
    if (forced || whole != m_shownSeconds) {
        m_shownSeconds = whole;
        if (m_timerType == MISSION_STATUS_TIMER_COUNTDOWN && (m_flags & MISSION_STATUS_FLAG_ACCEPT)) {
            const uint32_t flags = whole <= ROW_BLINK_FROM_SECONDS ? m_flags | MISSION_STATUS_FLAG_BLINK
                                                                   : m_flags & ~MISSION_STATUS_FLAG_BLINK;
            // Rebuilding destroys the buttons, so it happens only when the bit changes: a
            // countdown from 45 does it once, when the rounded value goes from 31 to 30, and not
            // every second after.
            if (flags != m_flags) {
                m_flags = flags;
                RebuildButtons();
            }
        }
        CtlTextSetCodedText(Child(MISSION_STATUS_ROW_CLOCK_TEXT), ConstTimeGetDurationText(uint32_t(whole)));
    }
    // Set again by every tick, also once a countdown has reached 0; the clock then stays at 0
    // because of the clamp above.
    FrameSetTimer(ThisFrame(), ROW_TICK_TIMER, ROW_TICK_SECONDS);
}

void GmMissionStatusRow::OnTimer(void* data) {
    const auto& timer = *static_cast<const FrameMsgTimer*>(data);
    // The accumulated time is what counts, not the nominal quarter second, so a late tick takes
    // off all the time it reports.
    if (timer.code == ROW_TICK_TIMER && m_timerType != MISSION_STATUS_TIMER_NONE)
        Tick(timer.accumulated, false);
}

void GmMissionStatusRow::OnAutoTournShown(bool shown) const {
    if (const uint32_t button = Child(MISSION_STATUS_ROW_BUTTON_TOURNAMENT))
        FrameEnable(button, !shown);
}

void GmMissionStatusRow::OnChildNotify(void* data) {
    const auto& notify = *static_cast<const FrameNotifyRecord*>(data);
    if (notify.notifyId != ROW_NOTIFY_CLICKED)
        return;
    if (notify.childCode == MISSION_STATUS_ROW_BUTTON_ACCEPT) {
        // Listeners get the address of a copy, so nothing they write reaches the member. For the
        // tournament's row the value is the tournament id.
        uint32_t extra = m_extra;
        FrameBroadcast(UI_MSG_MISSION_STATUS_ACCEPT, &extra, 0);
    } else if (notify.childCode == MISSION_STATUS_ROW_BUTTON_CANCEL) {
        // Disabled before the abort, so that a second click cannot ask for it again; the button
        // stays so until the row or its buttons are made anew.
        FrameEnable(notify.childId, false);
        PartyCliAbort();
    } else if (notify.childCode == MISSION_STATUS_ROW_BUTTON_TOURNAMENT) {
        uint32_t tournament = m_extra;
        FrameBroadcast(UI_MSG_AUTO_TOURN_OPEN, &tournament, 0);
    }
}

// From the y h side: the message at most 300 wide, the clock, then the buttons; the measure
// leaves the gap after the message only.
Vec2 GmMissionStatusRow::Arrange(Vec2 offered, bool place) const {
    MathRect margins = {0, 0, offered.x, offered.y};
    Vec2 occupied = {0, 0};
    // Placing uses up `margins` piece by piece, while measuring also grows `occupied` and moves no
    // frame. Sharing one walk keeps the order and widths the same for both.
    auto put = [&](uint32_t frame, FrameMarginsParams* params) {
        if (place)
            FrameMarginsPlace(frame, ROW_PLACE, &margins, params);
        else
            FrameMarginsAdd(frame, ROW_PLACE, &margins, &occupied, params);
    };
    auto gap = [&]() {
        if (place)
            FrameMarginsAdjust(ROW_PART_GAP, FRAME_EDGE_TOP, &margins);
        else
            FrameMarginsReserve(ROW_PART_GAP, FRAME_EDGE_TOP, &margins, &occupied);
    };
    if (const uint32_t message = Child(MISSION_STATUS_ROW_MESSAGE)) {
        Vec2 natural = {0, 0};
        FrameMeasure(&natural, message, offered);
        // The text's own width, capped: a message 420 wide gets 300, one 180 wide keeps 180.
        FrameMarginsParams params = {FRAME_MARGINS_WIDTH, std::min(natural.x, ROW_MESSAGE_MAX_WIDTH), 0, 0, 0, 0, 0};
        put(message, &params);
        gap();
    }
    if (const uint32_t clock = Child(MISSION_STATUS_ROW_CLOCK_TEXT)) {
        FrameMarginsParams params = {};
        put(clock, &params);
        if (place)
            gap();
    }
    // Only the buttons the row has take space, each at least 100 wide, with no gap between them.
    for (const RowButton& button : ROW_BUTTONS) {
        if (const uint32_t frame = Child(button.code)) {
            FrameMarginsParams params = {FRAME_MARGINS_WIDTH_MIN, ROW_BUTTON_MIN_WIDTH, 0, 0, 0, 0, 0};
            put(frame, &params);
        }
    }
    // Stays zero when placing, so OnLayout ignores it.
    return occupied;
}

void GmMissionStatusRow::OnLayout(void* data) {
    const auto& layout = *static_cast<const FrameMsgLayout*>(data);
    Arrange(Vec2{layout.clientWidth, layout.clientHeight}, true);
}

void GmMissionStatusRow::OnMeasure(void* data) {
    const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
    *measure.result = Arrange(Vec2{measure.availWidth, measure.availHeight}, false);
}

}  // namespace

uint32_t GmMissionStatusRowProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Creation, the frame's basic messages and whatever comes while there is no instance go to the
    // common handler, so the cases below can rely on having a row.
    if (hdr->msgId < FRAME_MSG_EX || hdr->msgId == FRAME_MSG_CREATE || !hdr->param || !*hdr->param)
        return UiCtlInstance<GmMissionStatusRow>(hdr, data, result);
    auto* row = UiCtlInstanceFromParam<GmMissionStatusRow>(hdr);
    switch (hdr->msgId) {
    case MISSION_STATUS_ROW_MSG_SET:
        row->Set(*static_cast<const GmMissionStatusRowMsg*>(data));
        return 0;
    case UI_MSG_AUTO_TOURN_SHOWN:
        row->OnAutoTournShown(GmPanelWord(data) != 0);
        // Unlike the set message, which ends here, this one goes on to the default handler.
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}

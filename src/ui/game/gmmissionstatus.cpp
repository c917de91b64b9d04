// The mission status panel of gmmissionstatus.h: which rows the party and mission clients' messages
// make, and where the rows and the score box stand.
#include "ui/game/gmmissionstatus.h"

#include <algorithm>

#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "client/mission/missioncliui.h"
#include "client/party/partycli.h"
#include "client/party/partycliui.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/gmint.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/score/scorebox.h"
#include "ui/uictlbase.h"

namespace {

// The party client's leader wait is its battle list state (PartyCliIsBattleListOpen while it lasts),
// its countdown the wait text and its end the engagement change.

// The tournament reminder's kind bits and the row flags they ask for.
const struct {
    uint32_t tournament;
    uint32_t row;
} TOURNAMENT_FLAGS[] = {
    {0x2, MISSION_STATUS_FLAG_CANCEL},
    {0x4, MISSION_STATUS_FLAG_TOURNAMENT},
    {0x1, MISSION_STATUS_FLAG_RED | MISSION_STATUS_FLAG_ACCEPT},
};

const uint32_t STATUS_CHILD_STYLE = 768;
const uint32_t TEXT_LEADER_WAIT = 59834;
const uint32_t TEXT_NO_NAME = 3;
// The outposts of this map type have no party to cancel a clock for.
const uint32_t MAP_TYPE_NO_CANCEL = 4;
const float STATUS_ROW_GAP = 10;
// Side by side, the rows keep this far from the centre line.
const float CENTRE_GAP = 5;
const uint32_t PLACE_STACKED = FRAME_PLACE_TOP | FRAME_PLACE_CENTER | FRAME_PLACE_TAKE_HEIGHT;
// The order the rows stack in from the y h side.
const uint32_t STACK_ORDER[] = {MISSION_STATUS_ROW_PARTY, MISSION_STATUS_ROW_CLOCK, MISSION_STATUS_ROW_TOURNAMENT};

// A coded text of the server's: null when absent or empty, and logged and null when malformed.
const wchar_t* CheckedText(const wchar_t* text, const char* what) {
    if (!text || !*text)
        return nullptr;
    if (TextValidateCoded(text))
        return text;
    LogMsg(2, "GmMissionStatus: %s text is no coded text", what);
    return nullptr;
}

class GmMissionStatus : public UiCtlBase {
public:
    void OnCreate(void*) override;
    void OnLayout(void* data) override;
    void OnMeasure(void* data) override;

    void OnLeaderWait(bool waiting);
    void OnCountdown(const PartyCliUiWait& countdown);
    void OnCountdownEnded(uint32_t flag);
    void OnTournament(const MissionTournReminder& status);
    void OnClockSet(const MissionClockSet& clock);
    void OnClockCleared();

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }
    void ShowRow(uint32_t code, const wchar_t* text, uint32_t seconds, uint32_t flags, uint32_t extra);
    void MakeRow(uint32_t code, const GmMissionStatusRowMsg& msg);
    void RemoveRow(uint32_t code);
    void UpdateScoreBox();
    // The rows there are, in stacking order; their number.
    uint32_t Rows(uint32_t (&rows)[3]) const;
    bool SideBySide(Vec2 offered, uint32_t rowCount) const;
};

void GmMissionStatus::OnCreate(void*) {
    FrameSetMouseFlags(ThisFrame(), 0, ~0u);
    FrameCreate(ThisFrame(), STATUS_CHILD_STYLE, MISSION_STATUS_SCORE_BOX, ScoreBoxProc, nullptr, nullptr);
    for (uint32_t msgId : {UI_MSG_PARTY_BATTLE_LIST_STATE, UI_MSG_PARTY_WAIT_TEXT, UI_MSG_PARTY_ENGAGED_CHANGED,
                           UI_MSG_TOURNAMENT_REMINDER, UI_MSG_MISSION_CLOCK_SET, UI_MSG_MISSION_CLOCK_CLEARED})
        FrameSubscribe(ThisFrame(), msgId);
}

void GmMissionStatus::MakeRow(uint32_t code, const GmMissionStatusRowMsg& msg) {
    if (const uint32_t old = Child(code))
        FrameDestroy(old);
    const uint32_t row = FrameCreate(ThisFrame(), STATUS_CHILD_STYLE, code, GmMissionStatusRowProc, nullptr, nullptr);
    FrameSendMessage(row, MISSION_STATUS_ROW_MSG_SET, const_cast<GmMissionStatusRowMsg*>(&msg), nullptr);
    UpdateScoreBox();
}

// A row of the party or the tournament, in the tooltip look, its clock counting down when it has
// seconds.
void GmMissionStatus::ShowRow(uint32_t code, const wchar_t* text, uint32_t seconds, uint32_t flags,
                              uint32_t extra) {
    const uint32_t timer = seconds ? MISSION_STATUS_TIMER_COUNTDOWN : MISSION_STATUS_TIMER_NONE;
    MakeRow(code, GmMissionStatusRowMsg{seconds, 0, flags | MISSION_STATUS_FLAG_TIP_LOOK, text, timer, extra});
}

void GmMissionStatus::RemoveRow(uint32_t code) {
    if (const uint32_t row = Child(code))
        FrameDestroy(row);
    UpdateScoreBox();
}

// The score box gives way to the party's and the tournament's rows.
void GmMissionStatus::UpdateScoreBox() {
    const bool shown = !Child(MISSION_STATUS_ROW_PARTY) && !Child(MISSION_STATUS_ROW_TOURNAMENT);
    FrameShow(Child(MISSION_STATUS_SCORE_BOX), shown);
    FrameInvalidateLayout(ThisFrame());
}

void GmMissionStatus::OnLeaderWait(bool waiting) {
    if (PartyCliIsLeader())
        return;
    if (!waiting) {
        RemoveRow(MISSION_STATUS_ROW_PARTY);
        return;
    }
    // The leader is the own party's first player; a party list the server has not sent yet
    // names nobody.
    const wchar_t* name = nullptr;
    if (const PartyCliPlayer* leader = PartyCliPartyGetPlayer(PartyCliGetPlayerPartyId(), 0))
        name = CharCliPlayerGetName(leader->playerId);
    else
        LogMsg(1, "GmMissionStatus: the own party has no leader entry (leaderMember)");
    if (!name)
        name = TextEncode(TEXT_NO_NAME);
    ShowRow(MISSION_STATUS_ROW_PARTY, TextEncodeArgs(TEXT_LEADER_WAIT, TEXT_PARAM_SEG1, name, TEXT_PARAM_END), 0, 0,
            0);
}

void GmMissionStatus::OnCountdown(const PartyCliUiWait& countdown) {
    const wchar_t* text = CheckedText(countdown.text, "party countdown");
    if (!text) {
        RemoveRow(MISSION_STATUS_ROW_PARTY);
        return;
    }
    ShowRow(MISSION_STATUS_ROW_PARTY, text, countdown.value, countdown.flag ? MISSION_STATUS_FLAG_CANCEL : 0, 0);
}

void GmMissionStatus::OnCountdownEnded(uint32_t flag) {
    if (flag)
        return;
    RemoveRow(MISSION_STATUS_ROW_PARTY);
    if (PartyCliIsBattleListOpen())
        OnLeaderWait(true);
}

void GmMissionStatus::OnTournament(const MissionTournReminder& status) {
    const wchar_t* text = CheckedText(status.text, "tournament status");
    if (!text) {
        RemoveRow(MISSION_STATUS_ROW_TOURNAMENT);
        return;
    }
    uint32_t flags = 0;
    for (const auto& flag : TOURNAMENT_FLAGS) {
        if (status.kind & flag.tournament)
            flags |= flag.row;
    }
    ShowRow(MISSION_STATUS_ROW_TOURNAMENT, text, status.seconds, flags, status.tournamentId);
}

// The clock row is made anew for every clock the mission client announces; its leader may cancel
// the party's mission from it in an outpost.
void GmMissionStatus::OnClockSet(const MissionClockSet& clock) {
    uint32_t flags = clock.highlight ? MISSION_STATUS_FLAG_TIP_LOOK : 0;
    if (MissionCliGetMap() == MISSION_MAP_OUTPOST && MissionCliGetMapType() != MAP_TYPE_NO_CANCEL &&
        PartyCliGetPlayerPartyId() && PartyCliIsLeader())
        flags |= MISSION_STATUS_FLAG_CANCEL;
    const uint32_t timer = clock.noTimer ? MISSION_STATUS_TIMER_NONE : MISSION_STATUS_TIMER_MISSION;
    MakeRow(MISSION_STATUS_ROW_CLOCK,
            GmMissionStatusRowMsg{0, 0, flags, CheckedText(clock.text, "mission clock"), timer, 0});
}

void GmMissionStatus::OnClockCleared() {
    RemoveRow(MISSION_STATUS_ROW_CLOCK);
}

uint32_t GmMissionStatus::Rows(uint32_t (&rows)[3]) const {
    uint32_t count = 0;
    for (uint32_t code : STACK_ORDER) {
        if (const uint32_t row = Child(code))
            rows[count++] = row;
    }
    return count;
}

// A wide score box puts one or two rows side by side; with all three rows, which the party and the
// tournament can ask for together, they stack.
bool GmMissionStatus::SideBySide(Vec2 offered, uint32_t rowCount) const {
    const Vec2 box = IGmMeasured(Child(MISSION_STATUS_SCORE_BOX), offered);
    return box.y < box.x && rowCount <= 2;
}

void GmMissionStatus::OnLayout(void* data) {
    const auto& layout = *static_cast<const FrameMsgLayout*>(data);
    const float w = layout.clientWidth, h = layout.clientHeight;
    uint32_t rows[3];
    const uint32_t count = Rows(rows);
    float reserved = 0;
    if (SideBySide(Vec2{w, h}, count)) {
        // With two rows, the party's lies left of the centre and the clock's right; the
        // tournament's takes the side the other leaves.
        const bool tournamentLeft = count == 2 && !Child(MISSION_STATUS_ROW_PARTY);
        float tallest = 0;
        for (uint32_t i = 0; i < count; ++i) {
            const Vec2 size = IGmMeasured(rows[i], Vec2{w, h});
            float x = w / 2 - size.x / 2;
            if (count == 2) {
                const bool left = tournamentLeft ? FrameGetChild(ThisFrame(), MISSION_STATUS_ROW_TOURNAMENT) == rows[i]
                                                 : i == 0;
                x = left ? w / 2 - CENTRE_GAP - size.x : w / 2 + CENTRE_GAP;
            }
            FrameSetRect(rows[i], Vec2{x, h - size.y}, size);
            tallest = std::max(tallest, size.y);
        }
        reserved = count ? tallest + STATUS_ROW_GAP : 0;
    } else {
        MathRect margins = {0, 0, w, h};
        for (uint32_t i = 0; i < count; ++i) {
            const float before = margins.y2;
            FrameMarginsPlace(rows[i], PLACE_STACKED, &margins, nullptr);
            FrameMarginsAdjust(STATUS_ROW_GAP, FRAME_EDGE_TOP, &margins);
            reserved += before - margins.y2;
        }
    }
    const uint32_t box = Child(MISSION_STATUS_SCORE_BOX);
    if (FrameIsShown(box)) {
        const Vec2 size = IGmMeasured(box, Vec2{w, h});
        FrameSetRect(box, Vec2{w / 2 - size.x / 2, h - reserved - size.y}, size);
    }
}

void GmMissionStatus::OnMeasure(void* data) {
    const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
    const Vec2 offered = {measure.availWidth, measure.availHeight};
    uint32_t rows[3];
    const uint32_t count = Rows(rows);
    const bool sideBySide = SideBySide(offered, count);
    Vec2 total = {0, 0};
    for (uint32_t i = 0; i < count; ++i) {
        const Vec2 size = IGmMeasured(rows[i], offered);
        if (sideBySide) {
            total.x += size.x + (i ? STATUS_ROW_GAP : 0);
            total.y = std::max(total.y, size.y);
        } else {
            total.x = std::max(total.x, size.x);
            total.y += size.y + STATUS_ROW_GAP;
        }
    }
    const uint32_t box = Child(MISSION_STATUS_SCORE_BOX);
    if (FrameIsShown(box)) {
        const Vec2 size = IGmMeasured(box, offered);
        total.x = std::max(total.x, size.x);
        total.y += size.y + STATUS_ROW_GAP;
    }
    *measure.result = Vec2{std::max(total.x, offered.x), std::max(total.y, offered.y)};
}

}  // namespace

uint32_t GmMissionStatusProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId < FRAME_MSG_EX || hdr->msgId == FRAME_MSG_CREATE || !hdr->param || !*hdr->param)
        return UiCtlInstance<GmMissionStatus>(hdr, data, result);
    auto* panel = UiCtlInstanceFromParam<GmMissionStatus>(hdr);
    switch (hdr->msgId) {
    case MISSION_STATUS_MSG_LEADER_WAIT:
    case UI_MSG_PARTY_BATTLE_LIST_STATE:
        panel->OnLeaderWait(GmPanelWord(data) != 0);
        return 0;
    case UI_MSG_PARTY_WAIT_TEXT:
        panel->OnCountdown(*static_cast<const PartyCliUiWait*>(data));
        return 0;
    case UI_MSG_PARTY_ENGAGED_CHANGED:
        panel->OnCountdownEnded(GmPanelWord(data));
        return 0;
    case UI_MSG_TOURNAMENT_REMINDER:
        panel->OnTournament(*static_cast<const MissionTournReminder*>(data));
        return 0;
    case UI_MSG_MISSION_CLOCK_SET:
        panel->OnClockSet(*static_cast<const MissionClockSet*>(data));
        return 0;
    case UI_MSG_MISSION_CLOCK_CLEARED:
        panel->OnClockCleared();
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}

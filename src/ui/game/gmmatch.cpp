// The match introduction of gmmatch.h.
#include "ui/game/gmmatch.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/mission/missioncli.h"
#include "client/mission/missionscore.h"
#include "engine/const/constcolor.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/gmdoll.h"
#include "ui/uiapi.h"
#include "ui/uictlbase.h"
#include "ui/uictlborder.h"
#include "ui/uictltip.h"

namespace {

// The team matches: map types whose maps introduce their teams.
const uint32_t MATCH_MAP_TYPES[] = {3, 12, 16};
// The one map type whose record line uses MATCH_RECORD_TEXT_RANKED; it must also stay in
// MATCH_MAP_TYPES, or its maps get no introduction at all.
const uint32_t MATCH_MAP_TYPE_RANKED = 16;
const uint32_t MATCH_PANEL_STYLE = 160;
const uint32_t MATCH_CARD_STYLE = 256;

const float MATCH_TWO_PI = 6.28318531f;
const float MATCH_FIRST_DELAY = 2.0f;
// Seconds between one card's fade-in and the next, used from three teams up; two teams appear
// together.
const float MATCH_DELAY_STEP = 0.2f;
const float MATCH_FADE_IN = 1.0f;
// Counted from the start of the fade-in, not its end, so a card stands at full opacity for about 9
// of these 10 seconds.
const float MATCH_SHOWN = 10.0f;
const float MATCH_FADE_OUT = 0.5f;
const uint32_t MATCH_TIMER_FADE_IN = 0;
const uint32_t MATCH_TIMER_FADE_OUT = 1;

const float MATCH_CARD_WIDTH = 300;
const float MATCH_CARD_HEIGHT = 96;
const float MATCH_FIGURE_SIZE = 96;
// Leaves 4 units between the 96-unit figure and the texts, and 200 of the card's 300 units for the
// texts.
const float MATCH_TEXT_LEFT = 100;
const float MATCH_TEXT_GAP = 4;

const uint32_t MATCH_NAME_STYLE = 256;
const uint32_t MATCH_TERRITORY_STYLE = 0x80100;
const uint32_t MATCH_RECORD_STYLE = 256;
const int32_t MATCH_NAME_TEXT_STYLE = 8;
const int32_t MATCH_TERRITORY_TEXT_STYLE = 7;
const int32_t MATCH_RECORD_TEXT_STYLE = 0;
const uint32_t MATCH_RECORD_TEXT = 531;
const uint32_t MATCH_RECORD_TEXT_RANKED = 61746;
const uint32_t MATCH_RANK_TEXT = 4;
const uint32_t MATCH_UNRANKED_TEXT = 537;
// A party without a rating shows the rating every party starts with.
const uint32_t MATCH_DEFAULT_RATING = 1000;

const uint32_t MATCH_FIGURE_STYLE = 0xF100;
// The hidden-part mask: every part of the figure but part 7.
const uint32_t MATCH_FIGURE_PART_MASK = 0xFFFFFF7F;
const uint32_t MATCH_FIGURE_VIEW = 1;

// The circle's radius grows with the number of cards around it.
float MatchRadius(uint32_t teamCount) {
    // Two teams stand 100 from the centre, three or four 200, and five or more 240.
    return teamCount <= 2 ? 100.0f : teamCount <= 4 ? 200.0f : 240.0f;
}

// The mission client keeps a party's rank and rating as its account's or guild's value words 1 and
// 2, and its territory as its value word 3.
// The rank of a team's first party; unranked (0) sorts last.
uint32_t MatchTeamRank(uint32_t team) {
    const uint32_t rank = MissionCliPartyGetValue1(MissionCliTeamGetPartyId(team, 0));
    return rank ? rank : UINT32_MAX;
}

// The panel: it creates one card per team in rank order, keeps them on the circle at each layout
// and ends itself after the last card. It runs no timer; the cards time their own fades from the
// delay they are given.
class GmMatch : public UiCtlBase {
public:
    void OnCreate(void* data) override;
    void OnChildNotify(void* data) override;
    void OnLayout(void* data) override;

private:
    // The angle in radians between neighbouring cards. Both fields are set at the end of OnCreate
    // and only read by OnLayout.
    float m_step = 0;
    float m_radius = 0;
};

void GmMatch::OnCreate(void* data) {
    // The create parameter points to a list that GmMatchCreate keeps on its stack, so it is read
    // only here and its address must not be kept.
    const auto* teamsIn = static_cast<const TArray<uint32_t>*>(*static_cast<void**>(data));
    ASSERT_MSG(teamsIn, "data.createParam");
    const uint32_t teamCount = teamsIn->Count();
    // An empty list must not get past this point: the angle step below divides by the count.
    ASSERT_MSG(teamCount, "teamCount");
    FrameSetMouseFlags(ThisFrame(), 0, ~0u);
    struct RankedTeam {
        uint32_t rank;
        uint32_t team;
    };
    TArray<RankedTeam> teams;
    for (uint32_t team : *teamsIn)
        teams.Add(RankedTeam{MatchTeamRank(team), team});
    // The sort is stable, so teams of equal rank, and all the unranked ones, keep the order of the
    // incoming list. Teams 100 to 104 with ranks 0, 7, 2, 0, 5 become 102, 104, 101, 100, 103.
    std::stable_sort(teams.begin(), teams.end(),
                     [](const RankedTeam& a, const RankedTeam& b) { return a.rank < b.rank; });
    const float step = teamCount < 3 ? 0.0f : MATCH_DELAY_STEP;
    for (uint32_t index = 0; index < teamCount; ++index) {
        // Five teams get delays of 2.0, 2.2, 2.4, 2.6 and 2.8 seconds; two teams both get 2.0.
        float delay = MATCH_FIRST_DELAY + float(index) * step;
        // The team id is the child code, from which the card finds its party, so ids must be
        // unique within the panel. The card reads the delay while it is being created; the pointer
        // is dead after this iteration.
        FrameCreate(ThisFrame(), MATCH_CARD_STYLE, teams[index].team, GmMatchTeamProc, &delay, nullptr);
    }
    m_step = MATCH_TWO_PI / float(teamCount);
    m_radius = MatchRadius(teamCount);
}

void GmMatch::OnChildNotify(void* data) {
    const auto& notify = *static_cast<const FrameNotifyRecord*>(data);
    if (notify.notifyId != FRAME_NOTIFY_DESTROYING)
        return;
    const uint32_t first = FrameGetRelative(ThisFrame(), FRAME_REL_FIRST_CHILD, 0);
    // The card being destroyed is still in the child list during this notification, so it is the
    // last one when it is both first and last child. The zero-length fade leaves the panel's
    // destruction to the fade handling instead of destroying the parent from within its child's
    // own destruction.
    if (first == notify.childId && FrameGetRelative(ThisFrame(), FRAME_REL_LAST_CHILD, 0) == first)
        FrameFadeOpacity(ThisFrame(), 0, 0, 0, FRAME_FADE_DESTROY);
}

// The first card stands straight above the centre, the others follow clockwise.
void GmMatch::OnLayout(void* data) {
    const auto& layout = *static_cast<const FrameMsgLayout*>(data);
    uint32_t index = 0;
    // Sibling order is creation order, and so rank order, which makes the index the card's place
    // on the circle.
    for (uint32_t card = FrameGetRelative(ThisFrame(), FRAME_REL_FIRST_CHILD, 0); card;
         card = FrameGetRelative(ThisFrame(), FRAME_REL_NEXT_SIBLING, card), ++index) {
        Vec2 size;
        FrameMeasure(&size, card, Vec2{0, 0});
        const float angle = float(index) * m_step;
        // The y axis points up, hence the cosine on y. Four cards have a radius of 200 and a
        // quarter-turn step, so their offsets from the centre are (0, 200), (200, 0), (0, -200)
        // and (-200, 0).
        const Vec2 centre = {layout.clientWidth / 2 + std::sin(angle) * m_radius,
                             layout.clientHeight / 2 + std::cos(angle) * m_radius};
        FrameSetRect(card, Vec2{centre.x - size.x / 2, centre.y - size.y / 2}, size);
    }
}

// One team's card. OnCreate fills it while it is fully transparent and starts the first timer;
// OnTimer then drives fade-in, showing and fade-out, and the last fade destroys the card, which
// the panel hears in OnChildNotify.
class GmMatchTeam : public UiCtlBase {
public:
    void OnCreate(void* data) override;
    void OnTime(void* data) override;
    void OnLayout(void* data) override;
    void OnMeasure(void* data) override;
    void OnTimer(void* data) override;

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }
    uint32_t CreateText(uint32_t code, uint32_t style, int32_t textStyle, const wchar_t* text);
    void CreateFigure(uint32_t party);
};

// Expects text that is already encoded, as the text encoder or the mission client supplies it, not
// plain characters.
uint32_t GmMatchTeam::CreateText(uint32_t code, uint32_t style, int32_t textStyle, const wchar_t* text) {
    const uint32_t frame = FrameCreate(ThisFrame(), style, code, CtlTextProc, nullptr, nullptr);
    FrameSetTextStyle(frame, textStyle);
    CtlTextSetCodedText(frame, text);
    return frame;
}

void GmMatchTeam::CreateFigure(uint32_t party) {
    const uint32_t figure = FrameCreate(ThisFrame(), MATCH_FIGURE_STYLE, GM_MATCH_TEAM_CHILD_FIGURE, GmDollProc,
                                        nullptr, nullptr);
    FramePushClass(figure, UiCtlBorderProc, 1);
    FrameSetMouseFlags(figure, 0, ~0u);
    FrameSetRect(figure, Vec2{0, 0}, Vec2{MATCH_FIGURE_SIZE, MATCH_FIGURE_SIZE});
    // Bit 7 is the only one clear in the mask.
    uint32_t partMask = MATCH_FIGURE_PART_MASK;
    FrameSendMessage(figure, DOLL_MSG_SET_PART_MASK, &partMask, nullptr);
    // A colour of 0 means the party has none: the figure then keeps its default background, but
    // the 0 is still sent as the look value below.
    uint32_t color = MissionCliPartyGetTeamColor(party);
    if (color) {
        const uint32_t argb = ConstColorGetArgb(color);
        DollBackgroundColor background = DollBackgroundFromArgb(argb, 1);
        FrameSendMessage(figure, DOLL_MSG_SET_BACKGROUND_COLOR, &background, nullptr);
    } else {
        LogMsg(2, "GmMatchTeam: party %u has no team colour", party);
    }
    DollEmblem emblem = {};
    const uint32_t* words = MissionCliPartyGetEmblem(party);
    // Copies as many words as DollEmblem holds, so the mission client's emblem must be at least
    // that long. A party without an emblem sends null instead of a zeroed emblem.
    if (words)
        std::copy(words, words + std::size(emblem.words), emblem.words);
    FrameSendMessage(figure, DOLL_MSG_SET_EMBLEM, words ? &emblem : nullptr, nullptr);
    FrameSendMessage(figure, DOLL_MSG_SET_LOOK_VALUE, &color, nullptr);
    DollView view = {MATCH_FIGURE_VIEW, 1};
    FrameSendMessage(figure, DOLL_MSG_SET_VIEW, &view, nullptr);
    // The figure starts as transparent as its card, so it cannot show before the first OnTime
    // passes the card's opacity on.
    float opacity = 0;
    FrameSendMessage(figure, DOLL_MSG_SET_OPACITY, &opacity, nullptr);
}

void GmMatchTeam::OnCreate(void* data) {
    const float* delay = static_cast<const float*>(*static_cast<void**>(data));
    ASSERT_MSG(delay, "data.createParam");
    // The team's first party stands for the whole team. GmMatchCreate has already dropped teams
    // without a party, which would fail the assertion below.
    const uint32_t party = MissionCliTeamGetPartyId(FrameGetChildCode(ThisFrame()), 0);
    ASSERT_MSG(party, "partyId");
    FrameSetMouseFlags(ThisFrame(), 0, ~0u);
    CreateText(GM_MATCH_TEAM_CHILD_NAME, MATCH_NAME_STYLE, MATCH_NAME_TEXT_STYLE, MissionCliPartyGetName(party));
    const wchar_t* territory = TextEncode(UiGetTerritoryText(int32_t(MissionCliPartyGetValue3(party))));
    CreateText(GM_MATCH_TEAM_CHILD_TERRITORY, MATCH_TERRITORY_STYLE, MATCH_TERRITORY_TEXT_STYLE, territory);
    const uint32_t rank = MissionCliPartyGetValue1(party);
    const uint32_t rating = MissionCliPartyGetValue2(party);
    // The rank is encoded into its own array because it is nested as a segment in the record text,
    // and must stay alive until that text is encoded.
    TArray<wchar_t> rankText;
    if (rank)
        TextEncodeArgsTo(&rankText, MATCH_RANK_TEXT, TEXT_PARAM_NUM1, rank, TEXT_PARAM_END);
    else
        TextEncodeTo(&rankText, MATCH_UNRANKED_TEXT);
    const uint32_t recordText = MissionCliGetMapType() == MATCH_MAP_TYPE_RANKED ? MATCH_RECORD_TEXT_RANKED
                                                                                  : MATCH_RECORD_TEXT;
    const wchar_t* record = TextEncodeArgs(recordText, TEXT_PARAM_SEG1, rankText.Ptr(), TEXT_PARAM_NUM1,
                                           rating ? rating : MATCH_DEFAULT_RATING, TEXT_PARAM_END);
    CreateText(GM_MATCH_TEAM_CHILD_RECORD, MATCH_RECORD_STYLE, MATCH_RECORD_TEXT_STYLE, record);
    CreateFigure(party);
    FrameSetOpacity(ThisFrame(), 0);
    FrameSubscribe(ThisFrame(), FRAME_MSG_TIME);
    // The delay is taken by value here, within the creation call, while the panel's local variable
    // still exists.
    FrameSetTimer(ThisFrame(), MATCH_TIMER_FADE_IN, *delay);
}

// The figure is drawn as a model of its own: it takes the card's opacity each frame.
void GmMatchTeam::OnTime(void*) {
    float opacity = FrameGetOpacity(ThisFrame());
    FrameSendMessage(Child(GM_MATCH_TEAM_CHILD_FIGURE), DOLL_MSG_SET_OPACITY, &opacity, nullptr);
}

void GmMatchTeam::OnTimer(void* data) {
    switch (static_cast<const FrameMsgTimer*>(data)->code) {
    case MATCH_TIMER_FADE_IN:
        FrameFadeOpacity(ThisFrame(), 0, 1, MATCH_FADE_IN, 0);
        // Started together with the fade-in: a card with a delay of 2.0 seconds is opaque at 3.0,
        // begins to fade at 12.0 and is destroyed at about 12.5.
        FrameSetTimer(ThisFrame(), MATCH_TIMER_FADE_OUT, MATCH_SHOWN);
        break;
    case MATCH_TIMER_FADE_OUT: FrameFadeOpacity(ThisFrame(), 1, 0, MATCH_FADE_OUT, FRAME_FADE_DESTROY); break;
    default: break;
    }
}

// The size is fixed whatever space is offered, which lets the panel measure its cards with an
// offer of 0 by 0.
void GmMatchTeam::OnMeasure(void* data) {
    *static_cast<const FrameMsgMeasure*>(data)->result = Vec2{MATCH_CARD_WIDTH, MATCH_CARD_HEIGHT};
}

// The texts stand beside the figure, top down.
void GmMatchTeam::OnLayout(void* data) {
    const float width = static_cast<const FrameMsgLayout*>(data)->clientWidth - MATCH_TEXT_LEFT;
    // Starts at the card's upper edge and moves down, as y grows upward. Texts 40, 16 and 16 high
    // get their lower edges at 56, 36 and 16.
    float top = MATCH_FIGURE_SIZE;
    for (uint32_t code : {GM_MATCH_TEAM_CHILD_NAME, GM_MATCH_TEAM_CHILD_TERRITORY, GM_MATCH_TEAM_CHILD_RECORD}) {
        const uint32_t text = Child(code);
        Vec2 size;
        FrameMeasure(&size, text, Vec2{width, 0});
        // Reserving two lines keeps the territory and record at the same height for one-line and
        // two-line names. The name also takes no gap, since nothing stands above it.
        if (code == GM_MATCH_TEAM_CHILD_NAME)
            size.y = std::max(size.y, 2 * FrameGetFontHeight(text));
        else
            top -= MATCH_TEXT_GAP;
        top -= size.y;
        FrameSetRect(text, Vec2{MATCH_TEXT_LEFT, top}, Vec2{width, size.y});
    }
}

// Both the map kind and the map type must match: an outpost map of type 3 is refused, and so is a
// game map of type 4.
bool MatchIsTeamMap() {
    if (MissionCliGetMap() != MISSION_MAP_GAME)
        return false;
    const uint32_t mapType = MissionCliGetMapType();
    return std::find(std::begin(MATCH_MAP_TYPES), std::end(MATCH_MAP_TYPES), mapType) != std::end(MATCH_MAP_TYPES);
}

}  // namespace

void GmMatchCreate(uint32_t parent) {
    if (!MatchIsTeamMap())
        return;
    // The mission client lists a team once per party; each team gets one card.
    TArray<uint32_t> all;
    MissionCliTeamGetAll(&all);
    TArray<uint32_t> teams;
    for (uint32_t team : all) {
        if (std::find(teams.begin(), teams.end(), team) != teams.end())
            continue;
        // Such a team is left out before the count below, so it can neither reach the card's party
        // assertion nor make a single real team look like a match.
        if (!MissionCliTeamGetPartyId(team, 0)) {
            LogMsg(2, "GmMatchCreate: team %u has no party", team);
            continue;
        }
        teams.Add(team);
    }
    // The list is passed by address and lives only until this function returns, which suffices
    // because the panel reads it during its creation.
    if (teams.Count() > 1)
        FrameCreate(parent, MATCH_PANEL_STYLE, 0, GmMatchProc, &teams, nullptr);
}

uint32_t GmMatchProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return UiCtlInstance<GmMatch>(hdr, data, result);
}

uint32_t GmMatchTeamProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Answers the query for the base procedure, which puts the card on top of the tip control; the
    // message still goes on to the instance handling below.
    if (hdr->msgId == FRAME_MSG_BASE_QUERY)
        static_cast<FrameBaseQuery*>(data)->baseProc = UiCtlTipProc;
    return UiCtlInstance<GmMatchTeam>(hdr, data, result);
}

// The agent status bar of gmagentstatus.h: its children, state bits, name colour, clicks, layout
// and measure. How its bars show a stat is gmagentstatusbar.cpp's.
#include "ui/game/gmagentstatus.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "client/agentview/avapi.h"
#include "client/agentview/avcharview.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "client/party/partycli.h"
#include "client/party/partycliui.h"
#include "engine/controls/ctlprogress.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "ui/game/gmagentdoll.h"
#include "ui/game/gmagentstatusint.h"
#include "ui/game/gmchat.h"
#include "ui/game/gmcoreaction.h"
#include "ui/uictlbase.h"
#include "ui/uictlprogressstat.h"

namespace {

// Draws and runs a status bar for one agent or player, made of optional children chosen by style
// bits: energy and health bars, a label, a dot, a core action panel and a party mark. Setting an
// agent or player resets the state bits, passes the new subject to the children and refreshes
// colours and bars. Later messages about presence, effects, targeting and hover each change one
// state bit and refresh what depends on it. Bar values are refreshed on time ticks instead. A
// click is broadcast as a selection request, and in an outpost the parent is notified too.
const uint32_t AGENT_STATUS_MOUSE_FLAGS = FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER;
const uint32_t AGENT_STATUS_CHILD_STYLE = 0x100;
const uint32_t AGENT_STATUS_LABEL_STYLE_NO_DOT = 0x1100;
const uint32_t AGENT_STATUS_LABEL_STYLE_COMPACT = 0x4000;
const uint32_t AGENT_STATUS_LABEL_STYLE_FULL = 0x8000;
const uint32_t AGENT_STATUS_LABEL_TEXT_STYLE = 0x10;
const uint32_t AGENT_STATUS_BAR_STYLE = 0x8100;
const uint32_t AGENT_STATUS_BAR_STYLE_PROPORTIONAL = 0x18100;
const uint32_t AGENT_STATUS_BAR_STYLE_COMPACT = 0x20000;
const uint32_t AGENT_STATUS_KIND_CHARACTER = 219;
// Used by OnMeasure to ask for extra height and by OnLayout to size the energy bar. The two must
// agree, or the health bar would gain or lose the difference.
const float AGENT_STATUS_BOTH_BARS_EXTRA = 12;
const float AGENT_STATUS_HEIGHT = 22;
const float AGENT_STATUS_MIN_THICKNESS = 4;
const float AGENT_STATUS_THICKNESS_SHARE = 0.08f;
const uint32_t AGENT_STATUS_NOTIFY_SELECTED = 6;

// Name colours by the first state bit that applies.
const uint32_t AGENT_STATUS_COLOR_DISABLED = 0xFF808080;
const uint32_t AGENT_STATUS_COLOR_DEAD = 0xFFA0A0A0;
const uint32_t AGENT_STATUS_COLOR_ABSENT = 0xFFC0C0C0;
const uint32_t AGENT_STATUS_COLOR_TARGETED = 0xFFFFEB46;
const uint32_t AGENT_STATUS_COLOR_NORMAL = 0xFFFFFFFF;

// The party mark's art: three images of 32 x 32 in 128 x 32.
const uint32_t AGENT_STATUS_MARK_ART = 146352;
const uint32_t AGENT_STATUS_MARK_IMAGES = 3;
const uint32_t AGENT_STATUS_MARK_IMAGE = 1;
const uint32_t AGENT_STATUS_MARK_LAYER = 5;
const float AGENT_STATUS_MARK_SIDE = 24;
HFrameImageList s_markImageList = nullptr;

bool AgentStatusInOutpost() {
    return MissionCliGetMap() == MISSION_MAP_OUTPOST;
}

// Null data reads as 0, so a message sent without data means agent 0, player 0 or false.
uint32_t AgentStatusWord(const void* data) {
    return data ? *static_cast<const uint32_t*>(data) : 0;
}

class GmAgentStatus : public UiCtlBase {
public:
    void OnCreate(void* data) override;
    void OnTime(void*) override;
    void OnEnable(void* data) override;
    void OnMouseDown(void* data) override;
    void OnHover(void* data) override;
    void OnLayout(void* data) override;
    void OnMeasure(void* data) override;

    // The bar's own messages and the UI messages it hears.
    void SetAgent(AgentId agent);
    void SetPlayer(uint32_t player);
    void SetEnabled(bool enabled);
    void SetTargeted(bool targeted);
    void OnPresence(AgentId agent, bool present);
    void OnEffects(const uint32_t* record);
    void OnPartyFlag(const PartyCliUiEntry& entry);
    void UpdateTargeted(AgentId manual);

private:
    // Gives the bits of the mask that are set, so a mask of two styles is true when either is
    // present. Testing for both takes two calls, as OnLayout and OnMeasure do.
    uint32_t Style(uint32_t mask) const { return FrameTestStyles(ThisFrame(), mask); }
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }
    void SendLabel(uint32_t msgId, uint32_t word) const;
    // Sets or clears a state bit and tells whether that changed anything, so callers can skip
    // refreshes when a message repeats what is already known.
    bool ChangeFlag(uint32_t flag, bool on);
    // Steps shared by messages 70 and 72 up to the core action panel.
    void Reset(AgentId agent);
    void ShowDot() const;
    void FinishSet();
    void DecidePartyMark();
    void UpdatePartyMark() const;
    void RefreshHighlights() const;
    void RefreshNameColor() const;
    void RefreshBars() const;

    // The agent shown, or 0 for none. For a bar set by player this is the agent looked up at that
    // moment.
    AgentId m_agent = 0;
    // Nonzero only after SetPlayer with a nonzero player; Reset puts it back to 0. It decides
    // whether a click selects a player or an agent.
    uint32_t m_player = 0;
    // The AGENT_STATUS_FLAG_ bits. Reset rebuilds them from the current state, and afterwards they
    // change through ChangeFlag.
    uint32_t m_flags = 0;
};

void GmAgentStatus::SendLabel(uint32_t msgId, uint32_t word) const {
    // A bar with the bars-only style has no label, so the message is then dropped and callers need
    // not check.
    if (uint32_t label = Child(AGENT_STATUS_CHILD_LABEL))
        FrameSendMessage(label, msgId, &word, nullptr);
}

bool GmAgentStatus::ChangeFlag(uint32_t flag, bool on) {
    const uint32_t before = m_flags;
    m_flags = on ? m_flags | flag : m_flags & ~flag;
    return m_flags != before;
}

void GmAgentStatus::OnCreate(void* data) {
    const uint32_t frame = ThisFrame();
    // The creation data points to a pointer whose value is itself the agent id. It is converted to
    // a number and never followed.
    const AgentId agent = AgentId(uintptr_t(*static_cast<void**>(data)));
    uint32_t barStyle = Style(AGENT_STATUS_STYLE_PROPORTIONAL) ? AGENT_STATUS_BAR_STYLE_PROPORTIONAL
                                                               : AGENT_STATUS_BAR_STYLE;
    if (Style(AGENT_STATUS_STYLE_COMPACT))
        barStyle |= AGENT_STATUS_BAR_STYLE_COMPACT;
    if (Style(AGENT_STATUS_STYLE_CORE_ACTIONS))
        FrameCreate(frame, AGENT_STATUS_CHILD_STYLE, AGENT_STATUS_CHILD_CORE_ACTIONS, GmCoreActionProc, nullptr,
                    nullptr);
    for (uint32_t code : {AGENT_STATUS_CHILD_ENERGY, AGENT_STATUS_CHILD_HEALTH}) {
        if (!Style(code == AGENT_STATUS_CHILD_ENERGY ? AGENT_STATUS_STYLE_SHOW_ENERGY : AGENT_STATUS_STYLE_SHOW_HEALTH))
            continue;
        const uint32_t bar = FrameCreate(frame, barStyle, code, UiCtlProgressStatProc, nullptr, nullptr);
        // The maximum travels as the pointer value itself, unlike the agent and label messages,
        // which pass the address of a word.
        FrameSendMessage(bar, CTLPROGRESS_MSG_SET_MAX, reinterpret_cast<void*>(uintptr_t(AGENT_STATUS_PROGRESS_FULL)),
                         nullptr);
        FrameSetDepth(bar, -1);
        // A click on a bar is the status bar's.
        FrameSetMouseFlags(bar, 0, ~0u);
    }
    if (!Style(AGENT_STATUS_STYLE_BARS_ONLY)) {
        if (!Style(AGENT_STATUS_STYLE_NO_DOT))
            FrameCreate(frame, AGENT_STATUS_CHILD_STYLE, AGENT_STATUS_CHILD_DOT, GmAgentStatusDotProc, nullptr, nullptr);
        uint32_t labelStyle = Style(AGENT_STATUS_STYLE_NO_DOT) ? AGENT_STATUS_LABEL_STYLE_NO_DOT : AGENT_STATUS_CHILD_STYLE;
        if (Style(AGENT_STATUS_STYLE_COMPACT))
            labelStyle |= AGENT_STATUS_LABEL_STYLE_COMPACT;
        if (Style(AGENT_STATUS_STYLE_FULL_WHEN_UNKNOWN))
            labelStyle |= AGENT_STATUS_LABEL_STYLE_FULL;
        FrameCreate(frame, labelStyle, AGENT_STATUS_CHILD_LABEL, GmAgentLabelProc, nullptr, nullptr);
        SendLabel(AGENT_LABEL_MSG_SET_STYLE, AGENT_STATUS_LABEL_TEXT_STYLE);
    }
    // Comes after all children are created, because it sends the agent to each one that exists.
    SetAgent(agent);
    // Time ticks serve to refresh the bars, so a status bar without any does not subscribe. OnTime
    // asserts the same condition.
    if (Style(AGENT_STATUS_STYLE_SHOW_ENERGY | AGENT_STATUS_STYLE_SHOW_HEALTH))
        FrameSubscribe(frame, FRAME_MSG_TIME);
    for (uint32_t msgId : {UI_MSG_AGENT_CHAR_CREATED, UI_MSG_AGENT_CHAR_DESTROYED, UI_MSG_AGENT_EFFECTS_CHANGED,
                           UI_MSG_TARGET_CHANGED})
        FrameSubscribe(frame, msgId);
}

// Starts over for a new subject: the old player and all state bits are dropped, and the bits that
// can be looked up now are set again. SetAgent and SetPlayer must call it first, as everything
// they do next reads m_agent and m_flags.
void GmAgentStatus::Reset(AgentId agent) {
    // The bars are put in their unset state only when the agent really changes, so setting the
    // same agent again does not blank them.
    if (agent != m_agent) {
        for (uint32_t code : {AGENT_STATUS_CHILD_HEALTH, AGENT_STATUS_CHILD_ENERGY}) {
            if (uint32_t bar = Child(code))
                IGmAgentStatusShowUnset(bar);
        }
    }
    m_agent = agent;
    m_player = 0;
    // This drops the disabled bit as well, so a bar that was disabled is enabled again by being
    // given an agent or player.
    m_flags = 0;
    if (AvIsAgent(agent) && (AvCharGetFlags(agent) & CHAR_STATUS_DEAD))
        m_flags |= AGENT_STATUS_FLAG_DEAD;
    // The test for 0 keeps an empty bar from counting as targeted when there is no manual target,
    // since both ids would be 0.
    if (agent && agent == AvSelectGetManualTarget())
        m_flags |= AGENT_STATUS_FLAG_TARGETED;
    if (FrameIsMouseOver(ThisFrame()))
        m_flags |= AGENT_STATUS_FLAG_HOVER;
    // Without the tracking style an agent that does not validate is not marked absent, and its
    // name keeps the colour of its other bits.
    if (Style(AGENT_STATUS_STYLE_TRACK_PRESENCE) && !AvValidate(agent))
        m_flags |= AGENT_STATUS_FLAG_ABSENT;
    RefreshHighlights();
    RefreshNameColor();
    if (Style(AGENT_STATUS_STYLE_CORE_ACTIONS)) {
        uint32_t word = agent;
        FrameSendMessage(Child(AGENT_STATUS_CHILD_CORE_ACTIONS), GM_CORE_ACTION_MSG_SET_AGENT, &word, nullptr);
    }
}

void GmAgentStatus::ShowDot() const {
    if (uint32_t dot = Child(AGENT_STATUS_CHILD_DOT)) {
        uint32_t word = m_agent;
        FrameSendMessage(dot, AGENT_STATUS_DOT_MSG_SET_AGENT, &word, nullptr);
        FrameShow(dot, !(m_flags & AGENT_STATUS_FLAG_DISABLED));
    }
}

void GmAgentStatus::FinishSet() {
    // Restores the mouse flags that SetEnabled may have cleared, in step with the disabled bit
    // that Reset dropped.
    FrameSetMouseFlags(ThisFrame(), AGENT_STATUS_MOUSE_FLAGS, 0);
    // Reset has already worked out the targeted bit. What this adds is the notification to the
    // parent when, in an outpost, the new agent is the manual target.
    UpdateTargeted(AvSelectGetManualTarget());
    RefreshBars();
}

void GmAgentStatus::SetAgent(AgentId agent) {
    Reset(agent);
    SendLabel(AGENT_LABEL_MSG_SET_AGENT, agent);
    ShowDot();
    FinishSet();
    // The label's position depends on whether the agent is a character, so a new agent needs a new
    // layout.
    FrameInvalidateLayout(ThisFrame());
}

void GmAgentStatus::SetPlayer(uint32_t player) {
    Reset(CharCliPlayerGetAgent(player));
    // Must follow Reset, which zeroes m_player, and come before DecidePartyMark, which reads it.
    m_player = player;
    SendLabel(AGENT_LABEL_MSG_SET_PLAYER, player);
    DecidePartyMark();
    ShowDot();
    FinishSet();
}

// Decides afresh whether this player gets a party mark. The old mark is destroyed first, so there
// is never a second child with the same code, and the subscription is kept in step with the mark's
// existence.
void GmAgentStatus::DecidePartyMark() {
    if (uint32_t mark = Child(AGENT_STATUS_CHILD_PARTY_MARK))
        FrameDestroy(mark);
    const uint32_t party = PartyCliGetPlayerPartyId();
    if (!party)
        LogMsg(1, "GmAgentStatus: player %u shown without a party of our own", m_player);
    // The mark is for other members of our own party, in an outpost, when we are not observing. A
    // party id of 0 stops the chain before the player lookup.
    const bool mark = party && PartyCliPartyFindPlayer(party, m_player, nullptr) &&
                      CharCliPlayerGetAgent(m_player) != AvGetControlledAgent() && AgentStatusInOutpost() &&
                      !MissionCliIsObserver();
    if (!mark) {
        FrameUnsubscribe(ThisFrame(), UI_MSG_PARTY_PLAYER_TOGGLE_CHANGED);
        return;
    }
    const uint32_t icon = FrameCreate(ThisFrame(), 0, AGENT_STATUS_CHILD_PARTY_MARK, GmAgentStatusPartyMarkProc,
                                      nullptr, nullptr);
    FrameSetDepth(icon, 1);
    FrameSubscribe(ThisFrame(), UI_MSG_PARTY_PLAYER_TOGGLE_CHANGED);
    // The mark has been created by now, which UpdatePartyMark relies on. The call gives it the
    // right visibility without waiting for the first toggle message.
    UpdatePartyMark();
}

void GmAgentStatus::UpdatePartyMark() const {
    const uint32_t mark = Child(AGENT_STATUS_CHILD_PARTY_MARK);
    // The mark exists for each player that qualifies but is visible only while the party has that
    // player flagged.
    FrameShow(mark, PartyCliPartyIsPlayerFlagged(PartyCliGetPlayerPartyId(), m_player) != 0);
    FrameInvalidate(mark);
    FrameInvalidateLayout(ThisFrame());
}

void GmAgentStatus::OnPartyFlag(const PartyCliUiEntry& entry) {
    const auto* player = static_cast<const PartyCliPlayer*>(entry.entry);
    // The child is checked here because UpdatePartyMark uses it without a test of its own.
    if (entry.party == 0 && player && player->playerId == m_player && Child(AGENT_STATUS_CHILD_PARTY_MARK))
        UpdatePartyMark();
}

void GmAgentStatus::SetEnabled(bool enabled) {
    if (!ChangeFlag(AGENT_STATUS_FLAG_DISABLED, !enabled))
        return;
    if (uint32_t dot = Child(AGENT_STATUS_CHILD_DOT))
        FrameShow(dot, enabled);
    SendLabel(AGENT_LABEL_MSG_SHOW, enabled);
    // A disabled bar in an outpost keeps its mouse flags and can still be clicked. Elsewhere,
    // disabling it clears them all.
    if (enabled || AgentStatusInOutpost())
        FrameSetMouseFlags(ThisFrame(), AGENT_STATUS_MOUSE_FLAGS, 0);
    else
        FrameSetMouseFlags(ThisFrame(), 0, ~0u);
    RefreshBars();
    RefreshNameColor();
}

void GmAgentStatus::SetTargeted(bool targeted) {
    if (ChangeFlag(AGENT_STATUS_FLAG_TARGETED, targeted)) {
        RefreshHighlights();
        RefreshNameColor();
    }
}

void GmAgentStatus::UpdateTargeted(AgentId manual) {
    // As in Reset, an agent of 0 never matches, even when the manual target is 0 too.
    const bool targeted = m_agent && m_agent == manual;
    // In an outpost a bar stays marked as the target until told otherwise (message 73).
    if (!targeted && AgentStatusInOutpost())
        return;
    SetTargeted(targeted);
    // Sent whether or not the bit changed, so choosing the same target again in an outpost still
    // notifies the parent.
    if (targeted && AgentStatusInOutpost())
        FrameNotify(ThisFrame(), AGENT_STATUS_NOTIFY_SELECTED, 1, nullptr);
}

void GmAgentStatus::OnPresence(AgentId agent, bool present) {
    // ChangeFlag stands last because it has a side effect: the bit must not be touched for another
    // agent or without the tracking style.
    if (agent == m_agent && Style(AGENT_STATUS_STYLE_TRACK_PRESENCE) && ChangeFlag(AGENT_STATUS_FLAG_ABSENT, !present))
        RefreshNameColor();
}

void GmAgentStatus::OnEffects(const uint32_t* record) {
    // The record is three words: the agent, its status flags now, and a mask of those that
    // changed. Unless the mask holds the dead bit, the record is ignored here.
    const uint32_t agent = record[0], flags = record[1], changed = record[2];
    if (agent == m_agent && (changed & CHAR_STATUS_DEAD) &&
        ChangeFlag(AGENT_STATUS_FLAG_DEAD, (flags & CHAR_STATUS_DEAD) != 0))
        RefreshNameColor();
}

void GmAgentStatus::RefreshHighlights() const {
    if (!Style(AGENT_STATUS_STYLE_HIGHLIGHT))
        return;
    for (uint32_t code : {AGENT_STATUS_CHILD_HEALTH, AGENT_STATUS_CHILD_ENERGY}) {
        if (uint32_t bar = Child(code)) {
            // The two overlays are independent: the first follows hover and the second follows
            // targeting, so a bar can show both. The on or off value is passed in the pointer
            // itself.
            FrameSendMessage(bar, UI_CTL_PROGRESS_STAT_MSG_SET_OVERLAY_1,
                             reinterpret_cast<void*>(uintptr_t((m_flags & AGENT_STATUS_FLAG_HOVER) != 0)), nullptr);
            FrameSendMessage(bar, UI_CTL_PROGRESS_STAT_MSG_SET_OVERLAY_2,
                             reinterpret_cast<void*>(uintptr_t((m_flags & AGENT_STATUS_FLAG_TARGETED) != 0)), nullptr);
        }
    }
}

void GmAgentStatus::RefreshNameColor() const {
    // The order of the tests is the priority. An agent that is both dead and targeted gets
    // 0xFFA0A0A0, not the target colour, and a targeted one without the highlight style stays
    // white.
    uint32_t color = AGENT_STATUS_COLOR_NORMAL;
    if (m_flags & AGENT_STATUS_FLAG_DISABLED)
        color = AGENT_STATUS_COLOR_DISABLED;
    else if (m_flags & AGENT_STATUS_FLAG_DEAD)
        color = AGENT_STATUS_COLOR_DEAD;
    else if (m_flags & AGENT_STATUS_FLAG_ABSENT)
        color = AGENT_STATUS_COLOR_ABSENT;
    else if ((m_flags & AGENT_STATUS_FLAG_TARGETED) && Style(AGENT_STATUS_STYLE_HIGHLIGHT))
        color = AGENT_STATUS_COLOR_TARGETED;
    SendLabel(AGENT_LABEL_MSG_SET_SECOND_COLOR, color);
}

void GmAgentStatus::RefreshBars() const {
    // The bar functions get the agent, the state bits and the complete style word (mask ~0u), so
    // they need no access to this object.
    const AgentStatusBarOwner owner = {m_agent, m_flags, FrameTestStyles(ThisFrame(), ~0u)};
    if (Style(AGENT_STATUS_STYLE_SHOW_ENERGY))
        IGmAgentStatusRefreshEnergy(Child(AGENT_STATUS_CHILD_ENERGY), owner);
    if (Style(AGENT_STATUS_STYLE_SHOW_HEALTH))
        IGmAgentStatusRefreshHealth(Child(AGENT_STATUS_CHILD_HEALTH), owner);
}

void GmAgentStatus::OnTime(void*) {
    ASSERT_MSG(Style(AGENT_STATUS_STYLE_SHOW_ENERGY | AGENT_STATUS_STYLE_SHOW_HEALTH),
               "FrameTestStyles(ThisFrame(), (AGENT_STATUS_STYLE_SHOW_ENERGY | AGENT_STATUS_STYLE_SHOW_HEALTH))");
    RefreshBars();
}

void GmAgentStatus::OnEnable(void* data) {
    // Changes the mouse flags alone. The disabled bit, the label and the dot belong to SetEnabled.
    if (data)
        FrameSetMouseFlags(ThisFrame(), AGENT_STATUS_MOUSE_FLAGS, 0);
    else
        FrameSetMouseFlags(ThisFrame(), 0, ~0u);
}

void GmAgentStatus::OnMouseDown(void* data) {
    const auto* mouse = static_cast<const FrameMsgMouse*>(data);
    // Reacts to button 0 going down; its release and the other buttons are ignored.
    if (mouse->button != 0 || !mouse->buttonState)
        return;
    const bool dblClick = (mouse->doubleClick & 1) != 0;
    uint32_t flags;
    if (Style(AGENT_STATUS_STYLE_BARS_ONLY)) {
        // On a bars-only frame the no-interact flag is always set, even on a double click. With a
        // label, a double click leaves it out, so there a single click just selects.
        flags = GM_SELECT_FLAG_DUE_TO_CLICK | GM_SELECT_FLAG_NO_INTERACT | (dblClick ? GM_SELECT_FLAG_DBL_CLICK : 0);
        // With the callout key held, the click also sends a notice about the agent. A dead agent
        // gets the dead notice alone; otherwise there is one for each stat shown, so a bar with
        // both sends two. The selection below happens in any case.
        if (Style(AGENT_STATUS_STYLE_SHOW_ENERGY | AGENT_STATUS_STYLE_SHOW_HEALTH) && GmChatIsCalloutKeyDown() &&
            AvIsAgent(m_agent)) {
            if (m_flags & AGENT_STATUS_FLAG_DEAD) {
                CharCliPanelNotice(AGENT_STATUS_CALLOUT_DEAD, m_agent);
            } else {
                if (Style(AGENT_STATUS_STYLE_SHOW_HEALTH))
                    CharCliPanelNotice(AGENT_STATUS_CALLOUT_HEALTH, m_agent);
                if (Style(AGENT_STATUS_STYLE_SHOW_ENERGY))
                    CharCliPanelNotice(AGENT_STATUS_CALLOUT_ENERGY, m_agent);
            }
        }
    } else {
        flags = dblClick ? GM_SELECT_FLAG_DBL_CLICK | GM_SELECT_FLAG_DUE_TO_CLICK
                         : GM_SELECT_FLAG_DUE_TO_CLICK | GM_SELECT_FLAG_NO_INTERACT;
    }
    // The id and the message are chosen by the same test and must stay paired, as a player id and
    // an agent id share one field.
    UiMsgGameSelect select = {flags, m_player ? m_player : m_agent};
    FrameBroadcast(m_player ? UI_MSG_SELECT_PLAYER : UI_MSG_SELECT_AGENT, &select, 0);
    if (AgentStatusInOutpost())
        FrameNotify(ThisFrame(), AGENT_STATUS_NOTIFY_SELECTED, 1, nullptr);
}

void GmAgentStatus::OnHover(void* data) {
    if (ChangeFlag(AGENT_STATUS_FLAG_HOVER, data != nullptr))
        RefreshHighlights();
}

// Places the children in order, with each placement that takes width or height shrinking the
// margins left for the next. Moving a step therefore changes the room of all that follow it.
void GmAgentStatus::OnLayout(void* data) {
    const auto* layout = static_cast<const FrameMsgLayout*>(data);
    if (layout->clientWidth == 0 || layout->clientHeight == 0)
        return;
    MathRect margins = {0, 0, layout->clientWidth, layout->clientHeight};
    if (Style(AGENT_STATUS_STYLE_CORE_ACTIONS)) {
        const uint32_t child = Child(AGENT_STATUS_CHILD_CORE_ACTIONS);
        ASSERT_MSG(child, "childFrame");
        FrameMarginsPlace(child, FRAME_PLACE_TAKE_WIDTH | FRAME_PLACE_LEFT | FRAME_PLACE_CENTER, &margins, nullptr);
        FrameMarginsAdjust(3, FRAME_EDGE_LEFT, &margins);
    }
    const bool both = Style(AGENT_STATUS_STYLE_SHOW_ENERGY) && Style(AGENT_STATUS_STYLE_SHOW_HEALTH);
    const uint32_t fill = FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_FILL_HEIGHT;
    if (Style(AGENT_STATUS_STYLE_SHOW_ENERGY)) {
        const uint32_t child = Child(AGENT_STATUS_CHILD_ENERGY);
        ASSERT_MSG(child, "childFrame");
        FrameMarginsParams params = {FRAME_MARGINS_HEIGHT, 0, AGENT_STATUS_BOTH_BARS_EXTRA, 0, 0, 0, 0};
        // With both bars, energy takes 12 at the bottom and health fills the rest: of a height of
        // 34 that leaves 22. Energy has to be placed first for this. A bar on its own fills the
        // whole area.
        if (both)
            FrameMarginsPlace(child, FRAME_PLACE_TAKE_HEIGHT | FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_BOTTOM, &margins,
                              &params);
        else
            FrameMarginsPlace(child, fill, &margins, nullptr);
    }
    if (Style(AGENT_STATUS_STYLE_SHOW_HEALTH)) {
        const uint32_t child = Child(AGENT_STATUS_CHILD_HEALTH);
        ASSERT_MSG(child, "childFrame");
        FrameMarginsPlace(child, fill, &margins, nullptr);
    }
    // The mark, dot and label are laid out within the same area as the bar just placed, so they
    // lie over it and not beside it.
    FrameMarginsAdjust(3, FRAME_EDGE_LEFT, &margins);
    FrameMarginsAdjust(4, FRAME_EDGE_RIGHT, &margins);
    if (uint32_t mark = Child(AGENT_STATUS_CHILD_PARTY_MARK))
        FrameMarginsPlace(mark, FRAME_PLACE_TAKE_WIDTH | FRAME_PLACE_LEFT | FRAME_PLACE_CENTER, &margins, nullptr);
    const uint32_t dot = Child(AGENT_STATUS_CHILD_DOT);
    // A hidden dot takes no room, which leaves its width to the label.
    if (dot && FrameIsShown(dot)) {
        FrameMarginsPlace(dot, FRAME_PLACE_TAKE_WIDTH | FRAME_PLACE_RIGHT | FRAME_PLACE_CENTER, &margins, nullptr);
        FrameMarginsAdjust(4, FRAME_EDGE_RIGHT, &margins);
    }
    if (uint32_t label = Child(AGENT_STATUS_CHILD_LABEL)) {
        // The agent is validated before its kind is read. Characters have their label at the left,
        // as does any agent under the full-when-unknown style; the rest are centred.
        const bool character = AvValidate(m_agent) && AvAgentGetKind(m_agent) == AGENT_STATUS_KIND_CHARACTER;
        if (Style(AGENT_STATUS_STYLE_FULL_WHEN_UNKNOWN) || character) {
            FrameMarginsAdjust(2, FRAME_EDGE_LEFT, &margins);
            FrameMarginsPlace(label, FRAME_PLACE_LEFT | FRAME_PLACE_CENTER, &margins, nullptr);
        } else {
            FrameMarginsPlace(label, FRAME_PLACE_CENTER, &margins, nullptr);
        }
    }
}

void GmAgentStatus::OnMeasure(void* data) {
    const auto* measure = static_cast<const FrameMsgMeasure*>(data);
    const float w = measure->availWidth, h = measure->availHeight;
    Vec2 size = {w, AGENT_STATUS_HEIGHT};
    if (Style(AGENT_STATUS_STYLE_PROPORTIONAL)) {
        // The longer side is kept and the other becomes 8 percent of it, at least 4 and otherwise
        // no more than is available. A space of 200 x 50 gives 200 x 16, 200 x 10 gives 200 x 10,
        // and 40 x 50 gives 4 x 50, as 0.08 * 50 is also 4.
        if (w >= h)
            size = {w, std::max(AGENT_STATUS_MIN_THICKNESS, std::min(AGENT_STATUS_THICKNESS_SHARE * w, h))};
        else
            size = {std::max(AGENT_STATUS_MIN_THICKNESS, std::min(AGENT_STATUS_THICKNESS_SHARE * h, w)), h};
    }
    // Room for the second bar comes on top of either size: the fixed height of 22 becomes 34, and
    // a proportional 16 becomes 28.
    if (Style(AGENT_STATUS_STYLE_SHOW_ENERGY) && Style(AGENT_STATUS_STYLE_SHOW_HEALTH))
        size.y += AGENT_STATUS_BOTH_BARS_EXTRA;
    *measure->result = size;
}

}  // namespace

uint32_t GmAgentStatusProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Creation, the lower-numbered frame messages and anything arriving while there is no instance
    // go to the common dispatch. Past this point the object exists and can be used.
    if (hdr->msgId < FRAME_MSG_EX || hdr->msgId == FRAME_MSG_CREATE || !hdr->param || !*hdr->param)
        return UiCtlInstance<GmAgentStatus>(hdr, data, result);
    auto* bar = UiCtlInstanceFromParam<GmAgentStatus>(hdr);
    switch (hdr->msgId) {
    // The bar's own messages end here with 0, while the UI messages below break out and go on to
    // FrameDefProc.
    case AGENT_STATUS_MSG_SET_AGENT: bar->SetAgent(AgentStatusWord(data)); return 0;
    case AGENT_STATUS_MSG_SET_ENABLED: bar->SetEnabled(AgentStatusWord(data) != 0); return 0;
    case AGENT_STATUS_MSG_SET_PLAYER: bar->SetPlayer(AgentStatusWord(data)); return 0;
    case AGENT_STATUS_MSG_SET_TARGETED: bar->SetTargeted(AgentStatusWord(data) != 0); return 0;
    case AGENT_STATUS_MSG_SET_NAME:
    case AGENT_STATUS_MSG_SET_PROFESSIONS: {
        const uint32_t labelMsg = hdr->msgId == AGENT_STATUS_MSG_SET_NAME ? AGENT_LABEL_MSG_SET_NAME
                                                                          : AGENT_LABEL_MSG_SET_PROFESSIONS;
        // The data is handed to the label unread, so its format is a matter between the sender and
        // the label.
        if (uint32_t label = FrameGetChild(hdr->frameId, AGENT_STATUS_CHILD_LABEL))
            FrameSendMessage(label, labelMsg, data, nullptr);
        return 0;
    }
    case UI_MSG_AGENT_CHAR_CREATED:
    case UI_MSG_AGENT_CHAR_DESTROYED:
        bar->OnPresence(AgentStatusWord(data), hdr->msgId == UI_MSG_AGENT_CHAR_CREATED);
        break;
    case UI_MSG_AGENT_EFFECTS_CHANGED: bar->OnEffects(static_cast<const uint32_t*>(data)); break;
    case UI_MSG_TARGET_CHANGED:
        // The data is an array of words and the manual target is one of them. It is read without a
        // null check, so this message must carry data.
        bar->UpdateTargeted(static_cast<const uint32_t*>(data)[AGENT_STATUS_TARGET_MANUAL_WORD]);
        break;
    case UI_MSG_PARTY_PLAYER_TOGGLE_CHANGED:
        bar->OnPartyFlag(*static_cast<const PartyCliUiEntry*>(data));
        break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t GmAgentStatusPartyMarkProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: {
        ASSERT_MSG(!s_markImageList, "!s_imageList");
        // One image list serves all the marks. It is loaded at class init and closed at class
        // shutdown, and the assertion catches a second init without a shutdown between.
        s_markImageList =
            IGmAgentStatusArtImages(AGENT_STATUS_MARK_ART, Coord2u(32, 32), Coord2u(128, 32), AGENT_STATUS_MARK_IMAGES);
        break;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
        HandleCloseSafe(s_markImageList);
        s_markImageList = nullptr;
        break;
    case FRAME_MSG_DRAWN: {
        const auto* draw = static_cast<const FrameMsgDraw*>(data);
        // Draws nothing if the list is missing or layer 5, bit 0x20 of the mask, is not being
        // redrawn. The image is fixed; whether the mark is seen is decided by UpdatePartyMark.
        if (s_markImageList && (draw->invalidLayers & (1u << AGENT_STATUS_MARK_LAYER)))
            FrameContentAddImageListImage(hdr->frameId, draw->client, s_markImageList, AGENT_STATUS_MARK_IMAGE,
                                          AGENT_STATUS_MARK_LAYER, nullptr);
        break;
    }
    case FRAME_MSG_MEASURE:
        *static_cast<const FrameMsgMeasure*>(data)->result = Vec2{AGENT_STATUS_MARK_SIDE, AGENT_STATUS_MARK_SIDE};
        // Returning here keeps the default procedure from handling the measure too, so the mark
        // stays at 24 x 24 although its art is 32 x 32.
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

// The party button of ptbuttons.h.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "client/party/partycli.h"
#include "engine/controls/ctl.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/party/ptbuttons.h"
#include "ui/game/party/ptsearch.h"
#include "ui/game/party/ptutil.h"
#include "ui/uictlbtn.h"

namespace {

// Passed to UiCtlBtnProc as its base flags for every type of party button.
const uint32_t BUTTON_CLASS_FLAGS = UI_CTL_BTN_COMPACT | UI_CTL_BTN_MIN_100;

struct ButtonType {
    uint32_t caption;
    uint32_t tip;  // the remove button's tooltip follows its state
};
// Indexed by the button type, so the rows must stay in the order of the PARTY_BUTTON values. The
// tip of the remove row is not read; RemoveTip chooses that one.
const ButtonType BUTTON_TYPES[PARTY_BUTTON_TYPES] = {{1209, 1209}, {1212, 39942}, {79358, 79355}, {57810, 52266}};
// Caption for a type outside the table, and the starting value of m_tip.
const uint32_t TEXT_NONE = 100298;

const uint32_t TIP_REMOVE = 1209;
const uint32_t TIP_CANCEL_INVITE = 1211;
const uint32_t TIP_NOT_OWN_HERO = 51805;
const uint32_t TIP_NOT_LEADER = 51806;

// What the two broadcast buttons open.
const uint32_t UI_MSG_PARTY_BUTTON_19F = 0x1000019F;
const uint32_t UI_MSG_PARTY_BUTTON_1A8 = 0x100001A8;

// Every type subscribes to all of these. The update methods return at once when the button is of
// another type, so no list per type is needed.
const uint32_t BUTTON_MESSAGES[] = {
    UI_MSG_PARTY_HENCHMAN_ADDED, UI_MSG_PARTY_HENCHMAN_REMOVED, UI_MSG_PARTY_HERO_ADDED,
    UI_MSG_PARTY_HERO_REMOVED,   UI_MSG_PARTY_PLAYER_ADDED,    UI_MSG_PARTY_PLAYER_REMOVED,
    UI_MSG_PARTY_LEADER_CHANGED, UI_MSG_PARTY_MEMBERSHIP_LOCK, UI_MSG_PARTY_SEARCH_CLOSED,
    UI_MSG_PARTY_SEARCH_OPENED,
};

// One class for all the party buttons, told apart by m_type. Messages about the party, its lock or
// the selection lead to UpdateRemove and UpdateLeave, which set visibility, enabling and tip; a
// click or PT_BUTTON_MSG_PRESS leads to Act, which carries out the action.
class PtPartyButton : public CtlInstance {
public:
    void OnCreate(void* createParam) override;
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override;

private:
    // Needs both a member type and the selected flag, because a selection message can also report
    // that a member was deselected.
    bool IsSelected() const { return m_selection.memberType != MEMBER_TYPE_NONE && m_selection.selected; }
    bool CanRemoveSelected() const;
    uint32_t RemoveTip() const;
    void SetTip(uint32_t tip);
    void UpdateRemove();
    void UpdateLeave();
    void Act();
    void RemoveSelected();
    void RemoveHero(uint32_t key) const;

    uint32_t m_pressed = 0;
    PtSelection m_selection = {};
    // The last tip set, compared by SetTip so that repeated updates with an unchanged tip do no
    // work.
    uint32_t m_tip = TEXT_NONE;
    uint32_t m_type = 0;
};

void PtPartyButton::OnCreate(void* createParam) {
    // Must be set before anything else here: the tip lookup and both updates depend on the type.
    m_type = uint32_t(uintptr_t(createParam));
    ASSERT_MSG(m_type < PARTY_BUTTON_TYPES, "m_type < PARTY_BUTTON_TYPES");
    if (m_type != PARTY_BUTTON_REMOVE)
        SetTip(BUTTON_TYPES[m_type].tip);
    UpdateRemove();
    UpdateLeave();
    for (uint32_t msgId : BUTTON_MESSAGES)
        FrameSubscribe(m_frameId, msgId);
}

// Decides both whether the button is enabled and whether a click may act. Heroes can be removed by
// their owner, leader or not; players by the leader, though not the leader's own entry; other
// members by the leader.
bool PtPartyButton::CanRemoveSelected() const {
    if (PartyCliIsMembershipLocked() || !IsSelected())
        return false;
    uint32_t local = MissionCliGetPlayerId();
    switch (m_selection.memberType) {
    case MEMBER_TYPE_HERO: {
        uint32_t owner = 0;
        // A hero's selection id packs the owning player and the hero's agent together; only the
        // owner matters here.
        PtSplitMemberKey(m_selection.id, &owner, nullptr);
        return owner == local;
    }
    case MEMBER_TYPE_PLAYER: return m_selection.id != local && PartyCliIsLeader();
    default: return PartyCliIsLeader() != 0;
    }
}

// Explains why the button is disabled or names what it will do. A lock also makes
// CanRemoveSelected fail, but UpdateRemove hides the button then, so the reason given in that case
// is not seen.
uint32_t PtPartyButton::RemoveTip() const {
    if (!IsSelected())
        return TIP_REMOVE;
    if (CanRemoveSelected())
        return m_selection.memberType == MEMBER_TYPE_INVITE_OUT ? TIP_CANCEL_INVITE : TIP_REMOVE;
    switch (m_selection.memberType) {
    case MEMBER_TYPE_HERO: return TIP_NOT_OWN_HERO;
    // A leader gets here by selecting their own entry, which cannot be removed although the lead
    // is not what is missing; hence the plain tip.
    case MEMBER_TYPE_PLAYER: return PartyCliIsLeader() ? TIP_REMOVE : TIP_NOT_LEADER;
    default: return TIP_NOT_LEADER;
    }
}

void PtPartyButton::SetTip(uint32_t tip) {
    if (tip == m_tip)
        return;
    m_tip = tip;
    PtSetTipText(m_frameId, tip);
}

void PtPartyButton::UpdateRemove() {
    if (m_type != PARTY_BUTTON_REMOVE)
        return;
    FrameShow(m_frameId, !PartyCliIsMembershipLocked());
    // Sent on every update, even if the visibility did not change, so the receiver must cope with
    // repeats.
    FrameNotify(m_frameId, PT_BUTTON_NOTIFY_VISIBILITY, 0, nullptr);
    FrameEnable(m_frameId, CanRemoveSelected());
    SetTip(RemoveTip());
}

void PtPartyButton::UpdateLeave() {
    if (m_type != PARTY_BUTTON_LEAVE)
        return;
    // Counts every kind of member: a player with one hero makes 0 + 1 + 1 = 2 and can leave, while
    // a player alone makes 1 and sees no button.
    uint32_t members = PartyCliPartyGetHenchmanCount(0) + PartyCliPartyGetPlayerCount(0) + PartyCliPartyGetHeroCount(0);
    FrameShow(m_frameId, members >= 2 && !PartyCliIsMembershipLocked());
    FrameNotify(m_frameId, PT_BUTTON_NOTIFY_VISIBILITY, 0, nullptr);
}

void PtPartyButton::Act() {
    // Goes out before the action, so the receiver hears of the click even if the action then finds
    // nothing to do.
    FrameNotify(m_frameId, PT_BUTTON_NOTIFY_ACTED, 0, nullptr);
    switch (m_type) {
    case PARTY_BUTTON_REMOVE: RemoveSelected(); break;
    case PARTY_BUTTON_LEAVE:
        // The party can be gone between the button's last update and the click: a map change.
        if (!PartyCliGetPlayerPartyId())
            break;
        PartyCliLeave();
        CharCliHeroRemove(CHAR_HEROES);
        break;
    case PARTY_BUTTON_BROADCAST_19F: FrameBroadcast(UI_MSG_PARTY_BUTTON_19F, nullptr, 0); break;
    case PARTY_BUTTON_BROADCAST_1A8: FrameBroadcast(UI_MSG_PARTY_BUTTON_1A8, nullptr, 0); break;
    default: break;
    }
}

// Turns the selection key into an agent and the agent into a hero number, as CharCliHeroRemove
// takes the latter. Anything that does not fit is logged and left alone.
void PtPartyButton::RemoveHero(uint32_t key) const {
    uint32_t playerId = 0, heroAgentId = 0;
    PtSplitMemberKey(key, &playerId, &heroAgentId);
    // Checks the key by itself first: both halves must be nonzero and the owner must be the local
    // player.
    if (!playerId || !heroAgentId || playerId != MissionCliGetPlayerId()) {
        LogMsg(2, "PtPartyButton: hero %u of player %u is no hero of the local player; not removed", heroAgentId,
               playerId);
        return;
    }
    // The selection may outlive the hero: the server ends heroes on its own.
    const CharCliHeroActive* hero = CharCliHeroFindAgent(heroAgentId);
    if (!hero || !hero->hero || hero->hero > CHAR_HEROES) {
        LogMsg(2, "PtPartyButton: agent %u is no active hero; not removed", heroAgentId);
        return;
    }
    CharCliHeroRemove(hero->hero);
}

void PtPartyButton::RemoveSelected() {
    // The conditions are tested again rather than relying on the disabled state, since Act can
    // also be reached through PT_BUTTON_MSG_PRESS and the lock or the lead may have changed since
    // the selection.
    if (!IsSelected() || !CanRemoveSelected() || !PartyCliGetPlayerPartyId())
        return;
    switch (m_selection.memberType) {
    case MEMBER_TYPE_HENCHMAN:
        ASSERT_MSG(m_selection.id, "m_selection.agentId");
        PartyCliKickHenchman(m_selection.id);
        break;
    case MEMBER_TYPE_HERO: RemoveHero(m_selection.id); break;
    case MEMBER_TYPE_INVITE_OUT:
        ASSERT_MSG(m_selection.id, "m_selection.partyId");
        PartyCliInviteCancel(m_selection.id);
        break;
    case MEMBER_TYPE_PLAYER:
        ASSERT_MSG(m_selection.id, "m_selection.playerId");
        PartyCliKickPlayer(m_selection.id);
        break;
    default: break;
    }
    // Forgets the member at once, so a second click cannot send the same request again; the update
    // then disables the button until a new selection arrives.
    m_selection = {};
    UpdateRemove();
}

bool PtPartyButton::OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) {
    switch (hdr->msgId) {
    case FRAME_MSG_MOUSE_DOWN:
        // Only button 0 arms a click.
        if (static_cast<const FrameMsgMouse*>(data)->button == 0)
            m_pressed = 1;
        break;
    case FRAME_MSG_MOUSE_UP: {
        const auto& mouse = *static_cast<const FrameMsgMouse*>(data);
        if (mouse.button != 0)
            break;
        // A click needs the press and the release on this button: releasing after dragging away
        // clears m_pressed without acting.
        bool clicked = m_pressed && mouse.over;
        m_pressed = 0;
        if (clicked)
            Act();
        break;
    }
    case PT_PARTY_BUTTON_MSG_SET_SELECTION:
        // Copied, because the sender's structure need not outlive the message.
        m_selection = *static_cast<const PtSelection*>(data);
        UpdateRemove();
        return true;
    case PT_BUTTON_MSG_PRESS: Act(); return true;
    // UpdateLeave does not depend on who leads, so only the remove button is refreshed.
    case UI_MSG_PARTY_LEADER_CHANGED: UpdateRemove(); break;
    case UI_MSG_PARTY_MEMBERSHIP_LOCK:
        UpdateLeave();
        UpdateRemove();
        break;
    case UI_MSG_PARTY_SEARCH_CLOSED:
    case UI_MSG_PARTY_SEARCH_OPENED: FrameInvalidate(m_frameId); break;
    default:
        // Members joining or going change the count behind the leave button; the remove button
        // keeps its state, which depends on the selection.
        if (PtIsPartyChangeMsg(hdr->msgId))
            UpdateLeave();
        break;
    }
    return false;
}

}  // namespace

uint32_t PtPartyButtonProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_BASE_QUERY) {
        auto* query = static_cast<FrameBaseQuery*>(data);
        // The same create parameter that OnCreate reads. The caption is needed for the base class,
        // so the type is taken from the query here; a value outside the table gets TEXT_NONE
        // instead of reading past the end, and OnCreate asserts on it.
        uint32_t type = uint32_t(uintptr_t(query->param));
        query->baseProc = UiCtlBtnProc;
        query->baseFlags = BUTTON_CLASS_FLAGS;
        query->baseParam = const_cast<wchar_t*>(TextEncode(type < PARTY_BUTTON_TYPES ? BUTTON_TYPES[type].caption : TEXT_NONE));
        *query->style |= UI_CTL_BTN_STYLE_ART;
        return 0;
    }
    return CtlInstanceProc<PtPartyButton, UiCtlBtnProc>(hdr, data, result);
}

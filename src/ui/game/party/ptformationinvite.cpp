// The invitation panel of ptformation.h.
#include "base/rtl/assertion.h"
#include "base/rtl/time.h"
#include "client/agentview/avapi.h"
#include "client/agentview/avselect.h"
#include "client/char/cli/chcliapi.h"
#include "client/party/partycli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/party/ptbuttons.h"
#include "ui/game/party/ptformation.h"
#include "ui/game/party/ptroster.h"
#include "ui/game/party/ptutil.h"
#include "ui/uictledit.h"
#include "ui/uictlskins.h"

namespace {

const uint32_t CHILD_VIEW = 0;
const uint32_t INVITE_CHILD_INVITE = 1;
const uint32_t CHILD_NAME = 2;
const uint32_t VIEW_STYLE = 0x20300;
const uint32_t ROSTER_STYLE = 0x300;
const uint32_t INVITE_STYLE = 0x20100;
const uint32_t NAME_STYLE = 0x92E100;
const float ROW_GAP = 2;
// A name as the party client sends it: 19 characters and the terminator.
const uint32_t NAME_CHARS = 20;
// Invitations go out at most once a second, whatever their target.
const uint32_t INVITE_INTERVAL_MS = 1000;
const uint32_t TEXT_NO_NAME = 704;

// The kind tells how m_targetId is to be read: as an agent id for TARGET_AGENT, as a player id for
// TARGET_PLAYER, and as 0 for TARGET_NONE.
const uint32_t TARGET_NONE = 0;
const uint32_t TARGET_AGENT = 1;
const uint32_t TARGET_PLAYER = 2;

// The target, leader and lock messages have cases of their own in OnMessage. The added and removed
// ones go through its default branch to OnPartyChange, and ChangedAgent needs a case for each of
// them to find the agent concerned.
const uint32_t INVITE_MESSAGES[] = {
    UI_MSG_TARGET_CHANGED,       UI_MSG_PARTY_HENCHMAN_ADDED, UI_MSG_PARTY_HENCHMAN_REMOVED,
    UI_MSG_PARTY_HERO_ADDED,     UI_MSG_PARTY_HERO_REMOVED,   UI_MSG_PARTY_LEADER_CHANGED,
    UI_MSG_PARTY_PLAYER_ADDED,   UI_MSG_PARTY_PLAYER_REMOVED, UI_MSG_PARTY_MEMBERSHIP_LOCK,
};

// Combines the own party's roster with a row of an invite button and a name field. Changes of the
// target, the typed name or the party end in UpdateControls, which decides what is shown and
// enabled; a press of the button comes back as a notification and ends in Invite. A typed name
// takes precedence over the target.
class PtFormationInvite : public CtlInstance {
public:
    void OnCreate(void*) override;
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override;

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    bool CanInvite() const;
    bool HasName() const { return CtlEditGetTextLength(Child(CHILD_NAME)) != 0; }
    void SetTarget(uint32_t agent);
    void UpdateControls();
    void Invite();
    void OnNameNotify(uint32_t notifyId);
    void OnPartyChange(const FrameMsgHdr* hdr, const void* data);
    void Place(MathRect rect, Vec2* occupied) const;

    // Means something only while m_invited is set. Without that flag, a clock still below the
    // interval would hold back the very first invitation.
    uint32_t m_lastInviteMs = 0;
    bool m_invited = false;
    // A member and not a local, because its address goes to the parent as the notification's
    // value.
    PtSelection m_selection = {};
    uint32_t m_targetKind = TARGET_NONE;
    uint32_t m_targetId = 0;
    // The targeted agent even when it cannot be invited. OnPartyChange compares against it, so a
    // target that joins or leaves the party is judged again.
    uint32_t m_targetAgent = 0;
};

void PtFormationInvite::OnCreate(void*) {
    CtlViewChild roster = {ROSTER_STYLE, PtRosterProc, nullptr};
    // The roster can report a selection while it is being made, when the button and the name field
    // do not exist yet. The selection branch of OnMessage must therefore not rely on either.
    FrameCreate(m_frameId, VIEW_STYLE, CHILD_VIEW, UiCtlViewProc, &roster, nullptr);
    FrameCreate(m_frameId, INVITE_STYLE, INVITE_CHILD_INVITE, PtSmallButtonProc, reinterpret_cast<void*>(uintptr_t(2)), nullptr);
    FrameCreate(m_frameId, NAME_STYLE, CHILD_NAME, UiCtlEditProc, nullptr, nullptr);
    // A target chosen before the panel opened sends no further message, so it is read here. This
    // has to follow the three children, since SetTarget ends by updating the button and the name
    // field.
    SetTarget(AvSelectGetTarget());
    for (uint32_t msgId : INVITE_MESSAGES)
        FrameSubscribe(m_frameId, msgId);
}

bool PtFormationInvite::CanInvite() const {
    if (!PartyCliIsLeader() || PartyCliIsMembershipLocked())
        return false;
    // Map type 4 skips both limits. Elsewhere the whole party and its players must each be below
    // their own limit: with a party size of 4, three members still allow an invitation and four do
    // not.
    return PtIsMapType(4) || (PtGetPartyCountAll(0) < PtGetMissionPartySize() &&
                              PartyCliPartyGetPlayerCount(0) < PtGetMissionPlayerLimit());
}

void PtFormationInvite::SetTarget(uint32_t agent) {
    uint32_t playerId = 0;
    m_targetAgent = agent;
    m_targetKind = TARGET_NONE;
    m_targetId = 0;
    if (agent && PtCanInviteAgent(agent, &playerId)) {
        // playerId stays 0 for an agent that is no player. Agent 21 without a player id gives
        // TARGET_AGENT with id 21; with player id 7 it gives TARGET_PLAYER with id 7.
        m_targetKind = playerId ? TARGET_PLAYER : TARGET_AGENT;
        m_targetId = playerId ? playerId : agent;
    }
    // Ends the wait that Invite keeps, so a press after the target was set goes out at once.
    m_invited = false;
    UpdateControls();
}

void PtFormationInvite::UpdateControls() {
    bool canInvite = CanInvite();
    uint32_t invite = Child(INVITE_CHILD_INVITE), name = Child(CHILD_NAME);
    // The button and the name field are shown and hidden together; Place asserts this when it lays
    // out their row.
    FrameShow(invite, canInvite);
    FrameEnable(invite, canInvite && (HasName() || m_targetKind != TARGET_NONE));
    FrameShow(name, canInvite);
    // Without a target the hint stays null. A target whose name is null or empty gets the text for
    // a missing name instead, so the field still tells that there is someone to invite.
    const wchar_t* hint = nullptr;
    if (m_targetKind == TARGET_AGENT)
        hint = CharCliAgentGetName(m_targetId);
    else if (m_targetKind == TARGET_PLAYER)
        hint = CharCliPlayerGetName(m_targetId);
    if (m_targetKind != TARGET_NONE && (!hint || !*hint))
        hint = TextEncode(TEXT_NO_NAME);
    FrameSendMessage(name, CTLEDIT_MSG_SET_HINT, const_cast<wchar_t*>(hint), nullptr);
}

void PtFormationInvite::Invite() {
    uint32_t now = TimeGetMs();
    // The unsigned difference stays right when the millisecond clock wraps: from 0xFFFFFF00 to
    // 0x100 it gives 512, which is still inside the interval.
    if (m_invited && now - m_lastInviteMs < INVITE_INTERVAL_MS)
        return;
    // Noted before the checks below, so a press that finds no party, name or target starts the
    // interval as well.
    m_invited = true;
    m_lastInviteMs = now;
    // The party can be gone between the panel's last update and the press: a map change.
    if (!PartyCliGetPlayerPartyId())
        return;
    // Zeroed so that name[0] reads as empty when the field holds nothing. The typed name is tried
    // first, and the target counts only without one.
    wchar_t name[NAME_CHARS] = {};
    CtlEditGetText(Child(CHILD_NAME), name, NAME_CHARS);
    if (name[0]) {
        PartyCliInvitePlayerByName(name);
    } else if (m_targetKind == TARGET_AGENT) {
        // SetTarget sets the kind and a nonzero id together, so a zero here means that the two
        // have come apart.
        ASSERT_MSG(m_targetId, "m_inviteAgentId");
        PartyCliInviteHenchman(m_targetId);
    } else if (m_targetKind == TARGET_PLAYER) {
        ASSERT_MSG(m_targetId, "m_invitePlayerId");
        PartyCliInvitePlayer(m_targetId);
    }
}

void PtFormationInvite::OnNameNotify(uint32_t notifyId) {
    switch (notifyId) {
    case CTLEDIT_NOTIFY_FOCUS_LOST:
        // A name does not outlive the focus. The controls are updated after the text is cleared,
        // so the button stays enabled only if there is a target to invite.
        FrameSendMessage(Child(CHILD_NAME), CTLEDIT_MSG_SET_TEXT, const_cast<wchar_t*>(L""), nullptr);
        FrameSetUserData(Child(CHILD_NAME), 0);
        UpdateControls();
        break;
    case CTLEDIT_NOTIFY_CHANGED: UpdateControls(); break;
    case CTLEDIT_NOTIFY_ENTER:
        // The press has to come before the focus is given up, because losing the focus empties the
        // field that Invite reads.
        FrameSendMessage(Child(INVITE_CHILD_INVITE), PT_BUTTON_MSG_PRESS, nullptr, nullptr);
        FrameSetFocus(0);
        break;
    case CTLEDIT_NOTIFY_ESCAPE:
    case CTLEDIT_NOTIFY_TAB: FrameSetFocus(0); break;
    default: break;
    }
}

// The agent a change of the own party concerns: the henchman's or hero's, or the player's.
uint32_t ChangedAgent(uint32_t msgId, const void* data) {
    const auto& entry = *static_cast<const PartyCliUiEntry*>(data);
    // The same data is read in two ways: the added messages carry a pointer to the member's entry,
    // the removed ones carry an id in their second word, as the entry may be gone by then.
    const uint32_t* words = static_cast<const uint32_t*>(data);
    switch (msgId) {
    case UI_MSG_PARTY_HENCHMAN_ADDED: return static_cast<const PartyCliHenchman*>(entry.entry)->agent;
    case UI_MSG_PARTY_HERO_ADDED: return static_cast<const PartyCliHero*>(entry.entry)->agent;
    case UI_MSG_PARTY_PLAYER_ADDED: return CharCliPlayerGetAgent(static_cast<const PartyCliPlayer*>(entry.entry)->playerId);
    case UI_MSG_PARTY_HENCHMAN_REMOVED:
    case UI_MSG_PARTY_HERO_REMOVED: return words[1];
    // Player messages name a player, while the caller compares agents, so the id is turned into
    // the player's agent first.
    case UI_MSG_PARTY_PLAYER_REMOVED: return CharCliPlayerGetAgent(words[1]);
    default: return 0;
    }
}

void PtFormationInvite::OnPartyChange(const FrameMsgHdr* hdr, const void* data) {
    // The first word names the party, and 0 stands for the own one. Changes of other parties
    // affect neither the roster nor the limits here.
    if (*static_cast<const uint32_t*>(data) != 0)
        return;
    uint32_t agent = ChangedAgent(hdr->msgId, data);
    // Joining or leaving can change whether the target may be invited, so it is judged afresh. Any
    // other member changes only the counts that CanInvite compares.
    if (agent && agent == m_targetAgent)
        SetTarget(agent);
    else
        UpdateControls();
    // The roster's length may have changed, and the invite row may have come or gone as the party
    // reached or left its limit.
    FrameInvalidateLayout(m_frameId);
}

// Serves measuring and placing with one calculation, so the two cannot disagree: with `occupied`
// set it only reports the size needed, without it the children are moved.
void PtFormationInvite::Place(MathRect rect, Vec2* occupied) const {
    uint32_t invite = Child(INVITE_CHILD_INVITE), name = Child(CHILD_NAME), view = Child(CHILD_VIEW);
    float rowHeight = 0;
    if (FrameIsShown(invite)) {
        ASSERT_MSG(name && FrameIsShown(name), "inviteEditFrame && FrameIsShown(inviteEditFrame)");
        Vec2 inviteSize, nameSize;
        FrameMeasure(&inviteSize, invite, Vec2{0, 0});
        FrameMeasure(&nameSize, name, Vec2{rect.x2 - rect.x1 - inviteSize.x, 0});
        // The row is as high as the taller of the two, and the other is centred in it: a button of
        // 20 beside a field of 16 gives a row of 20 with the field moved by 2.
        rowHeight = inviteSize.y > nameSize.y ? inviteSize.y : nameSize.y;
        if (!occupied) {
            float top = rect.y2 - rowHeight;
            FrameSetRect(invite, Vec2{rect.x1, top + (rowHeight - inviteSize.y) / 2}, inviteSize);
            FrameSetRect(name, Vec2{rect.x1 + inviteSize.x, top + (rowHeight - nameSize.y) / 2},
                         Vec2{rect.x2 - rect.x1 - inviteSize.x, nameSize.y});
        }
        // Added only after the row was placed, so the gap falls between the roster and the row. In
        // a rect from 0 to 100 with a row of 20, the row starts at 80 and the roster gets 78.
        rowHeight += ROW_GAP;
    }
    if (occupied) {
        Vec2 viewSize;
        FrameMeasure(&viewSize, view, Vec2{rect.x2 - rect.x1, 0});
        *occupied = Vec2{rect.x2 - rect.x1, rowHeight + viewSize.y};
        return;
    }
    FrameSetRect(view, Vec2{rect.x1, rect.y1}, Vec2{rect.x2 - rect.x1, rect.y2 - rect.y1 - rowHeight});
}

bool PtFormationInvite::OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) {
    if (PtLayoutAnswer(hdr->msgId, data, [this](MathRect rect, Vec2* occupied) { Place(rect, occupied); }))
        return true;
    switch (hdr->msgId) {
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.childCode == INVITE_CHILD_INVITE && note.notifyId == PT_BUTTON_NOTIFY_ACTED) {
            Invite();
        } else if (note.childCode == CHILD_NAME) {
            OnNameNotify(note.notifyId);
        } else if (note.childCode == CHILD_VIEW && note.notifyId == PT_ROSTER_NOTIFY_SELECTION) {
            m_selection = *reinterpret_cast<const PtSelection*>(note.value);
            FrameNotify(m_frameId, PT_INVITE_NOTIFY_SELECTION, uintptr_t(&m_selection), nullptr);
        } else if (note.childCode == CHILD_VIEW && note.notifyId == CTL_VIEW_NOTIFY_PAGE_SIZE) {
            // Starts at 0, so the parent hears of a resize only if the roster reports changed
            // content. A new page size alone stops here.
            uint32_t changed = 0;
            FrameSendMessage(Child(CHILD_VIEW), PT_ROSTER_MSG_TAKE_CHANGED, &changed, nullptr);
            if (changed)
                FrameNotify(m_frameId, PT_INVITE_NOTIFY_RESIZED, 0, nullptr);
        }
        break;
    }
    case UI_MSG_TARGET_CHANGED: SetTarget(*static_cast<const uint32_t*>(data)); break;
    case UI_MSG_PARTY_LEADER_CHANGED:
    case UI_MSG_PARTY_MEMBERSHIP_LOCK: UpdateControls(); break;
    default:
        if (PtIsPartyChangeMsg(hdr->msgId))
            OnPartyChange(hdr, data);
        break;
    }
    // Only the layout messages above count as answered; those handled in the switch still return
    // false.
    return false;
}

}  // namespace

uint32_t PtFormationInviteProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<PtFormationInvite>(hdr, data, result);
}

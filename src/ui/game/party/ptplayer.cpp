/*
 * Builds and runs a player's roster entry as a frame with child frames: the status bar, the assist
 * button, one entry per hero and, for the local player in an outpost, the ready menu and the hero
 * selector. OnCreate makes the children from the party client's present state and then subscribes
 * to the messages that keep them current. Party messages reach the entry whoever they concern, so
 * they are matched against the stored party and player ids. Selection goes up to the roster as a
 * request and takes effect when the roster's PT_ITEM_MSG_SELECTION comes back. Changes that affect
 * sizes or positions invalidate the layout, which Place then works out.
 */
#include "ui/game/party/ptplayer.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missioncli.h"
#include "client/party/partycli.h"
#include "client/party/partycliui.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/text/text.h"
#include "ui/game/gmagentstatus.h"
#include "ui/game/party/ptbuttons.h"
#include "ui/game/party/ptentries.h"
#include "ui/game/party/ptentryint.h"
#include "ui/game/party/ptutil.h"
#include "ui/uictldropmenu.h"

namespace {

const uint32_t CHILD_READY = 1;
const uint32_t CHILD_ASSIST = 2;
const uint32_t CHILD_HERO_SELECT = 3;
// A hero's child code is its agent id plus this: agent 40 sits under code 44. AddHero turns agent
// 0 away, so hero codes start at 5 and stay clear of the fixed children above.
const uint32_t CHILD_HERO_FIRST = 4;
const uint32_t READY_STYLE = 0x300;
const uint32_t ASSIST_STYLE = 0x20;
const uint32_t HERO_SELECT_STYLE = 0x300;
// The part of the entry's own styles that its hero entries inherit: the low 15 bits, without
// 0x8000 and above.
const uint32_t ITEM_STYLE_MASK = 0x7FFF;

const uint32_t READY_VALUE_READY = 1;
const uint32_t READY_VALUE_NOT_READY = 2;
const uint32_t TEXT_READY = 65933;
const uint32_t TEXT_NOT_READY = 68603;

// UI_MSG_PARTY_TARGET_CHANGED: a player called a target, or a call ended.
struct MemberTarget {
    // The player who called the target, or 0 when the message only reports an end.
    uint32_t callerId;
    uint32_t target;
    // The player whose call ended; OnMemberTarget checks it before the caller.
    uint32_t endedId;
};

// Keeps only ids; the frames are looked up by child code when needed, so there are no frame
// handles that could go stale.
class PtPlayer : public CtlInstance {
public:
    void OnCreate(void* createParam) override;
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override;

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    // Decides whether the entry gets the ready menu and may get the hero selector. All three
    // conditions must hold; an observer gets neither.
    bool IsLocalOutpostEntry() const {
        return m_playerId == MissionCliGetPlayerId() && MissionCliGetMap() == MISSION_MAP_OUTPOST &&
               !MissionCliIsObserver();
    }
    void SetStatusPlayer(bool active) const;
    void SetCallTarget(uint32_t target);
    void OnMemberTarget(const MemberTarget& msg);
    void AddHero(const PartyCliUiEntry& msg);
    void RemoveHero(uint32_t heroAgentId);
    void ManageHeroSelect();
    void OnSelection(const PtSelection& selection);
    void OnChildNotify(const FrameNotifyRecord& note);
    void OnReadyMenu(const FrameNotifyRecord& note) const;
    void OnMoved();
    void Place(MathRect rect, Vec2* occupied) const;

    // 0 is the own party, the only one in which OnCreate marks a latest call.
    uint32_t m_partyId = 0;
    uint32_t m_playerId = 0;
    // Agent ids packed from the front, with 0 for a free slot. Loops stop at the first 0, so a gap
    // would hide the heroes behind it; the index is also the slot number told to the hero's entry.
    uint32_t m_heroAgentId[PT_PLAYER_HEROES] = {};
    // The hero agent last reported as selected, 0 for none. It may belong to another player, since
    // OnSelection does not check the owner.
    uint32_t m_selectedHero = 0;
    // The agent a click on the assist button selects; 0 means no call.
    uint32_t m_callTarget = 0;
};

// The create parameter is required, and its entry must point to the player's PartyCliPlayer; both
// are asserted before anything is created.
void PtPlayer::OnCreate(void* createParam) {
    const auto* msg = static_cast<const PartyCliUiEntry*>(createParam);
    ASSERT_MSG(msg, "msg.createParam");
    const auto* member = static_cast<const PartyCliPlayer*>(msg->entry);
    ASSERT_MSG(member, "uiMsg.member");
    m_partyId = msg->party;
    m_playerId = member->playerId;
    if (IsLocalOutpostEntry()) {
        UiCtlDropMenuCreate ready = {PtReadyMenuArtProc, nullptr};
        FrameCreate(m_frameId, READY_STYLE, CHILD_READY, UiCtlDropMenuProc, &ready, nullptr);
    }
    // Created for every player but hidden, so that later messages can address it; SetCallTarget
    // shows it.
    FrameShow(FrameCreate(m_frameId, ASSIST_STYLE, CHILD_ASSIST, PtAssistButtonProc, nullptr, nullptr), false);
    IPtEntryCreateStatus(m_frameId, 0, 0);
    SetStatusPlayer((member->flags & PARTY_PLAYER_FLAG_0) != 0);
    // The call may have been made before this entry existed, so its state is taken from the party
    // client instead of from a message.
    if (member->target) {
        SetCallTarget(member->target);
        const PartyCliPlayer* latest = PartyCliGetTargetPlayer(0);
        uintptr_t isLatest = m_partyId == 0 && latest && latest->playerId == m_playerId;
        FrameSendMessage(Child(CHILD_ASSIST), PT_ASSIST_MSG_SET_LATEST, reinterpret_cast<void*>(isLatest), nullptr);
    }
    // Picks up the heroes already in the party; those added later arrive as
    // UI_MSG_PARTY_HERO_ADDED. The party's list holds every player's heroes, hence the owner
    // check.
    for (uint32_t i = 0; const PartyCliHero* hero = PartyCliPartyGetHero(m_partyId, i); ++i) {
        if (hero->owner != m_playerId)
            continue;
        const PartyCliUiEntry heroMsg = {m_partyId, hero};
        AddHero(heroMsg);
    }
    for (uint32_t msgId : {UI_MSG_HERO_ADDED, UI_MSG_PARTY_HERO_ADDED, UI_MSG_PARTY_HERO_REMOVED, UI_MSG_PARTY_TARGET_CHANGED,
                           UI_MSG_PARTY_PLAYER_FLAG0_SET, UI_MSG_PARTY_PLAYER_FLAG0_CLEARED})
        FrameSubscribe(m_frameId, msgId);
    ManageHeroSelect();
}

void PtPlayer::SetStatusPlayer(bool active) const {
    uint32_t status = Child(PT_ENTRY_CHILD_STATUS);
    // A local copy, because the message takes a non-const pointer and this method is const.
    uint32_t playerId = m_playerId;
    FrameSendMessage(status, AGENT_STATUS_MSG_SET_PLAYER, &playerId, nullptr);
    // A player whose flag is clear shows inactive.
    uint32_t enabled = active;
    FrameSendMessage(status, AGENT_STATUS_MSG_SET_ENABLED, &enabled, nullptr);
}

// Place positions the button only while it is shown, so showing it needs a new layout.
void PtPlayer::SetCallTarget(uint32_t target) {
    m_callTarget = target;
    FrameShow(Child(CHILD_ASSIST), target != 0);
    FrameInvalidateLayout(m_frameId);
}

// Every player's entry sees every call. If player 20 calls a target, entry 20 shows its button and
// is marked latest, while the others are sent 0 and keep their buttons. The end of another
// player's call with no new caller changes nothing here.
void PtPlayer::OnMemberTarget(const MemberTarget& msg) {
    uintptr_t latest = 0;
    if (msg.endedId == m_playerId) {
        SetCallTarget(0);
    } else if (msg.callerId == m_playerId) {
        SetCallTarget(msg.target);
        latest = 1;
    } else if (msg.callerId == 0) {
        return;
    }
    FrameSendMessage(Child(CHILD_ASSIST), PT_ASSIST_MSG_SET_LATEST, reinterpret_cast<void*>(latest), nullptr);
}

void PtPlayer::AddHero(const PartyCliUiEntry& msg) {
    const auto* hero = static_cast<const PartyCliHero*>(msg.entry);
    // Server data: a hero without a member key, an eighth hero or one sent twice is dropped.
    if (!hero || !hero->agent || !PtCanMakeMemberKey(hero->owner, hero->agent)) {
        LogMsg(2, "PtPlayer: hero %u of player %u makes no member key; ignored", hero ? hero->agent : 0, m_playerId);
        return;
    }
    // As the list has no gaps, the first free slot equals the number of heroes: three heroes give
    // slot 3, and seven run into the limit.
    uint32_t slot = 0;
    while (slot < PT_PLAYER_HEROES && m_heroAgentId[slot])
        ++slot;
    if (slot == PT_PLAYER_HEROES) {
        LogMsg(2, "PtPlayer: player %u has %u heroes already; hero %u ignored", m_playerId, PT_PLAYER_HEROES, hero->agent);
        return;
    }
    uint32_t childCode = hero->agent + CHILD_HERO_FIRST;
    if (Child(childCode)) {
        LogMsg(2, "PtPlayer: hero %u of player %u added twice; ignored", hero->agent, m_playerId);
        return;
    }
    // Written only after all checks have passed, so a dropped hero takes no slot.
    m_heroAgentId[slot] = hero->agent;
    uint32_t style = FrameTestStyles(m_frameId, ITEM_STYLE_MASK) | PT_ENTRY_STATUS_STYLE;
    uint32_t frame = FrameCreate(m_frameId, style, childCode, PtHeroProc, const_cast<PartyCliUiEntry*>(&msg), nullptr);
    FrameSendMessage(frame, PT_HERO_MSG_SET_SLOT, reinterpret_cast<void*>(uintptr_t(slot)), nullptr);
    FrameInvalidateLayout(m_frameId);
}

// Closes the gap the hero leaves and tells each entry that moves up its new slot. Removing 41 from
// 40, 41, 42 moves 42 to slot 1 and clears slot 2.
void PtPlayer::RemoveHero(uint32_t heroAgentId) {
    uint32_t slot = 0;
    while (slot < PT_PLAYER_HEROES && m_heroAgentId[slot] != heroAgentId)
        ++slot;
    // Agent 0 is ruled out explicitly, because the search above would match it with a free slot.
    uint32_t heroFrame = heroAgentId && slot < PT_PLAYER_HEROES ? Child(heroAgentId + CHILD_HERO_FIRST) : 0;
    if (!heroFrame) {
        LogMsg(2, "PtPlayer: player %u shows no hero %u to remove; ignored", m_playerId, heroAgentId);
        return;
    }
    // The roster is asked to deselect the hero while its entry still exists; otherwise it would be
    // left with a selection that has no frame.
    if (heroAgentId == m_selectedHero)
        IPtEntryRequestSelection(m_frameId, MEMBER_TYPE_HERO, 0, PtMakeMemberKey(m_playerId, heroAgentId));
    FrameDestroy(heroFrame);
    for (; slot + 1 < PT_PLAYER_HEROES && m_heroAgentId[slot + 1]; ++slot) {
        m_heroAgentId[slot] = m_heroAgentId[slot + 1];
        FrameSendMessage(Child(m_heroAgentId[slot] + CHILD_HERO_FIRST), PT_HERO_MSG_SET_SLOT,
                         reinterpret_cast<void*>(uintptr_t(slot)), nullptr);
    }
    // The loop stops on the last taken slot, which after the shift is a duplicate, or is the
    // removed hero itself if that was the last.
    m_heroAgentId[slot] = 0;
    FrameInvalidateLayout(m_frameId);
}

// Brings the selector in line with the hero pool: created when the first hero turns up, destroyed
// when the pool is empty, untouched when both already agree. That makes it fit to run at creation
// and again on each UI_MSG_HERO_ADDED. The map id is checked against MISSIONS before it is used to
// look up the map's data.
void PtPlayer::ManageHeroSelect() {
    if (!IsLocalOutpostEntry() || MissionCliGetMapId() >= MISSIONS ||
        (ConstMissionGetClientData(MissionCliGetMapId())->flags & PT_MAP_FLAG_NO_HEROES))
        return;
    uint32_t index = 0;
    bool hasHero = CharCliHeroPoolEnum(&index) != nullptr;
    uint32_t selector = Child(CHILD_HERO_SELECT);
    if (hasHero && !selector) {
        FrameCreate(m_frameId, HERO_SELECT_STYLE, CHILD_HERO_SELECT, PtHeroSelectProc, nullptr, nullptr);
        // The subscription lasts as long as the selector, the only child the lock affects.
        FrameSubscribe(m_frameId, UI_MSG_PARTY_MEMBERSHIP_LOCK);
        FrameInvalidateLayout(m_frameId);
    } else if (!hasHero && selector) {
        FrameDestroy(selector);
        FrameUnsubscribe(m_frameId, UI_MSG_PARTY_MEMBERSHIP_LOCK);
        FrameInvalidateLayout(m_frameId);
    }
}

// Applies what the roster decided. A player selection counts only if it names this player; a hero
// selection is passed down if that hero has an entry here.
void PtPlayer::OnSelection(const PtSelection& selection) {
    if (selection.memberType == MEMBER_TYPE_PLAYER && selection.id == m_playerId) {
        IPtEntryShowSelected(m_frameId, selection.selected);
        return;
    }
    if (selection.memberType != MEMBER_TYPE_HERO)
        return;
    uint32_t heroAgentId = 0;
    PtSplitMemberKey(selection.id, nullptr, &heroAgentId);
    // Recorded even without an entry for the hero; RemoveHero uses it to tell whether a departing
    // hero was selected.
    m_selectedHero = selection.selected ? heroAgentId : 0;
    if (uint32_t heroFrame = Child(heroAgentId + CHILD_HERO_FIRST))
        FrameSendMessage(heroFrame, PT_ITEM_MSG_SELECTION, const_cast<PtSelection*>(&selection), nullptr);
}

void PtPlayer::OnReadyMenu(const FrameNotifyRecord& note) const {
    uint32_t menu = Child(CHILD_READY);
    if (note.notifyId == UI_CTL_DROP_MENU_NOTIFY_FILL) {
        // Static, because the menu is handed the addresses of these values as parameters for the
        // item art, and they have to stay valid after this call.
        static const uint32_t s_labels[] = {READY_VALUE_READY, READY_VALUE_NOT_READY};
        UiCtlDropMenuAdd ready = {READY_VALUE_READY,
                                  {nullptr, PtReadyMenuArtProc, const_cast<uint32_t*>(&s_labels[0]), TextEncode(TEXT_READY)}};
        FrameSendMessage(menu, UI_CTL_DROP_MENU_MSG_ADD, &ready, nullptr);
        UiCtlDropMenuAdd notReady = {
            READY_VALUE_NOT_READY,
            {nullptr, PtReadyMenuArtProc, const_cast<uint32_t*>(&s_labels[1]), TextEncode(TEXT_NOT_READY)}};
        FrameSendMessage(menu, UI_CTL_DROP_MENU_MSG_ADD, &notReady, nullptr);
        return;
    }
    if (note.notifyId != UI_CTL_DROP_MENU_NOTIFY_CHOSEN || !PartyCliGetPlayerPartyId())
        return;
    // Compared first, so that choosing the state the player already has sends no toggle.
    bool ready = PartyCliPartyIsPlayerFlagged(0, m_playerId) != 0;
    switch (note.value) {
    case READY_VALUE_READY:
        if (!ready)
            PartyCliSetPlayerToggle(1);
        break;
    case READY_VALUE_NOT_READY:
        if (ready)
            PartyCliSetPlayerToggle(0);
        break;
    default: ASSERT_FAIL("No valid case for switch variable '\"\"'"); break;
    }
}

void PtPlayer::OnChildNotify(const FrameNotifyRecord& note) {
    switch (note.childCode) {
    case PT_ENTRY_CHILD_STATUS:
        // The click's value carries the wanted selection state, which is passed on as it is.
        if (note.notifyId == PT_ENTRY_STATUS_NOTIFY_CLICK)
            IPtEntryRequestSelection(m_frameId, MEMBER_TYPE_PLAYER, uint32_t(note.value), m_playerId);
        break;
    case CHILD_READY: OnReadyMenu(note); break;
    case CHILD_ASSIST:
        // The called agent may have gone since the call, so it is validated at the time of the
        // click.
        if (note.notifyId == CTLBTN_NOTIFY_CLICK && m_callTarget && AvValidate(m_callTarget))
            AvSelectSetTarget(m_callTarget);
        break;
    case CHILD_HERO_SELECT: break;
    default:
        // A hero entry's selection request goes on to the roster.
        if (note.childCode >= CHILD_HERO_FIRST && note.notifyId == PT_ITEM_NOTIFY_SELECT)
            FrameNotify(m_frameId, PT_ITEM_NOTIFY_SELECT, note.value, nullptr);
        break;
    }
}

void PtPlayer::OnMoved() {
    // An entry in the left half of the screen has the room for its assist button on its right.
    uint32_t right = PtIsInLeftHalf(m_frameId);
    uint32_t assist = Child(CHILD_ASSIST);
    uint32_t isRight = 0;
    FrameSendMessage(assist, PT_ASSIST_MSG_IS_RIGHT, &isRight, nullptr);
    // Without this check every move would invalidate the layout, even when the side stays the
    // same.
    if (isRight == right)
        return;
    FrameSendMessage(assist, PT_ASSIST_MSG_SET_RIGHT, reinterpret_cast<void*>(uintptr_t(right)), nullptr);
    FrameInvalidateLayout(m_frameId);
}

// Does both layout passes: with `occupied` it adds up the size the entry needs, without it it
// places the children. Both branches must visit the same children in the same order with the same
// flags, or the measured size will not fit what is placed. `top` is the first row, where the ready
// menu takes width before the status bar fills the rest; `rect` keeps the full width for the rows
// below.
void PtPlayer::Place(MathRect rect, Vec2* occupied) const {
    const uint32_t readyPlace = FRAME_PLACE_TAKE_WIDTH | FRAME_PLACE_TOP | FRAME_PLACE_LEFT;
    const uint32_t rowPlace = FRAME_PLACE_TAKE_HEIGHT | FRAME_PLACE_TOP | FRAME_PLACE_FILL_WIDTH;
    MathRect top = rect;
    uint32_t ready = Child(CHILD_READY);
    uint32_t status = Child(PT_ENTRY_CHILD_STATUS);
    Vec2 statusSize = {0, 0};
    float readyWidth = 0;
    if (occupied) {
        Vec2 topOccupied = {0, 0};
        if (ready && FrameIsShown(ready))
            FrameMarginsAdd(ready, readyPlace, &top, &topOccupied, nullptr);
        Vec2 statusOccupied = {0, 0};
        FrameMarginsAdd(status, rowPlace, &top, &statusOccupied, nullptr);
        // The ready menu sits beside the bar and adds no height.
        occupied->x = topOccupied.x + statusOccupied.x;
        occupied->y = statusOccupied.y;
        // y2 is the upper edge and rows are taken from it downwards, so the heroes start below the
        // bar.
        rect.y2 -= statusOccupied.y;
    } else {
        if (ready && FrameIsShown(ready)) {
            FrameMarginsPlace(ready, readyPlace, &top, nullptr);
            // Placing the menu moved the left edge of `top`; the shift is the width it took.
            readyWidth = top.x1 - rect.x1;
        }
        FrameMarginsPlace(status, rowPlace, &top, nullptr);
        Vec2 position;
        FrameGetRects(status, &position, &statusSize, nullptr, nullptr);
        rect.y2 = top.y2;
        uint32_t assist = Child(CHILD_ASSIST);
        if (FrameIsShown(assist)) {
            Vec2 assistSize;
            FrameMeasure(&assistSize, assist, Vec2{0, 0});
            uint32_t isRight = 0;
            FrameSendMessage(assist, PT_ASSIST_MSG_IS_RIGHT, &isRight, nullptr);
            // The button lies outside the entry's rectangle, which is why the measuring pass
            // leaves it out. On the right it starts at x2. On the left without a ready menu, x1 =
            // 100 and a width of 24 give 76.
            float x = isRight ? rect.x2 : rect.x1 - assistSize.x - readyWidth;
            // Centred on the status bar, not on the whole entry: a bar at 80 with height 20 and a
            // button 16 high give 82.
            float y = position.y + (statusSize.y - assistSize.y) / 2;
            FrameSetRect(assist, Vec2{x, y}, assistSize);
        }
    }
    for (uint32_t slot = 0; slot < PT_PLAYER_HEROES && m_heroAgentId[slot]; ++slot) {
        uint32_t hero = Child(m_heroAgentId[slot] + CHILD_HERO_FIRST);
        if (occupied)
            FrameMarginsAdd(hero, rowPlace, &rect, occupied, nullptr);
        else
            FrameMarginsPlace(hero, rowPlace, &rect, nullptr);
    }
    uint32_t selector = Child(CHILD_HERO_SELECT);
    // A selector hidden by the membership lock takes no room in either pass.
    if (selector && FrameIsShown(selector)) {
        if (occupied)
            FrameMarginsAdd(selector, rowPlace, &rect, occupied, nullptr);
        else
            FrameMarginsPlace(selector, rowPlace, &rect, nullptr);
    }
}

bool PtPlayer::OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) {
    if (PtLayoutAnswer(hdr->msgId, data, [this](MathRect rect, Vec2* occupied) { Place(rect, occupied); }))
        return true;
    switch (hdr->msgId) {
    case FRAME_MSG_ENABLE: IPtEntryEnable(m_frameId, data != nullptr); break;
    case FRAME_MSG_NOTIFY: OnChildNotify(*static_cast<const FrameNotifyRecord*>(data)); break;
    case FRAME_MSG_MOVED: OnMoved(); break;
    case PT_ITEM_MSG_SELECTION: OnSelection(*static_cast<const PtSelection*>(data)); return true;
    case UI_MSG_PARTY_HERO_ADDED: {
        const auto& msg = *static_cast<const PartyCliUiEntry*>(data);
        const auto* hero = static_cast<const PartyCliHero*>(msg.entry);
        // The message goes out for heroes of all parties and players; only the owner's entry in
        // the right party takes it.
        if (msg.party == m_partyId && hero && hero->owner == m_playerId)
            AddHero(msg);
        break;
    }
    case UI_MSG_PARTY_HERO_REMOVED: {
        // The words are the party, the hero's agent and the owning player, in that order.
        const uint32_t* words = static_cast<const uint32_t*>(data);
        if (words[0] == m_partyId && words[2] == m_playerId)
            RemoveHero(words[1]);
        break;
    }
    case UI_MSG_PARTY_TARGET_CHANGED: OnMemberTarget(*static_cast<const MemberTarget*>(data)); break;
    case UI_MSG_PARTY_PLAYER_FLAG0_SET:
    case UI_MSG_PARTY_PLAYER_FLAG0_CLEARED: {
        const auto& msg = *static_cast<const PartyCliUiEntry*>(data);
        const auto* member = static_cast<const PartyCliPlayer*>(msg.entry);
        if (msg.party != m_partyId || !member || member->playerId != m_playerId)
            break;
        bool set = hdr->msgId == UI_MSG_PARTY_PLAYER_FLAG0_SET;
        SetStatusPlayer(set);
        // Hides the button only; m_callTarget keeps its value, and the next call shows the button
        // again through SetCallTarget.
        if (!set)
            FrameShow(Child(CHILD_ASSIST), false);
        break;
    }
    case UI_MSG_PARTY_MEMBERSHIP_LOCK:
        if (uint32_t selector = Child(CHILD_HERO_SELECT)) {
            // The lock's state is read from the party client and not from the message.
            FrameShow(selector, !PartyCliIsMembershipLocked());
            FrameInvalidateLayout(m_frameId);
        }
        break;
    case UI_MSG_HERO_ADDED: ManageHeroSelect(); break;
    default: break;
    }
    return false;
}

}  // namespace

uint32_t PtPlayerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<PtPlayer>(hdr, data, result);
}

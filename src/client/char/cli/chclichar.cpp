// Client characters: their creation for agent definition KV_AGENTDEF_CHAR, the agent module's
// notifications, their status, hits and stops, the facing and move timers, and the messages about
// the controlled character (chcliint.h, chcliapi.h).
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "client/agentview/avapi.h"
#include "client/char/chardata.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missioncli.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"

namespace {

// Keeps one CharCliChar for each character agent and moves it along with what the agent module and
// the server report. CharCliAgentDefCreate hands the agent module the new character together with
// Notify, and later notifications come back to Notify with that character as their target data.
// The context lists the characters and points at the one the player controls, which the hit,
// frozen and facing queries read. Facing and movement run on two timers that share one wake-up of
// the agent, so changes to the flags or due times must be followed by Reschedule.
const uint32_t FACING_DELAY_MS = 250;
const uint32_t MOVE_DELAY_MS = 100;
// The move timer keeps turning a click move's character along its velocity this long after the
// last input.
const uint32_t MOVE_FOLLOW_MS = 2000;
const uint32_t RECENT_HIT_MS = 2500;

// Bits of a control change (notification 2).
const uint32_t CONTROL_BECOME_CONTROLLED = 0x1;
const uint32_t CONTROL_RESET = 0x2;

// Monster class flags (class word 4) that a monster's character takes.
const uint32_t MONSTER_FLAG_A = 0x10;
const uint32_t MONSTER_FLAG_B = 0x20;
const uint32_t MONSTER_FLAG_NO_TURN = 0x1000;

// Integer value types that a character sees.
const uint32_t VALUE_HIT = 4;
const uint32_t VALUE_FROZEN = 8;
const uint32_t VALUE_13 = 13;
const uint32_t VALUE_HIT_B = 50;
const uint32_t VALUE_FACE_SOURCE = 60;

// Infinity marks an empty path slot; zero could not, being a coordinate like any other.
const AgentPoint PATH_POINT_NONE = {{INFINITY, INFINITY}, 0, 0};

// What remains without the base bits is the player id or the index into the monster classes,
// depending on the base.
uint32_t ClassIndex(uint32_t classWord) {
    return classWord & ~CHAR_CLASS_BASE_MASK;
}

// The player's character must carry the player's team token; the token message may still be on its
// way, so a mismatch is logged, not refused.
void CheckTeamToken(const CharCliContext* context, const CharCliChar* character) {
    uint32_t token = AgentGetTeamToken(character->m_agent);
    if (token != context->playerTeamToken)
        LogMsg(2, "Controlled character (agent %u): team token %08x differs from the player's %08x", character->m_agent,
               token, context->playerTeamToken);
}

// Sets the flag and the context's pointer together, because the timers test the character while
// the interface queries go through the pointer.
void MakeControlled(CharCliContext* context, CharCliChar* character) {
    character->m_flags |= CHAR_FLAG_CONTROLLED;
    context->playerControlledChar = character;
    CheckTeamToken(context, character);
}

uint32_t MonsterControlFlags(const CharCliContext* context, AgentId agent, uint32_t classWord) {
    uint32_t index = ClassIndex(classWord);
    // A class the client has no entry for yet contributes no flags, so the character is still
    // created.
    uint32_t classFlags = index < context->monsterArray.Count() ? context->monsterArray[index].classInfo.word[4] : 0;
    uint32_t flags = 0;
    if (classFlags & MONSTER_FLAG_A)
        flags |= CHAR_FLAG_MONSTER_A;
    if (classFlags & MONSTER_FLAG_B)
        flags |= CHAR_FLAG_MONSTER_B;
    if (classFlags & MONSTER_FLAG_NO_TURN)
        flags |= CHAR_FLAG_NO_TURN;
    if (CharCliAgentHasDisplayEntry(agent) && MissionCliGetMap() == MISSION_MAP_GAME)
        flags |= CHAR_FLAG_MINION;
    return flags;
}

void OnCreate(CharCliContext* context, CharCliChar* character) {
    // The facing starts from the agent's rotation, so a query gets a real direction before the
    // first move timer has run.
    AgentGetRotation(&character->m_facing, character->m_agent);
    switch (character->m_classWord & CHAR_CLASS_BASE_MASK) {
    case CHAR_CLASS_PLAYER_BASE:
        // OnDestroy leaves playerId set, so a character created again for the same player takes
        // control here without a new control change. A playerId of 0 means no player is known, and
        // then nobody matches.
        if (context->playerId && ClassIndex(character->m_classWord) == context->playerId)
            MakeControlled(context, character);
        AvCharCreatePlayer(character->m_agent, character->m_classWord, ClassIndex(character->m_classWord));
        break;
    case CHAR_CLASS_MONSTER_BASE:
        AvCharCreate(character->m_agent, character->m_classWord);
        character->m_flags |= MonsterControlFlags(context, character->m_agent, character->m_classWord);
        break;
    default:
        LogMsg(2, "Character agent %u: class word %08x has no known base", character->m_agent, character->m_classWord);
        break;
    }
}

// Undoes what creation set up, and deletes the character last because the steps before still read
// its agent, flags and class. The context's pointer is dropped first, so the queries never see a
// deleted character.
void OnDestroy(CharCliContext* context, CharCliChar* character) {
    if (character == context->playerControlledChar) {
        ICharCliResetControlledPos(context);
        context->playerControlledChar = nullptr;
    }
    // A minion's record, and an outpost monster's of the first kind, outlive the agent.
    bool keepRecord = CharCliAgentHasDisplayEntry(character->m_agent) ||
                      ((character->m_flags & CHAR_FLAG_MONSTER_A) && MissionCliGetMap() == MISSION_MAP_OUTPOST);
    // The record is blanked in place, not removed, because the array is indexed by agent id.
    // Passing false keeps the lookup from growing the array just to blank a new entry.
    if (!character->IsPlayer() && !keepRecord) {
        if (CharCliAgentRecord* record = ICharCliGetAgent(context, character->m_agent, false))
            *record = CharCliAgentRecord();
    }
    // Another team's player leaves for good: what its view was told must not greet a newcomer
    // under the same agent id.
    if (character->IsPlayer() && AgentGetTeamToken(character->m_agent) != context->playerTeamToken)
        AvCharResetData(character->m_agent);
    AvCharDestroy(character->m_agent);
    TArray<CharCliChar*>& list = context->charList;
    for (uint32_t i = 0; i < list.Count(); ++i) {
        if (list[i] == character) {
            // Taking the entry out before the delete keeps the context's destructor from deleting
            // the same character again.
            list.DeleteOrdered(i);
            break;
        }
    }
    MemDeleteObject(character);
}

// Handles both bits of one change in a fixed order: reset, take control, then the broadcasts. With
// both bits set, listeners to either message already find the new controlled character and player
// id in the context.
void OnControlChange(CharCliContext* context, CharCliChar* character, uint32_t bits) {
    uint32_t player = character->IsPlayer() ? ClassIndex(character->m_classWord) : 0;
    if (bits & CONTROL_RESET) {
        ICharCliClearTexts(context, true);
        ICharCliResetControlledPos(context);
        // The lookup makes a record if the player has none, so there is always a class info to
        // read the sex from.
        const CharCliClassInfo& info = ICharCliGetPlayer(context, player)->classInfo;
        TextSetPlayerFemale(CharDataAppearanceUnpack(CHAR_APPEARANCE_SEX, info.word[3]));
    }
    if (bits & CONTROL_BECOME_CONTROLLED) {
        if (character->IsPlayer()) {
            MakeControlled(context, character);
            context->playerId = player;
            AvSetControlledAgent(character->m_agent);
        } else {
            LogMsg(2, "Character agent %u: control of class word %08x, not a player's; ignored", character->m_agent,
                   character->m_classWord);
        }
    }
    if (bits & CONTROL_RESET)
        FrameBroadcast(UI_MSG_CONTROLLED_CHAR_CHANGED, nullptr, 0);
    if (bits & CONTROL_BECOME_CONTROLLED)
        FrameBroadcast(UI_MSG_CONTROLLED_PLAYER_SET, nullptr, player);
}

void Notify(const AgentNotify* notify) {
    CharCliChar* character = static_cast<CharCliChar*>(notify->targetData);
    ASSERT_MSG(character, "targetChar");
    // For a create notification the agents are not compared; for the others a mismatch would mean
    // the character belongs to another agent.
    ASSERT_MSG(notify->code == NOTIFY_CREATE || notify->targetAgent == character->m_agent,
               "(notify.code == notify.NOTIFY_CREATE) || (notify.targetAgent == targetChar->m_agent)");
    CharCliContext* context = ICharCliGetContext();
    switch (notify->code) {
    case NOTIFY_CREATE:
        OnCreate(context, character);
        break;
    case NOTIFY_DESTROY:
        OnDestroy(context, character);
        break;
    case NOTIFY_SERVER:
        OnControlChange(context, character, notify->value);
        break;
    case NOTIFY_TEAM:
        // The relation is worked out anew from the agent, not taken from the notification's value.
        AvCharSetRelation(character->m_agent, CharCliAgentGetRelation(character->m_agent));
        break;
    case NOTIFY_MOVE_STOPPED:
    case NOTIFY_MOVE_DONE:
        ICharCliCharPathProgress(character, notify->code, notify->value);
        break;
    default:
        break;
    }
}

bool TimerPending(const CharCliChar* character, uint32_t timer) {
    return (character->m_timerFlags & (1u << timer)) != 0;
}

// Both timers share one wake-up, so this passes on the pending bits and both due times, from which
// the next wake-up is set.
void Reschedule(CharCliChar* character) {
    AgentTimerSetEarliest(character, character->m_timerFlags, CHAR_TIMERS, character->m_timerDue);
}

// Overwrites the due time even of a running timer. Callers test TimerPending first, otherwise
// steady input would keep pushing the timer back and it would never fire.
void StartTimer(CharCliChar* character, uint32_t timer, uint32_t delay) {
    character->m_timerFlags |= 1u << timer;
    character->m_timerDue[timer] = AgentGetTime() + delay;
    Reschedule(character);
}

void StartMoveTimer(CharCliChar* character) {
    if (character->IsAlive() && character->IsControlled() && !TimerPending(character, CHAR_TIMER_MOVE))
        StartTimer(character, CHAR_TIMER_MOVE, MOVE_DELAY_MS);
}

// Asks the agent module to stop the agent's move, as long as the agent is there to stop.
void StopAgent(AgentId agent) {
    if (AgentValidate(agent))
        AgentStopMoving(agent, 0);
}

}  // namespace

// Registers the character in the context's list; the destroy notification takes it out again. The
// context must exist by now, since ICharCliGetContext asserts it.
CharCliChar::CharCliChar(AgentId agent, uint32_t classWord)
    : AgentTimer(agent), m_agent(agent), m_classWord(classWord) {
    ICharCliCharClearPath(this);
    m_lastSource = {};
    CharCliContext* context = ICharCliGetContext();
    // Pools are kept by agent id and can be filled before the character exists, so a status that
    // arrived early is picked up here.
    if (agent < context->agentPools.Count())
        m_status = context->agentPools[agent].status;
    context->charList.Add(this);
}

// The list entry goes with the destroy notification, or with the record's end.
CharCliChar::~CharCliChar() = default;

// Runs whichever timers are due, then sets the next wake-up. Both are judged before either handler
// runs, so a timer restarted by the first handler is not taken for a due one.
void CharCliChar::OnTimer(uint32_t time) {
    // The signed difference stays right when the millisecond clock wraps: due 0xFFFFFFF0 at time
    // 0x10 gives -32, which is due, where a plain comparison would wait for weeks.
    bool facingDue = TimerPending(this, CHAR_TIMER_FACING) && int32_t(m_timerDue[CHAR_TIMER_FACING] - time) <= 0;
    bool moveDue = TimerPending(this, CHAR_TIMER_MOVE) && int32_t(m_timerDue[CHAR_TIMER_MOVE] - time) <= 0;
    if (facingDue) {
        // The bit must go before the handler runs, because StartFacingTimer does nothing while the
        // timer is pending.
        m_timerFlags &= ~(1u << CHAR_TIMER_FACING);
        ICharCliCharUpdateFacing(this);
    }
    if (moveDue) {
        m_timerFlags &= ~(1u << CHAR_TIMER_MOVE);
        ASSERT_MSG(IsControlled(), "m_flags & FLAG_CONTROLLED");
        Vec2 velocity;
        AgentGetVelocity(&velocity, m_agent);
        // Only a living character that is really moving in mode 1 takes its velocity as facing; a
        // zero velocity has no direction and would wipe out the last good one.
        if (IsAlive() && m_moveMode == 1 && (velocity.x != 0 || velocity.y != 0)) {
            m_facing = velocity;
            ICharCliCharStartFacingTimer(this);
            // Counts the ongoing move as fresh input, so the follow period starts only once the
            // character stands still.
            m_inputTime = time;
        }
        // With the last input 1900 ms ago the timer starts again; at 2000 ms it ends until new
        // move input comes.
        if (time - m_inputTime < MOVE_FOLLOW_MS)
            StartMoveTimer(this);
    }
    // Needed even if a handler has just rescheduled: a timer that fired and was not restarted must
    // no longer count towards the next wake-up.
    Reschedule(this);
    ASSERT_MSG(!IsLinked() || int32_t(GetTargetMs() - time) >= 0,
               "!IsLinked() || ((int)(GetTargetMs() - currTime) >= 0)");
}

void CharCliAgentDefCreate(AgentId agent, uint32_t classWord, uintptr_t, AgentNotifyFunc* func, void** data, float*,
                           uint32_t*) {
    *func = Notify;
    *data = MemNewObject<CharCliChar>(__FILE__, __LINE__, agent, classWord);
}

// The definition is checked before the cast, because the data of an agent with another definition
// is not a CharCliChar. Callers get null for those and for unknown agents.
CharCliChar* ICharCliFindChar(AgentId agent) {
    uint32_t def = 0;
    void* data = nullptr;
    if (!AgentGetDef(agent, &def, &data) || def != KV_AGENTDEF_CHAR)
        return nullptr;
    return static_cast<CharCliChar*>(data);
}

bool ICharCliIsGadget(AgentId agent) {
    uint32_t def = 0;
    void* data = nullptr;
    // The gadget client owns two definitions, the second right after the first.
    return AgentGetDef(agent, &def, &data) && (def == KV_AGENTDEF_GADGET || def == KV_AGENTDEF_GADGET + 1);
}

CharCliChar* ICharCliGetLiveControlled() {
    CharCliChar* character = ICharCliGetContext()->playerControlledChar;
    return character && character->IsAlive() ? character : nullptr;
}

// Acts on the bits that change, so receiving the same status twice does not stop the agent twice.
// Dying also drops the turn input, which being stopped leaves alone.
void ICharCliCharSetStatus(CharCliChar* character, uint32_t status) {
    uint32_t changed = character->m_status ^ status;
    if ((changed & CHAR_STATUS_DEAD) && (status & CHAR_STATUS_DEAD)) {
        StopAgent(character->m_agent);
        character->m_turnInput = 0;
    }
    if ((changed & CHAR_STATUS_STOPPED) && (status & CHAR_STATUS_STOPPED))
        StopAgent(character->m_agent);
    character->m_status = status;
    // Coming back to life: the facing timer needs the new status.
    if ((changed & CHAR_STATUS_DEAD) && !(status & CHAR_STATUS_DEAD))
        ICharCliCharStartFacingTimer(character);
}

// Hits and VALUE_FACE_SOURCE leave the switch and turn the character towards the source. The
// frozen state and value 13 are only stored, and other types are ignored.
void ICharCliCharSeeValue(CharCliChar* character, uint32_t type, AgentId source, uint32_t value) {
    switch (type) {
    case VALUE_HIT:
    case VALUE_HIT_B:
        if (source && AgentValidate(source)) {
            AgentGetPoint(&character->m_lastSource, source);
            uint32_t now = AgentGetTime();
            // Zero in m_hitTime means never hit, so a hit at clock time 0 is stored as 1.
            character->m_hitTime = now ? now : 1;
        }
        character->m_floatValue = 0;
        break;
    case VALUE_FACE_SOURCE:
        character->m_floatValue = 0;
        break;
    case VALUE_FROZEN:
        if (value)
            character->m_flags |= CHAR_FLAG_FROZEN;
        else
            character->m_flags &= ~CHAR_FLAG_FROZEN;
        return;
    case VALUE_13:
        character->m_value13 = value;
        return;
    default:
        return;
    }
    if (source)
        CharCliCharFaceAgent(character, source);
}

// Does nothing while the timer is pending, so several calls within 250 ms lead to a single facing
// update. A dead, frozen or uncontrolled character gets no timer.
void ICharCliCharStartFacingTimer(CharCliChar* character) {
    if (character->IsAlive() && character->IsControlled() && !character->IsFrozen() &&
        !TimerPending(character, CHAR_TIMER_FACING))
        StartTimer(character, CHAR_TIMER_FACING, FACING_DELAY_MS);
}

// The time is noted even if the timer is already running: OnTimer reads it to decide whether to go
// on.
void ICharCliCharNoteMoveInput(CharCliChar* character) {
    character->m_inputTime = AgentGetTime();
    StartMoveTimer(character);
}

void ICharCliCharClearPath(CharCliChar* character) {
    for (AgentPoint& point : character->m_path)
        point = PATH_POINT_NONE;
}

// A stop counts as move input too, so the move timer of a living controlled character keeps
// running for the follow period. The interface hears only of the context's own controlled
// character.
void CharCliCharStop(CharCliChar* character) {
    StopAgent(character->m_agent);
    ICharCliCharClearPath(character);
    ICharCliCharNoteMoveInput(character);
    if (character == ICharCliGetContext()->playerControlledChar)
        FrameBroadcast(UI_MSG_CONTROLLED_CHAR_STOPPED, nullptr, 0);
}

void CharCliCharFaceAgent(CharCliChar* character, AgentId agent) {
    if (!AgentValidate(agent) || !AgentValidate(character->m_agent) || (character->m_flags & CHAR_FLAG_NO_TURN))
        return;
    Vec2 from, to;
    AgentGetPosition(&from, character->m_agent);
    AgentGetPosition(&to, agent);
    // Two agents on the same spot have no direction between them; atan2(0, 0) would give 0 and
    // turn the character along the x axis.
    if (from.x == to.x && from.y == to.y)
        return;
    // The angle is in radians from the x axis: a target straight along positive y gives atan2(5,
    // 0), about 1.57.
    AgentRotateTo(character->m_agent, std::atan2(to.y - from.y, to.x - from.x), CHAR_TURN_RATE, 0);
}

uint32_t CharCliIsRecentlyHit() {
    const CharCliChar* character = ICharCliGetContext()->playerControlledChar;
    // The unsigned difference holds across a clock wrap. A hit 2499 ms ago still counts, one 2500
    // ms ago does not.
    return character && character->m_hitTime && AgentGetTime() - character->m_hitTime < RECENT_HIT_MS ? 1 : 0;
}

uint32_t CharCliIsControlledFrozen() {
    const CharCliChar* character = ICharCliGetContext()->playerControlledChar;
    return character && character->IsFrozen() ? 1 : 0;
}

void CharCliGetControlledFacing(Vec2* facing) {
    const CharCliChar* character = ICharCliGetContext()->playerControlledChar;
    *facing = character ? character->m_facing : Vec2{0, 0};
}

// Only stores the token. The comparison with the character's own token is made in MakeControlled,
// not here.
void CharCliSetPlayerTeamToken(uint32_t token) {
    ICharCliGetContext()->playerTeamToken = token;
}

void CharCliControlledClear() {
    ICharCliClearTexts(ICharCliGetContext(), false);
    ICharCliResetControlledPos(ICharCliGetContext());
    // Sent last, so listeners find the texts and the position already cleared.
    FrameBroadcast(UI_MSG_CONTROLLED_CHAR_CHANGED, nullptr, 0);
}

void CharCliAgentRefresh(AgentId agent) {
    AvCharRebuildModel(agent);
    // The comparison goes through the mission's player id and the player record, not through
    // playerControlledChar.
    if (agent == CharCliAgentGetControlled())
        FrameBroadcast(UI_MSG_AGENT_CHAR_CREATED, nullptr, agent);
}

void CharCliAgentSetDisplayClass(uint32_t agent, uint32_t monsterClass) {
    CharCliChar* character = ICharCliFindChar(agent);
    ASSERT_MSG(character, "targetDef == KV_AGENTDEF_CHAR");
    // Class 0 means the character's own look. Any other class gets the monster base, the form in
    // which class words name monsters.
    character->m_displayClass = monsterClass ? CHAR_CLASS_MONSTER_BASE + monsterClass : 0;
    if (monsterClass)
        AvCharTransform(agent, character->m_displayClass);
    else
        AvCharUntransform(agent);
}

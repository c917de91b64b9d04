// Implements the action queue of avcharview.h: actions queued per view and in one module-wide
// list, played one at a time, held on triggers until their moment, caught up when a view falls
// behind, flushed, and the deferred calls that wait for everything queued before them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/rtl/log.h"
#include "client/agentview/avapi.h"
#include "client/agentview/avcharconst.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avitem.h"
#include "client/agentview/avmanager.h"
#include "client/agentview/avseq.h"
#include "client/agentview/avsound.h"
#include "engine/frame/frame.h"

using IAgentView::ActionChar;
using IAgentView::CTrigger;
using IAgentView::EffectChar;

namespace {

// Code flags: 1 held on kind 6 (kind 8 with 4), 2 held on kind 7, 8 attack and skill codes.
const uint32_t ACTION_FLAG_HIT_POINT = 1;
const uint32_t ACTION_FLAG_HELD_END = 2;
const uint32_t ACTION_FLAG_CAST = 4;
// Indexed by action code. Code 0 has 5 (1 | 4) and is held until the cast release, code 11 has 1
// and waits for the hit point, code 1 has 2 and waits for the held end. A new action code needs
// its entry here, or PlayActions will not hold it behind another held action.
const uint32_t ACTION_CODE_FLAGS[ACTION_CODES] = {5, 2, 0, 8, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0,
                                                  0, 0, 0, 5, 2, 0, 0, 8, 1, 0, 0, 8, 0, 0};

// Passes of one PlayActions call and of one flush.
const uint32_t PLAY_PASSES = 500;
// Bounds the rounds of FlushAll, because each round can play actions that add new triggers.
const uint32_t FLUSH_PASSES = 100;

// Ages are differences on the trigger clock. A wait is broken once the head is older than 6.0,
// which is also past QUEUE_BEHIND, so DriveActions goes on to catch up in the same call. Catching
// up starts at an age of 2.0 but ends only below 0.05; with one limit for both, a queue would
// hover at the edge of being behind.
const float QUEUE_WAIT_LIMIT = 6.0f;
const float QUEUE_BEHIND = 2.0f;
const float QUEUE_CAUGHT_UP = 0.05f;
const float CONGESTION_AGE = 5.0f;
const double CONGESTION_CLOCK = 30.0;

const uint32_t CHAR_ANIM_SEQUENCE = 12;
const uint32_t GHOST_SKILL_CANCELLED = 22223;
const uint32_t HIT_GHOSTS[5] = {143808, 143811, 151825, 157995, 345363};
const uint32_t STEP_GHOSTS[12] = {344776, 344787, 344798, 344801, 344804, 344807,
                                  344810, 344813, 344816, 344819, 344822, 344825};
const uint32_t ANIM_PRIORITY_PICK_UP = 80;
const uint32_t PICK_UP_EVENT = 1;

struct ActionModule {
    // Threaded through sequenceLink, so an action can stand here and in its view's queue at the
    // same time.
    TList<ActionChar> actions{PriqLinkOffset(&ActionChar::sequenceLink)};
    AgentId openAgent = 0;
    int32_t openCode = 0;
    bool nextActionFlag = false;
    // Infinity stands for no override; code that drops the override writes infinity back.
    float skillDurationOverride = std::numeric_limits<float>::infinity();
};

ActionModule& Actions() {
    static ActionModule s_module;
    return s_module;
}

float Now() {
    return float(TriggerGetClock());
}

// A code outside the table, negative ones included, has no flags instead of reading past the
// array.
uint32_t FlagsOf(const ActionChar* action) {
    return action->code >= 0 && action->code < ACTION_CODES ? ACTION_CODE_FLAGS[action->code] : 0;
}

// The kind of trigger that holds an action of these flags.
uint32_t HoldKindOf(uint32_t flags) {
    // Flags 5 give the cast release and flags 1 the hit point. Everything else falls through to
    // the held end, so the caller must already know that the action is one to hold.
    if (flags & ACTION_FLAG_HIT_POINT)
        return flags & ACTION_FLAG_CAST ? CHAR_TRIGGER_CAST_RELEASE : CHAR_TRIGGER_HIT_POINT;
    return CHAR_TRIGGER_HELD_END;
}

// Whether a flush fires (not cancels) a trigger of `kind`.
bool FlushFires(uint32_t kind) {
    // Idle and footstep triggers are cancelled in a flush; the other kinds are fired, so that what
    // waits on them still takes place.
    return kind != CHAR_TRIGGER_IDLE && kind != CHAR_TRIGGER_FOOTSTEP;
}

typedef void (*DeferredCall)();

// The function pointer is copied bytewise over the argument words, as a 64-bit pointer needs two
// of them. A deferred action therefore has no room for other arguments in those words.
void SetDeferred(ActionChar* action, DeferredCall fn) {
    static_assert(sizeof(fn) <= 2 * sizeof(action->arg[0]), "a call fits two words");
    std::memcpy(action->arg, &fn, sizeof(fn));
}

DeferredCall DeferredOf(const ActionChar* action) {
    DeferredCall fn;
    std::memcpy(&fn, action->arg, sizeof(fn));
    return fn;
}

// Runs the deferred calls that have reached the front of the module-wide list and stops at the
// first real action. With A, D1, D2, B in the list, the end of A runs D1 and D2, while a call
// behind B goes on waiting. Each entry is unlinked and freed before its function runs, and the
// head is read afresh each time, so the function may itself queue or finish actions.
void RunDeferredCalls() {
    ActionModule& module = Actions();
    while (ActionChar* head = module.actions.Head()) {
        if (head->code != ACTION_DEFERRED)
            break;
        DeferredCall fn = DeferredOf(head);
        head->sequenceLink.Unlink();
        ActionCharFree(head);
        fn();
    }
}

void PostSkillCancelled(AgentId agent, uint16_t skill) {
    uint32_t message[2] = {agent, skill};
    FrameBroadcast(UI_MSG_SKILL_ACTIVATION_STOPPED, message, 0);
}

uint32_t CountTriggers(const TList<CTrigger>& list) {
    uint32_t count = 0;
    for (CTrigger* trigger = list.Head(); trigger; trigger = list.Next(trigger))
        ++count;
    return count;
}

}  // namespace

// Links the new action into both the view's queue and the module-wide list; the second is what
// deferred calls wait on. The time stored here is the base of the age checks in DriveActions and
// AvCharIsCongested. The caller fills in the arguments on the returned action, which stays owned
// by the queues.
ActionChar* CCharView::QueueAction(int32_t code) {
    ActionChar* action = ActionCharCreate();
    action->agentId = m_agentId;
    action->time = Now();
    action->code = code;
    m_actionQueue.Link(action);
    Actions().actions.Link(action);
    return action;
}

// Effects outlive their action: they are only detached, with their back pointer cleared, since the
// action is freed here. An effect that should play with the action must be played before this
// call. Leaving the module-wide list can bring a deferred call to its front, hence the last step.
// The pointer is dead afterwards.
void CCharView::FinishAction(ActionChar* action) {
    while (EffectChar* effect = action->effects.Head()) {
        effect->action = nullptr;
        effect->effectLink.Unlink();
    }
    action->queueLink.Unlink();
    action->triggerLink.Unlink();
    action->sequenceLink.Unlink();
    ActionCharFree(action);
    RunDeferredCalls();
}

// Moves the action from the play queue to the sideline, where it lives until something finishes
// it. With `releaseSequence` it also leaves the module-wide list, so deferred calls stop waiting
// for it; without, they wait until FinishAction.
void CCharView::SidelineAction(ActionChar* action, bool releaseSequence) {
    ASSERT_MSG(action->queueLink.IsLinked(), "action->queueLink.IsLinked()");
    m_actionSidelineQueue.Link(action);
    if (!releaseSequence)
        return;
    ASSERT_MSG(action->sequenceLink.IsLinked(), "action->sequenceLink.IsLinked()");
    action->sequenceLink.Unlink();
    RunDeferredCalls();
}

// Actions held on the same kind share one trigger, which is created with delay 0 when the view has
// none. The wait bit set last keeps DriveActions from playing on until it is cleared or the head
// grows too old.
void CCharView::HoldAction(ActionChar* action, uint32_t kind) {
    CTrigger* trigger = FindTrigger(kind);
    if (!trigger)
        trigger = AddTrigger(kind, 0);
    trigger->actions.Link(action);
    EnterAlert();
    SidelineAction(action, false);
    m_animState |= CHAR_ANIM_QUEUE_WAITS;
}

// Returns the first trigger of the kind whether it has fired or not; HasPendingTrigger is the one
// that leaves out fired triggers.
CTrigger* CCharView::FindTrigger(uint32_t kind) const {
    for (CTrigger* trigger = m_triggerList.Head(); trigger; trigger = m_triggerList.Next(trigger)) {
        if (trigger->type == kind)
            return trigger;
    }
    return nullptr;
}

// Makes a new trigger each time, even if one of the kind exists. The state bits raised here are
// lowered by the cancel methods once no trigger of the kind needs them.
CTrigger* CCharView::AddTrigger(uint32_t kind, float delay, uintptr_t a, uint32_t b) {
    m_animState |= CharTriggerStateBits(kind);
    // The second argument travels in the owner word: the view is found by the agent id.
    CTrigger* trigger = TriggerCreateForAgent(kind, delay, a, reinterpret_cast<void*>(uintptr_t(b)), m_agentId);
    m_triggerList.Link(trigger);
    return trigger;
}

// Counts only triggers that have not fired; `except` leaves one trigger out of the question.
bool CCharView::HasPendingTrigger(uint32_t kind, const CTrigger* except) const {
    for (CTrigger* trigger = m_triggerList.Head(); trigger; trigger = m_triggerList.Next(trigger)) {
        if (trigger != except && trigger->type == kind && !trigger->fired)
            return true;
    }
    return false;
}

// A trigger that holds actions is left alone, since those actions still depend on it, and its
// presence also keeps the state bits of the kind.
void CCharView::CancelTriggers(uint32_t kind) {
    bool holding = false;
    CTrigger* next = nullptr;
    for (CTrigger* trigger = m_triggerList.Head(); trigger; trigger = next) {
        // Read ahead, because the cancel may take the trigger out of the list.
        next = m_triggerList.Next(trigger);
        if (trigger->type != kind || trigger->fired)
            continue;
        if (trigger->actions.IsEmpty())
            TriggerCancel(trigger);
        else
            holding = true;
    }
    if (!holding)
        m_animState &= ~CharTriggerStateBits(kind);
}

// Cancels at most one unfired trigger that holds no action. With two such triggers pending the
// first goes and the state bits stay; they drop when no unfired trigger of the kind is left. If
// there is nothing to cancel, the bits are not changed.
void CCharView::CancelFirstTrigger(uint32_t kind) {
    for (CTrigger* trigger = m_triggerList.Head(); trigger; trigger = m_triggerList.Next(trigger)) {
        if (trigger->type != kind || trigger->fired || !trigger->actions.IsEmpty())
            continue;
        TriggerCancel(trigger);
        if (!HasPendingTrigger(kind))
            m_animState &= ~CharTriggerStateBits(kind);
        return;
    }
}

// A pending death comes before everything else. Otherwise the age of the queue's head decides:
// wait, play normally, or catch up.
void CCharView::DriveActions() {
    if (m_viewFlags & CHAR_VIEW_DEATH_PENDING) {
        // The wait bit must go before FlushAll, which plays the queue at once only when nothing
        // waits. The death flag is cleared in the next step, so the death is handled once.
        m_animState &= ~CHAR_ANIM_QUEUE_WAITS;
        m_viewFlags &= ~(CHAR_VIEW_DEATH_PENDING | CHAR_VIEW_ALERT);
        CancelFirstTrigger(CHAR_TRIGGER_ALERT_END);
        m_viewFlags |= CHAR_VIEW_SHOWN_DEAD;
        AvItemReleaseHeldBy(m_agentId);
        ManagerApplyTagMasks(this);
        FlushAll();
        SetGroundAlign(true);
        // Started after the flush, since the actions played there can start animations of their
        // own.
        PlayAnim(CHAR_ANIM_DYING);
        ReportTag(m_flags, m_flags, true);
        return;
    }
    ActionChar* head = m_actionQueue.Head();
    if (!head)
        return;
    if (m_animState & CHAR_ANIM_QUEUE_WAITS) {
        if (Now() - head->time <= QUEUE_WAIT_LIMIT)
            return;
        LogMsg(2, "ActionChar queue congestion");
        m_animState &= ~CHAR_ANIM_QUEUE_WAITS;
    }
    if (Now() - head->time < QUEUE_BEHIND) {
        PlayActions();
        return;
    }
    // Behind: every pass fires what the queue waits for and plays on, until the head is recent.
    while ((head = m_actionQueue.Head()) && Now() - head->time >= QUEUE_CAUGHT_UP) {
        // The count is taken before the first trigger fires, so triggers added meanwhile are left
        // for the next pass. The head is checked again because firing one trigger may remove
        // others.
        for (uint32_t count = CountTriggers(m_triggerList); count && m_triggerList.Head(); --count)
            TriggerFire(m_triggerList.Head());
        PlayActions();
    }
}

// Each pass takes the head of the queue and finishes it, sidelines it or gives it to its own play
// method. Once something has set the wait bit, only further holdable actions are taken off, and
// the call ends.
void CCharView::PlayActions() {
    for (uint32_t pass = 0; pass < PLAY_PASSES; ++pass) {
        ActionChar* action = m_actionQueue.Head();
        if (!action)
            return;
        switch (action->code) {
        case ACTION_HOLD_RELEASE:
        case ACTION_PROJECTILE:
        case ACTION_HOLD_RELEASE_NOTIFY:
        case ACTION_HOLD_HIT_NOTIFY:
        case ACTION_HOLD_END:
        case ACTION_HOLD_END2:
            HoldAction(action, HoldKindOf(FlagsOf(action)));
            break;
        case ACTION_INTERRUPT:
        case ACTION_CANCEL:
            DetachLinkObject(LINK_KIND_SWING, 0);
            Actions().skillDurationOverride = std::numeric_limits<float>::infinity();
            if (m_animState & CHAR_ANIM_MAIN_FOLLOW_UP)
                CancelFirstTrigger(CHAR_TRIGGER_MAIN_FOLLOW_UP);
            // At most one unfired trigger of each kind goes, and those that hold actions stay, as
            // CancelFirstTrigger passes them over.
            for (uint32_t kind : {CHAR_TRIGGER_SWING, CHAR_TRIGGER_IMPACT_SOUND, CHAR_TRIGGER_CAST_RELEASE,
                                  CHAR_TRIGGER_HIT_POINT, CHAR_TRIGGER_HELD_END})
                CancelFirstTrigger(kind);
            // An interrupt returns to standing only from animations 35 and 41 to 44, the rows of
            // CHAR_ANIM_TABLE with 0x20 in the sixth column; a cancel only from 45. Other
            // animations run on.
            if (action->code == ACTION_INTERRUPT
                    ? m_animation == 35 || (m_animation >= 41 && m_animation <= 44)
                    : m_animation == 45)
                PlayAnim(CHAR_ANIM_STANDING);
            if (action->code == ACTION_CANCEL) {
                SpawnGhostByFileId(GHOST_SKILL_CANCELLED, 0, CHAR_GHOST_LINKED);
                // Sent while m_skillId still holds the skill; it is set to 0 just below.
                PostSkillCancelled(m_agentId, m_skillId);
            }
            FinishAction(action);
            m_skillId = 0;
            m_streakClass = 0;
            break;
        case ACTION_ATTACK:
            PlayAttack(action);
            break;
        case ACTION_EMOTE:
            PlayEmote(action);
            break;
        case ACTION_BODY_SEQUENCE:
            PlayBodySequence(action);
            break;
        case ACTION_SKILL:
            PlaySkill(action);
            break;
        case ACTION_SKILL_ACTIVATE:
            PlaySkillActivate(action);
            break;
        case ACTION_HIT_SEQUENCE:
        case ACTION_STEP_SEQUENCE:
            PlaySequenceWithGhost(action);
            FinishAction(action);
            break;
        case ACTION_WAIT_KEY: {
            // The action leaves the module-wide list, so a key that is long in coming does not
            // hold up deferred calls. As HoldAction is not used, the wait bit stays as it is and
            // the queue can play on.
            SidelineAction(action, true);
            CTrigger* trigger = nullptr;
            // Actions waiting for the same key share one trigger, matched by its value as well as
            // its kind.
            for (CTrigger* t = m_triggerList.Head(); t && !trigger; t = m_triggerList.Next(t)) {
                if (t->type == CHAR_TRIGGER_KEY_RELEASE && t->value == action->arg[0])
                    trigger = t;
            }
            if (!trigger)
                trigger = AddTrigger(CHAR_TRIGGER_KEY_RELEASE, 0, action->arg[0]);
            trigger->actions.Link(action);
            break;
        }
        case ACTION_PICK_UP: {
            // The range check has to come first, as CharAnimGetInfo asserts on an index outside
            // the table. An animation of priority 80 or more is not replaced.
            if (m_animation >= CHAR_ANIMATIONS || CharAnimGetInfo(m_animation)->priority < ANIM_PRIORITY_PICK_UP)
                PlayAnim(CHAR_ANIM_PICK_UP);
            float moment = m_model ? AvSeqGetEventTime(m_model, m_seqIndex, PICK_UP_EVENT) : 0.0f;
            // The event time is on the unscaled sequence, so it is divided by the play speed: 0.6
            // at scale 2 gives a delay of 0.3. A time that is not finite gives no delay.
            AddTrigger(CHAR_TRIGGER_PICK_UP, std::isfinite(moment) ? moment / m_animScale : 0.0f);
            FinishAction(action);
            break;
        }
        case ACTION_STOP:
            Actions().skillDurationOverride = std::numeric_limits<float>::infinity();
            if (m_animState & CHAR_ANIM_OFF_FOLLOW_UP)
                CancelFirstTrigger(CHAR_TRIGGER_OFF_FOLLOW_UP);
            CancelFirstTrigger(CHAR_TRIGGER_HIT_POINT);
            if (m_animState & CHAR_ANIM_WEAPON_DRAWN)
                PlayAnim(CHAR_ANIM_STANDING);
            SpawnGhostByFileId(GHOST_SKILL_CANCELLED, 0, CHAR_GHOST_LINKED);
            AvSoundPlayEffect(0, m_position, (m_viewFlags & CHAR_VIEW_CONTROLLED) != 0);
            PostSkillCancelled(m_agentId, m_skillId);
            FinishAction(action);
            m_skillId = 0;
            m_streakClass = 0;
            break;
        case ACTION_SKILL_DURATION: {
            float seconds;
            // The argument word carries the bits of a float, not a whole number to convert.
            std::memcpy(&seconds, &action->arg[0], sizeof(seconds));
            Actions().skillDurationOverride = seconds;
            FinishAction(action);
            break;
        }
        case ACTION_EQUIP:
            Equip(action->arg[0], action->arg[1]);
            FinishAction(action);
            break;
        case ACTION_UNEQUIP:
            Unequip(action->arg[0]);
            FinishAction(action);
            break;
        case ACTION_ADD_GEOMETRY:
            // The composite's extra geometry comes with the composite API.
            FinishAction(action);
            break;
        default:
            ASSERT_MSG(false, "No valid case for switch variable 'action->code'");
            return;
        }
        if (!(m_animState & CHAR_ANIM_QUEUE_WAITS))
            continue;
        // Holdable actions right behind a held one are held too, each on its own kind of trigger.
        // If codes 0, 1 and 3 follow, 0 goes to the cast release, 1 to the held end, and 3, with
        // neither hold flag, stays at the head until the wait is over.
        while (ActionChar* next = m_actionQueue.Head()) {
            uint32_t flags = FlagsOf(next);
            if (!(flags & (ACTION_FLAG_HIT_POINT | ACTION_FLAG_HELD_END)))
                return;
            HoldAction(next, HoldKindOf(flags));
        }
        return;
    }
    // A queue this long is played on at the next frame.
}

// The ghost does not depend on the sequence: it is spawned even without a model or a matching
// sequence.
void CCharView::PlaySequenceWithGhost(ActionChar* action) {
    int32_t index = m_model ? AvSeqPick(m_model, action->arg[0], 0) : -1;
    if (index >= 0)
        PlayAnimation(CHAR_ANIM_SEQUENCE, action->arg[0], index, std::numeric_limits<float>::infinity());
    if (action->code == ACTION_HIT_SEQUENCE) {
        // Steps of three choose the ghost: 3 to 5 give 0, 6 to 8 give 1, and 15 or more give 4,
        // while lower and negative numbers also give 0. The 64-bit type keeps the subtraction from
        // overflowing at the lowest int32_t.
        int64_t number = std::clamp<int64_t>((int64_t(int32_t(action->arg[1])) - 3) / 3, 0, 4);
        SpawnGhostByFileId(HIT_GHOSTS[number], 0, CHAR_GHOST_LINKED);
    } else if (action->arg[1]) {
        // 0 spawns nothing; 1 to 12 choose entries 0 to 11, and anything higher takes the last.
        uint32_t number = std::clamp(action->arg[1], 1u, 12u);
        SpawnGhostByFileId(STEP_GHOSTS[number - 1], 0, CHAR_GHOST_LINKED);
    }
}

// Empties both queues and the trigger list. Actions are played as far as the round limit allows,
// and whatever is left is finished without being played.
void CCharView::FlushAll() {
    if (!(m_animState & CHAR_ANIM_QUEUE_WAITS))
        PlayActions();
    auto resolve = [this] {
        // Bounded by the count at the start, so that a trigger which adds another when it fires
        // cannot keep this loop going.
        for (uint32_t count = CountTriggers(m_triggerList); count && m_triggerList.Head(); --count) {
            CTrigger* trigger = m_triggerList.Head();
            if (FlushFires(trigger->type))
                TriggerFire(trigger);
            else
                TriggerCancel(trigger);
        }
    };
    for (uint32_t pass = 0; pass < FLUSH_PASSES && (m_triggerList.Head() || m_actionQueue.Head()); ++pass) {
        resolve();
        PlayActions();
    }
    resolve();
    // Whatever a long queue left is finished unplayed.
    while (ActionChar* action = m_actionQueue.Head())
        FinishAction(action);
    while (ActionChar* action = m_actionSidelineQueue.Head())
        FinishAction(action);
    // Comes after both queues are emptied, because FinishAction takes the actions off the
    // triggers.
    while (CTrigger* trigger = m_triggerList.Head())
        TriggerCancel(trigger);
    m_animState &= ~CHAR_ANIM_QUEUE_WAITS;
}

void CCharView::Flush() {
    // Comes first, while effects are still tied to their actions; FinishAction would detach them
    // unplayed.
    PlayAllEffects();
    FlushAll();
}

// With no action outstanding in any view, the function runs inside this call, so the caller must
// be ready for that. Otherwise it waits as an entry of the module-wide list alone, with no agent
// and no place in a view's queue.
void AvCharDefer(void (*fn)()) {
    ActionModule& module = Actions();
    if (module.actions.IsEmpty()) {
        fn();
        return;
    }
    ActionChar* action = ActionCharCreate();
    action->code = ACTION_DEFERRED;
    action->time = Now();
    SetDeferred(action, fn);
    module.actions.Link(action);
}

void AvCharEndWaitKey(uint32_t key) {
    CCharView* preview = AvCharPreview();
    if (!preview)
        return;
    // The sideline is searched first, as a wait that has been played stands there; one not yet
    // played is still in the queue.
    for (TList<ActionChar>* queue : {&preview->m_actionSidelineQueue, &preview->m_actionQueue}) {
        for (ActionChar* action = queue->Head(); action; action = queue->Next(action)) {
            if (action->code != ACTION_WAIT_KEY || action->arg[0] != key)
                continue;
            // Played before FinishAction, which would otherwise detach them. The return after it
            // is needed too: the action is freed and the loop could not step on from it.
            while (EffectChar* effect = action->effects.Head())
                preview->PlayEffect(effect);
            preview->FinishAction(action);
            return;
        }
    }
}

// Judges by the front of the module-wide list alone. Until the trigger clock is past 30 the answer
// is false, whatever the age of the head.
bool AvCharIsCongested() {
    ActionChar* head = Actions().actions.Head();
    return head && Now() - head->time > CONGESTION_AGE && TriggerGetClock() > CONGESTION_CLOCK;
}

// The flag is one for the whole module; `agent` only has to have a view and is not stored.
void AvCharFlagNextAction(AgentId agent) {
    if (AvCharViewOf(agent))
        Actions().nextActionFlag = true;
}

// Reading clears the flag, so one call to AvCharFlagNextAction is seen once.
uint32_t AvCharTakeNextActionFlag() {
    bool flag = Actions().nextActionFlag;
    Actions().nextActionFlag = false;
    return flag ? 1 : 0;
}

void AvCharSetOpenAction(AgentId agent, int32_t code) {
    Actions().openAgent = agent;
    Actions().openCode = code;
}

void AvCharGetOpenAction(AgentId* agent, int32_t* code) {
    *agent = Actions().openAgent;
    *code = Actions().openCode;
}

// Hands the override out once; infinity tells the caller that none is set.
float AvCharTakeSkillDurationOverride() {
    float seconds = Actions().skillDurationOverride;
    Actions().skillDurationOverride = std::numeric_limits<float>::infinity();
    return seconds;
}

// Deferred calls at the front run before the list is emptied. Only sequenceLink is cut here: the
// views' own queues are not touched, and their actions are still freed through FinishAction.
void AvCharActionsReset() {
    ActionModule& module = Actions();
    RunDeferredCalls();
    while (ActionChar* action = module.actions.Head())
        action->sequenceLink.Unlink();
    module.openAgent = 0;
    module.openCode = 0;
    module.nextActionFlag = false;
    module.skillDurationOverride = std::numeric_limits<float>::infinity();
}

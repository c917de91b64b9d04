// Implements the trigger handling of avcharview.h: what a character view does when one of its
// triggers fires, and which animation follows when a sequence has ended.
#include <cmath>
#include <cstring>
#include <limits>

#include "base/rtl/random.h"
#include "client/agentview/avcharconst.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avitem.h"
#include "client/agentview/avseq.h"
#include "client/agentview/avsound.h"
#include "client/char/cli/chcliapi.h"
#include "client/cinematic/cinematiccli.h"
#include "engine/frame/frame.h"

using IAgentView::ActionChar;
using IAgentView::CTrigger;
using IAgentView::EffectChar;

namespace {

// Passed as the duration where no time is given for a sequence. The cast end instead passes the
// duration its trigger carries.
const float NO_DURATION = std::numeric_limits<float>::infinity();

const uint32_t ANIM_FIDGET_ALERT = 7;
const uint32_t ANIM_IDLE_VARIANT = 12;
const uint32_t ANIM_EMOTE_LOOP = 13;
const uint32_t ANIM_SCRIPT_LOOP = 60;
// OnSequenceEnd leaves a fidget by subtracting 4 from its number, so 6 returns to 2 and 7 to 3.
// The values of the fidgets cannot be changed without that step.
const uint32_t ANIM_FIDGET = 6;

// The cast's loop follows its start unless something above the start has taken over (the start
// itself has priority 513).
const uint32_t PRIORITY_CAST_LOOP_MAX = 513;
// The cast end gives way to an animation whose priority is above 513, which then plays on
// undisturbed.
const uint32_t PRIORITY_CAST_END_MAX = 513;

// A damage effect's flags word, and its flag of a blow that kills.
const uint32_t DAMAGE_FLAGS = 4;
const uint32_t DAMAGE_FATAL = 0x10000;
// The impact sound a weapon model plays at its strike.
const uint32_t WEAPON_SOUND_SIZE = 5;
// The end of a strike shows no second flinch.
const uint32_t HELD_END_REACTION = 0x10000;

// The swing model.
const uint32_t SWING_FILE_ID = 8502;

// The held strike's second argument: animation in bits 24..31 (attacks) or 16..23 (skills), the
// override bit 23 or 24, the streak class of an attack in bits 16..22, the sequence index below.
struct HeldStrike {
    uint32_t animation;
    // Whether the strike was packed for the override animation data. PlayHeldStrike compares it
    // with the present state before it uses the stored key and index.
    bool overrideBit;
    uint32_t streakClass;
};

// Unpacks the word that CharTriggerArgB reads. For the main follow-up, 0x2A850003 gives animation
// 0x2A (42), override bit set and streak class 5; the low 3 is the sequence index, which
// PlayHeldStrike reads itself.
HeldStrike HeldStrikeOf(uint32_t kind, uint32_t b) {
    if (kind == CHAR_TRIGGER_MAIN_FOLLOW_UP)
        return {b >> 24, (b >> 23 & 1) != 0, b >> 16 & 0x7F};
    // Here 0x012A0003 gives animation 42 with the override bit set. The streak class is 0, so
    // PlayHeldStrike ends such a strike without a streak.
    return {b >> 16 & 0xFF, (b >> 24 & 1) != 0, 0};
}

// Reads the low 32 bits as the bit pattern of a float, not as a number to convert: 0x3F800000
// gives 1.0. The copy through memcpy keeps clear of the aliasing rules a pointer cast would break.
float FloatOf(uintptr_t word) {
    uint32_t bits = uint32_t(word);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// The range test keeps a value outside the animation table away from the lookup. Such a value
// counts as priority 0 and so passes both cast limits.
uint32_t PriorityOf(uint32_t animation) {
    return animation < CHAR_ANIMATIONS ? CharAnimGetInfo(animation)->priority : 0;
}

}  // namespace

// Gives the m_animState bit that stands for a waiting trigger of this kind. Kinds without one give
// 0, so OnTrigger's clearing then changes nothing.
uint32_t CharTriggerStateBits(uint32_t kind) {
    switch (kind) {
    case CHAR_TRIGGER_SEQUENCE_END:
        return CHAR_ANIM_END_PENDING;
    case CHAR_TRIGGER_MAIN_FOLLOW_UP:
        return CHAR_ANIM_MAIN_FOLLOW_UP;
    case CHAR_TRIGGER_OFF_FOLLOW_UP:
        return CHAR_ANIM_OFF_FOLLOW_UP;
    case CHAR_TRIGGER_FOOTSTEP:
        return CHAR_ANIM_FOOTSTEP_PENDING;
    default:
        return 0;
    }
}

// For the follow-up and link fade kinds the owner field carries a packed number in place of a
// pointer, so it must not be dereferenced there. Only its low 32 bits are kept.
uint32_t CharTriggerArgB(const CTrigger* trigger) {
    return uint32_t(reinterpret_cast<uintptr_t>(trigger->owner));
}

void CCharView::OnTrigger(CTrigger* trigger) {
    // The bit stays while another trigger of the same type is pending. It is cleared before the
    // switch, so that a handler which sets it afresh does not lose it again.
    if (!HasPendingTrigger(trigger->type, trigger))
        m_animState &= ~CharTriggerStateBits(trigger->type);
    switch (trigger->type) {
    case CHAR_TRIGGER_ALERT_END:
        LeaveAlert(true);
        break;
    case CHAR_TRIGGER_SWING:
        AttachLinkObjectId(LINK_KIND_SWING, 0, SWING_FILE_ID, LINK_ONCE);
        break;
    case CHAR_TRIGGER_SEQUENCE_END:
        OnSequenceEnd(uint32_t(trigger->value));
        break;
    case CHAR_TRIGGER_MAIN_FOLLOW_UP:
    case CHAR_TRIGGER_OFF_FOLLOW_UP:
        PlayHeldStrike(trigger);
        break;
    case CHAR_TRIGGER_HIT_POINT:
        OnHitPoint(trigger);
        break;
    case CHAR_TRIGGER_HELD_END:
        OnHeldEnd(trigger);
        break;
    case CHAR_TRIGGER_CAST_RELEASE:
        OnReleaseTrigger(trigger);
        break;
    case CHAR_TRIGGER_IDLE:
        PlayIdleVariation();
        break;
    case CHAR_TRIGGER_FOOTSTEP:
        Footstep(uint32_t(trigger->value));
        break;
    case CHAR_TRIGGER_HIT_FLASH_END:
        StopHitFlash();
        break;
    case CHAR_TRIGGER_KEY_RELEASE:
        FinishHeldActions(trigger);
        break;
    case CHAR_TRIGGER_PICK_UP:
        AvItemFinishPickUps(m_agentId);
        break;
    case CHAR_TRIGGER_IMPACT_SOUND:
        // Render stores this flag, so a character that was culled or had no model in its last
        // Render makes no impact sound.
        if (m_flags & VIEW_FLAG_DRAWN)
            PlayWeaponSound();
        break;
    case CHAR_TRIGGER_CAST_TIME:
        // Acts only while the cast is still on and nothing of higher priority has taken over. The
        // trigger's value holds the duration as float bits. If no cast end sequence can be
        // resolved, the default idle replaces the cast's animation.
        if ((m_animState & CHAR_ANIM_CASTING) && PriorityOf(m_animation) <= PRIORITY_CAST_END_MAX) {
            uint32_t key = 0;
            int32_t index = -1;
            if (ResolveAnimation(CHAR_ANIM_CAST_END, &key, &index))
                PlayAnimation(CHAR_ANIM_CAST_END, key, index, FloatOf(trigger->value));
            else
                PlayAnim(GetDefaultIdle());
        }
        break;
    case CHAR_TRIGGER_LINK_FADE:
        EndFadingLinkObject(int32_t(trigger->value), int32_t(CharTriggerArgB(trigger)));
        break;
    default:
        break;
    }
}

// Chooses by the animation that ended, which the trigger carries, and not by m_animation, which
// may have moved on. Loops start again, single animations fall back to a stand or idle, and a
// number in none of the cases or ranges starts nothing.
void CCharView::OnSequenceEnd(uint32_t animation) {
    switch (animation) {
    case 0:
    case 1:
    case CHAR_ANIM_STANDING:
        PlayAnim(animation);
        return;
    case CHAR_ANIM_STANDING_ALERT:
        // The low three random bits give 0 to 7, and 0 to 4 choose the fidget: five times in
        // eight. Once the alert is over, the default idle follows instead.
        if (m_viewFlags & CHAR_VIEW_ALERT)
            PlayAnim((RandomGet() & 7) < 5 ? ANIM_FIDGET_ALERT : CHAR_ANIM_STANDING_ALERT);
        else
            PlayAnim(GetDefaultIdle());
        return;
    case 4:
    case 5:
    case ANIM_FIDGET:
    case ANIM_FIDGET_ALERT:
        // Each fidget lies four above the animation it varies: 4 returns to 0, 5 to 1.
        PlayAnim(animation - 4);
        return;
    case ANIM_IDLE_VARIANT:
    case CHAR_ANIM_CAST_END:
    case 59:
        PlayAnim(GetDefaultIdle());
        return;
    case ANIM_EMOTE_LOOP:
    case ANIM_SCRIPT_LOOP:
        // Hands back the current key and index, so the loop keeps the same sequence instead of
        // having a new one picked.
        PlayAnimation(animation, m_seqId, m_seqIndex, NO_DURATION);
        return;
    case CHAR_ANIM_CAST_START: {
        uint32_t key = 0;
        int32_t index = -1;
        if (PriorityOf(m_animation) <= PRIORITY_CAST_LOOP_MAX && ResolveAnimation(CHAR_ANIM_CAST_LOOP, &key, &index))
            PlayAnimation(CHAR_ANIM_CAST_LOOP, key, index, NO_DURATION);
        return;
    }
    case CHAR_ANIM_CAST_LOOP:
        PlayAnim(CHAR_ANIM_CAST_LOOP);
        return;
    case CHAR_ANIM_DYING:
        // The death has been shown, so what is left in the action queue is finished now. The loop
        // ends only because FinishAction takes the head off the queue.
        while (ActionChar* action = m_actionQueue.Head())
            FinishAction(action);
        if (m_viewFlags & CHAR_VIEW_CONTROLLED)
            FrameBroadcast(UI_MSG_AGENT_DEATH_SHOWN, nullptr, 0);
        return;
    default:
        break;
    }
    if ((animation >= 17 && animation <= 20) || (animation >= 24 && animation <= 30)) {
        // Walks and runs loop on: the same sequence from its start, the animation unchanged.
        m_viewFlags |= CHAR_VIEW_RESTART_SEQUENCE;
        StartSequence(m_seqId, m_seqIndex, NO_DURATION);
    } else if (animation >= 35 && animation <= 40) {
        // Plays the view's current animation, which need not be the one that ended.
        PlayAnim(m_animation);
    } else if (animation >= 41 && animation <= 52) {
        // The alert is entered before the stand animation is asked for, so that the choice can
        // take it into account.
        EnterAlert();
        PlayAnim(GetStandAnimation());
    } else if ((animation >= 8 && animation <= 11) || (animation >= 14 && animation <= 16) || animation == 33 ||
               animation == 34 || animation == 55) {
        PlayAnim(GetStandAnimation());
    }
}

void CCharView::PlayHeldStrike(CTrigger* trigger) {
    uint32_t b = CharTriggerArgB(trigger);
    HeldStrike strike = HeldStrikeOf(trigger->type, b);
    if (strike.animation >= CHAR_ANIMATIONS)
        return;
    // The stored key and index are used only if the view has an override now exactly when the
    // strike was packed with one. After a transformation or its end they would belong to other
    // animation data, so PlayAnim gets just the animation number.
    if (strike.overrideBit == (m_animDataOverride != nullptr)) {
        uint32_t key = uint32_t(trigger->value);
        // A strike held back without a sequence of its own carries index 0xFFFF (-1).
        bool sequence = key && key != CHAR_ANIM_KEY_NONE && (b & 0xFFFF) != 0xFFFF;
        PlayAnimation(strike.animation, key, sequence ? int32_t(b & 0xFFFF) : -1, NO_DURATION);
    } else {
        PlayAnim(strike.animation);
    }
    if (!strike.streakClass || !(m_flags & VIEW_FLAG_DRAWN))
        return;
    double now = TriggerGetClock();
    // A hit point's queue priority is its due time on the trigger clock. The first unfired one
    // still ahead in list order sets the streak's length: due at 12.5 with the clock at 12.2, it
    // lasts 0.3.
    for (CTrigger* hit = m_triggerList.Head(); hit; hit = m_triggerList.Next(hit)) {
        if (hit->type != CHAR_TRIGGER_HIT_POINT || hit->fired || !(hit->queueLink.m_priority > now))
            continue;
        WeaponStreak(strike.streakClass, float(hit->queueLink.m_priority - now));
        return;
    }
}

void CCharView::OnHitPoint(CTrigger* trigger) {
    m_animState &= ~CHAR_ANIM_QUEUE_WAITS;
    bool held = false;
    // Takes the head anew each time, since FinishAction removes the action and a kept position
    // would be lost.
    while (ActionChar* action = trigger->actions.Head()) {
        held = true;
        switch (action->code) {
        case ACTION_HOLD_RELEASE:
            DetachLinkObject(LINK_KIND_SWING, 0);
            break;
        case ACTION_PROJECTILE:
            LaunchProjectile(action);
            break;
        case ACTION_HOLD_RELEASE_NOTIFY:
        case ACTION_HOLD_HIT_NOTIFY: {
            // Must be filled inside the loop: m_skillId may be zeroed right after it.
            uint32_t message[2] = {m_agentId, m_skillId};
            FrameBroadcast(UI_MSG_SKILL_ACTIVATION_DONE, message, 0);
            break;
        }
        case ACTION_HOLD_END:
        case ACTION_HOLD_END2:
            ASSERT_MSG(false, "held-end action on a hit-point trigger");
            break;
        default:
            break;
        }
        // The effects go first, because they are reached through the action that FinishAction
        // ends.
        ReleaseActionEffects(action);
        FinishAction(action);
    }
    // With a held end still pending the strike is not over, and OnHeldEnd clears the skill and
    // streak class later. A trigger that held no action leaves them alone.
    if (held && !HasPendingTrigger(CHAR_TRIGGER_HELD_END)) {
        m_skillId = 0;
        m_streakClass = 0;
    }
}

void CCharView::OnHeldEnd(CTrigger* trigger) {
    // The value is the agent ReactToHeldDamage stored when the blow was released. Zero, or an
    // agent whose view is gone, skips the reaction.
    if (CCharView* victim = trigger->value ? AvCharViewOf(AgentId(trigger->value)) : nullptr)
        HitReaction(victim, HELD_END_REACTION, 0);
    m_animState &= ~CHAR_ANIM_QUEUE_WAITS;
    if (FinishHeldActions(trigger)) {
        m_skillId = 0;
        m_streakClass = 0;
    }
}

// Hands the actions on to the hit point instead of finishing them. The reaction to their damage
// must come first, as it reads the list that the loop below empties.
void CCharView::OnReleaseTrigger(CTrigger* trigger) {
    if (m_flags & VIEW_FLAG_DRAWN)
        ReactToHeldDamage(trigger);
    if (trigger->actions.IsEmpty())
        return;
    CTrigger* hitPoint = FindTrigger(CHAR_TRIGGER_HIT_POINT);
    // Without a hit point to move to, the actions would have no trigger left to finish them.
    if (!hitPoint)
        hitPoint = AddTrigger(CHAR_TRIGGER_HIT_POINT, 0);
    while (ActionChar* action = trigger->actions.Head()) {
        action->triggerLink.Unlink();
        hitPoint->actions.Link(action);
    }
}

// Shows the victim's reaction ahead of the effects themselves. Across all held actions the last
// damage effect found is the one used, while a death in any of them makes it fatal.
void CCharView::ReactToHeldDamage(CTrigger* trigger) {
    EffectChar* damage = nullptr;
    bool fatal = false;
    for (ActionChar* action = trigger->actions.Head(); action; action = trigger->actions.Next(action)) {
        for (EffectChar* effect = action->effects.Head(); effect; effect = action->effects.Next(effect)) {
            if (effect->code == CHAR_EFFECT_DAMAGE)
                damage = effect;
            else if (effect->code == CHAR_EFFECT_CAST_TIME ||
                     (effect->code == CHAR_EFFECT_STATUS && (effect->arg[0] & CHAR_STATUS_DEAD)))
                fatal = true;
        }
    }
    if (!damage)
        return;
    // Must precede HitReaction, which is given this flags word.
    if (fatal)
        damage->arg[DAMAGE_FLAGS] |= DAMAGE_FATAL;
    if (CCharView* victim = AvCharViewOf(damage->agentId))
        HitReaction(victim, damage->arg[DAMAGE_FLAGS], 0);
    // Tells OnHeldEnd whom the blow struck.
    if (CTrigger* end = FindTrigger(CHAR_TRIGGER_HELD_END))
        end->value = damage->agentId;
    // Set last, so HitReaction above gets the word without it; the mark stays on the effect for
    // when it is played.
    damage->arg[DAMAGE_FLAGS] |= CHAR_DAMAGE_REACTED;
}

// Returns whether the trigger held any action. OnHeldEnd needs this to decide on clearing the
// skill; the key release ignores it.
bool CCharView::FinishHeldActions(CTrigger* trigger) {
    bool held = false;
    while (ActionChar* action = trigger->actions.Head()) {
        held = true;
        ReleaseActionEffects(action);
        FinishAction(action);
    }
    return held;
}

// Plays the target's effects in the order they were queued. With A, B, E, F, G queued, E released
// here, and only G of the last two tied to an action, it plays A, B, E and F and leaves G for its
// own action. Agent 0 stands for the preview view.
void CCharView::ReleaseActionEffects(ActionChar* action) {
    while (EffectChar* effect = action->effects.Head()) {
        CCharView* view = effect->agentId ? AvCharViewOf(effect->agentId) : AvCharPreview();
        if (!view) {
            // With no view to show it, the effect leaves both lists before it is freed; otherwise
            // they would keep a dangling link.
            effect->queueLink.Unlink();
            effect->effectLink.Unlink();
            EffectCharFree(effect);
            continue;
        }
        // A blow whose effects kill: the damage before a death is marked fatal.
        EffectChar* damage = nullptr;
        bool death = false;
        // Looks only at the effects ahead of this one, and before any is played, because playing
        // takes them off the queue.
        for (EffectChar* e = view->m_effectQueue.Head(); e && e != effect; e = view->m_effectQueue.Next(e)) {
            if (e->code == CHAR_EFFECT_DAMAGE)
                damage = e;
            else if (e->code == CHAR_EFFECT_CAST_TIME || (e->code == CHAR_EFFECT_STATUS && (e->arg[0] & CHAR_STATUS_DEAD)))
                death = true;
        }
        if (damage && death)
            damage->arg[DAMAGE_FLAGS] |= DAMAGE_FATAL;
        EffectChar* head = nullptr;
        while ((head = view->m_effectQueue.Head()) && head != effect)
            view->PlayEffect(head);
        if (head)
            view->PlayEffect(head);
        else
            EffectCharFree(effect);
        // Effects without an action have nothing else to release them, so they follow at once, up
        // to the first that waits for an action.
        while (EffectChar* next = view->m_effectQueue.Head()) {
            if (next->action)
                break;
            view->PlayEffect(next);
        }
    }
}

// Starts a variation of the animation now playing: 0 goes to 4, 1 to 5, standing to an idle key or
// the fidget. OnSequenceEnd brings the character back. During a cinematic it returns without
// arming the timer again.
void CCharView::PlayIdleVariation() {
    if (CinematicCliIsRunning())
        return;
    switch (m_animation) {
    case 1:
        PlayAnim(5);
        break;
    case 0:
        PlayAnim(4);
        break;
    case CHAR_ANIM_STANDING:
        if (!PlayIdleKey())
            PlayAnim(ANIM_FIDGET);
        break;
    default:
        break;
    }
    // Armed even if nothing was played, so the next variation still gets its chance.
    ArmIdleTimer();
}

void CCharView::PlayWeaponSound() {
    HModel weapon = m_itemClass[0] != '.' && m_composite ? CompositeGetLinkModel(m_composite, 0) : nullptr;
    HModel model = weapon ? weapon : m_model;
    HandleCloseSafe(AvSoundPlayModelSound(model, WEAPON_SOUND_SIZE, m_position, (m_viewFlags & CHAR_VIEW_CONTROLLED) != 0));
    // Only the weapon's handle was obtained here; m_model belongs to the view and stays open, even
    // when it was the model used.
    HandleCloseSafe(weapon);
}

// Returns false when no idle key can be played, and the caller then falls back to the fidget.
bool CCharView::PlayIdleKey() {
    CharAnimData* data = ActiveAnimData();
    if (!data || !m_model || !(ClassFlags() & CLASS_FLAG_IDLE_KEYS))
        return false;
    uint32_t key = CharAnimRandomIdle(data);
    if (key == CHAR_ANIM_KEY_NONE)
        return false;
    int32_t index = AvSeqPick(m_model, key, 0);
    // The record lists the keys the model had when it was built; a key it lost plays the fidget.
    if (index < 0)
        return false;
    // Played under number 12 whatever the key, so that OnSequenceEnd goes on to the default idle.
    PlayAnimation(ANIM_IDLE_VARIANT, key, index, NO_DURATION);
    return true;
}

// Implements the effect queue of avcharview.h: effects queued behind the open action wait for it;
// played, they bring the visible data in step with the pending data. What an effect shows beyond
// the data (floating numbers, ghosts, sounds) comes with the views' effects.
#include <cstring>

#include "agentview/avcharview.h"
#include "agentview/avmanager.h"
#include "agentview/avmapinfo.h"
#include "agentview/avmusic.h"
#include "base/rtl/log.h"
#include "char/cli/chcliapi.h"
#include "engine/frame/frame.h"
#include "mission/missioncli.h"

using IAgentView::ActionChar;
using IAgentView::EffectChar;

namespace {

// Effects are queued on a character view, applied to its visible data and then freed. QueueEffect
// ties a new effect to the open action if it finds that action in its owner's queue, and the
// effect then sits on two lists. PlayDueEffects plays from the head and stops at the first tied
// effect, while PlayAllEffects ignores the ties. Both go through PlayEffect, which frees the
// effect at its end, so a caller must not touch it afterwards.
enum : int32_t {
    EFFECT_DAMAGE = 2,
    EFFECT_UI_MARK = 3,
    EFFECT_LEVEL = 6,
    EFFECT_RELATION = 8,
    EFFECT_STAT_CHANGE = 11,
    EFFECT_STAT_VALUE = 12,
    EFFECT_STAT_MAX = 14,
    EFFECT_STAT_RATE2 = 15,
    EFFECT_ENERGY_DELTA = 16,
    EFFECT_STATUS_NOW = 17,
    EFFECT_STATUS = 18,
    EFFECT_CAST_TIME = 19,
};

// Status bits with a presentation of their own: a model effect, the seated and the two idle
// stances, each entered and left by an animation, and the held items' override codes and stow bit.
const uint32_t STATUS_SEATED = 0x1000;
const uint32_t STATUS_IDLE_STANDING = 0x2000;
const uint32_t STATUS_IDLE_NEUTRAL = 0x4000;
const uint32_t STATUS_STOWED = 0x8000;
// Covers bits 16 to 30; bit 31 is left out, so a change there alone does not refresh the held
// items.
const uint32_t STATUS_HELD_OVERRIDES = 0x7FFF0000;
const uint32_t ANIM_SIT_DOWN = 14;
const uint32_t ANIM_STAND_UP = 16;
const uint32_t ANIM_ENTER_STANDING = 10;
const uint32_t ANIM_LEAVE_STANDING = 11;
const uint32_t ANIM_ENTER_NEUTRAL = 8;
const uint32_t ANIM_LEAVE_NEUTRAL = 9;

const uint32_t DAMAGE_NO_CHANGE = 2;
const uint32_t DAMAGE_REACTED = 0x20000;
// The attacker's hit reaction: without sound for a held hit that notifies, with the damage type
// of a key action.
const int32_t ACTION_WAIT_KEY = 12;
const int32_t ACTION_HOLD_HIT_NOTIFY = 22;
const uint32_t HIT_SILENT = 0x40000;
const uint32_t HIT_KEY_ACTION = 0x80000;
const uint32_t STAT_CHANGE_NO_DELTA = 1;

// Effect arguments are raw words, so the bits are copied, not converted: 0x3F800000 gives 1.0f,
// where a cast would give about a billion.
float FloatOf(uint32_t word) {
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

// Both links must come off before the memory goes, or the view's queue and the action's list would
// keep a pointer to a freed effect.
void FreeEffect(EffectChar* effect) {
    effect->queueLink.Unlink();
    effect->effectLink.Unlink();
    EffectCharFree(effect);
}

}  // namespace

EffectChar* CCharView::QueueEffect(int32_t code) {
    EffectChar* effect = EffectCharCreate();
    effect->code = code;
    effect->agentId = m_agentId;
    effect->action = nullptr;
    // Arguments that are not filled in later read as 0, and as 0.0f through FloatOf.
    std::memset(effect->arg, 0, sizeof(effect->arg));
    m_effectQueue.Link(effect);
    AgentId openAgent = 0;
    int32_t openCode = 0;
    AvCharGetOpenAction(&openAgent, &openCode);
    CCharView* owner = openAgent ? AvCharViewOf(openAgent) : nullptr;
    if (!owner)
        return effect;
    // The search runs from the tail, so of several actions with the open code the one nearest the
    // tail gets the effect. If none matches, the effect stays untied and does not wait.
    for (ActionChar* action = owner->m_actionQueue.Tail(); action; action = owner->m_actionQueue.Prev(action)) {
        if (action->code == openCode) {
            effect->action = action;
            action->effects.Link(effect);
            break;
        }
    }
    return effect;
}

void CCharView::PlayEffect(EffectChar* effect) {
    const uint32_t* arg = effect->arg;
    // An index out of range falls back to health, which keeps the array accesses below in bounds.
    // For codes whose first argument is no stat, such as EFFECT_LEVEL, the result goes unused.
    uint32_t stat = arg[0] < AV_CHAR_STATS ? arg[0] : AV_CHAR_STAT_HEALTH;
    bool dead = m_dataVisible.TestStatus(CHAR_STATUS_DEAD);
    switch (effect->code) {
    case EFFECT_DAMAGE:
        // A dead character's health stays put, but the alert and the attacker's reaction below
        // still follow.
        if (!(arg[4] & DAMAGE_NO_CHANGE) && !dead)
            m_dataVisible.stat[AV_CHAR_STAT_HEALTH].Add(FloatOf(arg[2]));
        EnterAlert();
        ReactToBlow(effect);
        break;
    case EFFECT_STAT_CHANGE:
        if (!(arg[5] & STAT_CHANGE_NO_DELTA) && !(stat == AV_CHAR_STAT_HEALTH && dead))
            m_dataVisible.stat[stat].Add(FloatOf(arg[3]));
        // The sign comes from argument 2, while the amount added above is argument 3, so a health
        // loss alerts the character even when no delta is applied.
        if (stat == AV_CHAR_STAT_HEALTH && FloatOf(arg[2]) < 0)
            EnterAlert();
        break;
    case EFFECT_UI_MARK: {
        m_uiMark = uint8_t(arg[0]);
        uint32_t message[2] = {m_agentId, arg[0]};
        FrameBroadcast(UI_MSG_AGENT_UI_MARK, message, 0);
        break;
    }
    case EFFECT_LEVEL: {
        m_dataVisible.level = uint8_t(arg[0]);
        uint32_t message[2] = {m_agentId, arg[0]};
        FrameBroadcast(UI_MSG_AGENT_LEVEL, message, 0);
        break;
    }
    case EFFECT_RELATION:
        m_relation = uint8_t(arg[0]);
        break;
    case EFFECT_STAT_VALUE:
        m_dataVisible.stat[stat].value = FloatOf(arg[1]);
        m_dataVisible.stat[stat].rate = FloatOf(arg[2]);
        break;
    case EFFECT_STAT_MAX:
        // For the dead the maximum is stored directly, without going through SetMax.
        if (dead)
            m_dataVisible.stat[stat].max = arg[1];
        else
            m_dataVisible.stat[stat].SetMax(arg[1]);
        if (AvMapGetKind() == MISSION_MAP_OUTPOST)
            m_dataVisible.stat[stat].value2 = 1;
        break;
    case EFFECT_STAT_RATE2:
        m_dataVisible.stat[stat].rate2 = FloatOf(arg[1]);
        break;
    case EFFECT_ENERGY_DELTA:
        m_dataVisible.stat[AV_CHAR_STAT_ENERGY].Add(FloatOf(arg[1]));
        break;
    case EFFECT_STATUS_NOW:
    case EFFECT_STATUS: {
        uint32_t status = arg[0];
        uint32_t visible = m_dataVisible.status;
        // This leaves only the switch, so an effect that changes nothing still reaches FreeEffect.
        if (status == visible)
            break;
        // Exclusive or leaves the bits that differ: 0x1000 against 0x3000 gives 0x2000. The mask
        // keeps unreported bits from causing a broadcast.
        uint32_t changed = (visible ^ status) & AV_CHAR_STATUS_REPORTED;
        if (((visible ^ status) & CHAR_STATUS_MARKED) && m_model) {
            if (status & CHAR_STATUS_MARKED)
                ModelEffectAdd(m_model, CHAR_MODEL_EFFECT_MARKED);
            else
                ModelEffectRemove(m_model, CHAR_MODEL_EFFECT_MARKED);
        }
        // Runs while m_dataVisible still holds the old status; the new one is stored just below,
        // before ShowStatusChange starts animations that may depend on it.
        if ((visible ^ status) & CHAR_STATUS_DEAD)
            OnStatusChanged(status);
        m_dataVisible.status = status;
        ShowStatusChange(visible, status);
        if (changed) {
            uint32_t message[3] = {m_agentId, status & AV_CHAR_STATUS_REPORTED, changed};
            FrameBroadcast(UI_MSG_AGENT_EFFECTS_CHANGED, message, 0);
        }
        break;
    }
    case EFFECT_CAST_TIME:
        PlayCastTime(FloatOf(arg[0]));
        break;
    default:
        // Auras, shakes, floating texts, hit results and effect models show nothing until the
        // views' effects exist.
        break;
    }
    // Every case breaks out to this point, so the effect is released exactly once, whatever its
    // code.
    FreeEffect(effect);
}

// Several bits may change at once, and each PlayAnim replaces the animation before it, so the last
// one started stays. Going from 0x1000 to 0x2000 first stands the character up, unless
// CHAR_VIEW_SEATED is set, and then enters the standing idle.
void CCharView::ShowStatusChange(uint32_t before, uint32_t after) {
    uint32_t changed = before ^ after;
    if (changed & STATUS_SEATED) {
        if (after & STATUS_SEATED)
            PlayAnim(ANIM_SIT_DOWN);
        else if (!(m_viewFlags & CHAR_VIEW_SEATED))
            PlayAnim(ANIM_STAND_UP);
    }
    if (changed & STATUS_IDLE_STANDING)
        PlayAnim(after & STATUS_IDLE_STANDING ? ANIM_ENTER_STANDING : ANIM_LEAVE_STANDING);
    if (changed & STATUS_IDLE_NEUTRAL)
        PlayAnim(after & STATUS_IDLE_NEUTRAL ? ANIM_ENTER_NEUTRAL : ANIM_LEAVE_NEUTRAL);
    if (changed & STATUS_HELD_OVERRIDES)
        ShowHeldItems();
    if (changed & STATUS_STOWED)
        ShowStowedItem();
}

// Called on the view that was hit. The attacker is known only through the action the effect is
// tied to, so an untied effect causes no reaction.
void CCharView::ReactToBlow(const EffectChar* damage) {
    CCharView* attacker = damage->action ? AvCharViewOf(damage->action->agentId) : nullptr;
    if (!attacker)
        return;
    attacker->EnterAlert();
    // True when exactly one of the two is a party member; blows within the party, or between two
    // outsiders, leave the timer alone.
    if (((attacker->m_viewFlags ^ m_viewFlags) & CHAR_VIEW_PARTY_MEMBER) != 0)
        AvMusicResetBattleTimer();
    uint32_t flags = damage->arg[4];
    // Tested only now, so a blow already reacted to still alerts the attacker and resets the music
    // timer.
    if (flags & DAMAGE_REACTED)
        return;
    uint32_t argument = 0;
    if (damage->action->code == ACTION_HOLD_HIT_NOTIFY)
        flags |= HIT_SILENT;
    if (damage->action->code == ACTION_WAIT_KEY) {
        flags |= HIT_KEY_ACTION;
        argument = damage->action->arg[1];
    }
    attacker->HitReaction(this, flags, argument);
}

void CCharView::PlayDueEffects() {
    // The loop advances because PlayEffect frees the head, which unlinks it.
    while (EffectChar* effect = m_effectQueue.Head()) {
        // Untied effects behind a tied one wait as well, which keeps the effects in queue order.
        if (effect->action)
            break;
        PlayEffect(effect);
    }
    if (!m_charData)
        return;
    // The visible value2 is the smaller of the pending value and value2: 0.4 and 0.6 give 0.4. It
    // is refreshed even when no effect was due.
    for (uint32_t stat = 0; stat < AV_CHAR_STATS; ++stat) {
        const CharStat& pending = m_charData->stat[stat];
        m_dataVisible.stat[stat].value2 = pending.value < pending.value2 ? pending.value : pending.value2;
    }
}

void CCharView::PlayAllEffects() {
    while (EffectChar* effect = m_effectQueue.Head())
        PlayEffect(effect);
}

// Drops the queue without applying it, so the visible data does not receive these changes.
void CCharView::FreeEffects() {
    while (EffectChar* effect = m_effectQueue.Head())
        FreeEffect(effect);
}

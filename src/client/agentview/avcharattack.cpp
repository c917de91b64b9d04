// Implements the strikes of avcharview.h: an attack's sequence timed so that its hit event falls
// at a fixed fraction of the attack interval, with the triggers of its moments.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/rtl/log.h"
#include "base/rtl/random.h"
#include "client/agentview/avcharconst.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avseq.h"
#include "client/agentview/avsound.h"
#include "client/agentview/avstreak.h"

using IAgentView::ActionChar;

namespace {

// The sequence event that ends a strike.
const uint32_t EVENT_END = 21;
// A sequence without a hit event hits at once.
const float HIT_WITHOUT_EVENT = 0.001f;
// The hit point's place in the interval, for a plain and for a slow (flagged) strike.
const float HIT_FRACTION = 0.5f;
const float HIT_FRACTION_SLOW = 0.4f;
const float SLOW_END_FRACTION = 0.3f;
const float SLOW_INTERVAL = 1.25f;
// The impact sound comes this long before the hit point, the release a little after it; a
// sequence whose hit event is at most this much early is slowed down instead of held back.
const float IMPACT_LEAD = 0.1f;
const float RELEASE_AFTER_IMPACT = 0.05f;
const float HIT_TOLERANCE = 0.05f;
const float END_SOUND_LEAD = 0.05f;

const uint32_t ANIM_READY = 35;
const uint32_t ANIM_ATTACK_VARIANT = 43;
const uint32_t ANIM_ATTACK_ALTERNATE = 44;
const uint32_t ANIM_STATE_ALTERNATE = 0x20;
const uint32_t STREAK_DEFAULT = 1;
// Main-hand item classes: those whose strikes shoot (one of them at its sequence's release event),
// and those whose strikes streak in their own class under the off-hand override code below.
const uint8_t ITEM_CLASS_RELEASED_SHOT = 5;
const uint8_t ITEM_CLASS_SHOT = 28;
const uint8_t ITEM_CLASS_STREAK_9 = 35;
const uint8_t ITEM_CLASS_STREAK_10 = 27;
const uint8_t ITEM_CLASS_OWN_PROJECTILE = 36;
const uint8_t ITEM_CLASS_STREAK_11 = 15;
const uint32_t OFF_HAND_CODE_CLASS_STREAKS = 2;
const uint32_t EVENT_RELEASE = 19;

// Hit reaction flags: a heavy blow (the other impact flavour) and no flinch.
const uint32_t HIT_HEAVY = 0x1;
const uint32_t HIT_NO_FLINCH = 0x10000;
// Ranged attacks by the controlled character sound from this distance.
const float RANGED_DISTANCE = 2000.0f;
// The attachment slots an impact strikes, by weight.
const uint32_t IMPACT_SLOTS[8] = {2, 2, 2, 3, 3, 4, 5, 6};
const uint32_t ANIM_FLINCH = 53;
const uint32_t ANIM_FLINCH_NEUTRAL = 54;
const uint32_t STATUS_FLINCH_NEUTRAL = 0x4000;
// The priority a cast must stay under.
const uint32_t CAST_PRIORITY_BELOW = 514;
// Contact ghost kinds of a light and a heavy blow.
const uint32_t CONTACT_LIGHT = 0;
const uint32_t CONTACT_HEAVY = 2;

float EventTime(HModel model, int32_t index, uint32_t event) {
    return model ? AvSeqGetEventTime(model, index, event) : std::numeric_limits<float>::infinity();
}

}  // namespace

CharStrike CCharView::PlayStrike(uint32_t animation, uint32_t key, int32_t index, bool slow, float interval,
                                 uint32_t streakClass, uint32_t projectileClass, uint32_t* projectileSlot) {
    float hit = EventTime(m_model, index, EVENT_HIT);
    if (!std::isfinite(hit))
        hit = HIT_WITHOUT_EVENT;
    float spark = std::numeric_limits<float>::infinity();
    uint8_t mainClass = m_itemClass[0];
    if (mainClass == ITEM_CLASS_RELEASED_SHOT || mainClass == ITEM_CLASS_SHOT) {
        if (projectileSlot)
            *projectileSlot = projectileClass;
        if (mainClass == ITEM_CLASS_RELEASED_SHOT)
            spark = EventTime(m_model, index, EVENT_RELEASE);
    }
    float hitPoint = interval * (slow ? HIT_FRACTION_SLOW : HIT_FRACTION);
    float impact = hitPoint - IMPACT_LEAD;
    float end = EventTime(m_model, index, EVENT_END);
    if (!std::isfinite(end) && slow)
        end = hitPoint + SLOW_END_FRACTION * interval;
    CharStrike strike = {interval, hitPoint};
    if (hitPoint <= hit + HIT_TOLERANCE) {
        float ratio = hitPoint / hit;
        strike.duration = (m_model ? AvSeqGetDuration(m_model, index) : 1.0f) * ratio;
        spark *= ratio;
        end *= ratio;
        PlayAnimation(animation, key, index, strike.duration);
        if (streakClass)
            WeaponStreak(streakClass, hitPoint);
    } else {
        float hold = hitPoint - hit;
        spark += hold;
        end += hold;
        PlayAnim(ANIM_READY);
        uint32_t held = ((m_animDataOverride ? 0x80u : 0u) | animation << 8 | (streakClass & 0x7F)) << 16 |
                        (uint32_t(index) & 0xFFFF);
        AddTrigger(CHAR_TRIGGER_MAIN_FOLLOW_UP, hold, key, held);
    }
    AddTrigger(CHAR_TRIGGER_IMPACT_SOUND, impact);
    AddTrigger(CHAR_TRIGGER_CAST_RELEASE, impact + RELEASE_AFTER_IMPACT);
    AddTrigger(CHAR_TRIGGER_HIT_POINT, hitPoint);
    if (std::isfinite(spark))
        AddTrigger(CHAR_TRIGGER_SWING, spark);
    if (std::isfinite(end)) {
        AddTrigger(CHAR_TRIGGER_IMPACT_SOUND, std::max(end - END_SOUND_LEAD, 0.0f));
        AddTrigger(CHAR_TRIGGER_HELD_END, end);
    }
    return strike;
}

float CCharView::StrikeInterval(float base, int32_t index, bool slow) const {
    if (base > 0)
        return m_attackModifier * base * (slow ? SLOW_INTERVAL : 1.0f);
    // No timing has come yet: the interval that puts the hit point on the sequence's own hit
    // event plays the sequence at its own speed.
    float hit = EventTime(m_model, index, EVENT_HIT);
    return (std::isfinite(hit) ? hit : HIT_WITHOUT_EVENT) / (slow ? HIT_FRACTION_SLOW : HIT_FRACTION);
}

void CCharView::PlayAttack(ActionChar* action) {
    bool flagged = action->arg[3] != 0;
    uint32_t animation = flagged                                ? CHAR_ANIM_ATTACK_FLAGGED
                         : action->arg[2]                       ? ANIM_ATTACK_VARIANT
                         : (m_animState & ANIM_STATE_ALTERNATE) ? ANIM_ATTACK_ALTERNATE
                                                                : CHAR_ANIM_ATTACK;
    uint32_t key = 0;
    int32_t index = -1;
    ResolveAnimation(animation, &key, &index);
    uint32_t streak = STREAK_DEFAULT, projectile = PROJECTILE_DEFAULT;
    if ((m_dataVisible.status >> 24 & 0x7F) == OFF_HAND_CODE_CLASS_STREAKS) {
        switch (m_itemClass[0]) {
        case ITEM_CLASS_STREAK_9:
            streak = 9;
            break;
        case ITEM_CLASS_STREAK_10:
            streak = 10;
            break;
        case ITEM_CLASS_OWN_PROJECTILE:
            streak = 10;
            projectile = 10;
            action->arg[1] = projectile;
            break;
        case ITEM_CLASS_STREAK_11:
            streak = 11;
            break;
        default:
            break;
        }
    }
    PlayStrike(animation, key, index, flagged, StrikeInterval(m_attackInterval, index, flagged), streak, projectile,
               &action->arg[1]);
    m_streakClass = uint8_t(action->arg[1]);
    if (CCharView* target = AvCharViewOf(action->arg[0]))
        target->EnterAlert();
    FinishAction(action);
}

void CCharView::HitReaction(CCharView* victim, uint32_t flags, uint32_t argument) {
    bool listener = ((m_viewFlags | victim->m_viewFlags) & CHAR_VIEW_CONTROLLED) != 0;
    bool ranged = (m_viewFlags & CHAR_VIEW_CONTROLLED) && (m_stance == 4 || m_stance == 7 || m_stance == 8);
    bool heavy = (flags & HIT_HEAVY) != 0;
    bool dead = victim->m_charData && !(victim->m_charData->stat[AV_CHAR_STAT_HEALTH].Fraction() > 0);
    uint32_t soundClass = (flags & CHAR_HIT_KEY_ACTION) ? AvSoundGetSoundClass(argument) : m_soundClass;
    if (!(flags & CHAR_HIT_SILENT)) {
        AvSoundPlayImpact(m_model, soundClass, victim->StruckItemSoundFlags(), victim->m_position,
                          ranged ? RANGED_DISTANCE : 0.0f, heavy, dead, listener);
    }
    victim->SpawnContactGhost(m_agentId, heavy ? CONTACT_HEAVY : CONTACT_LIGHT);
    if ((flags & HIT_NO_FLINCH) || (victim->m_animState & CHAR_ANIM_CASTING) ||
        (victim->m_viewFlags & CHAR_VIEW_SHOWN_DEAD) || !victim->m_model)
        return;
    uint32_t key = 0;
    int32_t index = -1;
    bool flinch = (victim->m_dataVisible.TestStatus(STATUS_FLINCH_NEUTRAL) &&
                   victim->ResolveAnimation(ANIM_FLINCH_NEUTRAL, &key, &index)) ||
                  victim->ResolveAnimation(ANIM_FLINCH, &key, &index);
    if (!flinch)
        return;
    if (heavy)
        ModelSeqBlend(victim->m_model, uint32_t(index), 0, 0.4f, 0.1f, 0.3f, 0.8f);
    else
        ModelSeqBlend(victim->m_model, uint32_t(index), 0, 0.25f, 0.05f, 0.2f, 0.5f);
}

uint32_t CCharView::StruckItemSoundFlags() const {
    return ItemSoundFlags(IMPACT_SLOTS[RandomGet() % (sizeof(IMPACT_SLOTS) / sizeof(IMPACT_SLOTS[0]))]);
}

void CCharView::PlayCastTime(float duration) {
    if (m_animation < CHAR_ANIMATIONS && CharAnimGetInfo(m_animation)->priority >= CAST_PRIORITY_BELOW)
        return;
    uint32_t startKey = 0, endKey = 0;
    int32_t start = -1, end = -1;
    if (!m_model || !ResolveAnimation(CHAR_ANIM_CAST_START, &startKey, &start) ||
        !ResolveAnimation(CHAR_ANIM_CAST_END, &endKey, &end)) {
        ResolveAnimation(CHAR_ANIM_CAST_END, &endKey, &end);
        PlayAnimation(CHAR_ANIM_CAST_END, endKey, end, duration);
        return;
    }
    float startLength = AvSeqGetDuration(m_model, start), endLength = AvSeqGetDuration(m_model, end);
    // A cast shorter than its two sequences plays both faster in proportion.
    if (duration < startLength + endLength) {
        float k = duration / (startLength + endLength);
        startLength *= k;
        endLength *= k;
    }
    if ((m_animState & CHAR_ANIM_CASTING) &&
        (m_animation == CHAR_ANIM_CAST_START || m_animation == CHAR_ANIM_CAST_LOOP))
        CancelFirstTrigger(CHAR_TRIGGER_CAST_TIME);
    else
        PlayAnimation(CHAR_ANIM_CAST_START, startKey, start, startLength);
    uint32_t endWord;
    std::memcpy(&endWord, &endLength, sizeof(endWord));
    AddTrigger(CHAR_TRIGGER_CAST_TIME, duration - endLength, endWord);
}

void CCharView::WeaponStreak(uint32_t streakClass, float seconds) {
    if (!(seconds > 0) || !(m_flags & VIEW_FLAG_DRAWN))
        return;
    if (streakClass >= STREAK_CLASSES) {
        LogMsg(2, "Weapon streak class %u out of range; no streak", streakClass);
        return;
    }
    HModel weapon = m_itemId[0] && m_composite ? CompositeGetLinkModel(m_composite, 0) : nullptr;
    StreakCreate(streakClass, weapon ? weapon : m_model, seconds, STREAK_NO_HANDLE);
    HandleCloseSafe(weapon);
}

// Implements the strikes of avcharview.h: an attack's sequence timed so that its hit event falls
// at a fixed fraction of the attack interval, with the triggers of its moments.
#include <algorithm>
#include <cmath>
#include <limits>

#include "agentview/avcharinterim.h"
#include "agentview/avcharview.h"
#include "agentview/avseq.h"

using IAgentView::ActionChar;

namespace {

// Sequence events of a strike.
const uint32_t EVENT_HIT = 1;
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
const uint32_t ANIM_ATTACK = 41;
const uint32_t ANIM_ATTACK_FLAGGED = 42;
const uint32_t ANIM_ATTACK_VARIANT = 43;
const uint32_t ANIM_ATTACK_ALTERNATE = 44;
const uint32_t ANIM_STATE_ALTERNATE = 0x20;
const uint32_t STREAK_DEFAULT = 1;

float EventTime(HModel model, int32_t index, uint32_t event) {
    return model ? AvSeqGetEventTime(model, index, event) : std::numeric_limits<float>::infinity();
}

}  // namespace

CharStrike CCharView::PlayStrike(uint32_t animation, uint32_t key, int32_t index, bool slow, float interval,
                                 uint32_t streakClass) {
    float hit = EventTime(m_model, index, EVENT_HIT);
    if (!std::isfinite(hit))
        hit = HIT_WITHOUT_EVENT;
    float spark = std::numeric_limits<float>::infinity();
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
        if (streakClass && (m_flags & VIEW_FLAG_DRAWN))
            AvCharWeaponStreak(this, streakClass, hitPoint);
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

void CCharView::PlayAttack(ActionChar* action) {
    bool flagged = action->arg[3] != 0;
    uint32_t animation = flagged ? ANIM_ATTACK_FLAGGED
                         : action->arg[2] ? ANIM_ATTACK_VARIANT
                         : (m_animState & ANIM_STATE_ALTERNATE) ? ANIM_ATTACK_ALTERNATE
                                                                : ANIM_ATTACK;
    uint32_t key = 0;
    int32_t index = -1;
    ResolveAnimation(animation, &key, &index);
    float interval;
    if (m_attackInterval > 0) {
        interval = m_attackModifier * m_attackInterval * (flagged ? SLOW_INTERVAL : 1.0f);
    } else {
        // No timing has come yet: the interval that puts the hit point on the sequence's own hit
        // event plays the sequence at its own speed.
        float hit = EventTime(m_model, index, EVENT_HIT);
        interval = (std::isfinite(hit) ? hit : HIT_WITHOUT_EVENT) / (flagged ? HIT_FRACTION_SLOW : HIT_FRACTION);
    }
    PlayStrike(animation, key, index, flagged, interval, STREAK_DEFAULT);
    m_streakClass = uint8_t(action->arg[1]);
    if (CCharView* target = AvCharViewOf(action->arg[0]))
        target->EnterAlert();
    FinishAction(action);
}

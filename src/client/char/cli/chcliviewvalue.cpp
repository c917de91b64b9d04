// The agent values that the agent views show (chcliint.h): damage, stat changes, maxima, rates and
// levels, auras and effects, handed over by value type.
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliint.h"

namespace {

// Integer value types the views take.
const uint32_t VIEW_AURA_ON = 6;
const uint32_t VIEW_AURA_OFF = 7;
const uint32_t VIEW_EFFECT_FROM_SOURCE = 20;
const uint32_t VIEW_EFFECT_OWN = 21;
const uint32_t VIEW_STAT1_FULL = 32;
const uint32_t VIEW_LEVEL = 36;
const uint32_t VIEW_HERO_LEVEL = 37;
const uint32_t VIEW_STAT_MAX_FIRST = 41;  // stats 0 and 1
const uint32_t VIEW_STAT_MAX_LAST = 42;

// Float value types the views take.
const uint32_t VIEW_DAMAGE_FIRST = 16;  // flags 0 to 2
const uint32_t VIEW_DAMAGE_LAST = 18;
const uint32_t VIEW_VALUE_FIRST = 33;  // stats 0 and 1
const uint32_t VIEW_VALUE_LAST = 34;
const uint32_t VIEW_RATE_FIRST = 43;  // stats 0 and 1
const uint32_t VIEW_RATE_LAST = 44;
const uint32_t VIEW_STAT0_DELTA_FIRST = 52;  // flags 0 and 1
const uint32_t VIEW_STAT0_DELTA_LAST = 53;
const uint32_t VIEW_STAT1_DELTA_FIRST = 55;  // flags 0 and 1, with the staged skill
const uint32_t VIEW_STAT1_DELTA_LAST = 56;

}  // namespace

void ICharCliViewIntValue(uint32_t type, uint32_t agent, uint32_t source, uint32_t value) {
    switch (type) {
    case VIEW_AURA_ON:
    case VIEW_AURA_OFF: AvCharSetAura(agent, value, type == VIEW_AURA_ON ? 1 : 0); break;
    case VIEW_EFFECT_FROM_SOURCE: AvCharPlayEffect(agent, source, value); break;
    case VIEW_EFFECT_OWN: AvCharPlayEffect(agent, agent, value); break;
    case VIEW_STAT1_FULL:
        AvCharSetStatRate2(agent, 1, 0.0f);
        AvCharSetStatValue2(agent, 1, 1.0f);
        break;
    case VIEW_LEVEL:
    case VIEW_HERO_LEVEL: AvCharSetLevel(agent, value); break;
    default:
        if (type >= VIEW_STAT_MAX_FIRST && type <= VIEW_STAT_MAX_LAST)
            AvCharSetStatMax(agent, type - VIEW_STAT_MAX_FIRST, value);
        break;
    }
}

void ICharCliViewFloatValue(uint32_t type, uint32_t agent, uint32_t source, float x, uint32_t staged) {
    if (type >= VIEW_DAMAGE_FIRST && type <= VIEW_DAMAGE_LAST)
        AvCharApplyDamage(agent, source, x, staged, type - VIEW_DAMAGE_FIRST);
    else if (type >= VIEW_VALUE_FIRST && type <= VIEW_VALUE_LAST)
        AvCharSetStatValue2(agent, type - VIEW_VALUE_FIRST, x);
    else if (type >= VIEW_RATE_FIRST && type <= VIEW_RATE_LAST)
        AvCharSetStatRate2(agent, type - VIEW_RATE_FIRST, x);
    else if (type >= VIEW_STAT0_DELTA_FIRST && type <= VIEW_STAT0_DELTA_LAST)
        AvCharApplyStatDelta(agent, source, 0, x, 0, type - VIEW_STAT0_DELTA_FIRST);
    else if (type >= VIEW_STAT1_DELTA_FIRST && type <= VIEW_STAT1_DELTA_LAST)
        AvCharApplyStatDelta(agent, source, 1, x, staged, type - VIEW_STAT1_DELTA_FIRST);
}

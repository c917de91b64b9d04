// The agent values that the agent views show (chcliint.h): the actions a character acts out
// (attacks, skills, casts, emotes, interruptions, holds), damage, stat changes, maxima, rates and
// levels, auras, effects and markers, handed over by value type.
#include "client/agentview/avapi.h"
#include "client/agentview/avcharview.h"
#include "client/char/cli/chcliint.h"

namespace {

// Integer value types the views take. Types whose operation the server names by the type alone
// act on the agent; the rest carry the source agent or the value as the operation's arguments.
enum : uint32_t {
    VIEW_HOLD_RELEASE = 1,
    VIEW_HOLD_END = 2,
    VIEW_INTERRUPT = 3,
    VIEW_ATTACK = 4,  // the source is the target
    VIEW_AURA_ON = 6,
    VIEW_AURA_OFF = 7,
    VIEW_SHAKE = 9,
    VIEW_PICK_UP = 11,  // the value is the item's agent
    VIEW_HOLD_RELEASE_NOTIFY = 12,
    VIEW_DISPLAY_CLASS = 13,
    VIEW_CANCEL = 19,
    VIEW_EFFECT_FROM_SOURCE = 20,
    VIEW_EFFECT_OWN = 21,
    VIEW_GLOW = 29,
    VIEW_QUEST_MARKER = 30,
    VIEW_GUILD = 31,
    VIEW_STAT1_FULL = 32,
    VIEW_QUICK_ACTIVATION = 35,
    VIEW_HIT_RESULT = 38,
    VIEW_TEAM_COLOR = 39,
    VIEW_STAT_MAX_FIRST = 41,  // stats 0 and 1
    VIEW_STAT_MAX_LAST = 42,
    VIEW_STOP = 45,
    VIEW_HOLD_END2 = 46,
    VIEW_HOLD_HIT_NOTIFY = 47,
    VIEW_FLAG_NEXT_ACTION = 49,
    VIEW_SKILL = 50,
    VIEW_BODY_SEQUENCE = 54,
    VIEW_STOP_B = 57,
    VIEW_ADD_GEOMETRY = 58,
    VIEW_CLEAR_QUEST_MARKER = 59,
    VIEW_SKILL_ACTIVATE = 60,
    VIEW_SEAT = 65,
    VIEW_LEVEL_QUIET = 66,
};

// Float value types the views take.
enum : uint32_t {
    VIEW_DAMAGE_FIRST = 16,  // flags 0 to 2
    VIEW_DAMAGE_LAST = 18,
    VIEW_VALUE_FIRST = 33,  // stats 0 and 1
    VIEW_VALUE_LAST = 34,
    VIEW_RATE_FIRST = 43,  // stats 0 and 1
    VIEW_RATE_LAST = 44,
    VIEW_STAT0_DELTA_FIRST = 52,  // flags 0 and 1
    VIEW_STAT0_DELTA_LAST = 53,
    VIEW_STAT1_DELTA_FIRST = 55,  // flags 0 and 1, with the staged skill
    VIEW_STAT1_DELTA_LAST = 56,
    VIEW_CAST_TIME = 61,
    VIEW_ENERGY = 62,
    VIEW_SKILL_DURATION = 63,
};

// The activation time of the skill that type 35 announces, in seconds.
const float QUICK_ACTIVATION_SECONDS = 0.4f;
// Type 28 restarts the emote it plays.
const uint32_t EMOTE_FLAG_RESTART = 0x10;

// The staged value types 22 and 28: the first staged argument of 3, 4 and 2 that is set picks the
// hit sequence, the step sequence or the floating number; none set plays an emote.
void PlayStaged(uint32_t agent, uint32_t value, const uint32_t* args, bool restart) {
    if (restart)
        AvCharEmote(agent, value, args[1], args[0] | EMOTE_FLAG_RESTART);
    else if (args[3])
        AvCharPlayHitSequence(agent, value, args[3]);
    else if (args[4])
        AvCharPlayStepSequence(agent, value, args[4]);
    else if (args[2])
        AvCharFloatNumber(agent, value, args[2]);
    else
        AvCharEmote(agent, value, args[1], args[0]);
}

// The types that name the operation alone; false for any other.
bool PlayAgentOnly(uint32_t type, uint32_t agent) {
    switch (type) {
    case VIEW_HOLD_RELEASE:
        AvCharHoldRelease(agent);
        break;
    case VIEW_HOLD_END:
        AvCharHoldEnd(agent);
        break;
    case VIEW_INTERRUPT:
        AvCharInterrupt(agent);
        break;
    case VIEW_SHAKE:
        AvCharShake(agent);
        break;
    case VIEW_HOLD_RELEASE_NOTIFY:
        AvCharHoldReleaseNotify(agent);
        break;
    // The character's display class changed with the value: its model follows.
    case VIEW_DISPLAY_CLASS:
        AvCharRebuildModel(agent);
        break;
    case VIEW_CANCEL:
        AvCharCancel(agent);
        break;
    case VIEW_STOP:
    case VIEW_STOP_B:
        AvCharStop(agent);
        break;
    case VIEW_HOLD_END2:
        AvCharHoldEnd2(agent);
        break;
    case VIEW_HOLD_HIT_NOTIFY:
        AvCharHoldHitNotify(agent);
        break;
    case VIEW_FLAG_NEXT_ACTION:
        AvCharFlagNextAction(agent);
        break;
    case VIEW_ADD_GEOMETRY:
        AvCharAddGeometry(agent);
        break;
    case VIEW_CLEAR_QUEST_MARKER:
        AvCharClearQuestMarker(agent);
        break;
    default:
        return false;
    }
    return true;
}

// The types whose value is the operation's one argument; false for any other.
bool PlayWithValue(uint32_t type, uint32_t agent, uint32_t value) {
    switch (type) {
    case VIEW_PICK_UP:
        AvCharPickUp(agent, value);
        break;
    case VIEW_GLOW:
        AvCharSetGlow(agent, value);
        break;
    case VIEW_QUEST_MARKER:
        AvCharSetQuestMarker(agent, value);
        break;
    case VIEW_GUILD:
        AvCharSetGuild(agent, value);
        break;
    case VIEW_TEAM_COLOR:
        AvCharSetTeamColor(agent, value);
        break;
    case VALUE_LEVEL:
    case VALUE_HERO_LEVEL:
        AvCharSetLevel(agent, value);
        break;
    case VIEW_SEAT:
        AvCharSetSeat(agent, value);
        break;
    case VIEW_LEVEL_QUIET:
        AvCharSetLevelQuiet(agent, value);
        break;
    default:
        return false;
    }
    return true;
}

}  // namespace

void ICharCliViewIntValue(uint32_t type, uint32_t agent, uint32_t source, uint32_t value, const uint32_t* args) {
    if (PlayAgentOnly(type, agent) || PlayWithValue(type, agent, value))
        return;
    switch (type) {
    case VALUE_APPEARANCE:
    case VALUE_EQUIPMENT:
    case VALUE_EQUIPMENT_PARAM:
        AvCharRebuildModel(agent);
        break;
    case VIEW_ATTACK:
        AvCharAttack(agent, source, 0);
        break;
    case VIEW_AURA_ON:
    case VIEW_AURA_OFF:
        AvCharSetAura(agent, value, type == VIEW_AURA_ON ? 1 : 0);
        break;
    case VIEW_EFFECT_FROM_SOURCE:
        AvCharPlayEffect(agent, source, value);
        break;
    case VIEW_EFFECT_OWN:
        AvCharPlayEffect(agent, agent, value);
        break;
    case VALUE_VIEW_STAGED:
    case VALUE_VIEW_STAGED_FLAGGED:
        PlayStaged(agent, value, args, type == VALUE_VIEW_STAGED_FLAGGED);
        break;
    case VIEW_STAT1_FULL:
        AvCharSetStatRate2(agent, 1, 0.0f);
        AvCharSetStatValue2(agent, 1, 1.0f);
        break;
    case VIEW_QUICK_ACTIVATION:
        AvCharSkillDuration(agent, QUICK_ACTIVATION_SECONDS);
        break;
    case VIEW_HIT_RESULT:
        AvCharHitResult(agent, source, value);
        break;
    case VIEW_SKILL:
        AvCharSkill(agent, source, value);
        break;
    case VIEW_BODY_SEQUENCE:
        AvCharPlayBodySequence(agent, 0, value);
        break;
    case VIEW_SKILL_ACTIVATE:
        AvCharSkillActivate(agent, source, value);
        break;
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
    else if (type == VIEW_CAST_TIME)
        AvCharCastTime(agent, x);
    else if (type == VIEW_ENERGY)
        AvCharSetEnergy(agent, 0, x);
    else if (type == VIEW_SKILL_DURATION)
        AvCharSkillDuration(agent, x);
}

// Agent values and the per-agent tables they feed: pools and status, staged arguments, the
// appearance, equipment and level words of the agents' records, display entries and key/value
// entries (chcliapi.h). What only the agent views show is theirs to apply.
#include "base/rtl/assertion.h"
#include "client/agent/agenttimer.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missioncli.h"
#include "client/mission/missionscore.h"
#include "client/party/partycli.h"
#include "engine/frame/frame.h"

namespace {

// Applies agent values to the client's own state first and hands them to the agent views last. An
// integer or float value updates the agent's timed pools, then its character object if there is
// one; with the synth flag set it reaches neither records nor views. Some integer values are only
// staged in the context, which serves all agents, and a later value uses and clears them, so
// values must be applied in order of arrival. Key/value pairs and display entries live in context
// arrays of their own, with one entry per key or agent.
const uint32_t AGENT_VALUE_TYPE_LAST = 66;

// Scales a rate given as a share of the maximum into pool points: 0.125 on a maximum of 500
// becomes 62.5. The maximum is read at the call, so a rate that arrives before a new maximum is
// scaled by the old one.
void SetRate(CharPool* pool, uint32_t now, float fraction) {
    CharPoolSetRate(pool, now, fraction * pool->max);
}

// Only the change is scaled, not the base: -0.25 on a maximum of 300 adds -75 to `base`. The
// caller picks the base, since pool 0 may have to start from pool 1's value.
void AddFraction(CharPool* pool, uint32_t now, float base, float fraction) {
    CharPoolAdd(pool, now, base, fraction * pool->max, true);
}

void ClearArgs(CharCliContext* context) {
    for (uint32_t& arg : context->agentValueArgs)
        arg = 0;
}

}  // namespace

void CharCliAgentValueInt(uint32_t type, uint32_t agent, uint32_t source, uint32_t value) {
    CharCliContext* context = ICharCliGetContext();
    CharCliAgentPools* pools = ICharCliGetPools(context, agent);
    uint32_t now = AgentGetTime();
    // False for a dead agent, whose pools CharCliAgentStatusSet has emptied.
    bool adjust = !(pools->status & CHAR_STATUS_DEAD);
    switch (type) {
    // The rate is cleared too, or an earlier one would go on moving the full pool.
    case VALUE_POOL2_FULL:
        CharPoolSetFraction(&pools->pool[2], now, 1.0f);
        CharPoolSetRate(&pools->pool[2], now, 0.0f);
        break;
    // Pools 0 and 1 share one maximum and change together, because the float additions to pool 0
    // compare the two values directly.
    case VALUE_POOL01_MAX:
        CharPoolSetMax(&pools->pool[0], now, value, adjust);
        CharPoolSetMax(&pools->pool[1], now, value, adjust);
        break;
    case VALUE_POOL2_MAX:
        CharPoolSetMax(&pools->pool[2], now, value, adjust);
        break;
    default:
        break;
    }
    if (CharCliChar* character = ICharCliFindChar(agent))
        ICharCliCharSeeValue(character, type, source, value);
    // The staged value waits in agentValue10 until a float value hands it to the views. The second
    // type keeps the agent, not the value.
    if (type == VALUE_STAGED_FOR_VIEW)
        context->agentValue10 = value;
    else if (type == VALUE_LAST_AGENT)
        context->agentValue64 = agent;
    // Pools, character and the two values above are up to date by now. Records, staged arguments
    // and views below are skipped.
    if ((context->clientFlags & CHAR_CLIENT_FLAG_SYNTH) || type > AGENT_VALUE_TYPE_LAST)
        return;

    switch (type) {
    case VALUE_APPEARANCE:
        ICharCliGetAgent(context, agent, true)->appearance = value;
        break;
    case VALUE_EQUIPMENT:
        // For the equipment types `source` is a slot number, not an agent, and indexes a fixed
        // array.
        ASSERT_MSG(source < CHAR_SOURCE_AGENT_INDEXES, "sourceAgent < 5");
        ICharCliGetAgent(context, agent, true)->equipment[source] = value;
        break;
    case VALUE_EQUIPMENT_PARAM:
        ASSERT_MSG(source < CHAR_SOURCE_AGENT_INDEXES, "sourceAgent < 5");
        ICharCliGetAgent(context, agent, true)->equipmentParam[source] = value;
        break;
    case VALUE_LEVEL:
        ICharCliGetAgent(context, agent, true)->levelOverride = value;
        break;
    case VALUE_HERO_LEVEL:
        ICharCliGetAgent(context, agent, true)->levelOverride = value;
        HeroSetLevel(agent, value);
        break;
    case VALUE_NOTICE: {
        uint32_t notice[2] = {agent, value};
        FrameBroadcast(UI_MSG_AGENT_VALUE_NOTICE, notice, 0);
        break;
    }
    default:
        // The distance from VALUE_ARG_FIRST picks the slot, so VALUE_ARG_FIRST + 2 stages argument
        // 2.
        if (type >= VALUE_ARG_FIRST && type <= VALUE_ARG_LAST)
            context->agentValueArgs[type - VALUE_ARG_FIRST] = value;
        break;
    }
    ICharCliViewIntValue(type, agent, source, value, context->agentValueArgs);
    // The arguments belong to one staged value and are cleared only after the views have read
    // them. A leftover argument 3 would make a later plain emote play as a hit sequence.
    if (type == VALUE_VIEW_STAGED || type == VALUE_VIEW_STAGED_FLAGGED)
        ClearArgs(context);
}

// In the pool cases `x` is a fraction of the maximum. The views get it unscaled.
void CharCliAgentValueFloat(uint32_t type, uint32_t agent, uint32_t source, float x) {
    CharCliContext* context = ICharCliGetContext();
    CharCliAgentPools* pools = ICharCliGetPools(context, agent);
    uint32_t now = AgentGetTime();
    CharPool& pool0 = pools->pool[0];
    CharPool& pool2 = pools->pool[2];
    switch (type) {
    case FLOAT_POOL2_ADD:
    case FLOAT_POOL2_ADD_STAGED:
        AddFraction(&pool2, now, CharPoolGetValue(&pool2, now), x);
        break;
    case FLOAT_POOL0_FRACTION:
        CharPoolSetFraction(&pool0, now, x);
        break;
    case FLOAT_POOL2_FRACTION:
        CharPoolSetFraction(&pool2, now, x);
        break;
    case FLOAT_POOL0_RATE:
        SetRate(&pool0, now, x);
        break;
    case FLOAT_POOL2_RATE:
        SetRate(&pool2, now, x);
        break;
    // The change starts from the lower of pools 0 and 1: with values 80 and 60 and a maximum of
    // 100, an `x` of 0.1 is added to 60, not to 80.
    case FLOAT_POOL0_ADD:
    case FLOAT_POOL0_ADD_B: {
        float value0 = CharPoolGetValue(&pool0, now);
        float value1 = CharPoolGetValue(&pools->pool[1], now);
        AddFraction(&pool0, now, value0 < value1 ? value0 : value1, x);
        break;
    }
    default:
        break;
    }
    CharCliChar* character = ICharCliFindChar(agent);
    if (character && (type == FLOAT_CHAR_VALUE || type == FLOAT_CHAR_VALUE_B || type == FLOAT_CHAR_VALUE_C))
        character->m_floatValue = x;
    if (context->clientFlags & CHAR_CLIENT_FLAG_SYNTH)
        return;
    // The staged value is passed with every type, but the view function uses it only for damage
    // and stat 1 changes.
    ICharCliViewFloatValue(type, agent, source, x, context->agentValue10);
    // The agent view took the staged value with these types.
    if (type == FLOAT_POOL2_ADD || type == FLOAT_VIEW_STAGED_A || type == FLOAT_VIEW_STAGED_B ||
        type == FLOAT_POOL2_ADD_STAGED || type == FLOAT_VIEW_STAGED_C)
        context->agentValue10 = 0;
}

// Sets pool 1, which the views hold as the value and rate of stat 0. They take both as fractions,
// while the pool's rate is scaled to points.
void CharCliAgentPoolSet(uint32_t agent, float fraction, float rate) {
    CharCliAgentPools* pools = ICharCliGetPools(ICharCliGetContext(), agent);
    uint32_t now = AgentGetTime();
    CharPoolSetFraction(&pools->pool[1], now, fraction);
    SetRate(&pools->pool[1], now, rate);
    AvCharSetStatValueRate(agent, 0, fraction, rate);
}

void CharCliAgentStatusSet(uint32_t agent, uint32_t status, bool changed) {
    CharCliAgentPools* pools = ICharCliGetPools(ICharCliGetContext(), agent);
    pools->status = status;
    // Clearing the rates keeps the emptied pools from moving again with time. Nothing here refills
    // them when the dead bit goes away; later values have to.
    if (status & CHAR_STATUS_DEAD) {
        uint32_t now = AgentGetTime();
        for (CharPool& pool : pools->pool) {
            CharPoolSetFraction(&pool, now, 0.0f);
            CharPoolSetRate(&pool, now, 0.0f);
        }
    }
    // A set and a change are separate operations for the views, so the caller must say which one
    // the message meant.
    if (changed)
        AvCharChangeStatusFlags(agent, status);
    else
        AvCharSetStatusFlags(agent, status);
    if (CharCliChar* character = ICharCliFindChar(agent))
        ICharCliCharSetStatus(character, status);
}

void CharCliAgentKeyValueSet(uint32_t key, uint32_t value) {
    CharCliContext* context = ICharCliGetContext();
    CharCliIdPair* entry = nullptr;
    // A linear search, because removal does not keep the array in order.
    for (CharCliIdPair& pair : context->idPairArray) {
        if (pair.key == key) {
            entry = &pair;
            break;
        }
    }
    if (entry)
        entry->value = value;
    else
        context->idPairArray.Add({key, value});
    // Sent even when the value is the same as before, and after the store, so a listener that
    // reads the key back gets the new value.
    uint32_t message[2] = {key, value};
    FrameBroadcast(UI_MSG_AGENT_KEY_VALUE, message, 0);
}

void CharCliAgentDisplayAdd(uint32_t agent, uint32_t a, uint32_t b) {
    CharCliContext* context = ICharCliGetContext();
    uint32_t index = 0;
    // The first entry of an agent stays; a repeat changes nothing. On a miss `index` is the place
    // that keeps the array sorted by agent.
    if (ArraySortedFind(context->agentDisplayArray, agent, &index))
        return;
    // Add only makes room at the end; the tail then moves up one and the entry is written into the
    // gap. Adding 20 to agents 10 and 30 gives index 1: 30 moves to slot 2 and 20 lands in slot 1.
    context->agentDisplayArray.Add({agent, a, b});
    context->agentDisplayArray.Move(index + 1, index, context->agentDisplayArray.Count() - 1 - index);
    context->agentDisplayArray[index] = {agent, a, b};
    if (MissionCliGetMap() != MISSION_MAP_GAME)
        return;
    // The agent joins each party of team `a`; the first party id of 0 ends the list.
    for (uint32_t i = 0; uint32_t party = MissionCliTeamGetPartyId(a, i); ++i)
        PartyCliMinionAdd(party, agent);
}

void CharCliAgentRemove(uint32_t agent) {
    CharCliContext* context = ICharCliGetContext();
    context->attribTable.Remove(agent);
    context->buffTable.Remove(agent);
    ICharCliProfessionRemove(context, agent);
    ICharCliSkillbarRemove(context, agent);
    HeroRemoveAgent(agent);
    PetRemoveAgent(agent);
    for (uint32_t i = 0; i < context->idPairArray.Count(); ++i) {
        // Keys are unique, so the first match ends the work. It also leaves the function, so any
        // further cleanup belongs above this loop.
        if (context->idPairArray[i].key == agent) {
            context->idPairArray.DeleteUnordered(i);
            return;
        }
    }
}

// 0 stands both for a missing key and for a stored 0.
uint32_t CharCliAgentGetKeyValue(uint32_t agent) {
    for (const CharCliIdPair& pair : ICharCliGetContext()->idPairArray) {
        if (pair.key == agent)
            return pair.value;
    }
    return 0;
}

uint32_t CharCliAgentHasDisplayEntry(uint32_t agent) {
    uint32_t index = 0;
    return ArraySortedFind(ICharCliGetContext()->agentDisplayArray, agent, &index) ? 1 : 0;
}

// The range check comes first, so an id out of range is answered with 0 and never looked up.
uint32_t CharCliAgentHasRecord(uint32_t agent) {
    return agent < CHAR_AGENTS_MAX && ICharCliGetAgent(ICharCliGetContext(), agent, false) ? 1 : 0;
}

// The agent must have a record; CharCliAgentHasRecord tells without asserting.
uint32_t CharCliAgentGetAppearance(uint32_t agent) {
    CharCliAgentRecord* record = ICharCliGetAgent(ICharCliGetContext(), agent, false);
    ASSERT(record);
    return record->appearance;
}

// `slot` is the number that came as `source` when the equipment was set.
uint32_t CharCliAgentGetEquipment(uint32_t agent, uint32_t slot) {
    ASSERT_MSG(slot < CHAR_SOURCE_AGENT_INDEXES, "id < 5");
    CharCliAgentRecord* record = ICharCliGetAgent(ICharCliGetContext(), agent, false);
    ASSERT(record);
    return record->equipment[slot];
}

uint32_t CharCliAgentGetEquipmentParam(uint32_t agent, uint32_t slot) {
    ASSERT_MSG(slot < CHAR_SOURCE_AGENT_INDEXES, "id < 5");
    CharCliAgentRecord* record = ICharCliGetAgent(ICharCliGetContext(), agent, false);
    ASSERT(record);
    return record->equipmentParam[slot];
}

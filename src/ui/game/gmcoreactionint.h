// What the core actions' rules and their panel share: the facts the rules decide by.
#pragma once

#include <cstdint>

#include "client/agent/agent.h"
#include "client/agentview/avview.h"

// A target and the player's situation as the agent view and the clients report them.
struct CoreActionFacts {
    uint32_t kind;      // the target's view kind
    uint32_t relation;  // a character's relation to the player, 1..6 meaningful
    bool dead;
    uint32_t playerId;  // 0 for non-players
    bool classFlag;     // the class record's flag 0x10
    bool outpost;
    bool usableWeapon;
};

// The facts of `agent`, which must be valid.
CoreActionFacts IGmCoreActionFacts(AgentId agent);
// The default world action for the facts, WORLD_ACTIONS for none.
uint32_t IGmCoreActionKindOf(const CoreActionFacts& facts);
// The world actions offered for the facts as menu codes, the default first, then the call-out;
// their number. `codes` holds CORE_ACTIONS.
uint32_t IGmCoreActionListOf(const CoreActionFacts& facts, uint32_t* codes);

// Agents: the characters, monsters and objects the servers send, in a server-synchronized and a
// predicted world. The shutdown handler clears them.
//
// Interim: the agents are not built yet; each function logs its call at debug level.
#pragma once

#include <cstdint>

// Clears the agents of both worlds; `advance` nonzero moves the worlds on past them.
void AgentClear(uint32_t advance);

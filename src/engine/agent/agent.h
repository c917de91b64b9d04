// The agent layer: the world of agents that the game server sends, kept in a server-synchronized
// and a predicted copy. So far only the game connection's hand-over and the shutdown's clearing
// are declared here.
#pragma once

#include <cstdint>

struct MsgConn;

// Gives the agent layer the game server's message connection, null when there is none.
// Interim: the agent layer is not built yet and keeps nothing.
void AgentSetGameConn(MsgConn* conn);

// Clears the agents of both worlds; `advance` nonzero moves the worlds on past them.
// Interim: there are no agents yet; the call is logged at debug level.
void AgentClear(uint32_t advance);

// The agent layer: the world of agents that the game server sends, kept in a server-synchronized
// and a predicted copy. So far only the game connection's hand-over, the shutdown's clearing and
// the receipt of the agent messages (agentmsg.h) are declared here.
#pragma once

#include <cstdint>

struct MsgConn;

// The range of an agent's movement speed, a fraction of its full speed.
const float AGENT_MIN_MOVE_SPEED = 0.01f;
const float AGENT_MAX_MOVE_SPEED = 1.0f;

// Gives the agent layer the game server's message connection, null when there is none.
// Interim: the agent layer is not built yet and keeps nothing.
void AgentSetGameConn(MsgConn* conn);

// Clears the agents of both worlds; `advance` nonzero moves the worlds on past them.
// Interim: there are no agents yet; the call is logged at debug level.
void AgentClear(uint32_t advance);

// Takes the agent message `record` of the game server, its values checked against their ranges.
// Interim: logs the message and its fields at debug level.
void AgentReceive(const void* record);

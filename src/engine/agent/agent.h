// The agent layer: the world of agents that the game server sends, kept in a server-synchronized
// and a predicted copy. So far only the game connection's hand-over is declared here.
#pragma once

struct MsgConn;

// Gives the agent layer the game server's message connection, null when there is none.
// Interim: the agent layer is not built yet and keeps nothing.
void AgentSetGameConn(MsgConn* conn);

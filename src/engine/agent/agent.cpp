#include "engine/agent/agent.h"

void AgentSetGameConn(MsgConn* conn) {
    (void)conn;
}

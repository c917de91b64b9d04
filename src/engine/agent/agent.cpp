/*
 * Placeholder entry points: the connection is ignored, the clearing merely logged.
 */
#include "engine/agent/agent.h"

#include "base/rtl/log.h"

void AgentSetGameConn(MsgConn* conn) {
    (void)conn;
}

void AgentClear(uint32_t advance) {
    LogMsg(0, "AgentClear (interim) %u", advance);
}

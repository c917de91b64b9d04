// The agent layer's interim operations (agent.h).
#include "engine/agent/agent.h"

#include "base/rtl/log.h"
#include "engine/agent/agentmsg.h"

void AgentSetGameConn(MsgConn* conn) {
    (void)conn;
}

void AgentClear(uint32_t advance) {
    LogMsg(0, "AgentClear (interim) %u", advance);
}

void AgentReceive(const void* record) {
    MsgLogInterim("AgentReceive", AgentMsgGetTables(), record);
}

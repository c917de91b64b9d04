// The path-data notice of missionpathsync.h.
#include "client/mission/missionpathsync.h"

#include "base/rtl/log.h"

void AgentSetPathMismatch() {
    LogMsg(0, "AgentSetPathMismatch (interim)");
}

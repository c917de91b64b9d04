// The interim operations the mission client calls (missionmapinterim.h).
#include "client/mission/missionmapinterim.h"

#include "base/rtl/log.h"

void AgentSetPathMismatch() {
    LogMsg(0, "AgentSetPathMismatch (interim)");
}


// The interim operations the mission client calls (missionmapinterim.h).
#include "mission/missionmapinterim.h"

#include "base/rtl/log.h"

// Reads `fileIds[0]` for the log line, so the array must hold at least one id even though no
// fireworks start.
void MapEnvFireworksStart(const uint32_t* fileIds, uint32_t variant) {
    LogMsg(0, "MapEnvFireworksStart (interim) %u %u", fileIds[0], variant);
}

void MapEnvFireworksStop() {
    LogMsg(0, "MapEnvFireworksStop (interim)");
}

void AgentSetPathMismatch() {
    LogMsg(0, "AgentSetPathMismatch (interim)");
}

void AvPlayMusicTheme(uint32_t theme) {
    LogMsg(0, "AvPlayMusicTheme (interim) %u", theme);
}


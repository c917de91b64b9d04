// The mission client: the current map and district, the teams and parties of the match, mission
// progress, scores and tournaments, kept from the game server's mission messages (missionmsg.h).
//
// Interim: the mission client is not built yet; it logs what it receives.
#pragma once

#include <cstdint>

// Kinds of download manifest of a map.
const uint32_t MANIFEST_TYPES = 4;
// Phases of a manifest download: 0 and 1.
const uint32_t MISSION_MANIFEST_PHASES = 2;

// Takes the message `record` of the game server, its values checked against their ranges.
// Interim: logs the message and its fields at debug level.
void MissionCliReceive(const void* record);

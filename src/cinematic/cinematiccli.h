// The cinematic client: the cut-scenes the game server starts and scripts, kept from its
// cinematic messages (cinematicmsg.h).
//
// Interim: the cinematic client is not built yet; it logs what it receives.
#pragma once

#include <cstdint>

// Takes the message `record` of the game server, its values checked against their ranges.
// Interim: logs the message and its fields at debug level.
void CinematicCliReceive(const void* record);

// The game connection ended: any cut-scene ends and is forgotten. Interim: logs its call at debug level.
void CinematicCliReset();

// Whether a cut-scene runs. Interim: none does yet.
uint32_t CinematicCliIsRunning();

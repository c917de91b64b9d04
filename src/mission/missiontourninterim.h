// Operations of the mission client's tournaments, called before they are built. Each is interim:
// it does the least the caller needs.
#pragma once

#include <cstdint>

// The tournament record of `tournamentId` in the current table. Interim: null (no tournaments).
const void* MissionCliTournGetEntry(uint32_t tournamentId);
// The value of the player's first entry for `key`. Interim: 0 (no entries).
uint32_t MissionCliTournGetEntryValue(uint32_t key);
// Recomputes the tournament reminder. Interim: logs its call at debug level.
void MissionCliTournCheckReminder();

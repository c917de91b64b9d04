// Guild control of a map, shared by the travel dialog and the location tags: whether a guild can
// control the map (word 10 of its record, which also makes the in-game view treat it as a guild's
// own map), and the guild client's record of the guild that does.
#pragma once

#include <cstdint>

#include "client/guild/guildcli.h"

// Whether map `mission` (below MISSIONS) can be controlled by a guild.
bool GmMapHasGuildControl(uint32_t mission);

// The record of the guild that controls map `mission`; null when none does or none can.
const GuildCliTerritory* GmMapGetControl(uint32_t mission);

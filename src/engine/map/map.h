// The current map of the thread: its sight data answers whether a segment is blocked.
//
// Interim: maps are not built yet; no map is ever current and nothing blocks a line of sight.
#pragma once

#include <cstdint>

// Flags of MapHasLineOfSight: 0x10 tests the terrain too.
const uint32_t MAP_SIGHT_TERRAIN = 0x10;

// Nonzero when the thread has a current map.
int MapIsCreated();

// Nonzero when the segment from `from` to `to` is blocked, `*fraction` (0..1) then giving how far
// along it the nearest hit lies; 0 when nothing blocks or the points are equal.
int MapHasLineOfSight(const float from[3], const float to[3], uint32_t flags, float* fraction, float parameter);

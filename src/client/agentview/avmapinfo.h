// What the agent views know of the current map: its kind (outpost, game map, none) and the type
// and flags of its constant client record, read when the views start and forgotten when they end.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"

// The map kind while the views are not started.
const uint32_t AV_MAP_KIND_NONE = 2;
// Map flag: teams are coloured and selection art follows relations.
const uint32_t AV_MAP_FLAG_TEAM_COLORS = 0x40000;

void AvMapStartup();
void AvMapShutdown();
// MISSION_MAP_OUTPOST, MISSION_MAP_GAME or AV_MAP_KIND_NONE.
uint32_t AvMapGetKind();
// Words 2 and 4 of the map's client record; 0 without one.
uint32_t AvMapGetType();
uint32_t AvMapGetFlags();
// (x, y) on `plane` at the ground's altitude.
Vec3 AvGroundPoint(float x, float y, uint32_t plane);

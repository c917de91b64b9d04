// Whether a point of the map stands on the terrain: the ground cover asks before it marks a small
// model as standing on the ground.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/map/terrain/terrain.h"

// Non-zero when `point` lies on the terrain (within half a tile of its vertex grid); 0 off it or
// for a point that is not a number.
uint32_t TerrainPointToTile(const Terrain* terrain, const Vec2& point);

// The map's path queries: steered moves, paths to a point and path distances over the current
// map's path data. Each requires a current map (callers check MapIsCreated).
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/map/path/path.h"

// Up to maxCount waypoints (not the start) of a move from `start` by `move`: mode 1 stops at the
// first wall, mode 0 slides along walls. A zero move gives the start alone.
void MapFindPath(const PathPosition& start, const Vec2& move, uint32_t mode, uint32_t maxCount, uint32_t* pathCount,
                 PathPosition* pathArray);

// Up to maxCount waypoints from `start` to `goal` over ways no longer than maxCost: the straight
// line when it reaches a walkable goal, else the path search; a count of 0 means no path.
void MapFindPathToPoint(const PathPosition& start, const PathPosition& goal, float maxCost, uint32_t maxCount,
                        uint32_t* pathCount, PathPosition* pathArray);

// The length of the path between a and b (the same either way round), or their straight distance
// when `straight`; anything beyond maxDistance, and no path at all, reads as maxDistance + 1.
float MapPathDistance(const PathPosition& a, const PathPosition& b, float maxDistance, bool straight);

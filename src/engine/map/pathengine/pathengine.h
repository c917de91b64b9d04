// Interim: the adapter of the outside path-finding library for maps that carry its mesh. No map
// loads a mesh yet, so the adapter is never active and the map's queries always take its own path
// data; the three queries are never reached and answer nothing.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/map/path/path.h"

struct PathEngine;

// Interim: no mesh is ever loaded; false.
bool PathEngineIsActive(const PathEngine* adapter);
// Interim: false with altitude 0.
bool PathEngineQueryAltitude(PathEngine* adapter, const PathPosition& point, float* altitude);
// Interim: no points.
void PathEngineMove(PathEngine* adapter, const PathPosition& start, const Vec2& move, uint32_t stopAtContact,
                    uint32_t maxCount, uint32_t* pathCount, PathPosition* pathArray);
void PathEngineFindPath(PathEngine* adapter, const PathPosition& start, const PathPosition& goal, uint32_t flag,
                        float tolerance, uint32_t maxCount, uint32_t* pathCount, PathPosition* pathArray);

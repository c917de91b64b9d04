// Implements the interims of pathengine.h.
#include "engine/map/pathengine/pathengine.h"

bool PathEngineIsActive(const PathEngine*) {
    return false;
}

bool PathEngineQueryAltitude(PathEngine*, const PathPosition&, float* altitude) {
    *altitude = 0.0f;
    return false;
}

void PathEngineMove(PathEngine*, const PathPosition&, const Vec2&, uint32_t, uint32_t, uint32_t* pathCount,
                    PathPosition*) {
    *pathCount = 0;
}

void PathEngineFindPath(PathEngine*, const PathPosition&, const PathPosition&, uint32_t, float, uint32_t,
                        uint32_t* pathCount, PathPosition*) {
    *pathCount = 0;
}

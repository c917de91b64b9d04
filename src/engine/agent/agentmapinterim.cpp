// The interim map queries of the agent engine (agentmapinterim.h): no obstacles, straight paths.
#include "engine/agent/agentmapinterim.h"

#include <cmath>

#include "base/rtl/assertion.h"

float MapFindObstacle(const AgentPoint*, const Vec2*, float, const float*, AgentPoint*, float*) {
    return HUGE_VALF;
}

bool MapIsPointWalkable(const AgentPoint*) {
    return true;
}

void MapFindPath(const AgentPoint* start, const Vec2* displacement, uint32_t, uint32_t maxCount,
                 uint32_t* pathCount, AgentPoint* points) {
    ASSERT(maxCount && pathCount && points);
    points[0] = *start;
    *pathCount = 1;
    // Without room for a second point, or without movement, the path is the start alone with a
    // count of 1.
    if (maxCount < 2 || (displacement->x == 0 && displacement->y == 0))
        return;
    // The end point keeps the start's plane: from (10, 20) by (3, -4) it is (13, 16).
    points[1] = {{start->position.x + displacement->x, start->position.y + displacement->y}, start->plane, 0};
    *pathCount = 2;
}

void MapFindPathToPoint(const AgentPoint*, const AgentPoint* to, float, uint32_t maxCount, uint32_t* pathCount,
                        AgentPoint* points) {
    ASSERT(maxCount && pathCount && points);
    // Unlike MapFindPath, the path leaves out the start and holds just the destination, so the
    // count is 1 even when both points coincide.
    points[0] = *to;
    *pathCount = 1;
}

float MapPathDistance(const AgentPoint* a, const AgentPoint* b, float maxDistance, uint32_t) {
    float dx = a->position.x - b->position.x;
    float dy = a->position.y - b->position.y;
    // The cap lies one above the limit so that a caller can tell "too far" from "exactly at the
    // limit": a distance of 50 with a limit of 20 gives 21.
    return std::fmin(std::sqrt(dx * dx + dy * dy), maxDistance + 1.0f);
}

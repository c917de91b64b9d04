// Implements agentmap.h over the current map's path queries.
#include "client/agent/agentmap.h"

#include <cmath>

#include "base/rtl/assertion.h"
#include "engine/map/map.h"
#include "engine/map/mapfindpath.h"
#include "engine/map/mapquery.h"

namespace {

// The map locates the point itself: the agent keeps no trapezoid.
PathPosition ToPath(const AgentPoint& point) {
    return {point.position.x, point.position.y, point.plane, nullptr};
}

// The path map index becomes the agent point's plane; the fourth field of the path position is
// dropped and `extra` is always 0.
AgentPoint FromPath(const PathPosition& position) {
    return {{position.x, position.y}, position.map, 0};
}

// The caller's `points` must have room for `count` entries. A count of 0 leaves them untouched and
// reports an empty path.
void CopyFromPath(const PathPosition* positions, uint32_t count, uint32_t* pathCount, AgentPoint* points) {
    for (uint32_t i = 0; i < count; ++i)
        points[i] = FromPath(positions[i]);
    *pathCount = count;
}

}  // namespace

float AgentMapFindObstacle(const AgentPoint& point, const Vec2& velocity, float radius, const float rect[4],
                           AgentPoint* obstacleCenter, float* obstacleRadius) {
    *obstacleCenter = {AGENT_INVALID_POSITION, point.plane, 0};
    *obstacleRadius = 0;
    // Without a map the outputs keep the values just set: an invalid centre and radius 0. With
    // one, only the centre's position is handed on, so its plane stays that of the asking point.
    if (!MapIsCreated())
        return HUGE_VALF;
    return MapFindObstacle(ToPath(point), velocity, radius, rect, &obstacleCenter->position, obstacleRadius);
}

bool AgentMapIsPointWalkable(const AgentPoint& point) {
    return !MapIsCreated() || MapIsPointWalkable(ToPath(point));
}

void AgentMapFindPath(const AgentPoint& start, const Vec2& displacement, uint32_t flag, uint32_t maxCount,
                      uint32_t* pathCount, AgentPoint* points) {
    // The upper bound protects the fixed `path` array below, which holds
    // AGENT_MAP_QUERY_MAX_POINTS entries.
    ASSERT(maxCount && maxCount <= AGENT_MAP_QUERY_MAX_POINTS && pathCount && points);
    if (!MapIsCreated()) {
        points[0] = start;
        *pathCount = 1;
        // The end point is added only if there is room and the walk goes somewhere: (150, 150)
        // moved by (0, 10) gives two points, the second (150, 160), while a zero displacement
        // gives the start alone.
        if (maxCount < 2 || (displacement.x == 0 && displacement.y == 0))
            return;
        points[1] = {{start.position.x + displacement.x, start.position.y + displacement.y}, start.plane, 0};
        *pathCount = 2;
        return;
    }
    PathPosition path[AGENT_MAP_QUERY_MAX_POINTS];
    uint32_t count = 0;
    MapFindPath(ToPath(start), displacement, flag, maxCount, &count, path);
    CopyFromPath(path, count, pathCount, points);
}

void AgentMapFindPathToPoint(const AgentPoint& from, const AgentPoint& to, float tolerance, uint32_t maxCount,
                             uint32_t* pathCount, AgentPoint* points) {
    ASSERT(maxCount && maxCount <= AGENT_MAP_QUERY_MAX_POINTS && pathCount && points);
    if (!MapIsCreated()) {
        // Here the single point is the goal itself, not the start; `from` and `tolerance` play no
        // part.
        points[0] = to;
        *pathCount = 1;
        return;
    }
    PathPosition path[AGENT_MAP_QUERY_MAX_POINTS];
    uint32_t count = 0;
    MapFindPathToPoint(ToPath(from), ToPath(to), tolerance, maxCount, &count, path);
    CopyFromPath(path, count, pathCount, points);
}

float AgentMapPathDistance(const AgentPoint& a, const AgentPoint& b, float maxDistance, bool direct) {
    if (MapIsCreated())
        return MapPathDistance(ToPath(a), ToPath(b), maxDistance, direct);
    float dx = a.position.x - b.position.x;
    float dy = a.position.y - b.position.y;
    // The cap lets a caller tell "too far" from "just at the limit": points 10 apart give 10 with
    // a limit of 25, but 6 with a limit of 5.
    return std::fmin(std::sqrt(dx * dx + dy * dy), maxDistance + 1.0f);
}

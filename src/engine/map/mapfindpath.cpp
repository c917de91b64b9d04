// Implements mapfindpath.h: the outside path library's adapter answers when the map loaded its
// mesh; the map's own path data otherwise.
#include "engine/map/mapfindpath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/rtl/assertion.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/pathengine/pathengine.h"

namespace {

// Added to the length handed to PathDir, so a 40 unit move asks for 40.5. An unhindered walk then
// ends past its target, which lets ReachedGoal tell it from one stopped short.
const float STRAIGHT_SLACK = 0.5f;
// Extra cost the search in MapPathDistance may spend beyond maxDistance: a limit of 100 searches
// up to 600, and the result is capped afterwards.
const float SEARCH_SLACK = 500.0f;
// Size of the stack buffer in MapPathDistance, and so the most waypoints its search may return.
const uint32_t DISTANCE_POINTS = 20;

// The current map's path data, told the map's id and rectangle for its messages and bounds.
PathData* CurrentPath() {
    Map* map = MapGetCurrent();
    ASSERT(map);
    PathData* path = map->path;
    path->mapId = MapGetId();
    const MapRect& rect = map->params.rect;
    path->rect[0] = rect.x0;
    path->rect[1] = rect.y0;
    path->rect[2] = rect.x1;
    path->rect[3] = rect.y1;
    return path;
}

float Distance(float ax, float ay, float bx, float by) {
    return std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
}

// Whether the straight walk toward the goal got there; the goal then ends it, once.
bool ReachedGoal(PathData* path, const PathPosition& start, const PathPosition& goal, float length, uint32_t* pathCount,
                 PathPosition* pathArray) {
    // An empty walk has no last point; without this test the index below would wrap around.
    if (*pathCount == 0)
        return false;
    PathPosition& last = pathArray[*pathCount - 1];
    // From (20, 20) to (250, 60) the length is about 233.45 and the walk asks for 233.95, so a
    // free walk passes this test while one a wall stopped earlier falls below it.
    if (Distance(start.x, start.y, last.x, last.y) < length || last.map != goal.map ||
        !PathIsPointWalkable(path, path->rect, goal))
        return false;
    // The overshot end gives way to the goal itself, with its trapezoid looked up because callers
    // may pass none.
    last = {goal.x, goal.y, goal.map, FindTrapezoid(path, goal)};
    // Waypoints before the end that share the goal's x and y are merged into it, so the goal is
    // listed once.
    while (*pathCount >= 2 && pathArray[*pathCount - 2].x == goal.x && pathArray[*pathCount - 2].y == goal.y) {
        pathArray[*pathCount - 2].map = goal.map;
        --*pathCount;
    }
    return true;
}

// Whether `a` comes first in the order that makes the distance symmetric.
bool Precedes(const PathPosition& a, const PathPosition& b) {
    // A strict order by map, then y, then x, larger first; equal positions precede neither way.
    if (a.map != b.map)
        return a.map > b.map;
    if (a.y != b.y)
        return a.y > b.y;
    return a.x > b.x;
}

}  // namespace

void MapFindPath(const PathPosition& start, const Vec2& move, uint32_t mode, uint32_t maxCount, uint32_t* pathCount,
                 PathPosition* pathArray) {
    ASSERT_MSG(maxCount, "maxCount");
    ASSERT_MSG(pathCount, "pathCount");
    ASSERT_MSG(pathArray, "pathArray");
    PathData* path = CurrentPath();
    PathEngineAdapter* adapter = MapGetCurrent()->pathEngine;
    float length = std::sqrt(move.x * move.x + move.y * move.y);
    if (PathEngineIsActive(adapter)) {
        PathEngineMove(adapter, start, move, mode, maxCount, pathCount, pathArray);
    } else if (length == 0) {
        // Handled apart because the branch below divides by the length; an active adapter receives
        // zero moves as well.
        pathArray[0] = start;
        *pathCount = 1;
    } else {
        PathDir(path, start, {move.x / length, move.y / length}, length + STRAIGHT_SLACK, mode, maxCount, pathCount,
                pathArray);
    }
    ASSERT_MSG(*pathCount <= maxCount, "*pathCount <= maxCount");
}

void MapFindPathToPoint(const PathPosition& start, const PathPosition& goal, float maxCost, uint32_t maxCount,
                        uint32_t* pathCount, PathPosition* pathArray) {
    float dx = goal.x - start.x;
    float dy = goal.y - start.y;
    float lengthSq = dx * dx + dy * dy;
    // Compares the squared length, so points closer than about 0.00035 count as the same whatever
    // their maps, and the divisions by length below never see zero.
    if (lengthSq <= FLT_EPSILON) {
        pathArray[0] = goal;
        *pathCount = 1;
        return;
    }
    PathData* path = CurrentPath();
    PathEngineAdapter* adapter = MapGetCurrent()->pathEngine;
    if (PathEngineIsActive(adapter)) {
        PathEngineFindPath(adapter, start, goal, 0, maxCost, maxCount, pathCount, pathArray);
        return;
    }
    float length = std::sqrt(lengthSq);
    // Mode 1 stops at a wall; sliding along it would leave the line to the goal.
    PathDir(path, start, {dx / length, dy / length}, length + STRAIGHT_SLACK, 1, maxCount, pathCount, pathArray);
    if (ReachedGoal(path, start, goal, length, pathCount, pathArray))
        return;
    PathFind(path, start, goal, maxCost, maxCount, pathCount, pathArray);
}

float MapPathDistance(const PathPosition& a, const PathPosition& b, float maxDistance, bool straight) {
    // Both picks test the same pair, so swapping the arguments still searches in one direction:
    // (50, 50) and (250, 250) on one map always start from (250, 250).
    const PathPosition& from = Precedes(a, b) ? a : b;
    const PathPosition& to = Precedes(a, b) ? b : a;
    float beyond = maxDistance + 1.0f;
    float straightSq = (to.x - from.x) * (to.x - from.x) + (to.y - from.y) * (to.y - from.y);
    // Points on one map within one unit skip the search, as does a caller asking for the straight
    // distance, which ignores walls and maps.
    if ((from.map == to.map && straightSq <= 1.0f) || straight)
        return std::min(std::sqrt(straightSq), beyond);
    PathPosition points[DISTANCE_POINTS];
    uint32_t count = 0;
    PathFind(CurrentPath(), from, to, maxDistance + SEARCH_SLACK, DISTANCE_POINTS, &count, points);
    if (count == 0)
        return beyond;
    // The waypoints leave out the start, so its leg is added here; the closing leg to the goal
    // adds nothing when the last waypoint is already there.
    float distance = Distance(from.x, from.y, points[0].x, points[0].y);
    for (uint32_t i = 1; i < count; ++i)
        distance += Distance(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    distance += Distance(points[count - 1].x, points[count - 1].y, to.x, to.y);
    return std::min(distance, beyond);
}

// The map's path and obstacle queries as the agent engine asks them, over agent points (the plane
// is the point's path map). The server can move agents before any map is current: the world then
// has no obstacles, every point is walkable and every path is the straight line.
#pragma once

#include <cstdint>

#include "client/agent/agent.h"

// The most path points the agent engine asks of one path query.
const uint32_t AGENT_MAP_MAX_PATH_POINTS = 4;
// The most path points any caller may ask of one query: the character client's moves ask 9.
const uint32_t AGENT_MAP_QUERY_MAX_POINTS = 9;

// Seconds until a circle of `radius` moving from `point` at `velocity` (units per second) first
// touches an obstacle inside `rect` (x0, y0, x1, y1), with its centre and radius; +infinity when
// none is met.
float AgentMapFindObstacle(const AgentPoint& point, const Vec2& velocity, float radius, const float rect[4],
                           AgentPoint* obstacleCenter, float* obstacleRadius);

// Whether the point lies where the path layer places it and no obstacle covers it.
bool AgentMapIsPointWalkable(const AgentPoint& point);

// Up to `maxCount` path points of the walk from `start` along `displacement`, their count in
// `*pathCount`.
void AgentMapFindPath(const AgentPoint& start, const Vec2& displacement, uint32_t flag, uint32_t maxCount,
                      uint32_t* pathCount, AgentPoint* points);

// Up to `maxCount` path points from `from` toward `to` within `tolerance`; a count of 0 means no path.
void AgentMapFindPathToPoint(const AgentPoint& from, const AgentPoint& to, float tolerance, uint32_t maxCount,
                             uint32_t* pathCount, AgentPoint* points);

// The path distance between two points (the straight one when `direct`), never above
// `maxDistance` + 1.
float AgentMapPathDistance(const AgentPoint& a, const AgentPoint& b, float maxDistance, bool direct);

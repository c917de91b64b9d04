// The map's path and obstacle queries that the agent engine asks.
//
// Interim: the map's path layer is not built yet; the world has no obstacles and every path is
// the straight line.
#pragma once

#include <cstdint>

#include "engine/agent/agent.h"

// Seconds until a circle of `radius` moving from `point` at `velocity` first touches an obstacle
// inside `rect` (x0, y0, x1, y1), with its centre and radius; +infinity when none is met.
float MapFindObstacle(const AgentPoint* point, const Vec2* velocity, float radius, const float rect[4],
                      AgentPoint* obstacleCenter, float* obstacleRadius);

// Whether the point lies where the path layer places it and no obstacle covers it.
bool MapIsPointWalkable(const AgentPoint* point);

// Up to `maxCount` path points from `start` along `displacement`, their count in `*pathCount`.
void MapFindPath(const AgentPoint* start, const Vec2* displacement, uint32_t flag, uint32_t maxCount,
                 uint32_t* pathCount, AgentPoint* points);

// Up to `maxCount` path points from `from` toward `to` within `tolerance`; a count of 0 means no path.
void MapFindPathToPoint(const AgentPoint* from, const AgentPoint* to, float tolerance, uint32_t maxCount,
                        uint32_t* pathCount, AgentPoint* points);

// The path distance between two points, never above `maxDistance` + 1.
float MapPathDistance(const AgentPoint* a, const AgentPoint* b, float maxDistance, uint32_t direct);

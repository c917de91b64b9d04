// Questions the rest of the system asks of the current map: its rectangle, element sizes, the
// altitude and surface under a position, lines of sight, and its mission starts. Each requires a
// current map (callers check MapIsCreated).
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/gr/grtexcube.h"
#include "engine/map/mapmission.h"
#include "engine/map/mapparams.h"
#include "engine/map/path/path.h"

const uint32_t MAP_ELEMENT_CHUNK = 0;
const uint32_t MAP_ELEMENT_TILE = 1;
const uint32_t MAP_ELEMENTS = 2;

// The map's world rectangle.
void MapGetRect(MapRect* rect);

// The size of a terrain element (MAP_ELEMENT_); (0, 0) for any other.
void MapGetElementSize(Vec2* size, uint32_t element);

// The altitude (z, smaller is higher) and normal under a disc at `position`; a point outside the
// map is logged and clamped into it. False when nothing answered (the altitude is then 0).
bool MapQueryAltitude(const PathPosition& position, float radius, float* altitude, Vec3* normal);
float MapGetAltitude(const PathPosition& position, float radius);

// Occluder outlines are shown only by development builds: logs so and changes nothing.
void MapToggleOccluderDebug();

// The water's surface z.
float MapGetWaterLevel();

// The cube texture of the map's cube-map sample nearest to `point`; the map keeps the handle.
HGrTextureCube MapGetCubeMap(const Vec3& point);
// A new handle of the cube texture player characters reflect (id 1), or null; the caller closes
// it. The one query that tolerates no current map (null).
HGrTextureCube MapGetCubeMapById(uint32_t id);

// The terrain's altitude under a disc; the terrain must answer.
float MapGetTerrainAltitude(const Vec2& point, float radius);

// Shortens *length (in units of the unit `direction`) to the first hit of the ray from `start`
// with the terrain; unchanged when it meets none.
void MapIntersectTerrain(const Vec3& start, const Vec3& direction, float* length);

// The surface kind under a position (footsteps and effects).
uint32_t MapGetSurfaceType(const PathPosition& position);

// The surface normal under a disc at `position`.
void MapGetSurfaceNormal(const PathPosition& position, float radius, Vec3* normal);

// The contact time (in units of `direction`) at which a disc of `radius` moving from `start` first
// touches one of the map's obstacle circles within `clip`; +infinity when none, else with the
// circle's centre and radius.
float MapFindObstacle(const PathPosition& start, const Vec2& direction, float radius, const float clip[4],
                      Vec2* obstacleCenter, float* obstacleRadius);

// Whether the position lies on its path map, outside obstacles (the agents' walk target check).
bool MapIsPointWalkable(const PathPosition& position);

// Whether the position lies on its path map or within 50 units of it.
bool MapIsInPathMap(const PathPosition& position);

// False when the path maps built on this machine differ from the server's reference; true while
// no map is current.
bool MapIsPathInSync();

// The mission record's overview camera and start points.
void MapGetOverviewCamera(Vec3* eye, Vec3* target);
const MapMissionStart* MapGetMissionStart(uint32_t type, uint32_t index);
uint32_t MapGetMissionStartCount(uint32_t type);

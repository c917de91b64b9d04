// Questions the rest of the system asks of the current map: its rectangle, element sizes, the
// altitude and surface under a position, lines of sight, and its mission starts. Each requires a
// current map (callers check MapIsCreated).
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/gr/grtexcube.h"
#include "engine/map/fireworks.h"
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

// The terrain's altitude under a disc; the terrain must answer.
float MapGetTerrainAltitude(const Vec2& point, float radius);
// The same for points from outside: false, `*altitude` untouched, without a map or off its terrain.
bool MapQueryTerrainAltitude(const Vec2& point, float radius, float* altitude);

// Shortens *length (in units of the unit `direction`) to the first hit of the ray from `start`
// with the terrain; unchanged when it meets none.
void MapIntersectTerrain(const Vec3& start, const Vec3& direction, float* length);

// The first hit within 25000 units of the ray from `start` along the unit `direction` with the
// props seen last frame or the terrain: its point and the path map it lies on (0 the ground). False
// with (0, 0, 0) and map 0 when nothing is hit.
bool MapIntersectLine(const Vec3& start, const Vec3& direction, Vec3* hit, uint32_t* pathMap);

// The nearest prop whose models the ray meets within *distance (shortened to the hit); false when
// none is.
bool MapIntersectProps(const Vec3& start, const Vec3& direction, float* distance, uint32_t* propIndex);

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

// Gives the environment tagged `targetTag` the settings of the one tagged `sourceTag` (a server
// asks for it): logged and ignored while no map is current. The duration is not used.
void MapEnvFade(uint32_t targetTag, uint32_t sourceTag, float seconds);

// Starts a fireworks show over the map: the four particle textures, the sky texture, the sound (or
// null) and the colour set; the global environment takes night settings until it stops. Nothing
// while one runs. A server asks for both: logged and ignored while no map is current.
void MapStartFireworks(const wchar_t* const textures[FIREWORKS_BUCKETS], const wchar_t* skyTexture,
                       const wchar_t* sound, int32_t colorSet);
// Ends the show and gives the global environment its own settings back.
void MapStopFireworks();

const uint32_t MAP_ENV_COLORS_CURRENT = 0;
const uint32_t MAP_ENV_COLORS_BASE = 1;
// The lights of the environment as it is now (MAP_ENV_COLORS_CURRENT) or of its global settings
// (MAP_ENV_COLORS_BASE): second colour (ARGB), its intensity, sun colour, its intensity and the sun
// angle, intensities and angle as float bits. Any other type is a fatal assertion.
void MapGetEnvColors(uint32_t type, uint32_t out[5]);

// The occluders' debug key: their outlines are drawn only by development builds, so it only logs.
void MapToggleOccluderDebug();

// Lights the models that follow with the environment's light zone `zone`.
void MapSelectLightZone(uint32_t zone);

// The water's surface height (z) this frame, and the index (0..3) of the current water type.
float MapGetWaterLevel();
uint32_t MapGetWaterType();

// The cube texture of the map's reflection sample nearest to `point`; the map keeps the handle
// (the caller does not close it). Null when the map has none.
HGrTextureCube MapGetCubeMap(const Vec3& point);
// The kind of cube texture that player character models reflect.
const uint32_t MAP_CUBE_MAP_PLAYER = 1;
// A new handle to the cube texture kept for kind `id` (MAP_CUBE_MAP_PLAYER), or null, also when
// no map is current.
HGrTextureCube MapGetCubeMapById(uint32_t id);

// The mission record's overview camera and start points.
void MapGetOverviewCamera(Vec3* eye, Vec3* target);
const MapMissionStart* MapGetMissionStart(uint32_t type, uint32_t index);
uint32_t MapGetMissionStartCount(uint32_t type);

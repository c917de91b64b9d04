// Implements mapquery.h and the map's line of sight of map.h.
#include "engine/map/mapquery.h"

#include <algorithm>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/map/env.h"
#include "engine/map/map.h"
#include "engine/map/cubemap/cubemap.h"
#include "engine/map/mapint.h"
#include "engine/map/pathengine/pathengine.h"
#include "engine/map/props/props.h"
#include "engine/map/sight/sight.h"
#include "engine/map/terrain/terraingrid.h"
#include "engine/map/terrain/terrainquery.h"
#include "engine/map/water.h"

namespace {

// Answers questions about the current map by passing each to the part that holds the data:
// terrain, props, path data, sight, environment, water, cube maps or mission record. Queries by
// position first use the position's path map number to tell a prop layer from the ground, then
// choose prop or terrain. Ray queries hand one distance from test to test, each hit shortening it,
// so the nearest wins. Functions that use IMapCurrent count on a current map, while several that
// use MapGetCurrent handle its absence themselves.
const uint32_t TILE_KIND_MASK = 0x3C;
const uint32_t TILE_KIND_DEFAULT = 4;
// z grows downward, so the unit vector pointing up has z = -1.
const Vec3 UP = {0.0f, 0.0f, -1.0f};

const float LINE_REACH = 25000.0f;
const uint32_t GEOMETRY_FLAG_KIND_A = 0x100;
const uint32_t GEOMETRY_FLAG_KIND_B = 0x10;
const uint32_t GEOMETRY_FLAG_KIND_C = 0x80;
const uint32_t SURFACE_KIND_A = 28;
const uint32_t SURFACE_KIND_B = 40;
const uint32_t SURFACE_KIND_C = 12;

// Whether `position` stands on a walkable layer of a prop, and which. A server can send any map
// number: one the path data lacks stands on the ground.
bool IsOnPropLayer(const Map* map, const PathPosition& position, uint32_t* propIndex, uint32_t* propLayer) {
    // Map 0 is the ground. The outputs are not written here, so callers may read them only after a
    // true result.
    if (position.map == 0)
        return false;
    PathGetProp(map->path, position.map, propIndex, propLayer);
    return *propIndex != PATH_NO_PROP;
}

// The path and props chunks come apart from a downloaded file: a path map may name a prop the props
// do not hold, which then answers nothing.
bool PropAnswers(const Map* map, uint32_t propIndex) {
    return map->props && propIndex < PropsGetCount(map->props);
}

uint32_t PropSurfaceType(const Map* map, uint32_t propIndex) {
    if (!PropAnswers(map, propIndex))
        return 0;
    HModel model = PropsGetModel(map->props, propIndex);
    if (!model)
        return 0;
    uint32_t flags = ModelGetGeometryFlags(model);
    // The flags are already copied out, so closing the handle here covers each of the returns
    // below.
    HandleClose(model);
    // The order decides when several bits are set: flags 0x110 give kind 28, not 40.
    if (flags & GEOMETRY_FLAG_KIND_A)
        return SURFACE_KIND_A;
    if (flags & GEOMETRY_FLAG_KIND_B)
        return SURFACE_KIND_B;
    if (flags & GEOMETRY_FLAG_KIND_C)
        return SURFACE_KIND_C;
    return 0;
}

// Hands the rectangle to the path functions as a float array starting at x0, which relies on its
// four floats lying one after another.
const float* RectOf(const Map* map) {
    return &map->params.rect.x0;
}

}  // namespace

void MapGetRect(MapRect* rect) {
    *rect = IMapCurrent()->params.rect;
}

void MapGetElementSize(Vec2* size, uint32_t element) {
    if (element >= MAP_ELEMENTS) {
        // Asserted inside the branch, so the size still becomes (0, 0) if execution goes on past
        // the assertion.
        ASSERT(element < MAP_ELEMENTS);
        *size = {0.0f, 0.0f};
        return;
    }
    *size = TerrainGetElementSize(element);
}

bool MapQueryAltitude(const PathPosition& position, float radius, float* altitude, Vec3* normal) {
    Map* map = IMapCurrent();
    // While the path engine is active it alone answers: terrain and props are not asked, `radius`
    // plays no part and the normal is straight up. Here as below, `altitude` and `normal` may each
    // be null.
    if (PathEngineIsActive(map->pathEngine)) {
        if (normal)
            *normal = UP;
        float found = 0.0f;
        bool answered = PathEngineQueryAltitude(map->pathEngine, position, &found);
        if (altitude)
            *altitude = answered ? found : 0.0f;
        return answered;
    }
    const MapRect& rect = map->params.rect;
    float px = position.x;
    float py = position.y;
    if (!(px >= rect.x0 && px <= rect.x1 && py >= rect.y0 && py <= rect.y1)) {
        LogMsg(2, "MapQueryAltitude() invalid params point=(%f,%f,%u) mapRect=(%f,%f,%f,%f)", double(px), double(py),
               position.map, double(rect.x0), double(rect.y0), double(rect.x1), double(rect.y1));
        // Clamps to one unit inside the edge: on a map from 0 to 3072, x = -5 becomes 1 and x =
        // 5000 becomes 3071. The path map number is left as it came, so the prop step below still
        // uses it.
        float ex = std::min(rect.x1 - rect.x0, 1.0f);
        float ey = std::min(rect.y1 - rect.y0, 1.0f);
        px = std::min(std::max(px, rect.x0 + ex), rect.x1 - ex);
        py = std::min(std::max(py, rect.y0 + ey), rect.y1 - ey);
    }
    float terrainAltitude = 0.0f;
    // Asked even for a position on a prop, because the terrain's altitude goes into the prop query
    // and is compared with its result.
    bool found = TerrainQueryAltitude(map->terrain, {px, py, radius}, &terrainAltitude, normal) != 0;
    if (!found)
        terrainAltitude = 0.0f;
    if (altitude)
        *altitude = terrainAltitude;
    uint32_t propIndex, propLayer;
    if (!IsOnPropLayer(map, position, &propIndex, &propLayer))
        return found;
    // Replaces the normal the terrain query may have written: a prop layer counts as level.
    if (normal)
        *normal = UP;
    // Without an altitude to fill, the prop is not queried and the terrain's answer stands as the
    // result.
    if (!altitude)
        return found;
    // With the terrain at -100 and the prop at -250 the result is -250, the higher surface; a prop
    // at -40 lies below the ground and the result stays -100.
    float propAltitude = 0.0f;
    if (!PropAnswers(map, propIndex) || !PropsQueryAltitude(map->props, propIndex, propLayer, {px, py, terrainAltitude}, radius, &propAltitude))
        return false;
    // z grows downward: the higher surface is the smaller altitude.
    *altitude = std::min(terrainAltitude, propAltitude);
    return true;
}

float MapGetAltitude(const PathPosition& position, float radius) {
    float altitude = 0.0f;
    // The result is ignored, so a caller gets 0 when the terrain has no answer, and the terrain's
    // altitude when just the prop has none.
    MapQueryAltitude(position, radius, &altitude, nullptr);
    return altitude;
}

float MapGetTerrainAltitude(const Vec2& point, float radius) {
    float altitude = 0.0f;
    bool found = TerrainQueryAltitude(IMapCurrent()->terrain, {point.x, point.y, radius}, &altitude, nullptr) != 0;
    ASSERT(found);
    return altitude;
}

bool MapQueryTerrainAltitude(const Vec2& point, float radius, float* altitude) {
    ASSERT(altitude);
    Map* map = MapGetCurrent();
    // The chain stops at the first missing piece, so a null map or terrain is never used.
    return map && map->terrain && TerrainQueryAltitude(map->terrain, {point.x, point.y, radius}, altitude, nullptr);
}

uint32_t MapGetSurfaceType(const PathPosition& position) {
    Map* map = IMapCurrent();
    uint32_t propIndex, propLayer;
    // A prop decides alone: one with no known flag gives 0 and does not fall back to the tile
    // beneath it.
    if (IsOnPropLayer(map, position, &propIndex, &propLayer))
        return PropSurfaceType(map, propIndex);
    int32_t coord[2];
    if (!TerrainPointToCoord(map->terrain, {position.x, position.y}, coord))
        return 0;
    // Half a tile off the first row or column rounds to -1 or 0.
    const uint32_t vertex[2] = {uint32_t(std::max(coord[0], 0)), uint32_t(std::max(coord[1], 0))};
    // The mask keeps bits 2 to 5, so kinds are multiples of 4 up to 60, the same scale as the prop
    // kinds: tile 0x1D gives 0x1C, which is 28. An empty kind becomes 4, so 0 from the terrain
    // part means the point is off it.
    uint32_t kind = TerrainGetTile(map->terrain, vertex) & TILE_KIND_MASK;
    return kind ? kind : TILE_KIND_DEFAULT;
}

bool MapIntersectLine(const Vec3& start, const Vec3& direction, Vec3* hit, uint32_t* pathMap) {
    Map* map = IMapCurrent();
    // Goes in as the reach and comes out as the nearest hit so far. A prop hit at 400 leaves 400
    // here; terrain met at 350 then shortens it to 350 and sets the path map back to 0, the
    // ground.
    float t = LINE_REACH;
    bool any = false;
    *pathMap = 0;
    uint32_t propIndex, propLayer;
    // The layer comes back counted from 1, while PathGetMapIndex counts from 0, hence the - 1
    // below. A layer without a path map gives 0, the same number as the ground.
    if (PropsIntersectLine(map->props, start, direction, &t, &propIndex, &propLayer)) {
        *pathMap = PathGetMapIndex(map->path, propIndex, propLayer - 1);
        any = true;
    }
    // The terrain answers only nearer than the prop: t has shrunk to the prop's hit.
    if (TerrainIntersectLine(map->terrain, start, direction, &t)) {
        *pathMap = 0;
        any = true;
    }
    *hit = any ? Vec3{start.x + direction.x * t, start.y + direction.y * t, start.z + direction.z * t}
               : Vec3{0.0f, 0.0f, 0.0f};
    return any;
}

bool MapIntersectProps(const Vec3& start, const Vec3& direction, float* distance, uint32_t* propIndex) {
    Map* map = IMapCurrent();
    *propIndex = 0;
    // Index 0 is also a real prop, so `*propIndex` has a meaning only when this ends up true.
    bool hit = false;
    const uint32_t count = PropsGetCount(map->props);
    for (uint32_t i = 0; i < count; ++i) {
        // Both tests get the distance as shortened by earlier hits, so a later prop replaces the
        // result only by being nearer. Models are picked just for props that pass the cylinder
        // test.
        if (PropsTestCylinder(map->props, i, start, direction, *distance) &&
            PropsPickModels(map->props, i, start, direction, distance)) {
            *propIndex = i;
            hit = true;
        }
    }
    return hit;
}

void MapIntersectTerrain(const Vec3& start, const Vec3& direction, float* length) {
    TerrainIntersectLine(IMapCurrent()->terrain, start, direction, length);
}

void MapGetSurfaceNormal(const PathPosition& position, float radius, Vec3* normal) {
    Map* map = IMapCurrent();
    uint32_t propIndex, propLayer;
    // Gives the same straight-up normal for prop layers as MapQueryAltitude, so the two agree on
    // them.
    if (IsOnPropLayer(map, position, &propIndex, &propLayer)) {
        *normal = UP;
        return;
    }
    TerrainQueryDiscNormal(map->terrain, {position.x, position.y, radius}, normal);
}

// Despite the name, a non-zero result means the line is blocked, with `*fraction` telling where.
// Zero means nothing was found in the way.
int MapHasLineOfSight(const float from[3], const float to[3], uint32_t flags, float* fraction, float radius) {
    // Two equal points have no line between them: the answer is unblocked, and `*fraction` is not
    // written.
    if (from[0] == to[0] && from[1] == to[1] && from[2] == to[2])
        return 0;
    Map* map = IMapCurrent();
    Vec3 a = {from[0], from[1], from[2]};
    Vec3 b = {to[0], to[1], to[2]};
    bool blocked = SightQueryLine(map->sight, a, b, flags, fraction, radius);
    if (flags & MAP_SIGHT_TERRAIN) {
        float t;
        // Terrain counts if nothing else blocks or if it is nearer: with a sight hit at 0.6,
        // terrain at 0.4 takes over and terrain at 0.8 changes nothing. `!blocked` is tested
        // first, so `*fraction` is compared only after a sight hit.
        if (TerrainIntersectLineAny(map->terrain, a, b, &t) && (!blocked || t < *fraction)) {
            *fraction = t;
            return 1;
        }
    }
    return blocked;
}

float MapFindObstacle(const PathPosition& start, const Vec2& direction, float radius, const float clip[4],
                      Vec2* obstacleCenter, float* obstacleRadius) {
    Map* map = IMapCurrent();
    return PathFindObstacle(map->path, RectOf(map), start, direction, radius, clip, obstacleCenter, obstacleRadius);
}

bool MapIsPointWalkable(const PathPosition& position) {
    Map* map = IMapCurrent();
    return PathIsPointWalkable(map->path, RectOf(map), position);
}

bool MapIsInPathMap(const PathPosition& position) {
    return PathIsInPathMap(IMapCurrent()->path, position);
}

bool MapIsPathInSync() {
    // The server can ask before any map is current: there is nothing to be out of step then.
    Map* map = MapGetCurrent();
    return !map || PathIsInSync(map->path);
}

void MapEnvFade(uint32_t targetTag, uint32_t sourceTag, float) {
    Map* map = MapGetCurrent();
    if (!map) {
        LogMsg(2, "MapEnvFade: no map for environments %u, %u", targetTag, sourceTag);
        return;
    }
    EnvFade(map->environment, targetTag, sourceTag);
}

void MapStartFireworks(const wchar_t* const textures[FIREWORKS_BUCKETS], const wchar_t* skyTexture,
                       const wchar_t* sound, int32_t colorSet) {
    Map* map = MapGetCurrent();
    // A server can ask before a map is current, so the call ends here, before the environment is
    // reached through the map.
    if (!map) {
        LogMsg(2, "MapStartFireworks: no map");
        return;
    }
    EnvStartFireworks(map->environment, textures, skyTexture, sound, colorSet);
}

void MapStopFireworks() {
    Map* map = MapGetCurrent();
    if (!map) {
        LogMsg(2, "MapStopFireworks: no map");
        return;
    }
    EnvStopFireworks(map->environment);
}

void MapGetEnvColors(uint32_t type, uint32_t out[5]) {
    const Environment* environment = IMapCurrent()->environment;
    switch (type) {
    case MAP_ENV_COLORS_CURRENT:
        EnvGetLights(environment, out);
        return;
    case MAP_ENV_COLORS_BASE:
        EnvGetBaseLights(environment, out);
        return;
    default:
        ASSERT_FAIL("No valid case for switch variable 'type'");
    }
}

void MapToggleOccluderDebug() {
    LogMsg(0, "Occlusion plane rendering is only enabled for Dev. build versions.");
}

void MapSelectLightZone(uint32_t zone) {
    EnvSelectLightZone(IMapCurrent()->environment, zone);
}

float MapGetWaterLevel() {
    return WaterGetLevel(IMapCurrent()->water);
}

uint32_t MapGetWaterType() {
    return EnvGetWaterType(IMapCurrent()->environment);
}

HGrTextureCube MapGetCubeMap(const Vec3& point) {
    return CubeMapGetNearest(IMapCurrent()->cubeMap, point);
}

// MapGetCubeMapById passes its id on unchanged, so the public constant and the cube-map set's own
// must stay equal; a difference stops the build.
static_assert(MAP_CUBE_MAP_PLAYER == CUBEMAP_ID_PLAYER, "the map answers the cube kinds of its cube-map set");

HGrTextureCube MapGetCubeMapById(uint32_t id) {
    Map* map = MapGetCurrent();
    return map ? CubeMapGetById(map->cubeMap, id) : nullptr;
}

void MapGetOverviewCamera(Vec3* eye, Vec3* target) {
    Map* map = MapGetCurrent();
    ASSERT(map);
    // Passes the address of each vector's x, so the camera is written as consecutive floats
    // straight into the caller's vectors; neither pointer may be null.
    MapMissionGetCamera(&map->mission, &eye->x, &target->x);
}

const MapMissionStart* MapGetMissionStart(uint32_t type, uint32_t index) {
    return MapMissionGetStart(&IMapCurrent()->mission, type, index);
}

uint32_t MapGetMissionStartCount(uint32_t type) {
    return MapMissionGetStartCount(&IMapCurrent()->mission, type);
}

// The Map record: the current map of a thread and every member its chunk kinds build. Members of
// modules that have not landed stay null.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/math.h"
#include "engine/map/map.h"
#include "engine/map/mapfile.h"
#include "engine/map/mapmission.h"
#include "engine/map/mapoverlay.h"
#include "engine/map/mapparams.h"
#include "engine/map/path/path.h"

struct Locations;
struct PathEngineAdapter;
struct SightData;
struct CubeMapSet;
struct Environment;
struct MapLight;
struct OccluderSet;
struct CShore;
struct MapSounds;
struct MapVisData;
struct MapWater;

// Update flags.
const uint32_t MAP_UPDATE_DONE = 0x1;
const uint32_t MAP_UPDATE_PRESENTED = 0x2;

// Render flags.
const uint32_t MAP_RENDER_OVERLAYS = 0x1;
const uint32_t MAP_RENDER_WATER_IN_VIEW = 0x2;

struct Map {
    MapType type;
    MapParams params;
    Locations* locations;
    MapMission mission;
    PathData* path;
    PathEngineAdapter* pathEngine;
    Props* props;
    SightData* sight;
    Terrain* terrain;
    Collision* collision;
    uint32_t id;
    uint32_t updateCounter;
    float camera[3][3];  // eye, target, up of the last update
    uint32_t cinematic;
    uint32_t updateFlags;
    CubeMapSet* cubeMap;
    uint32_t pathOverlayShown;
    Environment* environment;
    MapLight* light;
    uint32_t renderFlags;
    OccluderSet* occluders;
    CShore* shore;
    MapSounds* sound;
    MapVisData* visData;
    MapWater* water;
    CZones* zones;
    MapOverlaySet overlays;
    TArray<HHandle> renderModels{64};  // render models of the pass being drawn; empty between passes
    Vec3 viewDir;  // unit eye-to-target direction of the last update that had one
};

// A zero-filled map of `type`, render flags all set.
Map* MapAlloc(MapType type);

// The thread's current map, for the functions whose callers must have one.
inline Map* IMapCurrent() {
    Map* map = MapGetCurrent();
    ASSERT(map);
    return map;
}
void MapFree(Map* map);

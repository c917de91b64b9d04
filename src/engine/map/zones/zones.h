// The map's zones object: the ground-cover definitions, model tables and zone polygons of the
// map's Zones chunk. Made from the chunk (or empty), handed the map's terrain and environment.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/gr/grmodel.h"
#include "engine/map/zones/zonedefs.h"
#include "engine/map/zones/zonemap.h"
#include "engine/map/zones/zoneset.h"

struct MapParams;

struct CZones {
    CZones(const float rect[4], uint32_t mapFlags, bool runtime);
    ~CZones();
    CZones(const CZones&) = delete;
    CZones& operator=(const CZones&) = delete;

    CZoneDefs defs;
    CZoneModels models;
    CZoneMap map;
    uint32_t mapFlags;
    uint32_t updatesDisabled = 0;
    CZoneSet set;
};

// An empty zones object over the parameters' world rectangle.
CZones* ZonesCreate(const MapParams& params, uint32_t mapFlags);
// Zones from a bloated Zones payload and its chunk's dependency list (the definitions' model
// file names, in order); null (logged) when the payload is refused.
CZones* ZonesImport(const MapParams& params, uint32_t mapFlags, uint32_t bytes, const void* data,
                    const wchar_t* names);
// Appends the bloated form of a downloaded Zones payload to `buffer`, computing each zone's
// coverage grid; false, appending nothing, when the payload is malformed.
bool ZonesBloat(const MapParams& params, uint32_t mapFlags, uint32_t bytes, const void* data, TArray<uint8_t>* buffer);
void ZonesDestroy(CZones* zones);

void ZonesSetTerrain(CZones* zones, Terrain* terrain);
void ZonesSetEnvironment(CZones* zones, Environment* environment);
// Cinematic mode disables the obstruction fade.
void ZonesEnableUpdates(CZones* zones, bool enable);
// The per-frame update for the camera at `camera` looking at `focus`: moves the level windows
// with the camera and, when anything moved or changed, lists the props each view can see.
void ZonesUpdate(CZones* zones, const Vec3& camera, const Vec3& focus);
// Appends to `models` the render models of the ground cover that view `view` (0 normal,
// 1 reflection) sees, animating each prop once per frame `stamp` and fading it by distance and by
// hiding the focus. `wind` is the environment's wind strength. ZonesUpdate must have run since
// the ground cover last changed.
void ZonesGatherModels(CZones* zones, uint32_t view, float elapsed, float wind, uint32_t stamp,
                       TArray<HGrModel>* models);

// Fills `placements` with every prop of levels `minLevel` (below 5) to 4 over the whole map, as
// population places them (leaving out those of size 0 when `skipZero`), each chunk once. The
// ground cover around the camera is as it was afterwards.
void ZonesGetPlacements(CZones* zones, uint32_t minLevel, bool skipZero, TArray<ZonePlacement>* placements);

// The program-wide detail factor of zones objects made afterwards; 0 sets 1.
void ZonesSetDetail(uint32_t factor);
uint32_t ZonesGetDetail();

// Interim: the terrain calls of the map, flat and silent, until the terrain module lands. The
// names and arguments are the terrain's own, so that this file goes when it does.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/map/mapparams.h"
#include "engine/map/services/msprogress.h"

struct Terrain;

const uint32_t MAP_TERRAIN_BUDGETS = 3;

// Interim: an empty terrain over the rectangle.
Terrain* TerrainNew(const MapRect& mapRect, uint32_t mapFlags);
// Interim: a flat terrain; the data is not read yet.
Terrain* TerrainCreate(const MapRect& mapRect, uint32_t mapFlags, uint32_t bloatDataLength, const void* bloatData,
                       const wchar_t* deps, MsProgress* progress);
// Interim: writes nothing, so the map copies the payload unchanged; 1.
uint32_t TerrainBloat(const MapRect& mapRect, uint32_t stripDataLength, const void* stripData, MsProgress* progress,
                      TArray<uint8_t>* buffer);
void TerrainDestroy(Terrain* terrain);

// Interim: a flat terrain at altitude 0 that no line hits and that has no tiles.
struct TerrainDisc {
    float x;
    float y;
    float radius;
};
uint32_t TerrainQueryAltitude(Terrain* terrain, const TerrainDisc& disc, float* altitude, Vec3* normal);
void TerrainQueryGeometry(Terrain* terrain, const TerrainDisc& disc, Vec3* normal);
uint32_t TerrainIntersectLine(Terrain* terrain, const Vec3& start, const Vec3& direction, float* range);
uint32_t TerrainIntersectLineAny(Terrain* terrain, const Vec3& from, const Vec3& to, float* t);
uint32_t TerrainPointToCoord(Terrain* terrain, const Vec2& point, uint32_t coord[2]);
uint32_t TerrainGetTile(Terrain* terrain, const uint32_t coord[2]);

// The size of a terrain element: 0 a chunk, 1 a tile.
Vec2 TerrainGetElementSize(uint32_t element);

// Interim: settings that have no effect on a flat terrain yet.
void TerrainApplyPrefs(Terrain* terrain);
uint32_t TerrainGetPref(uint32_t pref);
void TerrainSetPref(uint32_t pref, uint32_t value);
void TerrainSetBudget(Terrain* terrain, uint32_t budget);
void TerrainEnableUpdates(Terrain* terrain, uint32_t enable);
void TerrainSetDetail(float factor);
void TerrainSetLodScale(Terrain* terrain, float scale);

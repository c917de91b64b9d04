// Terrain lifecycle and preferences of terrain.h.
#include "engine/map/terrain/terrain.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/map/terrain/mapgrid.h"
#include "engine/map/terrain/terrainquery.h"
#include "engine/map/terrain/terrainupdate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Builds, fills and tears down terrains, and holds the process-wide preferences they apply.
// TerrainNew sizes the world from a rectangle, has ITerrainAlloc set up the members and then
// writes flat contents, while TerrainCreate leaves all of this to the import. TerrainSetPref only
// stores a value in s_prefs; it reaches a terrain when TerrainApplyPrefs runs, from ITerrainAlloc
// or a later call. TerrainDestroy ends the pending work before it frees the members.
struct TerrainPrefs {
    uint32_t reflections = 1;
    uint32_t texQuality = 2;
};

TerrainPrefs s_prefs;

// Rounds to the nearest tile and then up to whole chunks: 9600 units are 100 tiles, and (100 + 31)
// & ~31 gives 128. The mask works only while CHUNK_SIZE is a power of two. An extent under half a
// tile, zero included, gives 64 tiles.
uint32_t NewDim(float extent) {
    uint32_t n = MathRoundToUnsigned(extent / XY_DIST);
    if (n == 0)
        return 64;
    return (n + CHUNK_SIZE - 1) & ~(CHUNK_SIZE - 1);
}

template <typename T>
void FillGrid(MapGrid* grid, T value) {
    // Both ends are inclusive because a grid has dims + 1 points a side. T must be as wide as the
    // grid's elements, hence the uint8_t casts at the calls: a plain int would write over the
    // neighbours.
    for (uint32_t y = 0; y <= grid->dims[1]; ++y)
        for (uint32_t x = 0; x <= grid->dims[0]; ++x)
            std::memcpy(MapGridElement(grid, x, y), &value, sizeof(T));
}

}  // namespace

Terrain* ITerrainAlloc(const uint32_t dims[2], const MapRect& worldRect, uint32_t mapFlags) {
    Terrain* terrain = MemNewObject<Terrain>(__FILE__, __LINE__);
    terrain->type = TERRAIN_TYPE_CLIENT;
    terrain->dims[0] = dims[0];
    terrain->dims[1] = dims[1];
    terrain->chunkDims[0] = dims[0] / CHUNK_SIZE;
    terrain->chunkDims[1] = dims[1] / CHUNK_SIZE;
    terrain->flags = mapFlags;
    terrain->worldRect = worldRect;
    TerrainMapMgrInit(&terrain->mapMgr, dims);
    terrain->debugDraw = 0;
    ChunkStoreInit(&terrain->chunkStore, terrain->chunkDims);
    TaskQueuesInit(&terrain->tasks);
    TerrainTexInit(&terrain->textures);
    TerrainUpdateInit(&terrain->update);
    // Reads the texture settings and the update state, so it follows the Init calls of both.
    TerrainApplyPrefs(terrain);
    if (mapFlags & TERRAIN_FLAG_MODULATE2X)
        TerrainTexSetModulate2x(&terrain->textures, terrain, 1);
    return terrain;
}

void ITerrainFillFarEdge(MapGrid* grid) {
    const uint32_t size = grid->elementSize;
    for (uint32_t y = 0; y < grid->dims[1]; ++y)
        std::memcpy(MapGridElement(grid, grid->dims[0], y), MapGridElement(grid, grid->dims[0] - 1, y), size);
    // Runs to x = dims[0] inclusive, after the far column is filled, so the corner gets a value
    // too: with dims 64 x 32, (64, 32) copies (64, 31), which came from (63, 31).
    for (uint32_t x = 0; x <= grid->dims[0]; ++x)
        std::memcpy(MapGridElement(grid, x, grid->dims[1]), MapGridElement(grid, x, grid->dims[1] - 1), size);
}

Terrain* TerrainNew(const MapRect& mapRect, uint32_t mapFlags) {
    ASSERT_MSG(mapRect.x1 - mapRect.x0 >= 0, "mapRect.x1 - mapRect.x0 >= 0");
    ASSERT_MSG(mapRect.y1 - mapRect.y0 >= 0, "mapRect.y1 - mapRect.y0 >= 0");
    const uint32_t dims[2] = {NewDim(mapRect.x1 - mapRect.x0), NewDim(mapRect.y1 - mapRect.y0)};
    ASSERT_MSG(dims[0] <= TERRAIN_MAX_NEW_DIM, "adjDims->x <= 4096");
    ASSERT_MSG(dims[1] <= TERRAIN_MAX_NEW_DIM, "adjDims->y <= 4096");
    // The left edge x0 and the top edge y1 stay, and growth goes right and down: an empty
    // rectangle at (100, 200) becomes x 100 to 6244 and y -5944 to 200.
    const MapRect worldRect = {mapRect.x0, mapRect.y1 - XY_DIST * float(dims[1]),
                                   mapRect.x0 + XY_DIST * float(dims[0]), mapRect.y1};
    Terrain* terrain = ITerrainAlloc(dims, worldRect, mapFlags);

    TerrainMapMgr* map = &terrain->mapMgr;
    FillGrid(&map->heights, -100.0f);
    FillGrid(&map->tileIds, uint8_t(0));
    HeightGridComputeAllBounds(map);
    const uint8_t zero = 0;
    const uint32_t zeroFlags = 0;
    // One type and one flag entry are enough, as every point holds tile id 0.
    TerrainMapMgrSetTileTypes(map, 1, &zero);
    TerrainMapMgrSetTileFlags(map, 1, &zeroFlags);
    ShadowStoreSetDefault(&map->shadows);
    const TerrainTexContext& tex = terrain->textures;
    // Capped at 1 so that 255 * lit still fits the uint8_t.
    const float lit = std::min(1.0f, tex.ambient + tex.diffuse * std::sin(tex.lightAngle));
    FillGrid(&map->intensities, uint8_t(MathRoundToUnsigned(255.0f * lit)));
    TerrainTexSetTiles(&terrain->textures, 0, nullptr);
    const uint8_t black[3] = {0, 0, 0};
    TerrainTexSetColor(&terrain->textures, terrain, black);
    return terrain;
}

Terrain* TerrainCreate(const MapRect& mapRect, uint32_t mapFlags, uint32_t bloatDataLength,
                       const uint8_t* bloatData, const wchar_t* deps, MsProgress* progress) {
    ASSERT_MSG(bloatDataLength, "bloatDataLength");
    ASSERT_MSG(bloatData, "bloatData");
    ASSERT_MSG(deps, "deps");
    ASSERT_MSG(progress, "progress");
    Terrain* terrain = TerrainImport(mapRect, mapFlags, bloatDataLength, bloatData, deps, progress);
    if (!terrain)
        LogMsg(2, "Terrain: Failed to import data.");
    return terrain;
}

void TerrainDestroy(Terrain* terrain) {
    ASSERT_MSG(terrain, "terrain");
    // Runs first, while the queues, chunks and textures of the terrain still exist.
    TerrainFlushTasks(&terrain->update, terrain);
    TerrainUpdateFree(&terrain->update);
    // A high-detail build whose geoset was never made leaves its buffer here.
    MemFree(terrain->update.hiVertices);
    TerrainTexFree(&terrain->textures);
    TaskQueuesDestroy(&terrain->tasks);
    ChunkStoreDestroy(&terrain->chunkStore);
    TerrainMapMgrFree(&terrain->mapMgr);
    MemDeleteObject(terrain);
    EdgeNodesRelease();
    TerrainGeosetScratchRelease();
    TerrainProfileScratchRelease();
}

// Does nothing while the quality already matches; otherwise the live range is rebuilt under the
// new quality and the tasks are flushed before returning. The reflections preference plays no part
// here.
void TerrainApplyPrefs(Terrain* terrain) {
    ASSERT_CLIENT_TERRAIN(terrain);
    if (s_prefs.texQuality == terrain->textures.texQuality)
        return;
    TerrainTexSetQuality(&terrain->textures, s_prefs.texQuality);
    TerrainUpdateState* update = &terrain->update;
    TerrainRebuildRect(update, terrain, update->range, 0);
    update->flags |= TERRAIN_UPDATE_LOD_DIRTY;
    TerrainFlushTasks(update, terrain);
}

uint32_t TerrainGetPref(uint32_t id) {
    switch (id) {
        case TERRAIN_PREF_REFLECTIONS:
            return s_prefs.reflections;
        case TERRAIN_PREF_TEX_QUALITY:
            return s_prefs.texQuality;
    }
    ASSERT_NO_SWITCH_CASE("Invalid pref");
    return 0;
}

void TerrainSetPref(uint32_t id, uint32_t value) {
    if (id == TERRAIN_PREF_REFLECTIONS) {
        s_prefs.reflections = value;
        ASSERT_MSG(s_prefs.reflections < MAP_PREF_REFLECTIONS_TERM, "s_prefs.reflections < MAP_PREF_REFLECTIONS_TERM");
    } else if (id == TERRAIN_PREF_TEX_QUALITY) {
        s_prefs.texQuality = value;
        ASSERT_MSG(s_prefs.texQuality < MAP_PREF_TEX_QUALITY_TERM, "s_prefs.texQuality < MAP_PREF_TEX_QUALITY_TERM");
    }
}

void TerrainToggleDebugDraw(Terrain* terrain) {
    ASSERT_CLIENT_TERRAIN(terrain);
    terrain->debugDraw = terrain->debugDraw ? 0 : 1;
}

void TerrainSetLodDistance(TerrainUpdateState* update, float distance) {
    // The range never reaches past the 25 x 25 chunks that the visibility rows cover.
    const float cap = float(TERRAIN_RANGE_RADIUS_MAX) * TERRAIN_CHUNK_DIST;
    // Limits the distance before the conversion to unsigned, so infinity becomes 12 chunks. A
    // negative or NaN distance fails both comparisons and becomes 0, which the minimum raises to
    // 3.
    const float chunks = (distance >= 0 && distance < cap ? distance : distance >= 0 ? cap : 0) / TERRAIN_CHUNK_DIST;
    update->rangeRadius = std::max(TERRAIN_RANGE_RADIUS_MIN, MathRoundToUnsigned(chunks));
}

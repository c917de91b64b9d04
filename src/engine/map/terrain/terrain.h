// The terrain of a map: a height field of 96-unit tiles cut into chunks of 32 x 32, with its tile
// map, texture settings and update state. The map creates it from its Terrain chunk (or empty
// for a map built without a file), asks it for altitudes, normals and line hits, and destroys it.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/map/terrain/taskqueue.h"
#include "engine/map/terrain/terrainchunk.h"
#include "engine/map/terrain/terraindata.h"
#include "engine/map/terrain/terrainmap.h"
#include "engine/map/terrain/terraintex.h"
#include "engine/map/terrain/terraintypes.h"

#include <cstdint>

const int32_t TERRAIN_TYPE_CLIENT = 0;
const uint32_t TERRAIN_MAX_NEW_DIM = 4096;

// Map creation flags the terrain reads.
const uint32_t TERRAIN_FLAG_WATER_CLAMP = 0x01;   // altitudes clamp to z = 0; the water plane is hit
const uint32_t TERRAIN_FLAG_SHINY_PATH = 0x08;    // the first dependency names the shiny texture
const uint32_t TERRAIN_FLAG_MODULATE2X = 0x20;

// Preference ids and their limits.
const uint32_t TERRAIN_PREF_REFLECTIONS = 1;
const uint32_t TERRAIN_PREF_TEX_QUALITY = 2;
const uint32_t MAP_PREF_REFLECTIONS_TERM = 4;
const uint32_t MAP_PREF_TEX_QUALITY_TERM = 5;

// The live range of chunks around the camera, in chunks.
const uint32_t TERRAIN_RANGE_RADIUS_MIN = 3;
const uint32_t TERRAIN_RANGE_RADIUS_MAX = 12;

// A vertex of a chunk's base grid: position, normal (not normalised), texture coordinates.
struct TerrainBaseVertex {
    float position[3];
    float normal[3];
    float uv[2];
};

const uint32_t TERRAIN_BASE_VERTICES = 1089;

struct TerrainChunkCoord {
    uint32_t x, y;
};

// A chunk's request that its neighbour in `direction` refine toward its edge vertices.
struct TerrainSplitRequest {
    uint32_t x, y, direction;
};

const uint32_t TERRAIN_UPDATE_NEAR_PENDING = 1;   // a chunk near the camera waits for high detail
const uint32_t TERRAIN_UPDATE_SUSPENDED = 2;
const uint32_t TERRAIN_UPDATE_LOD_DIRTY = 4;
const uint32_t TERRAIN_UPDATE_SKIPPED = 8;        // the last update ran no tasks

// The per-frame driver's state: the live range of chunks, the generation of queued work, the
// budget, the camera, and the lists the decimate task works through.
struct TerrainUpdateState {
    uint32_t lastKey;
    uint32_t range[4];              // chunks x0, y0, x1, y1, ends exclusive
    uint32_t generation;
    uint32_t boost;
    uint32_t budgetValue;
    int32_t cachedVertexChunk[2];   // x = -1 when none
    Vec3 cameraPosition;
    int32_t cameraChunk[2];
    int32_t cameraHalfCell[2];
    uint32_t flags;
    uint32_t modelingCursor;
    uint32_t splitCursor;
    uint32_t triangulationCursor;
    TArray<TerrainChunkCoord> installList;
    TArray<TerrainChunkCoord> modelingList;
    TArray<TerrainSplitRequest> splitList;
    TArray<TerrainChunkCoord> triangulationList;
    TerrainBaseVertex baseVertices[TERRAIN_BASE_VERTICES];
    void* hiVertices;
    uint32_t rangeRadius;
};

struct Terrain {
    int32_t type;
    uint32_t dims[2];
    uint32_t chunkDims[2];
    uint32_t flags;
    MapRect worldRect;
    TerrainMapMgr mapMgr;
    TerrainChunkStore chunkStore;
    int32_t debugDraw;
    TerrainTaskQueues tasks;
    TerrainTexContext textures;
    TerrainUpdateState update;
};

// An empty terrain over `mapRect` (rounded up to whole chunks, keeping its left and top edges):
// every height -100, tile id 0, no shadow.
Terrain* TerrainNew(const MapRect& mapRect, uint32_t mapFlags);

// A terrain imported from Bloated data, `deps` being the map's dependency paths (NUL-terminated
// strings ended by an empty one). Null, logged, when the data is refused.
Terrain* TerrainCreate(const MapRect& mapRect, uint32_t mapFlags, uint32_t bloatDataLength,
                       const uint8_t* bloatData, const wchar_t* deps, MsProgress* progress);

// The import itself, called by TerrainCreate; null when the data is refused.
Terrain* TerrainImport(const MapRect& mapRect, uint32_t mapFlags, uint32_t dataLength, const uint8_t* data,
                       const wchar_t* paths, MsProgress* progress);

void TerrainDestroy(Terrain* terrain);

// Brings the terrain's texture quality to the preference.
void TerrainApplyPrefs(Terrain* terrain);
uint32_t TerrainGetPref(uint32_t id);
// Stores a preference for terrains to apply; unknown ids change nothing.
void TerrainSetPref(uint32_t id, uint32_t value);

void TerrainToggleDebugDraw(Terrain* terrain);

// The live range's half-width from a view distance in world units: 3 to 12 chunks.
void TerrainSetLodDistance(TerrainUpdateState* update, float distance);

// Builds the members of a terrain of `dims` over `worldRect`, without contents.
Terrain* ITerrainAlloc(const uint32_t dims[2], const MapRect& worldRect, uint32_t mapFlags);

// Fills the far column and row of a grid from the last interior ones.
void ITerrainFillFarEdge(MapGrid* grid);

#define ASSERT_CLIENT_TERRAIN(terrain)                                                                     \
    do {                                                                                                   \
        ASSERT_MSG(terrain, "terrainPtr");                                                                 \
        ASSERT_MSG((terrain)->type == TERRAIN_TYPE_CLIENT, "terrainPtr->type == TERRAIN_TYPE_CLIENT");     \
    } while (0)

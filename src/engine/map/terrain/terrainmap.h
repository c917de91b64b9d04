// The terrain's tile map: every per-vertex and per-tile table that is not chunk geometry (the
// height field, tile ids, intensities, tile tables, variation codes and the shadow records of the
// chunks). The chunk data fills it; textures, geometry and the queries read it.
#pragma once

#include "base/rtl/array.h"
#include "engine/map/mapiter.h"

#include <cstddef>
#include <cstdint>

const uint32_t TERRAIN_SHADOW_MASK_BYTES = 128;   // 32 rows of 32 tile bits
const uint32_t TERRAIN_SHADOW_ROW_BITS = 272;     // a chunk and one tile of border, 8 bits a tile
const uint32_t TERRAIN_SHADOW_ROW_BYTES = 34;
const uint32_t TERRAIN_SHADOW_IMAGE_BYTES = TERRAIN_SHADOW_ROW_BYTES * TERRAIN_SHADOW_ROW_BITS;   // 9248

struct TerrainBlockBounds {
    float min;
    float max;
};

struct TerrainShadowRecord {
    uint32_t size;          // bytes of the coded image
    const uint8_t* data;    // into the store's m_shadowData
    uint8_t* mask;          // 128 bytes: a set bit puts the whole tile in shadow
};

struct TerrainShadowStore {
    TArray<TerrainShadowRecord> records;   // cy x chunksX + cx
    uint32_t chunksX;
    uint32_t chunksY;
    uint8_t* maskBytes;
    TArray<uint8_t> m_shadowData;
};

struct TerrainVariations {
    uint32_t dims[2];
    uint8_t* bytes;   // four 2-bit codes a byte, rows of dims.x / 4 bytes, top row first
};

struct TerrainMapMgr {
    uint32_t dims[2];
    MapGrid heights;
    TArray<TerrainBlockBounds> blockBounds;
    MapGrid tileIds;
    TArray<uint32_t> tileFlags;
    TArray<uint8_t> tileTypes;
    MapGrid intensities;
    TerrainShadowStore shadows;
    TerrainVariations variations;

    uint32_t GetTileCount() const { return tileTypes.Count(); }
};

// Builds every member of `mapMgr` for dims (multiples of 32), tables empty.
void TerrainMapMgrInit(TerrainMapMgr* mapMgr, const uint32_t dims[2]);
void TerrainMapMgrFree(TerrainMapMgr* mapMgr);

// A standalone shadow store for a chunk grid of dims / 32, every record empty.
void ShadowStoreInit(TerrainShadowStore* store, const uint32_t dims[2]);
void ShadowStoreFree(TerrainShadowStore* store);

void TerrainMapMgrSetTileFlags(TerrainMapMgr* mapMgr, uint32_t count, const uint32_t* values);
void TerrainMapMgrSetTileTypes(TerrainMapMgr* mapMgr, uint32_t count, const uint8_t* bytes);

// Least and greatest height of the 33 x 33 vertices of the blocks x0 <= bx < x1, y0 <= by < y1.
void HeightGridComputeBounds(TerrainMapMgr* mapMgr, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);
void HeightGridComputeAllBounds(TerrainMapMgr* mapMgr);

// Gives every chunk the one shared image of a shadow-free chunk and clears every mask.
void ShadowStoreSetDefault(TerrainShadowStore* store);

// Appends every record: 32-bit size, its image, its 128 mask bytes.
void ShadowStoreWrite(const TerrainShadowStore* store, TArray<uint8_t>* bytes);

// Reads the records written by ShadowStoreWrite from [*cursor, end), advancing the cursor.
// Fails, logging, when a record runs past the end.
bool ShadowStoreRead(TerrainShadowStore* store, const uint8_t** cursor, const uint8_t* end);

// Decodes the image of chunk (cx, cy) into 9248 bytes of `out`; false when the image is corrupt.
bool ShadowStoreDecode(const TerrainShadowStore* store, uint32_t cx, uint32_t cy, uint8_t* out);

// Reads the variation grid, stored in blocks of 32 x 32 tiles; false, leaving the cursor, when
// the input is too short.
bool VariationGridRead(TerrainVariations* variations, const uint8_t** cursor, const uint8_t* end);

// The 2-bit variation code of tile (x, y).
uint32_t VariationGet(const TerrainVariations* variations, uint32_t x, uint32_t y);

// The world box of chunk (cx, cy): x0, y0, x1, y1, zmin, zmax. worldRect is x0, y0, x1, y1.
void TerrainGetChunkBounds(const TerrainMapMgr* mapMgr, const float worldRect[4], uint32_t cx, uint32_t cy,
                           float out[6]);

// The height of vertex (x, y).
float TerrainMapHeight(const TerrainMapMgr* mapMgr, uint32_t x, uint32_t y);

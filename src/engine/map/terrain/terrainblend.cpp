// Processor blending of a chunk's colour image, of terrainblend.h.
#include "engine/map/terrain/terrainblend.h"

#include "base/rtl/assertion.h"
#include "engine/gr/grimage.h"
#include "engine/map/terrain/blockkernel.h"
#include "engine/map/terrain/mapgrid.h"
#include "engine/map/terrain/terraintexlight.h"

#include <algorithm>

namespace {

// Paints a chunk's DXT1 colour image on the processor in steps, each charged a fixed cost or
// refused when the budget is short. TerrainTexBlendStep combines tile textures into m_loResBuffer
// some rows at a time, one tile level after another, and ends in phase 4; TerrainTexMipStep then
// reduces the smaller levels from those and sets phase 5. TerrainTexLayersOf decides which tiles
// cover which corners, also for TerrainTexTileLayers, which yields texture coordinates instead of
// texels. Image and random sequence live in the shared texture context, so one chunk's blend has
// to finish before another's starts.
const int32_t BLEND_COST = 1000;
const int32_t MIP_COST = 265;
// Each count divides 32, so a level ends exactly on a step. One row at level 0 is 32 tiles of 64
// blocks, 2048 in all, as are 4 rows of 16-block tiles and 16 rows of 4-block tiles.
const uint32_t ROWS_PER_STEP[TILE_LEVELS] = {1, 4, 16, 32};
const uint32_t BASE_PIECES[4] = {12, 2, 5, 8};
const uint32_t BLEND_IMAGE_TEXELS = 1024;
// stepProgress holds the level offset from this bit up and the next row below it.
const uint32_t LEVEL_SHIFT = 16;
const uint8_t TRANSPARENT_BLOCK[DXT35_BLOCK_BYTES] = {};

TerrainChunk* BlendTaskChunk(Terrain* terrain, const TerrainTask* task) {
    ASSERT_MSG(task, "task");
    TerrainChunk* chunk = ChunkStoreGet(&terrain->chunkStore, task->x, task->y);
    ASSERT_MSG(chunk, "chunk");
    return chunk;
}

// The tile texture of an id; ids past the textures the terrain names draw SolidWhite.
const TerrainTexTile* TileOf(TerrainTexContext* textures, uint32_t id) {
    TerrainTileSet* set = &textures->tiles;
    return id < set->entries.Count() ? set->entries[id] : TerrainTileSetSolidWhite(set);
}

// Pieces of a level lie end to end: at level 1 a piece is 4 x 4 blocks, so piece 12 starts at
// block 192.
const uint8_t* Piece(const TerrainTexTile* tile, uint32_t level, uint32_t piece) {
    const uint32_t n = 8 >> level;
    return tile->lowImage[level] + piece * n * n * DXT35_BLOCK_BYTES;
}

void BlendTile(TerrainTexContext* textures, const Terrain* terrain, uint32_t level, const uint8_t cornerIds[4],
               uint8_t code, uint32_t variation, uint8_t* out, uint32_t rowBlocks) {
    ASSERT_MSG(level < TILE_LEVELS, "level < TILE_LEVELS");
    const TerrainTileLayers layers = TerrainTexLayersOf(terrain, cornerIds, code);
    const uint8_t* source[TILE_LAYERS] = {Piece(TileOf(textures, layers.baseId), level, BASE_PIECES[variation]),
                                          TRANSPARENT_BLOCK, TRANSPARENT_BLOCK};
    for (uint32_t g = 0; g < layers.groups; ++g)
        source[g + 1] = Piece(TileOf(textures, layers.groupId[g]), level, layers.mask[g]);
    const uint32_t n = 8 >> level;
    for (uint32_t y = 0; y < n; ++y) {
        for (uint32_t x = 0; x < n; ++x) {
            LayerBlocksCombine(source, out + (size_t(y) * rowBlocks + x) * DXT1_BLOCK_BYTES);
            // An empty layer has just the one block, so its pointer is recognised by address and
            // stays put.
            for (uint32_t l = 0; l < TILE_LAYERS; ++l)
                if (source[l] != TRANSPARENT_BLOCK)
                    source[l] += DXT35_BLOCK_BYTES;
        }
    }
}

uint32_t LevelCount(uint32_t texels) {
    return GrImageCalcLevelCount({texels, texels});
}

}  // namespace

TerrainTileLayers TerrainTexLayersOf(const Terrain* terrain, const uint8_t cornerIds[4], uint8_t code) {
    const TerrainMapMgr& map = terrain->mapMgr;
    ASSERT_MSG(map.tileTypes.Count(), "tileType");
    uint32_t corner[4], id[4], type[4];
    for (uint32_t k = 0; k < 4; ++k) {
        // The code lists the corners two bits at a time, and equal types must be adjacent in that
        // list for the grouping below. With corner types 5, 2, 5, 2 and code 141 the order is 1,
        // 3, 0, 2: corner 1 is the base, corner 3 shares its type, and corners 0 and 2 make one
        // group of mask 1 + 4 = 5.
        corner[k] = (code >> (2 * k)) & 3;
        id[k] = cornerIds[corner[k]];
        type[k] = map.tileTypes[id[k]];
    }
    TerrainTileLayers layers = {id[0], 0, {}, {}};
    for (uint32_t k = 1; k < 4; ++k) {
        if (type[k] == type[0])
            continue;
        if (type[k] != type[k - 1]) {
            // A tile of four types keeps its lowest three.
            if (layers.groups == TILE_LAYERS - 1)
                break;
            layers.groupId[layers.groups++] = id[k];
        }
        layers.mask[layers.groups - 1] |= 1u << corner[k];
    }
    return layers;
}

void TerrainTexTileLayers(TerrainTexContext* textures, const Terrain* terrain, const uint8_t cornerIds[4],
                          uint8_t code, uint32_t variation, float uv[4][TILE_LAYERS][2]) {
    const TerrainTileLayers groups = TerrainTexLayersOf(terrain, cornerIds, code);
    // A layer word has the tile id in its low 16 bits and the variation or quadrant above.
    uint32_t layers[TILE_LAYERS] = {groups.baseId | variation << 16, TILE_LAYER_EMPTY, TILE_LAYER_EMPTY};
    uint32_t count = 1;
    for (uint32_t g = 0; g < groups.groups; ++g) {
        uint32_t sources[2];
        TerrainTexPieceSources(groups.mask[g], sources);
        for (uint32_t source : sources) {
            // A mask can need two pieces, so the layers may fill up before the groups end; further
            // pieces are dropped.
            if (source == TILE_PIECE_NO_SOURCE || count == TILE_LAYERS)
                continue;
            const uint32_t quadrant = (source & 1) + 2 * ((source & 0x7FFE) >> 1);
            layers[count++] = groups.groupId[g] | quadrant << 16 | ((source & TILE_PIECE_ROTATED) ? TILE_LAYER_ROTATED : 0);
        }
    }
    const TerrainTileSet& set = textures->tiles;
    for (uint32_t l = 0; l < TILE_LAYERS; ++l) {
        const uint32_t id = layers[l] & 0xFFFF;
        // An id past the set gets the empty layer here, where TileOf would draw SolidWhite.
        const TerrainTexTile* tile = layers[l] != TILE_LAYER_EMPTY && id < set.entries.Count() ? set.entries[id] : nullptr;
        float corners[4][2];
        TileAtlasLayerCoords(&textures->atlas, tile, tile ? layers[l] : TILE_LAYER_EMPTY, corners);
        for (uint32_t v = 0; v < 4; ++v) {
            uv[v][l][0] = corners[v][0];
            uv[v][l][1] = corners[v][1];
        }
    }
}

uint32_t TerrainTexTileVariation(TerrainTexContext* textures, const Terrain* terrain, uint32_t x, uint32_t y) {
    // Drawn even when the map names a variation, so that every tile uses up one number and the
    // choice for later tiles doesn't depend on it.
    const uint32_t drawn = RandomMinStdNext(&textures->random);
    const uint32_t code = VariationGet(&terrain->mapMgr.variations, x, y);
    return code ? code : drawn & 3;
}

void TerrainTexSeedChunk(TerrainTexContext* textures, uint32_t cx, uint32_t cy) {
    // Binds as (cx << 16) ^ cy: chunk (2, 3) seeds with 131075, and the same chunk repeats the
    // same sequence.
    RandomMinStdSeed(&textures->random, cx << 16 ^ cy);
}

bool TerrainTexBlendStep(TerrainTexContext* textures, Terrain* terrain, TerrainTask* task, int32_t* budget) {
    TerrainChunk* chunk = BlendTaskChunk(terrain, task);
    const uint32_t base = uint32_t(std::max(chunk->texLevel, 0));
    const uint32_t offset = task->stepProgress >> LEVEL_SHIFT, firstRow = task->stepProgress & 0xFFFF;
    const uint32_t level = base + offset;
    ASSERT_MSG(level < TILE_LEVELS, "level < TILE_LEVELS");
    // Returns before anything changes, so the step can be tried again with a fuller budget.
    if (*budget < BLEND_COST)
        return false;
    *budget -= BLEND_COST;
    TerrainTexComputeBlendCodes(textures, terrain, chunk);
    // Only the first step seeds and allocates. The image's level 0 is tile level `base`, so base 1
    // makes it 512 texels a side.
    if (task->stepProgress == 0) {
        TerrainTexSeedChunk(textures, chunk->x, chunk->y);
        ASSERT_MSG(!textures->m_loResBuffer, "!m_loResBuffer");
        const uint32_t side = BLEND_IMAGE_TEXELS >> base;
        textures->m_loResBuffer = GrImageAlloc(GR_FORMAT_DXT1, {side, side}, 0, nullptr);
    }
    const TerrainMapMgr& map = terrain->mapMgr;
    const uint32_t n = 8 >> level, rowBlocks = CHUNK_SIZE * n;
    const uint32_t rows = ROWS_PER_STEP[level];
    for (uint32_t r = firstRow; r < firstRow + rows; ++r) {
        for (uint32_t c = 0; c < CHUNK_SIZE; ++c) {
            const uint32_t x = CHUNK_SIZE * chunk->x + c, y = CHUNK_SIZE * chunk->y + r;
            // In the last chunks x + 1 and y + 1 reach the grid's extra column and row.
            const uint8_t ids[4] = {*MapGridElement(&map.tileIds, x, y), *MapGridElement(&map.tileIds, x + 1, y),
                                    *MapGridElement(&map.tileIds, x, y + 1),
                                    *MapGridElement(&map.tileIds, x + 1, y + 1)};
            const uint32_t variation = TerrainTexTileVariation(textures, terrain, x, y);
            uint8_t* out = textures->m_loResBuffer[offset] + (size_t(r) * n * rowBlocks + c * n) * DXT1_BLOCK_BYTES;
            BlendTile(textures, terrain, level, ids, textures->blendCodes[r * CHUNK_SIZE + c], variation, out, rowBlocks);
        }
    }
    const uint32_t next = firstRow + rows;
    if (next < CHUNK_SIZE) {
        task->stepProgress = next | offset << LEVEL_SHIFT;
        return true;
    }
    // Restarts the sequence so that the next level draws the same variation for each tile;
    // otherwise a tile would change its look between levels.
    TerrainTexSeedChunk(textures, chunk->x, chunk->y);
    if (level == TILE_LEVELS - 1) {
        task->phase = 4;
        task->stepProgress = 0;
    } else {
        task->stepProgress = (offset + 1) << LEVEL_SHIFT;
    }
    return true;
}

bool TerrainTexMipStep(TerrainTexContext* textures, Terrain* terrain, TerrainTask* task, int32_t* budget) {
    const TerrainChunk* chunk = BlendTaskChunk(terrain, task);
    if (*budget < MIP_COST)
        return false;
    *budget -= MIP_COST;
    const uint32_t base = uint32_t(std::max(chunk->texLevel, 0));
    const uint32_t side = BLEND_IMAGE_TEXELS >> base;
    ImgLevels image = textures->m_loResBuffer;
    // Starts at the first level the blend didn't write: for base 0 that is 4, 64 texels or 16
    // blocks a side, reduced from 32 blocks.
    for (uint32_t i = TILE_LEVELS - base; i < LevelCount(side); ++i) {
        // Levels under 4 texels still take one whole block.
        const uint32_t blocks = std::max(1u, (side >> i) / 4), above = std::max(1u, (side >> (i - 1)) / 4);
        for (uint32_t by = 0; by < blocks; ++by) {
            for (uint32_t bx = 0; bx < blocks; ++bx) {
                uint8_t* out = image[i] + (size_t(by) * blocks + bx) * DXT1_BLOCK_BYTES;
                // Below 8 x 8 texels the level above is one block: it stands for the smaller levels too.
                if (above < 2)
                    std::copy(image[i - 1], image[i - 1] + DXT1_BLOCK_BYTES, out);
                else
                    DxtBlockReduce(image[i - 1] + (size_t(2 * by) * above + 2 * bx) * DXT1_BLOCK_BYTES, above, out);
            }
        }
    }
    task->phase = 5;
    task->stepProgress = 0;
    return true;
}

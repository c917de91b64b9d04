// Blend codes, the shadow and light phases and the light texture, of terraintexlight.h.
#include "engine/map/terrain/terraintexlight.h"

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtexture.h"
#include "engine/map/terrain/lightmap.h"
#include "engine/map/terrain/mapgrid.h"
#include "engine/map/terrain/terrainupdate.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Runs the budgeted shadow and light steps of a chunk's texture task, and reads the resulting
// light texture back for the map. The shadow step decodes a mask into shadowBits; filter steps
// turn it into lightBuffer, and a last step compresses that into m_lightMap. The task's phase and
// stepProgress record where to resume, and a step that cannot be paid leaves both unchanged. The
// buffers belong to one shared context, so m_lightMap must be taken or abandoned before the next
// compression.
const int32_t SHADOW_COST = 300;
const int32_t FILTER_COST[LIGHT_LEVELS] = {1000, 1000, 210, 125};
const int32_t COMPRESS_COST[LIGHT_LEVELS] = {1000, 601, 151, 38};
// Level 0 filters its rows in two halves, so its light phase takes three calls and costs 1000 +
// 1000 + 1000; level 3 takes two calls and costs 125 + 38.
const uint32_t FILTER_STEPS[LIGHT_LEVELS] = {2, 1, 1, 1};
const uint32_t DXT5_BLOCK_BYTES = 16;
const uint32_t FULLY_SHADOWED = 255;   // alpha is 255 - light

uint32_t ChunkLevel(const TerrainChunk* chunk) {
    // The level indexes the cost and step tables, so it has to be checked before use.
    ASSERT_MSG(chunk->texLevel >= 0 && uint32_t(chunk->texLevel) < LIGHT_LEVELS, "context.level < arrsize(s_tileShader)");
    return uint32_t(chunk->texLevel);
}

TerrainChunk* TaskChunk(Terrain* terrain, const TerrainTask* task) {
    ASSERT_MSG(task, "task");
    ASSERT_MSG(task->x < terrain->chunkStore.m_gridDims[0], "coord.x < m_gridDims.x");
    ASSERT_MSG(task->y < terrain->chunkStore.m_gridDims[1], "coord.y < m_gridDims.y");
    TerrainChunk* chunk = ChunkStoreGet(&terrain->chunkStore, task->x, task->y);
    ASSERT_MSG(chunk, "chunk");
    return chunk;
}

const uint8_t* ChunkMask(const Terrain* terrain, uint32_t cx, uint32_t cy) {
    const TerrainShadowStore& shadows = terrain->mapMgr.shadows;
    // Records lie row by row: chunk (2, 1) in a store 4 chunks wide is record 6.
    return shadows.records[cy * shadows.chunksX + cx].mask;
}

bool FilterStep(TerrainTexContext* textures, Terrain* terrain, TerrainTask* task, uint32_t level, int32_t* budget) {
    if (!TerrainBudgetPay(budget, FILTER_COST[level]))
        return false;
    const uint32_t rows = CHUNK_SIZE / FILTER_STEPS[level];
    // The first row follows from the progress: at level 0, with 32 rows per chunk, the steps start
    // at rows 0 and 16.
    LightMapFilterRows(terrain, task->x, task->y, level, rows * task->stepProgress, rows,
                       ChunkMask(terrain, task->x, task->y), textures->shadowBits, textures->lightBuffer);
    ++task->stepProgress;
    // After the last filter step the progress jumps to a marker above every filter step number,
    // which sends the next call to the compression.
    if (task->stepProgress == FILTER_STEPS[level])
        task->stepProgress = TEX_STEP_COMPRESS;
    return true;
}

bool CompressStep(TerrainTexContext* textures, const TerrainChunk* chunk, TerrainTask* task, uint32_t level,
                  int32_t* budget) {
    if (!TerrainBudgetPay(budget, COMPRESS_COST[level]))
        return false;
    ASSERT_MSG(!textures->m_lightMap, "!m_lightMap");
    const uint32_t side = 256 >> level;
    std::vector<uint8_t> blocks(LightMapBytes(level));
    LightMapCompress(textures->lightBuffer, level, textures->color, blocks.data());
    textures->m_lightMap = GrImageAlloc(GR_FORMAT_DXT5, {side, side}, 0, nullptr);
    const uint8_t* from = blocks.data();
    // Copies every level down to 1 x 1. A level under 4 texels still takes one whole block, so
    // side 256 needs 64, 32, 16, 8, 4, 2, 1, 1 and 1 blocks a side, 5463 blocks in all.
    for (uint32_t i = 0; (side >> i) > 0; ++i) {
        const uint32_t count = std::max(1u, (side >> i) / 4);
        std::memcpy(textures->m_lightMap[i], from, count * count * DXT5_BLOCK_BYTES);
        from += count * count * DXT5_BLOCK_BYTES;
    }
    task->stepProgress = 0;
    // A high-detail chunk goes straight to phase 5 and never enters phase 3 from here.
    task->phase = chunk->FlagTest(CHUNK_FLAG_HI_DETAIL) ? 5 : 3;
    return true;
}

// Orders the corners of a tile by their tile types: a slot keeps its corner unless the later
// slot's type is lower.
uint8_t BlendCode(const uint8_t types[4]) {
    // Types {3, 2, 1, 0} end as slots {3, 2, 1, 0}, code 0x1B; four equal types swap nothing and
    // give 0xE4.
    uint32_t slot[4] = {0, 1, 2, 3};
    if (types[0] > types[1])
        std::swap(slot[0], slot[1]);
    const uint32_t pairs[5][2] = {{0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
    for (const auto& p : pairs)
        if (types[slot[p[1]]] < types[slot[p[0]]])
            std::swap(slot[p[0]], slot[p[1]]);
    // Two bits per slot, with the corner of the lowest type in the lowest bits.
    return uint8_t(slot[0] | slot[1] << 2 | slot[2] << 4 | slot[3] << 6);
}

}  // namespace

bool TerrainTexShadowStep(TerrainTexContext* textures, Terrain* terrain, TerrainTask* task, int32_t* budget) {
    TerrainChunk* chunk = TaskChunk(terrain, task);
    if (!TerrainBudgetPay(budget, SHADOW_COST))
        return false;
    if (!ShadowStoreDecode(&terrain->mapMgr.shadows, chunk->x, chunk->y, textures->shadowBits)) {
        // A failed decode does not stop the task: cleared bits replace whatever the buffer held,
        // and the light phase follows as usual.
        std::memset(textures->shadowBits, 0, sizeof(textures->shadowBits));
        LogMsg(2, "Shadow decompression failure");
    }
    task->phase = 2;
    task->stepProgress = 0;
    return true;
}

bool TerrainTexLightStep(TerrainTexContext* textures, Terrain* terrain, TerrainTask* task, int32_t* budget) {
    TerrainChunk* chunk = TaskChunk(terrain, task);
    const uint32_t level = ChunkLevel(chunk);
    // Tested before the assertion below, which the marker value would fail.
    if (task->stepProgress == TEX_STEP_COMPRESS)
        return CompressStep(textures, chunk, task, level, budget);
    ASSERT_MSG(task->stepProgress < FILTER_STEPS[level], "No valid case for switch variable 'task->step'");
    return FilterStep(textures, terrain, task, level, budget);
}

HGrTexture TerrainTexTakeLightTexture(TerrainTexContext* textures, uint32_t level) {
    const uint32_t side = 256 >> level;
    HGrTexture texture = GrTextureCreate(textures->m_lightMap, GR_FORMAT_DXT5, {side, side},
                                         GrImageCalcLevelCount({side, side}), GR_TEXTURE_TRANSFER_OWNERSHIP);
    // The texture now owns the image. Clearing the pointer keeps TerrainTexAbandon from freeing it
    // and lets the next compression pass its assertion.
    textures->m_lightMap = nullptr;
    return texture;
}

HGrTexture TerrainGetLightTexture(const Terrain* terrain, const uint32_t coord[2], uint32_t* outLevel) {
    ASSERT_CLIENT_TERRAIN(terrain);
    ASSERT_MSG(coord[0] < terrain->dims[0] && coord[1] < terrain->dims[1],
               "coord.x < terrainPtr->dims.x && coord.y < terrainPtr->dims.y");
    // Vertex coordinates become chunk coordinates: (40, 40) lies in chunk (1, 1) with 32 tiles a
    // side.
    const TerrainChunk* chunk = ChunkStoreGet(&terrain->chunkStore, coord[0] / CHUNK_SIZE, coord[1] / CHUNK_SIZE);
    if (outLevel)
        *outLevel = chunk && chunk->texLevel > 0 ? uint32_t(chunk->texLevel) : 0;
    // The caller has to close the duplicate, as TerrainIsPointLit does.
    return chunk && chunk->texture ? HandleDuplicate(chunk->texture) : nullptr;
}

int TerrainIsPointLit(const Terrain* terrain, const Vec2& point) {
    ASSERT_CLIENT_TERRAIN(terrain);
    const MapRect& w = terrain->worldRect;
    // Phrased as a negated range test so that a NaN coordinate also returns 0.
    if (!(point.x >= w.x0 && point.x < w.x1 && point.y >= w.y0 && point.y < w.y1))
        return 0;
    // Chunk rows count downwards from the upper edge y1, hence the reversed subtraction for y.
    const float fx = (point.x - w.x0) / TERRAIN_CHUNK_DIST, fy = (w.y1 - point.y) / TERRAIN_CHUNK_DIST;
    const uint32_t cx = MathFloorToUnsigned(fx), cy = MathFloorToUnsigned(fy);
    // The clamp keeps the vertex below dims, which TerrainGetLightTexture asserts.
    const uint32_t coord[2] = {std::min(CHUNK_SIZE * cx, terrain->dims[0] - 1),
                               std::min(CHUNK_SIZE * cy, terrain->dims[1] - 1)};
    uint32_t level = 0;
    HGrTexture texture = TerrainGetLightTexture(terrain, coord, &level);
    if (!texture)
        return 0;
    // The position is the fraction within the chunk. Levels 0, 1 and 2 pass 2, 1 and 0, and 256 >>
    // 2, 128 >> 1 and 64 are all 64 texels.
    const uint32_t sample = GrTextureSampleAlpha(texture, {fx - float(cx), fy - float(cy)}, level <= 1 ? 2 - level : 0);
    HandleClose(texture);
    return sample == FULLY_SHADOWED ? 1 : 0;
}

void TerrainTexComputeBlendCodes(TerrainTexContext* textures, const Terrain* terrain, const TerrainChunk* chunk) {
    // The cache is keyed by chunk position alone. After a change to tile ids or tile types,
    // codeChunk must be reset, for example to -1, or the old codes stay.
    if (textures->codeChunk[0] == int32_t(chunk->x) && textures->codeChunk[1] == int32_t(chunk->y))
        return;
    const TerrainMapMgr& map = terrain->mapMgr;
    ASSERT_MSG(map.tileTypes.Count(), "tileTypes");
    for (uint32_t r = 0; r < CHUNK_SIZE; ++r) {
        for (uint32_t c = 0; c < CHUNK_SIZE; ++c) {
            const uint32_t x = CHUNK_SIZE * chunk->x + c, y = CHUNK_SIZE * chunk->y + r;
            // Corners run left to right, then down. The last column and row read one vertex past
            // the chunk's own 32, so the grid must extend that far.
            const uint8_t ids[4] = {*MapGridElement(&map.tileIds, x, y), *MapGridElement(&map.tileIds, x + 1, y),
                                    *MapGridElement(&map.tileIds, x, y + 1),
                                    *MapGridElement(&map.tileIds, x + 1, y + 1)};
            uint8_t types[4];
            for (uint32_t k = 0; k < 4; ++k)
                types[k] = map.tileTypes[ids[k]];
            textures->blendCodes[r * CHUNK_SIZE + c] = BlendCode(types);
        }
    }
    textures->codeChunk[0] = int32_t(chunk->x);
    textures->codeChunk[1] = int32_t(chunk->y);
}

void TerrainTexAbandon(TerrainTexContext* textures) {
    GrImageFree(textures->m_lightMap);
    GrImageFree(textures->m_loResBuffer);
    // Cleared pointers make a second call harmless and leave the context ready for the next task.
    textures->m_lightMap = textures->m_loResBuffer = nullptr;
}

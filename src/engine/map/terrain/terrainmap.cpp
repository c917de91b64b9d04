// Tile map tables of terrainmap.h.
#include "engine/map/terrain/terrainmap.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/map/terrain/mapgrid.h"
#include "engine/map/terrain/maskrow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// Builds, fills, reads and frees the tables behind the terrain: heights with their bounds per
// chunk, tile tables, coded shadow images with their masks, and 2-bit variation codes.
// TerrainMapMgrInit fixes all grid sizes from dims, and the other functions index by those sizes
// without range checks. Bounds are derived from the heights and must be computed again after these
// change. Shadow records own nothing: they point into two buffers of their store, one for masks
// that never moves and one for images that may move as it grows.
static const uint32_t CHUNK = 32;

void ShadowStoreInit(TerrainShadowStore* store, const uint32_t dims[2]) {
    store->chunksX = dims[0] / CHUNK;
    store->chunksY = dims[1] / CHUNK;
    const uint32_t count = store->chunksX * store->chunksY;
    store->records.SetCount(count);
    // One block holds the masks of all chunks, with room for at least one so that an empty grid
    // still gets memory. Zeroed bits mean that no tile is wholly in shadow.
    store->maskBytes = static_cast<uint8_t*>(
        MemAlloc(size_t(count ? count : 1) * TERRAIN_SHADOW_MASK_BYTES, MEM_ZERO, __FILE__, __LINE__));
    // The mask pointer holds for the store's whole life; size and data stay empty until
    // ShadowStoreSetDefault or ShadowStoreRead fills them.
    for (uint32_t i = 0; i < count; ++i)
        store->records[i] = {0, nullptr, store->maskBytes + size_t(i) * TERRAIN_SHADOW_MASK_BYTES};
    store->m_shadowData.SetChunk(256);
}

void ShadowStoreFree(TerrainShadowStore* store) {
    store->m_shadowData.Clear();
    MemFree(store->maskBytes);
    store->maskBytes = nullptr;
    store->records.Clear();
}

void TerrainMapMgrInit(TerrainMapMgr* mapMgr, const uint32_t dims[2]) {
    mapMgr->dims[0] = dims[0];
    mapMgr->dims[1] = dims[1];
    MapGridInit(&mapMgr->heights, dims, sizeof(float));
    // One entry for each chunk, both limits 0 until the bounds are computed.
    mapMgr->blockBounds.SetCount((dims[0] / CHUNK) * (dims[1] / CHUNK));
    mapMgr->blockBounds.ZeroRange(0, mapMgr->blockBounds.Count());
    MapGridInit(&mapMgr->tileIds, dims, 1);
    MapGridInit(&mapMgr->intensities, dims, 1);
    ShadowStoreInit(&mapMgr->shadows, dims);
    mapMgr->variations.dims[0] = dims[0];
    mapMgr->variations.dims[1] = dims[1];
    // Two bits a tile make dims[0] / 4 bytes a row; the extra byte keeps the size above zero. A 64
    // x 32 map takes 16 * 32 + 1 = 513 bytes.
    mapMgr->variations.bytes = static_cast<uint8_t*>(
        MemAlloc(size_t(dims[0] / 4) * dims[1] + 1, MEM_ZERO, __FILE__, __LINE__));
}

// Releases the tables in the reverse of the order in which they were built.
void TerrainMapMgrFree(TerrainMapMgr* mapMgr) {
    MemFree(mapMgr->variations.bytes);
    mapMgr->variations.bytes = nullptr;
    ShadowStoreFree(&mapMgr->shadows);
    MapGridFree(&mapMgr->intensities);
    mapMgr->tileTypes.Clear();
    mapMgr->tileFlags.Clear();
    MapGridFree(&mapMgr->tileIds);
    mapMgr->blockBounds.Clear();
    MapGridFree(&mapMgr->heights);
}

void TerrainMapMgrSetTileFlags(TerrainMapMgr* mapMgr, uint32_t count, const uint32_t* values) {
    mapMgr->tileFlags.Set(values, count);
}

void TerrainMapMgrSetTileTypes(TerrainMapMgr* mapMgr, uint32_t count, const uint8_t* bytes) {
    mapMgr->tileTypes.Set(bytes, count);
}

// Vertices run from 0 to dims inclusive, one more than there are tiles. The copy reads a float out
// of byte storage without an aliasing cast.
float TerrainMapHeight(const TerrainMapMgr* mapMgr, uint32_t x, uint32_t y) {
    float h;
    std::memcpy(&h, MapGridElement(&mapMgr->heights, x, y), sizeof(h));
    return h;
}

// The arguments count chunks, not vertices.
void HeightGridComputeBounds(TerrainMapMgr* mapMgr, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    const uint32_t blocksX = mapMgr->dims[0] / CHUNK;
    for (uint32_t by = y0; by < y1; ++by) {
        for (uint32_t bx = x0; bx < x1; ++bx) {
            // The limits start inverted, so the first height replaces both.
            TerrainBlockBounds bounds{std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
            MapGridIter iter;
            // The block reaches one vertex past its 32 tiles. Neighbours share that edge, so
            // changing a vertex on it calls for new bounds in each chunk that touches it.
            MapIterInit(&iter, &mapMgr->heights, CHUNK * bx, CHUNK * by, CHUNK * bx + CHUNK + 1, CHUNK * by + CHUNK + 1);
            for (uint32_t i = 0; i < (CHUNK + 1) * (CHUNK + 1); ++i, MapIterNext(&iter)) {
                float h;
                std::memcpy(&h, iter.cur, sizeof(h));
                bounds.min = std::min(bounds.min, h);
                bounds.max = std::max(bounds.max, h);
            }
            mapMgr->blockBounds[by * blocksX + bx] = bounds;
        }
    }
}

void HeightGridComputeAllBounds(TerrainMapMgr* mapMgr) {
    HeightGridComputeBounds(mapMgr, 0, 0, mapMgr->dims[0] / CHUNK, mapMgr->dims[1] / CHUNK);
}

void ShadowStoreSetDefault(TerrainShadowStore* store) {
    uint8_t zeros[TERRAIN_SHADOW_ROW_BYTES] = {};
    // Makes room for a whole uncoded image; the count is cut to the coded size once that is known.
    store->m_shadowData.SetCount(TERRAIN_SHADOW_IMAGE_BYTES);
    size_t coded = 0;
    // Every row is the same: code one row with a stride of 0.
    const bool result = MaskRowsEncode(zeros, TERRAIN_SHADOW_ROW_BITS, 0, TERRAIN_SHADOW_ROW_BITS,
                                       TERRAIN_SHADOW_IMAGE_BYTES, store->m_shadowData.Ptr(), &coded);
    ASSERT(result);
    ASSERT_MSG(coded <= store->m_shadowData.Count(), "count <= this->m_count");
    store->m_shadowData.SetCount(uint32_t(coded));
    MemZero(store->maskBytes, size_t(store->records.Count()) * TERRAIN_SHADOW_MASK_BYTES);
    // The pointer is taken after the last SetCount, and every record gets the same one, so
    // changing the shared bytes would change every chunk.
    for (TerrainShadowRecord& record : store->records) {
        record.size = uint32_t(coded);
        record.data = store->m_shadowData.Ptr();
    }
}

void ShadowStoreWrite(const TerrainShadowStore* store, TArray<uint8_t>* bytes) {
    for (const TerrainShadowRecord& record : store->records) {
        // Low byte first whatever the machine's byte order: 544 is written as 20 02 00 00 in
        // hexadecimal.
        const uint8_t size[4] = {uint8_t(record.size), uint8_t(record.size >> 8), uint8_t(record.size >> 16),
                                 uint8_t(record.size >> 24)};
        bytes->AddRange(size, 4);
        bytes->AddRange(record.data, record.size);
        bytes->AddRange(record.mask, TERRAIN_SHADOW_MASK_BYTES);
    }
}

bool ShadowStoreRead(TerrainShadowStore* store, const uint8_t** cursor, const uint8_t* end) {
    // Works on a copy, so the caller's cursor moves only when all records have been read.
    const uint8_t* at = *cursor;
    TArray<uint32_t> offsets;
    offsets.SetCount(store->records.Count());
    for (uint32_t i = 0; i < store->records.Count(); ++i) {
        // Each record must hold its size word, its image and its mask before the end.
        uint32_t size = 0;
        if (end - at >= 4) {
            size = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
        }
        // The sum is done in 64 bits. In 32 bits a size of 0xFFFFFF80 plus 4 plus 128 would wrap
        // round to 4 and pass the test.
        if (end - at < 4 || uint64_t(end - at) < 4 + uint64_t(size) + TERRAIN_SHADOW_MASK_BYTES) {
            LogMsg(2, "Terrain: shadow record %u runs past its data", i);
            return false;
        }
        at += 4;
        // Images are appended after whatever the array already holds, so the offset is its count
        // before the append.
        offsets[i] = store->m_shadowData.Count();
        store->m_shadowData.AddRange(at, size);
        at += size;
        std::memcpy(store->records[i].mask, at, TERRAIN_SHADOW_MASK_BYTES);
        at += TERRAIN_SHADOW_MASK_BYTES;
        store->records[i].size = size;
    }
    // The array may have moved while it grew: the records take their pointers only now.
    for (uint32_t i = 0; i < store->records.Count(); ++i)
        store->records[i].data = store->m_shadowData.Ptr() + offsets[i];
    *cursor = at;
    return true;
}

// Expands the coded image to 272 rows of 34 bytes. The chunk must lie inside the grid, as the
// index is not checked here.
bool ShadowStoreDecode(const TerrainShadowStore* store, uint32_t cx, uint32_t cy, uint8_t* out) {
    const uint32_t index = cy * store->chunksX + cx;
    const TerrainShadowRecord& record = store->records[index];
    return MaskRowsDecode(record.size, record.data, out, TERRAIN_SHADOW_ROW_BITS, TERRAIN_SHADOW_ROW_BYTES,
                          TERRAIN_SHADOW_ROW_BITS);
}

bool VariationGridRead(TerrainVariations* variations, const uint8_t** cursor, const uint8_t* end) {
    const uint32_t rowBytes = variations->dims[0] / 4;
    const uint64_t bytes = uint64_t(rowBytes) * variations->dims[1];
    // Checking the total once, before any copy, leaves the grid untouched on short input and
    // spares the loops further checks.
    if (uint64_t(end - *cursor) < bytes)
        return false;
    const uint8_t* at = *cursor;
    const uint32_t blocksX = variations->dims[0] / CHUNK;
    const uint32_t blocksY = variations->dims[1] / CHUNK;
    // The input holds one chunk after another, 8 bytes for each row of 32 tiles, while the grid
    // holds whole map rows. On a 64-tile wide map, row 2 of the second block starts at input byte
    // 256 + 16 = 272 and goes to byte 2 * 16 + 8 = 40.
    for (uint32_t by = 0; by < blocksY; ++by)
        for (uint32_t bx = 0; bx < blocksX; ++bx)
            for (uint32_t row = 0; row < CHUNK; ++row, at += CHUNK / 4)
                std::memcpy(variations->bytes + size_t(by * CHUNK + row) * rowBytes + bx * (CHUNK / 4), at, CHUNK / 4);
    *cursor = at;
    return true;
}

uint32_t VariationGet(const TerrainVariations* variations, uint32_t x, uint32_t y) {
    // The leftmost tile of a byte sits in the lowest bits: tile 37 is in byte 9 of its row,
    // shifted down by 2.
    const uint8_t byte = variations->bytes[size_t(y) * (variations->dims[0] / 4) + x / 4];
    return (byte >> (2 * (x % 4))) & 3;
}

void TerrainGetChunkBounds(const TerrainMapMgr* mapMgr, const float worldRect[4], uint32_t cx, uint32_t cy,
                           float out[6]) {
    const TerrainBlockBounds& bounds = mapMgr->blockBounds[cy * (mapMgr->dims[0] / CHUNK) + cx];
    out[0] = worldRect[0] + 3072.0f * float(cx);
    out[2] = out[0] + 3072.0f;
    // Chunk rows go down from the top edge: with a top of 0, chunk row 1 spans -3072 to -6144.
    // Only the left and top of worldRect are used.
    out[3] = worldRect[3] - 3072.0f * float(cy);
    out[1] = out[3] - 3072.0f;
    // Up is -z in the terrain queries, so the least z is the highest ground.
    out[4] = bounds.min;
    out[5] = bounds.max;
}

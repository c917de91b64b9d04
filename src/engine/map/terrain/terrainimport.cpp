// TerrainImport of terrain.h: Bloated records into a new terrain, step by step.
#include "engine/map/terrain/terrain.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/map/terrain/mapgrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Heights beyond this are not terrain: the queries and the geometry take them as exact floats.
const float MAX_HEIGHT = 4194304.0f;   // 2^22
// Tile textures live in 64 slots; one name per tile id.
const uint32_t MAX_TILE_NAMES = 63;
const float RIGHT_ANGLE = 1.5707963705062866f;

struct ImportContext {
    MapRect mapRect;
    uint32_t mapFlags;
    Terrain* terrain;
};

typedef bool (*ImportStep)(const uint8_t** cursor, const uint8_t* end, ImportContext* context);

bool ReadRecord(const uint8_t** cursor, const uint8_t* end, uint32_t tag, uint32_t* length) {
    return MsChunkReadTag(MAP_STAGE_BLOAT, cursor, end, tag, length);
}

float FloatAt(const uint8_t* bytes) {
    float value;
    std::memcpy(&value, bytes, 4);
    return value;
}

uint32_t Area(const Terrain* terrain) {
    return terrain->dims[0] * terrain->dims[1];
}

// Copies `bytesPerElement` x area bytes, chunk by chunk, into the interior pages of `grid`.
void CopyChunkMajor(MapGrid* grid, const uint8_t* data) {
    const size_t page = size_t(CHUNK_SIZE) * CHUNK_SIZE * grid->elementSize;
    for (uint32_t cy = 0; cy < grid->dims[1] / CHUNK_SIZE; ++cy)
        for (uint32_t cx = 0; cx < grid->dims[0] / CHUNK_SIZE; ++cx, data += page)
            std::memcpy(MapGridElement(grid, cx * CHUNK_SIZE, cy * CHUNK_SIZE), data, page);
    ITerrainFillFarEdge(grid);
}

bool Header(const uint8_t** cursor, const uint8_t* end, ImportContext*) {
    if (end - *cursor < 8)
        return false;
    uint32_t words[2];
    std::memcpy(words, *cursor, 8);
    *cursor += 8;
    return words[0] == TERRAIN_DATA_MAGIC && words[1] == TERRAIN_DATA_VERSION;
}

bool Params(const uint8_t** cursor, const uint8_t* end, ImportContext* context) {
    uint32_t length;
    if (!ReadRecord(cursor, end, TERRAIN_TAG_PARAMS, &length) || length < TERRAIN_PARAMS_BYTES)
        return false;
    const uint8_t* in = *cursor;
    *cursor += length;
    uint32_t dims[2];
    std::memcpy(dims, in, 8);
    const float viewDistance = FloatAt(in + 8);
    const float elevation = FloatAt(in + 12);
    // Sides of at least one chunk, whole chunks, an area counted in 64 bits.
    if (dims[0] < CHUNK_SIZE || dims[1] < CHUNK_SIZE || dims[0] % CHUNK_SIZE || dims[1] % CHUNK_SIZE ||
        uint64_t(dims[0]) * dims[1] > TERRAIN_MAX_AREA)
        return false;
    if (!(viewDistance >= 0) || !(elevation >= 0 && elevation <= RIGHT_ANGLE))
        return false;
    // The queries index the grids by world position: the rectangle must be the grid's.
    const MapRect& rect = context->mapRect;
    if (float(dims[0]) * XY_DIST != rect.x1 - rect.x0 || float(dims[1]) * XY_DIST != rect.y1 - rect.y0) {
        LogMsg(2, "Terrain: data of %u x %u tiles does not fit its map", dims[0], dims[1]);
        return false;
    }
    Terrain* terrain = ITerrainAlloc(dims, rect, context->mapFlags);
    context->terrain = terrain;
    uint16_t color;
    std::memcpy(&color, in + 16, 2);
    TerrainSetLodDistance(&terrain->update, viewDistance);
    TerrainTexSetAmbient(&terrain->textures, terrain, std::fmax(FloatAt(in + 18), 0.01f));
    TerrainTexSetLightAngle(&terrain->textures, terrain, elevation);
    TerrainTexSetColor565(&terrain->textures, terrain, color);
    TerrainTexSetDiffuse(&terrain->textures, terrain, std::fmax(FloatAt(in + 22), 0.01f));
    return true;
}

bool Heights(const uint8_t** cursor, const uint8_t* end, ImportContext* context) {
    Terrain* terrain = context->terrain;
    const size_t bytes = size_t(Area(terrain)) * 4;
    if (!ReadRecord(cursor, end, TERRAIN_TAG_HEIGHTS, nullptr) || size_t(end - *cursor) < bytes)
        return false;
    for (size_t i = 0; i < bytes; i += 4) {
        const float h = FloatAt(*cursor + i);
        if (!(std::fabs(h) <= MAX_HEIGHT)) {
            LogMsg(2, "Terrain: height %g is not a terrain height", double(h));
            return false;
        }
    }
    CopyChunkMajor(&terrain->mapMgr.heights, *cursor);
    *cursor += bytes;
    HeightGridComputeAllBounds(&terrain->mapMgr);
    return true;
}

bool ByteGrid(const uint8_t** cursor, const uint8_t* end, MapGrid* grid, uint32_t tag) {
    const size_t bytes = size_t(grid->dims[0]) * grid->dims[1];
    if (!ReadRecord(cursor, end, tag, nullptr) || size_t(end - *cursor) < bytes)
        return false;
    CopyChunkMajor(grid, *cursor);
    *cursor += bytes;
    return true;
}

bool TileIds(const uint8_t** cursor, const uint8_t* end, ImportContext* context) {
    return ByteGrid(cursor, end, &context->terrain->mapMgr.tileIds, TERRAIN_TAG_TILE_IDS);
}

// 8-bit N and N bytes.
bool CountedBytes(const uint8_t** cursor, const uint8_t* end, uint32_t tag, const uint8_t** bytes, uint32_t* count) {
    if (!ReadRecord(cursor, end, tag, nullptr) || end - *cursor < 1)
        return false;
    *count = **cursor;
    if (end - *cursor < 1 + ptrdiff_t(*count))
        return false;
    *bytes = *cursor + 1;
    *cursor += 1 + *count;
    return true;
}

bool TileTypes(const uint8_t** cursor, const uint8_t* end, ImportContext* context) {
    const uint8_t* bytes;
    uint32_t count;
    if (!CountedBytes(cursor, end, TERRAIN_TAG_TILE_TYPES, &bytes, &count))
        return false;
    TerrainMapMgrSetTileTypes(&context->terrain->mapMgr, count, bytes);
    return true;
}

bool TileFlags(const uint8_t** cursor, const uint8_t* end, ImportContext* context) {
    const uint8_t* bytes;
    uint32_t count;
    if (!CountedBytes(cursor, end, TERRAIN_TAG_TILE_FLAGS, &bytes, &count))
        return false;
    uint32_t flags[256];
    for (uint32_t i = 0; i < count; ++i)
        flags[i] = bytes[i] & 0x7F;
    TerrainMapMgr* map = &context->terrain->mapMgr;
    TerrainMapMgrSetTileFlags(map, count, flags);
    // Every tile id indexes both tables: one beyond either of them is corrupt data.
    const uint32_t tiles = std::min(map->tileTypes.Count(), map->tileFlags.Count());
    for (uint32_t y = 0; y <= map->dims[1]; ++y) {
        for (uint32_t x = 0; x <= map->dims[0]; ++x) {
            if (*MapGridElement(&map->tileIds, x, y) >= tiles) {
                LogMsg(2, "Terrain: tile id %u beyond the %u tiles", *MapGridElement(&map->tileIds, x, y), tiles);
                return false;
            }
        }
    }
    return true;
}

bool Variations(const uint8_t** cursor, const uint8_t* end, ImportContext* context) {
    return ReadRecord(cursor, end, TERRAIN_TAG_VARIATIONS, nullptr) &&
           VariationGridRead(&context->terrain->mapMgr.variations, cursor, end);
}

bool Intensities(const uint8_t** cursor, const uint8_t* end, ImportContext* context) {
    return ByteGrid(cursor, end, &context->terrain->mapMgr.intensities, TERRAIN_TAG_INTENSITIES);
}

bool Shadows(const uint8_t** cursor, const uint8_t* end, ImportContext* context) {
    uint32_t length;
    if (!ReadRecord(cursor, end, TERRAIN_TAG_SHADOWS, &length))
        return false;
    const uint8_t* recordEnd = *cursor + length;
    if (!ShadowStoreRead(&context->terrain->mapMgr.shadows, cursor, recordEnd))
        return false;
    *cursor = recordEnd;
    return true;
}

bool Shiny(const uint8_t** cursor, const uint8_t* end, ImportContext* context) {
    const uint8_t* start = *cursor;
    uint32_t length;
    if (!ReadRecord(cursor, end, TERRAIN_TAG_VARIATIONS, &length)) {
        *cursor = start;
        return true;
    }
    if (length < TERRAIN_SHINY_BYTES)
        return false;
    const uint8_t* in = *cursor;
    *cursor += length;
    TerrainTexSetShiny(&context->terrain->textures, nullptr, FloatAt(in + 13), FloatAt(in + 9), FloatAt(in + 1),
                       FloatAt(in + 5));
    return true;
}

bool End(const uint8_t** cursor, const uint8_t* end, ImportContext*) {
    return ReadRecord(cursor, end, TERRAIN_TAG_END, nullptr);
}

const struct {
    ImportStep step;
    float cost;
} s_importSteps[] = {
    {Header, 0.04f},   {Params, 0.1f},       {Heights, 0.1f},  {TileIds, 0.1f}, {TileTypes, 0.1f}, {TileFlags, 0.1f},
    {Variations, 0.1f}, {Intensities, 0.12f}, {Shadows, 0.12f}, {Shiny, 0.04f},  {End, 0.12f},
};

// The shiny texture (with map flag 0x08) and then the tile texture names.
bool ApplyPaths(Terrain* terrain, const wchar_t* paths) {
    std::vector<const wchar_t*> names;
    for (const wchar_t* path = paths; *path; path += wcslen(path) + 1)
        names.push_back(path);
    size_t first = 0;
    if (terrain->flags & TERRAIN_FLAG_SHINY_PATH) {
        if (names.empty())
            return false;
        TerrainTexContext* tex = &terrain->textures;
        TerrainTexSetShiny(tex, names[0], tex->shinyStrength, tex->shinyScale, tex->nScale, tex->shinyHeight);
        first = 1;
    }
    if (names.size() - first > MAX_TILE_NAMES) {
        LogMsg(2, "Terrain: %u tile textures, at most %u", uint32_t(names.size() - first), MAX_TILE_NAMES);
        return false;
    }
    TerrainTexSetTiles(&terrain->textures, uint32_t(names.size() - first), names.data() + first);
    return true;
}

}  // namespace

Terrain* TerrainImport(const MapRect& mapRect, uint32_t mapFlags, uint32_t dataLength, const uint8_t* data,
                       const wchar_t* paths, MsProgress* progress) {
    ASSERT_MSG(!dataLength || data, "!dataLength || data");
    ASSERT_MSG(paths, "paths");
    ImportContext context = {mapRect, mapFlags, nullptr};
    const uint8_t* cursor = data;
    const uint8_t* end = data + dataLength;
    bool ok = true;
    for (const auto& entry : s_importSteps) {
        MsProgressBegin(progress, entry.cost);
        ok = entry.step(&cursor, end, &context);
        if (!ok)
            break;
        MsProgressEnd(progress);
    }
    ok = ok && ApplyPaths(context.terrain, paths);
    if (!ok && context.terrain) {
        TerrainDestroy(context.terrain);
        return nullptr;
    }
    return ok ? context.terrain : nullptr;
}

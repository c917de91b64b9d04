// Implements mapvis.h: the window, its height grid with the chunk cache, the per-frame levels.
#include "engine/map/mapvis.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/gr/grcull.h"
#include "engine/map/mapint.h"
#include "engine/map/mapquery.h"
#include "engine/map/mapvisdata.h"
#include "engine/map/mapvisint.h"
#include "engine/map/map.h"
#include "engine/map/terrain/mapgrid.h"
#include "engine/map/terrain/terraingrid.h"

namespace {

// A tile is 96 world units. Two tiles make a block side, so a chunk side is 32 tiles or 16 blocks.
const int32_t CHUNK_TILES = 32;  // tiles per terrain chunk side
const int32_t BLOCKS_PER_CHUNK = 16;
const int32_t CAMERA_CHUNK = 12;  // the camera's chunk is chunk 12 of the 25 the window spans
// 400 blocks of 2 tiles are 800 tiles, exactly 25 chunks, so a window that starts on a chunk edge
// also ends on one.
const int32_t WINDOW_TILES = int32_t(MAP_CX) * int32_t(MAP_VIS_TILES_PER_BIT_XY);
const float TILE_SIZE = 96.0f;
// One more than the tiles, because a chunk needs the vertices on both of its edges.
const uint32_t CHUNK_SAMPLES = CHUNK_TILES + 1;
const float DEFAULT_EYE_OFFSET = 240.0f;
// Casting from above the camera keeps a reused cast a superset of what it sees.
const float CAMERA_MARGIN = 50.0f;
// 26 slots per axis keep the 25 chunks of a window apart; moving by a chunk keeps the rest.
const int32_t CACHE_SIDE = 26;
const uint32_t CELLS_PER_CHUNK = BLOCKS_PER_CHUNK * BLOCKS_PER_CHUNK;
const size_t RAW_WORDS = size_t(MAP_CY) * MAP_CX_DWORDS;

// Rounds up to whole words: level 0 has 400 columns in 13 words, level 1 has 200 in 7, level 4 has
// 25 in 1. The spare high bits are padding.
constexpr uint32_t LevelWordsPerRow(uint32_t level) {
    return ((MAP_CX >> level) + 31) / 32;
}

constexpr size_t LevelWords(uint32_t level) {
    return size_t(MAP_CY >> level) * LevelWordsPerRow(level);
}

// The levels of one kind lie back to back, so a level starts after the words of all finer ones:
// level 2 starts at 5200 + 1400 = 6600.
constexpr size_t LevelStart(uint32_t level) {
    size_t start = 0;
    for (uint32_t l = 0; l < level; ++l)
        start += LevelWords(l);
    return start;
}

// 5200 + 1400 + 400 + 100 + 25 words per kind.
constexpr size_t KIND_WORDS = LevelStart(MAP_VIS_MIP_LEVELS);
static_assert(KIND_WORDS == 7125, "level sizes");

// A slot is shared by all chunks whose coordinates are equal modulo 26, so `valid` alone proves
// nothing: chunkX and chunkY must match too before the cells are used.
struct CacheSlot {
    MapVisCell cells[CELLS_PER_CHUNK];
    float chunkTop;
    bool valid;
    int32_t chunkX;
    int32_t chunkY;
};

// In map tiles counted from the left and top edges; x1 and y1 are exclusive.
struct TileRect {
    int32_t x0, y0, x1, y1;
};

// `raw` holds the last cast and outlives the frame; `levels` is derived from it again on each
// update. An infinite `globalTop` asks for a height rebuild and an infinite `castEye` for a new
// cast, which is how the other functions request work without doing it.
struct VisState {
    uint32_t levels[MAP_VIS_TYPES][KIND_WORDS];
    uint32_t raw[MAP_VIS_TYPES][RAW_WORDS];
    MapVisCell grid[MAP_CY * MAP_VIS_GRID_STRIDE];
    CacheSlot cache[CACHE_SIDE * CACHE_SIDE];
    GrIntRange spans[MAP_CY];
    TileRect intersection;
    int32_t windowX0;
    int32_t windowY0;
    float originX;
    float originY;
    int32_t cameraBlock[2];
    float reflectZ;
    float castEye;
    float globalTop;
    float eyeOffset;
    bool visDataHeights;
    MapVisHeightsProc heightsProc;
};

VisState* s_vis;

// The pair table: entry i has bit k set when bit 2k or 2k + 1 of i is set, so that one lookup
// halves 16 bits of a row into 8 bits of the next level.
uint8_t s_pairs[65536];

// The rectangle's far edges are exclusive, so adding 33 yields the vertices x0 to x0 + 32. Each
// height is copied out as the leading float of the iterator's current element.
void ReadTerrainHeights(uint32_t x0, uint32_t y0, float* samples) {
    Map* map = MapGetCurrent();
    MapGridIter iter;
    TerrainClipRect(&iter, map->terrain, {x0, y0, x0 + CHUNK_SAMPLES, y0 + CHUNK_SAMPLES});
    for (uint32_t i = 0; i < CHUNK_SAMPLES * CHUNK_SAMPLES; ++i) {
        std::memcpy(&samples[i], iter.cur, sizeof(float));
        MapIterNext(&iter);
    }
}

VisState& State() {
    if (!s_vis) {
        // Process-wide, like the single map it serves; made on first use rather than at static
        // initialisation so that it comes from the client heap.
        s_vis = static_cast<VisState*>(MemAlloc(sizeof(VisState), MEM_ZERO, __FILE__, __LINE__));
        s_vis->eyeOffset = DEFAULT_EYE_OFFSET;
        s_vis->visDataHeights = true;
        s_vis->castEye = INFINITY;
        s_vis->globalTop = INFINITY;
        s_vis->heightsProc = ReadTerrainHeights;
        // The table is filled here, so State must have run before a reduction; Level, which the
        // reduction calls first, sees to that. Example: i = 6 (binary 0110) has a bit in pair 0
        // and one in pair 1, giving 3.
        for (uint32_t i = 0; i < 65536; ++i) {
            uint8_t pairs = 0;
            for (uint32_t k = 0; k < 8; ++k)
                if (i & (3u << (2 * k)))
                    pairs |= uint8_t(1u << k);
            s_pairs[i] = pairs;
        }
    }
    return *s_vis;
}

uint32_t* Level(uint32_t visType, uint32_t level) {
    return State().levels[visType] + LevelStart(level);
}

// Summarises one chunk's 33 x 33 samples into its 16 x 16 cells.
void FillSlot(VisState& vis, CacheSlot* slot, int32_t cx, int32_t cy) {
    slot->valid = true;
    slot->chunkX = cx;
    slot->chunkY = cy;
    // Infinity is the lowest possible height here, so the first minimum taken replaces it.
    slot->chunkTop = INFINITY;
    float samples[CHUNK_SAMPLES * CHUNK_SAMPLES];
    vis.heightsProc(uint32_t(cx * CHUNK_TILES), uint32_t(cy * CHUNK_TILES), samples);
    // Ground below the zero plane counts as the plane: the water covers it.
    for (float& sample : samples)
        sample = std::min(sample, 0.0f);
    for (int32_t j = 0; j < BLOCKS_PER_CHUNK; ++j) {
        for (int32_t i = 0; i < BLOCKS_PER_CHUNK; ++i) {
            float highest = INFINITY;
            float lowest = -INFINITY;
            // The bounds are inclusive, so a block reads 3 x 3 vertices and shares its edge
            // vertices with its neighbours. A ridge on a shared edge raises both blocks, and block
            // 15 reads up to sample 32, the 33rd.
            for (int32_t sy = 2 * j; sy <= 2 * j + 2; ++sy) {
                for (int32_t sx = 2 * i; sx <= 2 * i + 2; ++sx) {
                    const float s = samples[sy * CHUNK_SAMPLES + sx];
                    highest = std::min(highest, s);
                    lowest = std::max(lowest, s);
                }
            }
            MapVisCell& cell = slot->cells[j * BLOCKS_PER_CHUNK + i];
            // Subtracting raises the top, since smaller is higher: samples from -100 to -40 give
            // top -340 and bottom -40 with the offset of 240. The offset is stored in the cached
            // cell, so a later change does not reach slots already filled.
            cell.top = highest - vis.eyeOffset;
            cell.bottom = lowest;
            slot->chunkTop = std::min(slot->chunkTop, cell.top);
        }
    }
    Map* map = MapGetCurrent();
    if (!map->visData || !vis.visDataHeights)
        return;
    // The array goes in holding the terrain's tops, so entries that come back unchanged have no
    // effect below.
    float tops[CELLS_PER_CHUNK];
    for (uint32_t i = 0; i < CELLS_PER_CHUNK; ++i)
        tops[i] = slot->cells[i].top;
    // The vis data may only raise the tops; the chunk top keeps the terrain's.
    MapVisDataGetHeights(map->visData, uint32_t(cx), uint32_t(cy), tops);
    // The minimum lets only higher values through: against a top of -340, -500 replaces it and
    // -200 is ignored.
    for (uint32_t i = 0; i < CELLS_PER_CHUNK; ++i)
        slot->cells[i].top = std::min(slot->cells[i].top, tops[i]);
}

// Refills the grid for the current window: chunks come from the cache or are summarised anew, then
// every cell outside the map and the outer ring is overwritten. windowX0, windowY0 and the
// intersection must be set beforehand.
void RebuildHeights(VisState& vis) {
    const TileRect& in = vis.intersection;
    // The copy below moves whole chunks, so the part of the map inside the window must begin and
    // end on chunk edges.
    ASSERT_MSG(!(in.x0 % CHUNK_TILES), "!(s_intersection.x0 % MAP_CHUNK_SIZE)");
    ASSERT_MSG(!(in.y0 % CHUNK_TILES), "!(s_intersection.y0 % MAP_CHUNK_SIZE)");
    ASSERT_MSG(!(in.x1 % CHUNK_TILES), "!(s_intersection.x1 % MAP_CHUNK_SIZE)");
    ASSERT_MSG(!(in.y1 % CHUNK_TILES), "!(s_intersection.y1 % MAP_CHUNK_SIZE)");
    ASSERT_MSG(!((in.x1 - in.x0) % CHUNK_TILES), "!((s_intersection.x1 - s_intersection.x0) % MAP_CHUNK_SIZE)");
    ASSERT_MSG(!((in.y1 - in.y0) % CHUNK_TILES), "!((s_intersection.y1 - s_intersection.y0) % MAP_CHUNK_SIZE)");
    vis.globalTop = INFINITY;
    for (int32_t cy = in.y0 / CHUNK_TILES; cy < in.y1 / CHUNK_TILES; ++cy) {
        for (int32_t cx = in.x0 / CHUNK_TILES; cx < in.x1 / CHUNK_TILES; ++cx) {
            // The intersection never goes below tile 0, so the remainders are valid indices.
            // Chunks 1 and 27 share a slot, but they are 26 apart and cannot both be in a window
            // of 25.
            CacheSlot* slot = &vis.cache[(cx % CACHE_SIDE) + CACHE_SIDE * (cy % CACHE_SIDE)];
            if (!slot->valid || slot->chunkX != cx || slot->chunkY != cy)
                FillSlot(vis, slot, cx, cy);
            // The window may start off the map: with windowY0 = -384, chunk row 0 lands at grid
            // row 192.
            const int32_t row = (CHUNK_TILES * cy - vis.windowY0) / 2;
            const int32_t column = (CHUNK_TILES * cx - vis.windowX0) / 2;
            for (int32_t j = 0; j < BLOCKS_PER_CHUNK; ++j)
                std::memcpy(&vis.grid[size_t(row + j) * MAP_VIS_GRID_STRIDE + column], &slot->cells[j * BLOCKS_PER_CHUNK],
                            BLOCKS_PER_CHUNK * sizeof(MapVisCell));
            vis.globalTop = std::min(vis.globalTop, slot->chunkTop);
        }
    }
    // The map's share of the window in grid cells, ends exclusive.
    const int32_t inColumns[2] = {(in.x0 - vis.windowX0) / 2, (in.x1 - vis.windowX0) / 2};
    const int32_t inRows[2] = {(in.y0 - vis.windowY0) / 2, (in.y1 - vis.windowY0) / 2};
    const int32_t last = int32_t(MAP_CX) - 1;
    for (int32_t y = 0; y <= last; ++y) {
        for (int32_t x = 0; x <= last; ++x) {
            MapVisCell& cell = vis.grid[size_t(y) * MAP_VIS_GRID_STRIDE + x];
            // The ring is tested first, so it is written even where it lies on the map. Cells off
            // the map get a finite extreme instead, which keeps the two kinds distinct. Both must
            // be written on each rebuild, because the grid still holds the previous window's
            // cells.
            if (y == 0 || y == last || x == 0 || x == last)
                cell = {-INFINITY, -INFINITY};
            else if (x < inColumns[0] || x >= inColumns[1] || y < inRows[0] || y >= inRows[1])
                cell = {-FLT_MAX, -FLT_MAX};
        }
    }
}

// Level 0: the raw rows cut down to the columns the view covers.
void BuildLevel0(VisState& vis, uint32_t visType, int32_t left) {
    uint32_t* dest = Level(visType, 0);
    const uint32_t* raw = vis.raw[visType];
    for (uint32_t y = 0; y < MAP_CY; ++y, dest += MAP_CX_DWORDS, raw += MAP_CX_DWORDS) {
        // Window rows run down from the top edge while the spans run up in world y, so the order
        // is reversed.
        const GrIntRange& span = vis.spans[MAP_CY - 1 - y];
        // Spans hold world block columns; subtracting `left` makes them window columns, `to` being
        // exclusive. A span wholly outside the window ends with from >= to and clears the row.
        const int32_t from = span.min < left ? 0 : span.min - left;
        const int32_t to = span.max > left + int32_t(MAP_CX) ? int32_t(MAP_CX_DWORDS * 32) : span.max - left;
        for (int32_t w = 0; w < int32_t(MAP_CX_DWORDS); ++w) {
            const int32_t bit0 = 32 * w;
            uint32_t keep = 0;
            if (from < to) {
                // For columns 150 to 249, word 4 starts at bit 128 and keeps bits 22 to 31, and
                // word 7 starts at 224 and keeps bits 0 to 25. A full upper end is handled apart
                // because shifting a 32-bit value by 32 is undefined.
                const int32_t lo = std::max(from - bit0, 0);
                const int32_t hi = std::min(to - bit0, 32);
                if (lo < hi)
                    keep = (hi == 32 ? ~0u : (1u << hi) - 1) & ~((1u << lo) - 1);
            }
            dest[w] = raw[w] & keep;
        }
    }
    ASSERT_MSG(dest == Level(visType, 0) + LevelWords(0), "dest == s_level[visType][0].Term()");
}

// Level L from level L - 1: bit j of a row is the OR of bits 2j and 2j + 1 of two source rows.
void BuildLevel(uint32_t visType, uint32_t level) {
    const uint32_t* source = Level(visType, level - 1);
    const uint32_t sourceWords = LevelWordsPerRow(level - 1);
    // Each source word shrinks to 16 bits, so the target is written in halves. The lower columns
    // come first, which relies on little-endian words.
    uint16_t* target = reinterpret_cast<uint16_t*>(Level(visType, level));
    for (uint32_t k = 0; k < (MAP_CY >> level); ++k) {
        const uint32_t* row0 = source + size_t(2 * k) * sourceWords;
        const uint32_t* row1 = row0 + sourceWords;
        for (uint32_t i = 0; i < sourceWords; ++i) {
            const uint32_t high = uint32_t(s_pairs[row0[i] >> 16] | s_pairs[row1[i] >> 16]);
            const uint32_t low = uint32_t(s_pairs[row0[i] & 0xFFFF] | s_pairs[row1[i] & 0xFFFF]);
            *target++ = uint16_t(high << 8 | low);
        }
        // An odd number of source words leaves half a target word: 13 words give 13 halves, and
        // the zero half completes the 7 words of a level 1 row and keeps its padding clear.
        if (sourceWords & 1)
            *target++ = 0;
    }
    ASSERT_MSG(reinterpret_cast<uint32_t*>(target) == Level(visType, level) + LevelWords(level),
               "target == (word *)s_level[visType][level].Term()");
}

}  // namespace

void MapVisUpdate(float cameraX, float cameraY, float cameraZ, float reflectZ, uint32_t* changed,
                  uint32_t* anyReflect) {
    VisState& vis = State();
    MapRect rect;
    MapGetRect(&rect);
    // Clamping keeps the window near the map when the camera leaves it, so some of the map is
    // there to build from.
    const float x = std::clamp(cameraX, rect.x0, rect.x1);
    const float y = std::clamp(cameraY, rect.y0, rect.y1);
    const int32_t tileX = int32_t(std::floor((x - rect.x0) / TILE_SIZE));
    // Tile rows count down from the map's top edge, against world y.
    const int32_t tileY = int32_t(std::floor((rect.y1 - y) / TILE_SIZE));

    // The window moves only by whole chunks, so walking within a chunk rebuilds nothing. A camera
    // on tile 400 is in chunk 12 and the window starts at 0; on tile 31 it starts at -384.
    const int32_t windowX0 = (tileX / CHUNK_TILES - CAMERA_CHUNK) * CHUNK_TILES;
    const int32_t windowY0 = (tileY / CHUNK_TILES - CAMERA_CHUNK) * CHUNK_TILES;
    // World position of the window's top left corner; rows go down, hence the subtraction for y.
    vis.originX = rect.x0 + MAP_CHUNK_SIZE * float(windowX0 / CHUNK_TILES);
    vis.originY = rect.y1 - MAP_CHUNK_SIZE * float(windowY0 / CHUNK_TILES);
    vis.intersection = {std::max(windowX0, 0), std::max(windowY0, 0),
                        std::min(MathRoundToInt((rect.x1 - rect.x0) / TILE_SIZE), windowX0 + WINDOW_TILES),
                        std::min(MathRoundToInt((rect.y1 - rect.y0) / TILE_SIZE), windowY0 + WINDOW_TILES)};

    *changed = 0;
    // The infinite top catches the first update and every reset, where the window may not have
    // moved at all.
    if (windowX0 != vis.windowX0 || windowY0 != vis.windowY0 || vis.globalTop == INFINITY) {
        vis.windowX0 = windowX0;
        vis.windowY0 = windowY0;
        *changed = 1;
        RebuildHeights(vis);
        // The camera block is relative to the window and can be the same after a move, so the cast
        // has to be forced.
        vis.castEye = INFINITY;
    }

    // The camera's block within the window: tile 401 with the window at 0 gives block 200. It
    // falls in the middle chunk, blocks 192 to 207, which the asserts check.
    const int32_t block[2] = {std::clamp((tileX - windowX0) / 2, 1, int32_t(MAP_CX) - 2),
                              std::clamp((tileY - windowY0) / 2, 1, int32_t(MAP_CY) - 2)};
    const int32_t first = CAMERA_CHUNK * BLOCKS_PER_CHUNK;
    ASSERT_MSG(block[0] >= first, "cameraBlock.x >= CAMERA_CHUNK_X * BLOCKS_PER_CHUNK_X");
    ASSERT_MSG(block[1] >= first, "cameraBlock.y >= CAMERA_CHUNK_Y * BLOCKS_PER_CHUNK_Y");
    ASSERT_MSG(block[0] < first + BLOCKS_PER_CHUNK, "cameraBlock.x < (CAMERA_CHUNK_X + 1) * BLOCKS_PER_CHUNK_X");
    ASSERT_MSG(block[1] < first + BLOCKS_PER_CHUNK, "cameraBlock.y < (CAMERA_CHUNK_Y + 1) * BLOCKS_PER_CHUNK_Y");

    // Only rising forces a cast, not sinking. A cast made at -300 stores -350, so -349 reuses it
    // and -351 does not.
    if (block[0] != vis.cameraBlock[0] || block[1] != vis.cameraBlock[1] || cameraZ < vis.castEye ||
        reflectZ != vis.reflectZ) {
        vis.reflectZ = reflectZ;
        vis.cameraBlock[0] = block[0];
        vis.cameraBlock[1] = block[1];
        vis.castEye = cameraZ - CAMERA_MARGIN;
        *changed = 1;
        // The fifth value is the higher of the eye and one unit above the highest chunk top.
        MapVisCast cast = {vis.grid, block[0], block[1], vis.castEye, std::min(vis.globalTop - 1, vis.castEye),
                           reflectZ};
        IMapVisCastRays(cast, vis.raw[MAP_VIS_NORMAL], vis.raw[MAP_VIS_REFLECT]);
    }

    // The window's edges as world block numbers, the units in which the view's row spans are asked
    // for. This part runs on every update, as the view can turn while the rays are reused.
    const int32_t left = MathRoundToInt(vis.originX / MAP_VIS_BLOCK_SIZE);
    const int32_t top = MathRoundToInt(vis.originY / MAP_VIS_BLOCK_SIZE);
    GrCullGridRows({MAP_VIS_BLOCK_SIZE, MAP_VIS_BLOCK_SIZE}, {top - int32_t(MAP_CY), top}, vis.spans, nullptr);
    // Levels go from fine to coarse, since each is built from the one before it.
    for (uint32_t visType = 0; visType < MAP_VIS_TYPES; ++visType) {
        BuildLevel0(vis, visType, left);
        for (uint32_t level = 1; level < MAP_VIS_MIP_LEVELS; ++level)
            BuildLevel(visType, level);
    }

    *anyReflect = 0;
    // A coarse bit is set if any block under it is, so testing these 25 words answers for all 5200
    // of level 0, after the view's cut.
    const uint32_t* reflect4 = Level(MAP_VIS_REFLECT, MAP_VIS_MIP_LEVELS - 1);
    for (size_t i = 0; i < LevelWords(MAP_VIS_MIP_LEVELS - 1); ++i)
        if (reflect4[i])
            *anyReflect = 1;
}

// The pointer leads into the shared state, and the next update overwrites the words in place.
const uint32_t* MapGetVisLevel(uint32_t visType, uint32_t level, const uint32_t** term) {
    ASSERT(visType < MAP_VIS_TYPES);
    ASSERT(level < MAP_VIS_MIP_LEVELS);
    const uint32_t* words = Level(visType, level);
    if (term)
        *term = words + LevelWords(level);
    return words;
}

// Padding bits are set too, and `raw` is left alone, so the next update replaces all of this with
// real results.
void MapVisSetAllVisible() {
    VisState& vis = State();
    for (uint32_t visType = 0; visType < MAP_VIS_TYPES; ++visType)
        std::fill(vis.levels[visType], vis.levels[visType] + KIND_WORDS, ~0u);
}

// Slots are known only by chunk coordinates, which a different map would share, so they must all
// be dropped. The heights source and the vis data switch are kept.
void MapVisReset() {
    VisState& vis = State();
    for (CacheSlot& slot : vis.cache)
        slot.valid = false;
    vis.castEye = INFINITY;
    vis.globalTop = INFINITY;
    vis.eyeOffset = DEFAULT_EYE_OFFSET;
}

// Takes effect as slots are filled, so set it after MapVisReset, which puts the default back, and
// before the next update.
void MapVisSetEyeOffset(float offset) {
    State().eyeOffset = offset;
}

// Cached tops already include the vis data or lack it, so flipping the switch needs the whole
// cache refilled.
void MapVisToggleHeights() {
    VisState& vis = State();
    vis.visDataHeights = !vis.visDataHeights;
    MapVisReset();
}

// The grid and raw pointers refer to live state and show whatever the latest update left there;
// the other values are copies.
MapVisDebugSource IMapVisGetDebugSource() {
    const VisState& vis = State();
    const TileRect& in = vis.intersection;
    return {vis.grid,    vis.raw[MAP_VIS_NORMAL], vis.windowX0,
            vis.windowY0, vis.originX,             vis.originY,
            {in.x0, in.y0, in.x1, in.y1},          {vis.cameraBlock[0], vis.cameraBlock[1]},
            vis.reflectZ};
}

// Slots already filled keep their old heights until a reset or until another chunk takes them.
void MapVisTestSetHeights(MapVisHeightsProc proc) {
    State().heightsProc = proc ? proc : ReadTerrainHeights;
}

bool MapVisTestGetHeights() {
    return State().visDataHeights;
}

// These bits come before the view's cut, so they show what the rays marked whichever way the
// camera looks.
const uint32_t* MapVisTestGetRaw(uint32_t visType) {
    ASSERT(visType < MAP_VIS_TYPES);
    return State().raw[visType];
}

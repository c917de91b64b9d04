/*
 * Looks up maps, chapters, worlds and world-map tile files by index, asserting that the index is
 * in range. The three tile getters share one path: they take the world's column and row counts for
 * their level and leave the bounds checks and the offset to TileFile. The one piece of state that
 * changes is s_testMaps, which redirects the map records alone; chapters, worlds and tiles keep
 * coming from the constant tables.
 */
#include "engine/const/constmission.h"

#include "base/rtl/assertion.h"
#include "engine/const/constint.h"

namespace {

struct ChapterTexts {
    uint32_t text1;
    uint32_t text2;
    uint32_t name;
};

// Rows are in chapter order and each ends with the name: chapter 3 gives 41847, 40926 and the name
// 40927.
const ChapterTexts s_chapterText[CHAPTERS] = {
    {41844, 2153, 2154},   {41845, 2155, 40923},  {41846, 40924, 40925},
    {41847, 40926, 40927}, {57896, 57897, 57898}, {72577, 72578, 72579},
};

// The maps a test supplies, null for the generated ones.
const ConstMissionClientData* s_testMaps = nullptr;

// The values index the level array of a world's tiles, so their order must match the order of the
// lists there.
enum TileLevel { TILE_CHUNK, TILE_PARCHMENT, TILE_SATELLITE };

// The file of `tile` in a level of `columns` x `rows` tiles; null for a world without tiles.
const wchar_t* TileFile(const ConstTileList& files, ConstTile tile, uint32_t columns, uint32_t rows, const char* xCheck,
                        const char* yCheck) {
    // Comes before the bounds checks, so a world without tiles gives null for any tile instead of
    // an assertion.
    if (!files.count)
        return nullptr;
    ASSERT_MSG(tile.x < columns, xCheck);
    ASSERT_MSG(tile.y < rows, yCheck);
    // Tiles are stored row by row: with 4 columns, tile (1, 2) is entry 2 * 4 + 1 = 9. Without the
    // check on x, tile (5, 1) would also land on 9 and quietly give the wrong file.
    uint32_t offset = tile.y * columns + tile.x;
    ASSERT_MSG(offset < files.count, "offset < files.count");
    return files.files[offset];
}

}  // namespace

#if defined(__i386__)
// Four words and a pointer make 20 bytes only with 4-byte pointers, so the check is limited to
// 32-bit x86.
static_assert(sizeof(ConstMissionChapterData) == 20, "a chapter record is 20 bytes");
#endif

// The bound is MISSIONS for test records too, so a test's array needs all 877 entries. MISSIONS
// itself, the id for no map, fails the assertion.
const ConstMissionClientData* ConstMissionGetClientData(uint32_t mapId) {
    ASSERT_MSG(mapId < MISSIONS, "index < arrsize(s_missionClientData)");
    return s_testMaps ? &s_testMaps[mapId] : &s_missionClientData[mapId];
}

// Keeps the pointer and copies nothing, so the array has to outlive its use; pass null before it
// goes away.
void ConstMissionTestSetClientData(const ConstMissionClientData* maps) {
    s_testMaps = maps;
}

const ConstMissionChapterData* ConstMissionGetChapterData(uint32_t chapter) {
    ASSERT_MSG(chapter < CHAPTERS, "index < arrsize(s_missionChapterData)");
    return &s_missionChapterData[chapter];
}

// The bound is the 6 worlds with a map list, so worlds 6 to 8 are valid for ConstWorldGet but fail
// here.
const uint32_t* ConstMissionGetWorldMissions(uint32_t world, uint32_t* count) {
    ASSERT_MSG(world < CONST_MAP_WORLDS, "index < arrsize(s_worldMissions)");
    ASSERT(count);
    *count = s_worldMissions[world].count;
    return s_worldMissions[world].maps;
}

// A map on no world carries WORLDS in its world field, which fails here; test for it first.
const ConstWorld* ConstWorldGet(uint32_t world) {
    ASSERT_MSG(world < WORLDS, "index < arrsize(s_worldData)");
    return &s_worldData[world];
}

const wchar_t* ConstWorldMapGetChunkFile(uint32_t world, ConstTile tile) {
    ASSERT_MSG(world < WORLDS, "world < WORLDS");
    const ConstWorld& data = s_worldData[world];
    return TileFile(s_worldTiles[world].level[TILE_CHUNK], tile, data.chunkCX, data.chunkCY,
                    "chunk.x < worldData.chunkCX", "chunk.y < worldData.chunkCY");
}

const wchar_t* ConstWorldMapGetParchmentFile(uint32_t world, ConstTile tile) {
    ASSERT_MSG(world < WORLDS, "world < WORLDS");
    const ConstWorld& data = s_worldData[world];
    return TileFile(s_worldTiles[world].level[TILE_PARCHMENT], tile, data.parchmentCX, data.parchmentCY,
                    "parchment.x < worldData.parchmentCX", "parchment.y < worldData.parchmentCY");
}

const wchar_t* ConstWorldMapGetSatelliteFile(uint32_t world, ConstTile tile) {
    ASSERT_MSG(world < WORLDS, "world < WORLDS");
    const ConstWorld& data = s_worldData[world];
    return TileFile(s_worldTiles[world].level[TILE_SATELLITE], tile, data.satelliteCX, data.satelliteCY,
                    "satellite.x < worldData.satelliteCX", "satellite.y < worldData.satelliteCY");
}

uint32_t ConstChapterGetText1(uint32_t chapter) {
    ASSERT_MSG(chapter < CHAPTERS, "chapter < CHAPTERS");
    return s_chapterText[chapter].text1;
}

uint32_t ConstChapterGetText2(uint32_t chapter) {
    ASSERT_MSG(chapter < CHAPTERS, "chapter < CHAPTERS");
    return s_chapterText[chapter].text2;
}

uint32_t ConstChapterGetName(uint32_t chapter) {
    ASSERT_MSG(chapter < CHAPTERS, "chapter < CHAPTERS");
    return s_chapterText[chapter].name;
}

// The map's Terrain chunk handled by the terrain itself: a Stripped chunk from the Python writer
// (tools/terrain/terrainstrip.py) bloated by the map's conversion and loaded with the map, a chunk
// the terrain refuses failing the map's load, and the terrain's answers through the map's queries
// once such a map is current.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/rtl/file.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/map/map.h"
#include "engine/map/mapfile.h"
#include "engine/map/mapint.h"
#include "engine/map/mapterrain.h"
#include "engine/map/maptest_test.h"
#include "engine/map/terrain/terrain.h"
#include "engine/map/terrain/terrainupdate.h"
#include "testkit/child.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

// The Stripped data of a seeded 2 x 2 chunk terrain and the heights it holds, chunk by chunk.
struct StrippedTerrain {
    // Goes into a map file as the payload of the stripped Terrain chunk.
    std::string data;
    // Raw 4-byte floats, 32 x 32 of them for each of the four chunks.
    std::string heights;
};

// Runs the Python writer, whose output is a 4-byte length, that many bytes of chunk data and then
// the heights.
StrippedTerrain WriteTerrain(uint32_t seed) {
    const LinuxResult run = LinuxRun({"python3", "python3-numpy"},
                                     "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/terrain/terrainstrip.py") +
                                         " " + std::to_string(seed) + " 2 2");
    EXPECT_EQ(0, run.exitCode) << run.err;
    StrippedTerrain terrain;
    // Too short for the length field: both strings stay empty, and the tests stop at their check
    // of `data`.
    if (run.out.size() < 4)
        return terrain;
    uint32_t length;
    std::memcpy(&length, run.out.data(), 4);
    terrain.data = run.out.substr(4, length);
    // Four chunks of 32 x 32 vertices are 4096 floats, or 16384 bytes.
    terrain.heights = run.out.substr(4 + length, 4 * 4096);
    return terrain;
}

// An empty string stands for a failed conversion.
std::string ConvertToBloated(const std::string& file) {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    TArray<uint8_t> out;
    if (!MapDataConvert(L"x", uint32_t(file.size()), file.data(), MAP_TYPE_CLIENT, MAP_STAGE_BLOAT, &progress, &out,
                        nullptr, 0))
        return std::string();
    return std::string(reinterpret_cast<const char*>(out.Ptr()), out.Count());
}

// Null when the load is refused; otherwise the caller destroys the map with MapDataDestroy.
Map* LoadClientMap(const std::string& file) {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    return MapDataLoad(MAP_TYPE_CLIENT, L"x", uint32_t(file.size()), file.data(), &progress);
}

// Looks into the first chunk alone, so x and y must stay below 32. Vertex (5, 3) is float 3 * 32 +
// 5 = 101, at byte 404.
float HeightOf(const StrippedTerrain& terrain, uint32_t x, uint32_t y) {
    float height;
    std::memcpy(&height, terrain.heights.data() + 4 * (y * 32 + x), 4);
    return height;
}

TEST(MapTerrain, StrippedTerrainChunkIsBloatedAndLoadedWithTheMap) {
    const StrippedTerrain terrain = WriteTerrain(11);
    ASSERT_FALSE(terrain.data.empty());
    const std::string bloated =
        ConvertToBloated(TestClientMap({{TestDataId(MAP_CHUNK_TERRAIN, MAP_STAGE_STRIP), terrain.data}}, MAP_STAGE_STRIP));
    ASSERT_FALSE(bloated.empty());
    Map* map = LoadClientMap(bloated);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->terrain, nullptr);
    // Both edges and an inner vertex of one row. The comparison is exact, so conversion and
    // loading must leave the heights unchanged to the last bit.
    for (uint32_t vertex : {0u, 5u, 31u})
        EXPECT_EQ(TerrainMapHeight(&map->terrain->mapMgr, vertex, 3), HeightOf(terrain, vertex, 3)) << vertex;
    MapDataDestroy(map);
}

TEST(MapTerrain, TerrainChunkTheTerrainRefusesFailsTheLoad) {
    const StrippedTerrain terrain = WriteTerrain(12);
    CTestLogCapture log;
    // Stripped data where Bloated data belongs.
    EXPECT_EQ(LoadClientMap(TestClientMap({{TestDataId(MAP_CHUNK_TERRAIN), terrain.data}})), nullptr);
    // A null map could come from another failure, so the log must name the chunk that was refused.
    EXPECT_TRUE(log.Has(L"Map 'x' corrupt chunk 'Terrain Bloated Data'"));
    // The chunk's dependency list without its data.
    log.Clear();
    // The same message is expected as in the case above, which is why the log was cleared in
    // between.
    EXPECT_EQ(LoadClientMap(TestClientMap({{TestDepsId(MAP_CHUNK_TERRAIN), TestDepsPayload({L"tile.dds"})}})), nullptr);
    EXPECT_TRUE(log.Has(L"Map 'x' corrupt chunk 'Terrain Bloated Data'"));
    // Stripped data for another rectangle than the map's.
    const std::string other = TestMapContainer(
        MAP_RIFF_TYPE_CLIENT, {{TestDataId(MAP_CHUNK_HEADER, MAP_STAGE_STRIP), TestHeaderPayload()},
                               {TestDataId(MAP_CHUNK_PARAMETERS, MAP_STAGE_STRIP),
                                TestParamsPayload(-3072, -3072, 6144, 3072, 3u << 24)},
                               {TestDataId(MAP_CHUNK_TERRAIN, MAP_STAGE_STRIP), terrain.data}});
    // Here the conversion itself refuses, so there is no bloated file to load.
    EXPECT_EQ(ConvertToBloated(other), std::string());
}

std::wstring IdName(uint32_t id) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(id, name);
    return name;
}

// A 256 x 256 DXT3 tile file of nine levels, every texel opaque and of the 5:6:5 colour `color`,
// as archive file `id` of the default archive.
std::wstring WriteSolidTile(uint32_t id, uint16_t color) {
    ImgLevels image = GrImageAlloc(GR_FORMAT_DXT3, {256, 256}, 0, nullptr);
    // From 256 x 256 at level 0 down to 1 x 1 at level 8.
    for (uint32_t level = 0; level < 9; ++level) {
        // Blocks cover 4 x 4 texels, and the levels smaller than that still take one whole block:
        // at level 7, 2 / 4 gives 0, which is raised to 1.
        const uint32_t blocks = std::max(1u, (256u >> level) / 4);
        for (uint32_t b = 0; b < blocks * blocks; ++b) {
            uint8_t* block = image[level] + 16 * b;
            // The first eight bytes of a DXT3 block are its 4-bit alphas, here all at their
            // maximum.
            std::memset(block, 0xFF, 8);
            // Both end colours are the same and the indices are 0, so each texel decodes to
            // exactly `color`.
            std::memcpy(block + 8, &color, 2);
            std::memcpy(block + 10, &color, 2);
            std::memset(block + 12, 0, 4);
        }
    }
    TArray<uint8_t> file;
    EXPECT_TRUE(GrImageSave(&file, L"attx", image, nullptr, GR_FORMAT_DXT3, {256, 256}, 9));
    GrImageFree(image);
    const std::wstring name = IdName(id);
    HFile out = FileOpen(name.c_str(), FILE_OPEN_WRITE, nullptr);
    EXPECT_TRUE(out);
    // A failed open is reported by the check above, and this keeps a null handle from being
    // written to and closed.
    if (out) {
        EXPECT_TRUE(FileWrite(out, file.Ptr(), file.Count()));
        HandleClose(out);
    }
    return name;
}

// Only the six green bits of 5:6:5 are set: 63 << 5 = 0x07E0.
const uint16_t SOLID_TILE_COLOR = 0x07E0;
const uint32_t SOLID_TILE_FILE = 0x400;
// Named in the dependency list but not written to the archive.
const uint32_t MISSING_TILE_FILE = 0x401;

// The map of the seeded terrain, its tiles a solid green archive file and one the archive lacks,
// current for the test's length; the chunks' work done around a camera over the map's middle.
class MapTerrainQueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = m_ddi.CreateDevice();
        const std::wstring archive = TestScratchFile(L"terrainquery.dat");
        // Starts from an empty archive, so a file left by an earlier run cannot stand in for the
        // missing tile.
        FileDelete(archive.c_str(), nullptr);
        m_archive = ArchiveOpen(archive.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
        ASSERT_TRUE(m_archive);
        // Must come before WriteSolidTile, which opens its file by name alone and so relies on the
        // default archive.
        ArchiveSetDefault(m_archive);
        m_terrain = WriteTerrain(13);
        ASSERT_FALSE(m_terrain.data.empty());
        const std::wstring tile = WriteSolidTile(SOLID_TILE_FILE, SOLID_TILE_COLOR);
        // The order of the dependency list gives the order of the colour table: the solid tile is
        // entry 0 and the missing one entry 1.
        const std::string bloated = ConvertToBloated(TestClientMap(
            {{TestDataId(MAP_CHUNK_TERRAIN, MAP_STAGE_STRIP), m_terrain.data},
             {TestDepsId(MAP_CHUNK_TERRAIN, MAP_STAGE_STRIP), TestDepsPayload({tile, IdName(MISSING_TILE_FILE)})}},
            MAP_STAGE_STRIP));
        ASSERT_FALSE(bloated.empty());
        const std::wstring path = TestScratchFile(L"terrainquery.map");
        HFile file = FileOpen(path.c_str(), FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        ASSERT_TRUE(FileWrite(file, bloated.data(), uint32_t(bloated.size())));
        // Closed before MapCreate opens the same path for reading.
        HandleClose(file);
        CTestLogCapture log;  // the missing tile is logged
        ASSERT_TRUE(MapCreate(path.c_str(), nullptr, 0));
        // A default map would not hold the seeded terrain, so the log must not announce that one
        // was made.
        ASSERT_FALSE(log.Has(L"Creating default map"));
    }
    void TearDown() override {
        // The map goes first, while the device and the archive it was made with are still open.
        MapDestroy();
        HandleClose(m_device);
        HandleCloseSafe(m_archive);
    }
    void BuildChunks() {
        Terrain* terrain = MapGetCurrent()->terrain;
        // Queues the work of the chunks around the camera; the loop below carries it out.
        TerrainUpdate(terrain, {0.0f, 0.0f, -1000.0f}, {0, 0, 0}, false);
        // Runs until no task is left; the guard ends the loop if the queue does not drain.
        for (int guard = 0; terrain->tasks.total && guard < 100000; ++guard)
            TerrainRunTasks(&terrain->update, terrain, 5000);
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
    HArchive m_archive = nullptr;
    StrippedTerrain m_terrain;
};

}  // namespace

TEST_F(MapTerrainQueryTest, TheColourTableHoldsOneColourPerTileFile) {
    // No BuildChunks here: the table must be there as soon as the map is loaded.
    uint32_t count = 0;
    const uint16_t* colors = MapGetTerrainColorTable(&count);
    ASSERT_EQ(count, 2u);
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors[0], SOLID_TILE_COLOR);
    // The missing file is drawn solid white.
    EXPECT_EQ(colors[1], 0xFFFF);
}

TEST_F(MapTerrainQueryTest, AChunksLightTextureComesWithItsTextureWork) {
    // Opposite corners of the grid: two chunks of 32 vertices a side give indices 0 to 63, so
    // these lie in different chunks.
    const uint32_t corner[2] = {0, 0};
    const uint32_t last[2] = {63, 63};
    // No chunk work has run yet, so there is no texture to hand out.
    EXPECT_EQ(MapGetTerrainLightTexture(corner), nullptr);
    BuildChunks();
    for (const uint32_t* coord : {corner, last}) {
        HGrTexture light = MapGetTerrainLightTexture(coord);
        ASSERT_NE(light, nullptr) << coord[0];
        // The caller's own handle: closing it leaves the chunk's.
        HandleClose(light);
    }
    // Asked for again after the first handle was closed, to show that the chunk still holds its
    // texture.
    HGrTexture again = MapGetTerrainLightTexture(corner);
    EXPECT_NE(again, nullptr);
    HandleCloseSafe(again);
}

TEST_F(MapTerrainQueryTest, ALineProfileRunsFromStartToEndOverTheWrittenHeights) {
    BuildChunks();
    // The lowest and highest heights written bound the profile below; the order of the chunks does
    // not matter for them.
    float low = HeightOf(m_terrain, 0, 0), high = low;
    for (uint32_t i = 0; i < 4096; ++i) {
        float height;
        std::memcpy(&height, m_terrain.heights.data() + 4 * i, 4);
        low = std::min(low, height);
        high = std::max(high, height);
    }
    const Vec2 start = {-2900.0f, -1000.0f}, end = {2900.0f, 1500.0f};
    TArray<Vec3> points;
    ASSERT_TRUE(MapQueryTerrainLine(start, end, &points));
    // Two points would be no more than the ends, which is also what a miss gives.
    ASSERT_GE(points.Count(), 3u);
    EXPECT_EQ(points[0].x, start.x);
    EXPECT_EQ(points[0].y, start.y);
    // The start is compared exactly, the end with a tolerance for rounding.
    EXPECT_NEAR(points[points.Count() - 1].x, end.x, 0.01f);
    EXPECT_NEAR(points[points.Count() - 1].y, end.y, 0.01f);
    // Below the first point's distance of 0, so that point passes as well.
    float reached = -1.0f;
    for (const Vec3& p : points) {
        const float along = std::hypot(p.x - start.x, p.y - start.y);
        // Equal distances are allowed, so a point may repeat, but the profile must not run
        // backwards.
        EXPECT_GE(along, reached);
        reached = along;
        // Ground interpolated between vertices cannot leave the range of their heights; the margin
        // is for rounding.
        EXPECT_GE(p.z, low - 0.01f);
        EXPECT_LE(p.z, high + 0.01f);
    }
    // The query appends, so the earlier profile has to go before the points are counted again.
    points.SetCount(0);
    // Both ends lie at y = 5000, beyond the terrain's edge, and the line runs parallel to it.
    EXPECT_FALSE(MapQueryTerrainLine({-5000.0f, 5000.0f}, {-4000.0f, 5000.0f}, &points));
    ASSERT_EQ(points.Count(), 2u);
    EXPECT_EQ(points[1].x, -4000.0f);
    EXPECT_EQ(points[1].z, 0.0f);
}

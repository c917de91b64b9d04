// The map's Terrain chunk handled by the terrain itself: a Stripped chunk from the Python writer
// (tools/terrain/terrainstrip.py) bloated by the map's conversion and loaded with the map, and a
// chunk the terrain refuses failing the map's load.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/map/mapfile.h"
#include "engine/map/mapint.h"
#include "engine/map/maptest_test.h"
#include "engine/map/terrain/terrain.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

// The Stripped data of a seeded 2 x 2 chunk terrain and the heights it holds, chunk by chunk.
struct StrippedTerrain {
    std::string data;
    std::string heights;
};

StrippedTerrain WriteTerrain(uint32_t seed) {
    const LinuxResult run = LinuxRun({"python3", "python3-numpy"},
                                     "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/terrain/terrainstrip.py") +
                                         " " + std::to_string(seed) + " 2 2");
    EXPECT_EQ(0, run.exitCode) << run.err;
    StrippedTerrain terrain;
    if (run.out.size() < 4)
        return terrain;
    uint32_t length;
    std::memcpy(&length, run.out.data(), 4);
    terrain.data = run.out.substr(4, length);
    terrain.heights = run.out.substr(4 + length, 4 * 4096);
    return terrain;
}

std::string ConvertToBloated(const std::string& file) {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    TArray<uint8_t> out;
    if (!MapDataConvert(L"x", uint32_t(file.size()), file.data(), MAP_TYPE_CLIENT, MAP_STAGE_BLOAT, &progress, &out,
                        nullptr, 0))
        return std::string();
    return std::string(reinterpret_cast<const char*>(out.Ptr()), out.Count());
}

Map* LoadClientMap(const std::string& file) {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    return MapDataLoad(MAP_TYPE_CLIENT, L"x", uint32_t(file.size()), file.data(), &progress);
}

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
    for (uint32_t vertex : {0u, 5u, 31u})
        EXPECT_EQ(TerrainMapHeight(&map->terrain->mapMgr, vertex, 3), HeightOf(terrain, vertex, 3)) << vertex;
    MapDataDestroy(map);
}

TEST(MapTerrain, TerrainChunkTheTerrainRefusesFailsTheLoad) {
    const StrippedTerrain terrain = WriteTerrain(12);
    CTestLogCapture log;
    // Stripped data where Bloated data belongs.
    EXPECT_EQ(LoadClientMap(TestClientMap({{TestDataId(MAP_CHUNK_TERRAIN), terrain.data}})), nullptr);
    EXPECT_TRUE(log.Has(L"Map 'x' corrupt chunk 'Terrain Bloated Data'"));
    // The chunk's dependency list without its data.
    log.Clear();
    EXPECT_EQ(LoadClientMap(TestClientMap({{TestDepsId(MAP_CHUNK_TERRAIN), TestDepsPayload({L"tile.dds"})}})), nullptr);
    EXPECT_TRUE(log.Has(L"Map 'x' corrupt chunk 'Terrain Bloated Data'"));
    // Stripped data for another rectangle than the map's.
    const std::string other = TestMapContainer(
        MAP_RIFF_TYPE_CLIENT, {{TestDataId(MAP_CHUNK_HEADER, MAP_STAGE_STRIP), TestHeaderPayload()},
                               {TestDataId(MAP_CHUNK_PARAMETERS, MAP_STAGE_STRIP),
                                TestParamsPayload(-3072, -3072, 6144, 3072, 3u << 24)},
                               {TestDataId(MAP_CHUNK_TERRAIN, MAP_STAGE_STRIP), terrain.data}});
    EXPECT_EQ(ConvertToBloated(other), std::string());
}

}  // namespace

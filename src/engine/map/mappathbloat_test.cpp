// The Path chunk of a downloaded map: its stripped form (start points and reference) bloated by the
// map's conversion from the map's own terrain, then loaded with the map.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/map/mapfile.h"
#include "engine/map/mapint.h"
#include "engine/map/maptest_test.h"
#include "engine/map/path/path.h"
#include "engine/map/props/propcollisionpoint.h"
#include "engine/map/zones/zones.h"
#include "engine/model/mdltest_test.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

// The Stripped Terrain chunk of a seeded 2 x 2 chunk terrain from the Python writer.
std::string PathBloatTestTerrain(uint32_t seed) {
    // The script writes the chunk's length as four bytes and then the chunk to its standard
    // output. The seed is passed on the command line, so the tests that use 21 ask for the same
    // terrain.
    const LinuxResult run =
        LinuxRun({"python3", "python3-numpy"},
                 "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/terrain/terrainstrip.py") + " " +
                     std::to_string(seed) + " 2 2");
    EXPECT_EQ(0, run.exitCode) << run.err;
    // Too little output to hold the length gives an empty string, which the callers assert against
    // before they build a map.
    if (run.out.size() < 4)
        return std::string();
    uint32_t length;
    std::memcpy(&length, run.out.data(), 4);
    return run.out.substr(4, length);
}

// The chunk is packed without padding, so the casts matter: each one fixes how many bytes its
// field takes.
std::string PathBloatTestStripped(float x, float y) {
    std::string out;
    TestAppend(&out, uint32_t(0xEEFE704C));
    TestAppend(&out, uint8_t(12));
    TestAppend(&out, uint32_t(1));
    TestAppend(&out, uint8_t(7));
    TestAppend(&out, uint16_t(1));
    TestAppend(&out, x);
    TestAppend(&out, y);
    TestAppend(&out, uint8_t(14));
    // The reference. It matches no build, which is why the loaded path later reports that it is
    // out of sync.
    TestAppend(&out, uint32_t(0));
    TestAppend(&out, uint8_t(0));
    TestAppend(&out, uint8_t(255));
    return out;
}

// A downloaded Props chunk without props.
std::string PathBloatTestNoProps() {
    std::string out;
    TestAppend(&out, uint32_t(0x39583392));
    TestAppend(&out, uint8_t(17));
    TestAppend(&out, uint8_t(0));
    TestAppend(&out, uint16_t(0));
    TestAppend(&out, uint8_t(4));
    TestAppend(&out, uint16_t(0));
    TestAppend(&out, uint8_t(255));
    return out;
}

// A downloaded Props chunk with one unturned prop of model 0 at (x, y).
std::string PathBloatTestOneProp(float x, float y) {
    std::string out;
    TestAppend(&out, uint32_t(0x39583392));
    TestAppend(&out, uint8_t(17));
    TestAppend(&out, uint8_t(0));
    // One prop here, where the chunk without props has 0 and goes straight on to the closing
    // fields.
    TestAppend(&out, uint16_t(1));
    // Model 0 needs a name to stand for it, so a map with this chunk also carries a dependencies
    // chunk, as the deck test does.
    TestAppend(&out, uint16_t(0));
    for (float f : {x, y, 0.0f})
        TestAppend(&out, f);
    for (uint8_t byte : {0, 0, 0, 128, 0, 0})
        TestAppend(&out, byte);  // angles 0, scale code 128 (1.0039), no flags, no footprint
    TestAppend(&out, uint8_t(4));
    TestAppend(&out, uint16_t(0));
    TestAppend(&out, uint8_t(255));
    return out;
}

// Runs the client conversion to the bloat stage and returns the new file's bytes. A failed
// conversion gives an empty string, so tests can compare the result directly.
std::string PathBloatTestConvert(const std::string& file) {
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    TArray<uint8_t> out;
    if (!MapDataConvert(L"x", uint32_t(file.size()), file.data(), MAP_TYPE_CLIENT, MAP_STAGE_BLOAT, &progress, &out,
                        nullptr, 0))
        return std::string();
    return std::string(reinterpret_cast<const char*>(out.Ptr()), out.Count());
}

// Ground cover of every level but 0, reported by the zones' placement sweep in place of their
// population: {level, x, y, size}.
const float PATH_BLOAT_COVER[][4] = {{1, -500, 300, 50},  {2, 300, 300, 40}, {3, 600, -600, NAN},
                                     {4, -700, -700, 70}, {2, 900, 900, 0},  {3, -900, 900, -30}};

// Stands in for the zones' population of one cell. A cover is added only in the cell of its own
// level that contains it, so that the sweep over cells does not report it from each one.
void PathBloatTestCover(CZones* zones, uint32_t level, int32_t cx, int32_t cy) {
    if (!zones->set.collect)
        return;
    // Cells double in size with each level: 384 units at level 2, 1536 at level 4. The cover at
    // 300 then falls in cell 0, and the one at -700 in cell -1, since -700 / 1536 is about -0.46.
    // The floor is needed for that; a plain cast would round toward zero and give 0.
    const float edge = 96.0f * float(1u << level);
    for (const auto& cover : PATH_BLOAT_COVER) {
        if (uint32_t(cover[0]) == level && int32_t(std::floor(cover[1] / edge)) == cx &&
            int32_t(std::floor(cover[2] / edge)) == cy)
            zones->set.collect->Add({L"cover", {cover[1], cover[2], 0.0f}, {0, 1, 0}, {0, 0, -1}, cover[3], 1.0f});
    }
}

}  // namespace

TEST(MapPathBloat, DownloadedPathChunkIsBuiltFromTheTerrainAndLoads) {
    const std::string terrain = PathBloatTestTerrain(21);
    ASSERT_FALSE(terrain.empty());
    const std::string bloated = PathBloatTestConvert(
        TestClientMap({{TestDataId(MAP_CHUNK_TERRAIN, MAP_STAGE_STRIP), terrain},
                       {TestDataId(MAP_CHUNK_PROPS, MAP_STAGE_STRIP), PathBloatTestNoProps()},
                       {TestDataId(MAP_CHUNK_PATH, MAP_STAGE_STRIP), PathBloatTestStripped(100, -200)}},
                      MAP_STAGE_STRIP));
    ASSERT_FALSE(bloated.empty());
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    Map* map = MapDataLoad(MAP_TYPE_CLIENT, L"x", uint32_t(bloated.size()), bloated.data(), &progress);
    ASSERT_NE(map, nullptr);
    // With no props there is only the ground's path map.
    ASSERT_EQ(map->path->staticData->map.Count(), 1u);
    EXPECT_GT(map->path->staticData->map[0].trapezoidCount, 0u);
    // The start point's tile is always open: it lies on the ground path map.
    EXPECT_NE(FindTrapezoid(map->path, {100, -200, 0, nullptr}), nullptr);
    EXPECT_FALSE(PathIsInSync(map->path));  // the reference 0 is no build's checksum
    MapDataDestroy(map);
}

// One outline point of a model file: layer, flags and x, y in model units.
std::string PathBloatOutlinePoint(uint8_t layer, uint8_t flags, float x, float y) {
    // The layer takes the low byte of the word and the flags start at bit 8, so layer 1 with flag
    // 2 would be 0x201.
    uint32_t word = layer | uint32_t(flags) << 8;
    // The coordinates travel as the integer value of their float bits, so the JSON text cannot
    // round them.
    return "[" + std::to_string(word) + ", " + std::to_string(std::bit_cast<uint32_t>(x)) + ", " +
           std::to_string(std::bit_cast<uint32_t>(y)) + ", 0]";
}

class MapPathBloatProps : public MdlTestWorld {};

TEST_F(MapPathBloatProps, APropsDeckBecomesAPathMapOfItsOwn) {
    // The deck is a square of 400 units around the prop's origin, its fifth point repeating the
    // first corner to close it. The prop stands at (1000, 1000) with a scale of about 1, so the
    // deck covers roughly 800 to 1200 on both axes.
    const uint32_t deckId = 0x4406;
    // Layer 1 of the model: a closed square deck with a seed in the middle.
    Put(deckId, 0,
        MdlTestWrite("{\"records3002\": [" + PathBloatOutlinePoint(1, 0, -200, -200) + ", " +
                     PathBloatOutlinePoint(1, 0, 200, -200) + ", " + PathBloatOutlinePoint(1, 0, 200, 200) + ", " +
                     PathBloatOutlinePoint(1, 0, -200, 200) + ", " +
                     PathBloatOutlinePoint(1, PROP_POINT_OPEN, -200, -200) + ", " +
                     PathBloatOutlinePoint(1, PROP_POINT_SEED, 0, 0) +
                     "], \"skeleton\": {\"cylinders\": [[0, 300.0, 50.0, 0.0]]}}"));
    // The added terminator, followed by the one c_str() supplies, forms the empty name that ends
    // the list. Without it MapPathWrite would step past the end of the string looking for another
    // name.
    std::wstring names = IdName(deckId) + L'\0';
    TArray<uint8_t> deps;
    MapPathWrite(names.c_str(), &deps);
    const std::string terrain = PathBloatTestTerrain(21);
    ASSERT_FALSE(terrain.empty());
    const std::string bloated = PathBloatTestConvert(
        TestClientMap({{TestDataId(MAP_CHUNK_TERRAIN, MAP_STAGE_STRIP), terrain},
                       {TestDataId(MAP_CHUNK_PROPS, MAP_STAGE_STRIP), PathBloatTestOneProp(1000, 1000)},
                       {MapMakeChunkId(MAP_CHUNK_PROPS, MAP_CHUNK_TYPE_DEPENDENCIES, MAP_STAGE_STRIP),
                        std::string(reinterpret_cast<const char*>(deps.Ptr()), deps.Count())},
                       {TestDataId(MAP_CHUNK_PATH, MAP_STAGE_STRIP), PathBloatTestStripped(100, -200)}},
                      MAP_STAGE_STRIP));
    ASSERT_FALSE(bloated.empty());
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    Map* map = MapDataLoad(MAP_TYPE_CLIENT, L"x", uint32_t(bloated.size()), bloated.data(), &progress);
    ASSERT_NE(map, nullptr);
    // The ground and the deck.
    ASSERT_EQ(map->path->staticData->map.Count(), 2u);
    // Path layers count from 0 and the model's collision layers from 1, so the deck's layer 1 is
    // layer 0 of prop 0. Its path map comes right after the ground, which is 0.
    EXPECT_EQ(PathGetMapIndex(map->path, 0, 0), 1u);
    // The deck's centre is walkable on map 1; 300 units to the side is past its edge at about
    // 1200, so nothing may be found there.
    EXPECT_NE(FindTrapezoid(map->path, {1000, 1000, 1, nullptr}), nullptr);
    EXPECT_EQ(FindTrapezoid(map->path, {1300, 1000, 1, nullptr}), nullptr);
    MapDataDestroy(map);
}

TEST(MapPathBloat, GroundCoverOfLevelTwoAndCoarserBecomesObstacles) {
    const std::string terrain = PathBloatTestTerrain(21);
    ASSERT_FALSE(terrain.empty());
    // The hook is shared state that would outlast this test. It is taken out straight after the
    // conversion and before the next assertion, because a failed ASSERT returns at once and would
    // leave it set for later tests.
    ZoneMapTestSetPopulate(PathBloatTestCover);
    const std::string bloated = PathBloatTestConvert(
        TestClientMap({{TestDataId(MAP_CHUNK_TERRAIN, MAP_STAGE_STRIP), terrain},
                       {TestDataId(MAP_CHUNK_ZONES, MAP_STAGE_STRIP), TestZonesStripped()},
                       {TestDataId(MAP_CHUNK_PROPS, MAP_STAGE_STRIP), PathBloatTestNoProps()},
                       {TestDataId(MAP_CHUNK_PATH, MAP_STAGE_STRIP), PathBloatTestStripped(100, -200)}},
                      MAP_STAGE_STRIP));
    ZoneMapTestSetPopulate(nullptr);
    ASSERT_FALSE(bloated.empty());
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    Map* map = MapDataLoad(MAP_TYPE_CLIENT, L"x", uint32_t(bloated.size()), bloated.data(), &progress);
    ASSERT_NE(map, nullptr);
    // Levels 2 and 4; not level 1, nor a size of 0, nor a negative one or one that is not a number
    // (both fatal to the grid).
    const TArray<PathObstacleCircle>& circles = map->path->staticData->obstacles.circles;
    // The same circle may occur more than once in the loaded data, and its order is not part of
    // what is checked, so repeats are dropped and the rest sorted before the comparison.
    std::vector<std::vector<float>> found;
    for (const PathObstacleCircle& circle : circles) {
        std::vector<float> c = {circle.x, circle.y, circle.radius};
        if (std::find(found.begin(), found.end(), c) == found.end())
            found.push_back(c);
    }
    std::sort(found.begin(), found.end());
    // Sorting goes by x first, which puts -700 before 300. The circles are read from the loaded
    // map, so they have also survived being written to the Path chunk.
    EXPECT_EQ((std::vector<std::vector<float>>{{-700, -700, 70}, {300, 300, 40}}), found);
    MapDataDestroy(map);
}

// The two maps fail at different points. Without terrain the height dimensions stay 0 and the path
// build refuses them; without props the bloat step returns false before it gathers anything. Both
// must end in the same log line and no output.
TEST(MapPathBloat, PathChunkWithoutTerrainOrPropsFailsTheConversion) {
    const std::string terrain = PathBloatTestTerrain(21);
    ASSERT_FALSE(terrain.empty());
    const TestMapChunk path = {TestDataId(MAP_CHUNK_PATH, MAP_STAGE_STRIP), PathBloatTestStripped(100, -200)};
    const TestMapChunk chunks[][2] = {
        {{TestDataId(MAP_CHUNK_PROPS, MAP_STAGE_STRIP), PathBloatTestNoProps()}, path},
        {{TestDataId(MAP_CHUNK_TERRAIN, MAP_STAGE_STRIP), terrain}, path},
    };
    for (const auto& pair : chunks) {
        // A fresh capture for each pair, so that the first map's message cannot satisfy the check
        // on the second.
        CTestLogCapture log;
        EXPECT_EQ(PathBloatTestConvert(TestClientMap({pair[0], pair[1]}, MAP_STAGE_STRIP)), std::string());
        EXPECT_TRUE(log.Has(L"Map 'x' corrupt chunk 'Path Stripped Data'"));
    }
}

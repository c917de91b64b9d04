/*
 * Runs the map queries against a map made without a file and checks each answer against a fixed
 * number or against a second query that must agree. The fixture makes the map before a test and
 * destroys it after. Tests that need a property context or a device first, or no map at all,
 * manage that themselves. Some tests reach through MapGetCurrent() and change the live map's path
 * data or tile flags, which is harmless to the others because the fixture's map lasts for one
 * test.
 */
#include "engine/map/mapquery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/rtl/prop.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/map/env.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/mapterrain.h"
#include "engine/map/path/pathtest_test.h"
#include "engine/map/terrain/terrain.h"
#include "sound/sndenv.h"
#include "sound/sound.h"
#include "testkit/death.h"
#include "testkit/logcapture.h"

namespace {

// The default map (−3072..3072 on both axes) current for the test's length.
class MapQueryTest : public ::testing::Test {
protected:
    void SetUp() override { MapCreate(L"(null)", nullptr, 0); }
    void TearDown() override { MapDestroy(); }
};

TEST_F(MapQueryTest, RectangleAndElementSizes) {
    MapRect rect;
    MapGetRect(&rect);
    EXPECT_EQ(rect.x0, -3072.0f);
    EXPECT_EQ(rect.y1, 3072.0f);
    Vec2 size;
    MapGetElementSize(&size, MAP_ELEMENT_CHUNK);
    // The map is 6144 wide, so these sizes give two chunks or 64 tiles a side, with 32 tiles to a
    // chunk.
    EXPECT_EQ(size.x, 3072.0f);
    MapGetElementSize(&size, MAP_ELEMENT_TILE);
    EXPECT_EQ(size.y, 96.0f);
}

TEST_F(MapQueryTest, PointsOutsideTheMapAreLoggedAndClamped) {
    CTestLogCapture log;
    float altitude = 5.0f;
    // x lies 50 past the right edge, yet the query still succeeds and writes an altitude.
    EXPECT_TRUE(MapQueryAltitude({3122.0f, -3072.0f, 0, nullptr}, 10.0f, &altitude, nullptr));
    // The expected altitude is read one unit inside both edges, at (3071, -3071) rather than on
    // the corner itself.
    EXPECT_EQ(altitude, MapGetTerrainAltitude({3071.0f, -3071.0f}, 10.0f));
    EXPECT_TRUE(log.Has(L"MapQueryAltitude() invalid params point=(3122.000000,-3072.000000,0) "
                        L"mapRect=(-3072.000000,-3072.000000,3072.000000,3072.000000)"));
    log.Clear();
    // A point exactly on the corner counts as inside, so nothing is logged. The capture was
    // cleared first because it still held the line from the query above.
    MapQueryAltitude({3072.0f, -3072.0f, 0, nullptr}, 10.0f, &altitude, nullptr);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(MapQueryTest, PositionsOnLayersTheMapLacksStandOnTheGround) {
    // A server can name any map number; 0xFFFFFFFF must not reach the prop queries.
    for (uint32_t layer : {1u, 7u, 0xFFFFFFFFu}) {
        PathPosition position = {10.0f, 20.0f, layer, nullptr};
        float altitude = 5.0f;
        Vec3 normal = {};
        // A layer the map lacks counts as success, unlike a prop layer whose prop gives no answer,
        // which returns false.
        EXPECT_TRUE(MapQueryAltitude(position, 1.0f, &altitude, &normal));
        EXPECT_EQ(altitude, MapGetAltitude({10.0f, 20.0f, 0, nullptr}, 1.0f));
        EXPECT_EQ(MapGetSurfaceType(position), MapGetSurfaceType({10.0f, 20.0f, 0, nullptr}));
        MapGetSurfaceNormal(position, 1.0f, &normal);
        // z grows downward, so a normal pointing straight up has z = -1.
        EXPECT_EQ(normal.z, -1.0f);
    }
}

TEST_F(MapQueryTest, AGroundPositionTakesTheKindBitsOfItsTile) {
    // The results match keeping the bits of 0x3C and using 4 when none remain: 0x2D gives 0x2C,
    // while 0x43 has only bits outside the mask and gives 4.
    struct {
        uint32_t tileFlags;
        uint32_t kind;
    } const cases[] = {{0x2D, 0x2C}, {0x00, 4}, {0x43, 4}, {0x3C, 0x3C}, {0x04, 0x04}};
    TArray<uint32_t>& flags = MapGetCurrent()->terrain->mapMgr.tileFlags;
    ASSERT_GT(flags.Count(), 0u);
    for (const auto& c : cases) {
        // Writing the same flags to each tile spares the test from knowing which one lies under
        // (10, 20).
        for (uint32_t& tile : flags)
            tile = c.tileFlags;
        EXPECT_EQ(MapGetSurfaceType({10.0f, 20.0f, 0, nullptr}), c.kind) << c.tileFlags;
    }
}

TEST_F(MapQueryTest, APropLayerWhosePropDoesNotAnswerKeepsTheTerrainAltitude) {
    Map* map = MapGetCurrent();
    PathData* path = PathTestImport(PathTestChunk({PathTestHoledSquare(), PathTestHoledSquare()}, {0, 3}));
    // Checked before the old path data is destroyed, so a failed import leaves the map with the
    // data it had.
    ASSERT_NE(path, nullptr);
    PathDestroy(map->path);
    map->path = path;
    const float ground = MapGetAltitude({50.0f, 50.0f, 0, nullptr}, 1.0f);
    float altitude = 5.0f;
    Vec3 normal = {};
    // Path map 1 is prop 3's first layer; no prop answers for it.
    EXPECT_FALSE(MapQueryAltitude({50.0f, 50.0f, 1, nullptr}, 1.0f, &altitude, &normal));
    // Despite the false return both outputs are filled, with the terrain's altitude and an upward
    // normal.
    EXPECT_EQ(altitude, ground);
    EXPECT_EQ(normal.z, -1.0f);
    // The kind is 0 here, not the 4 that a ground tile without kind bits gives.
    EXPECT_EQ(MapGetSurfaceType({50.0f, 50.0f, 1, nullptr}), 0u);
}

TEST_F(MapQueryTest, ALineDownHitsTheGroundAndAMissLeavesNothing) {
    const float ground = MapGetAltitude({10.0f, 20.0f, 0, nullptr}, 1.0f);
    Vec3 hit = {1, 1, 1};
    uint32_t pathMap = 7;
    // The start is 500 above the ground and +z points down, so this line hits; the same start with
    // -z goes up and misses.
    ASSERT_TRUE(MapIntersectLine({10.0f, 20.0f, ground - 500.0f}, {0, 0, 1}, &hit, &pathMap));
    EXPECT_NEAR(hit.z, ground, 0.01f);
    EXPECT_EQ(pathMap, 0u);
    EXPECT_FALSE(MapIntersectLine({10.0f, 20.0f, ground - 500.0f}, {0, 0, -1}, &hit, &pathMap));
    // The hit above left x near 10, so a zero here shows that a miss clears the output instead of
    // keeping the last hit.
    EXPECT_EQ(hit.x, 0.0f);
    EXPECT_EQ(hit.z, 0.0f);
    EXPECT_EQ(pathMap, 0u);
}

TEST_F(MapQueryTest, TheTerrainsVerticesCoverTheMap) {
    // 64 tiles a side: 65 vertices.
    TerrainVertexRect all = MapGetTerrainVertexRect();
    EXPECT_EQ(all.x0, 0u);
    EXPECT_EQ(all.x1, 65u);
    EXPECT_EQ(all.y1, 65u);
    TerrainVertexRect under = {};
    ASSERT_TRUE(MapRectToVertexRect({-96.0f, -96.0f, 96.0f, 96.0f}, 1, &under, nullptr, nullptr));
    // The rectangle is 192 wide, two tiles of 96. The accepted range of 2 to 4 leaves room for how
    // its edges are rounded to vertices.
    EXPECT_LE(under.x1 - under.x0, 4u);
    EXPECT_GE(under.x1 - under.x0, 2u);
    EXPECT_FALSE(MapRectToVertexRect({5000.0f, 5000.0f, 6000.0f, 6000.0f}, 1, &under, nullptr, nullptr));
    uint32_t count = 0;
    // Compares addresses: the query hands out the terrain's own array, not a copy.
    EXPECT_EQ(MapGetTerrainTiles(&count), MapGetCurrent()->terrain->mapMgr.tileFlags.Ptr());
    EXPECT_EQ(count, MapGetCurrent()->terrain->mapMgr.tileFlags.Count());
}

TEST_F(MapQueryTest, SightOfAPointToItselfIsNeverBlocked) {
    const float p[3] = {1, 2, 3};
    float fraction = 0.5f;
    EXPECT_EQ(MapHasLineOfSight(p, p, MAP_SIGHT_TERRAIN, &fraction, 0.0f), 0);
    // An unblocked line leaves the fraction as the caller set it.
    EXPECT_EQ(fraction, 0.5f);
}

TEST(MapSoundTest, TheSoundSystemHearsThroughTheMapsGround) {
    // An interactive thread context of its own, as the game thread has: the map's textures need
    // one, and the occlusion tests draw their times from its generator.
    PropContext* context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    PropContextSet(context);
    MapCreate(L"(null)", nullptr, 0);
    SndSetQuality(3);
    SndSetReverbEnabled(true);
    const float ground = MapGetAltitude({10.0f, 20.0f, 0, nullptr}, 1.0f);
    // The ear stands 120 above the listener (z grows downward): 500 above the ground.
    SndSetListener(SndVector{10.0f, 20.0f, ground - 380.0f}, SndVector{1.0f, 0.0f, 0.0f});
    struct Case {
        const char* name;
        float z;
        bool occluded;
    } cases[] = {
        {"above the ground", ground - 500.0f, false},
        {"under the ground", ground + 500.0f, true},
    };
    for (const Case& c : cases) {
        SndOcclusion occlusion;
        SndOcclusionInit(&occlusion);
        float factor = 1.0f;
        uint32_t next = 0;
        // The source is 1990 away along x. From an ear 500 above the ground, the line to the
        // higher source stays above it, while the line to the lower one has to cross it.
        SndOcclusionUpdate(SndVector{2000.0f, 20.0f, c.z}, 0, &occlusion, &factor, &next);
        EXPECT_EQ(factor < 1.0f, c.occluded) << c.name;
    }
    SndSetReverbEnabled(false);
    SndSetQuality(2);
    // The map goes while its context is still current, and the context is unset before it is
    // destroyed so that no dead context stays current.
    MapDestroy();
    PropContextSet(nullptr);
    PropContextDestroy(context);
}

TEST_F(MapQueryTest, MissionQueriesForwardToTheMissionRecord) {
    Vec3 eye, target;
    MapGetOverviewCamera(&eye, &target);
    EXPECT_EQ(eye.z, -7000.0f);
    EXPECT_EQ(target.y, 1.0f);
    EXPECT_EQ(MapGetMissionStartCount(0), 1u);
    EXPECT_NE(MapGetMissionStart(0, 0), nullptr);
    // A map made without a file has one start in the list, so index 1 is past the end and gives
    // null.
    EXPECT_EQ(MapGetMissionStart(0, 1), nullptr);
}

float FloatOf(uint32_t bits) {
    // Words 1 and 3 of the environment colours carry floats as raw bits; copying the bytes reads
    // them without converting the integer's value.
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(MapQueryEnvTest, FireworksLightTheGlobalEnvironmentForTheirLength) {
    CGrTestDdi ddi;
    HGrDevice device = ddi.CreateDevice();
    CGrTestClock clock;  // a property context for the show's random generator, holding the map
    MapCreate(L"(null)", nullptr, 0);
    uint32_t day[5], now[5], base[5];
    // Kept so that the colours after the show can be compared with those before it, bit for bit.
    MapGetEnvColors(MAP_ENV_COLORS_BASE, day);
    const wchar_t* const textures[FIREWORKS_BUCKETS] = {L"a.dds", L"b.dds", L"c.dds", L"d.dds"};
    MapStartFireworks(textures, L"night.dds", nullptr, 1);
    ASSERT_NE(MapGetCurrent()->environment->fireworks, nullptr);
    MapGetEnvColors(MAP_ENV_COLORS_BASE, base);
    // Second colour blue 118, green 116, red 105 at 0.2; the sun blue 255, green 127, red 118.
    EXPECT_EQ(base[0], 0xFF697476u);
    EXPECT_EQ(FloatOf(base[1]), 0.2f);
    EXPECT_EQ(base[2], 0xFF767FFFu);
    EXPECT_EQ(FloatOf(base[3]), 0.89609402f);
    // The current lights follow the global ones only as the environment updates.
    MapGetEnvColors(MAP_ENV_COLORS_CURRENT, now);
    EXPECT_NE(now[1], base[1]);
    MapStopFireworks();
    EXPECT_EQ(MapGetCurrent()->environment->fireworks, nullptr);
    MapGetEnvColors(MAP_ENV_COLORS_BASE, base);
    EXPECT_EQ(std::memcmp(base, day, sizeof day), 0);
    MapDestroy();
    HandleClose(device);
}

TEST_F(MapQueryTest, TheDefaultMapHasNoWalkableGround) {
    // Made without a file, its path data holds only a start point.
    EXPECT_FALSE(MapIsPointWalkable({0.0f, 0.0f, 0, nullptr}));
    EXPECT_FALSE(MapIsInPathMap({0.0f, 0.0f, 0, nullptr}));
    EXPECT_TRUE(MapIsPathInSync());
    const float clip[4] = {-100, -100, 100, 100};
    Vec2 centre;
    float radius;
    // An infinite distance is the answer when no obstacle is found; the centre and radius are not
    // read then.
    EXPECT_EQ(MapFindObstacle({0.0f, 0.0f, 0, nullptr}, {1, 0}, 5, clip, &centre, &radius), HUGE_VALF);
}

TEST(MapQueryNoMapTest, PathsAreInStepAndFadesIgnoredWhileNoMapIsCurrent) {
    // The server's flags (mission message 365) can come before any map.
    ASSERT_EQ(MapGetCurrent(), nullptr);
    EXPECT_TRUE(MapIsPathInSync());
    // So can an environment fade (mission message 398).
    CTestLogCapture log;
    MapEnvFade(3, 4, 1.5f);
    EXPECT_TRUE(log.Has(L"MapEnvFade: no map for environments 3, 4"));
    // And fireworks (mission message 425).
    const wchar_t* const textures[FIREWORKS_BUCKETS] = {L"a", L"b", L"c", L"d"};
    MapStartFireworks(textures, L"e", nullptr, 0);
    MapStopFireworks();
    EXPECT_TRUE(log.Has(L"MapStartFireworks: no map"));
    EXPECT_TRUE(log.Has(L"MapStopFireworks: no map"));
}

TEST(MapQueryDeathTest, OnlyTwoElementSizesExist) {
    Vec2 size;
    // MAP_ELEMENTS is the count of the sizes, so it is the first value out of range.
    EXPECT_ASSERTION(MapGetElementSize(&size, MAP_ELEMENTS), "element < MAP_ELEMENTS");
}

TEST(MapQueryDeathTest, OnlyTwoKindsOfEnvironmentColours) {
    uint32_t out[5];
    EXPECT_ASSERTION(
        {
            MapCreate(L"(null)", nullptr, 0);
            MapGetEnvColors(2, out);
        },
        "No valid case for switch variable 'type'");
}

}  // namespace

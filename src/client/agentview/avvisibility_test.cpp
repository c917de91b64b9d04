// The views the map's visibility levels hide: a wall between the eye and a view culls it, through
// the map's own horizon test over the terrain.
#include "client/agentview/avmanager.h"

#include <gtest/gtest.h>

#include "base/rtl/time.h"
#include "client/agentview/avview_test.h"
#include "engine/map/mapvis_test.h"

namespace {

// A map of 25 chunks whose visibility window, around its middle chunk, is the whole map; the
// agents' world and the walkable square of the path data are the map.
const uint32_t AV_VIS_CHUNKS = 25;
const float AV_VIS_SIDE = 76800.0f;
const float AV_VIS_ROW = 38400.0f;
const float AV_VIS_EYE_X = 37000.0f;
const uint32_t AV_VIS_WALL_VERTEX = 410;  // x = 39360, three vertices wide

// One trapezoid over the whole agent world, every point located in it.
PathTestMap AvVisWalkableSquare() {
    PathTestMap map;
    map.seeds = {{50, 50}};
    map.trapezoids = {{{PATH_TEST_NONE, PATH_TEST_NONE, PATH_TEST_NONE, PATH_TEST_NONE},
                       0xFFFF,
                       0xFFFF,
                       AV_VIS_SIDE,
                       0,
                       0,
                       AV_VIS_SIDE,
                       0,
                       AV_VIS_SIDE}};
    map.rootType = 2;
    map.sinks = {0};
    return map;
}

// The agent-view fixture without its map: each case makes its own.
class AvVisibilityTest : public AvTest {
protected:
    void SetUp() override {
        OpenArchive();
        AgentTest::SetUp();
        // The device reads the game clock of the test's context.
        TimeSetContextTime(TIME_FILE_TIME_2001 + 1000000000ull, 5000);
        const float bounds[4] = {0, 0, AV_VIS_SIDE, AV_VIS_SIDE};
        AgentSetWorldBounds(bounds);
    }
    void TearDown() override {
        AgentTest::TearDown();
        HandleClose(m_archive);
    }
};

}  // namespace

TEST_F(AvVisibilityTest, AWallBetweenTheEyeAndAViewCullsItOnly) {
    for (bool wall : {false, true}) {
        CVisTestMap map(AV_VIS_CHUNKS);
        if (wall) {
            for (uint32_t y = 0; y < g_visTestHeightsWidth; ++y)
                for (uint32_t x = AV_VIS_WALL_VERTEX; x <= AV_VIS_WALL_VERTEX + 2; ++x)
                    g_visTestHeights[size_t(y) * g_visTestHeightsWidth + x] = -2000.0f;
        }
        PathData* path = PathTestImport(PathTestChunk({AvVisWalkableSquare()}, {0}));
        ASSERT_NE(path, nullptr);
        PathDestroy(MapGetCurrent()->path);
        MapGetCurrent()->path = path;
        AvStartup();
        AvTestView* before = AddView(1, 38500, AV_VIS_ROW);
        AvTestView* behind = AddView(2, 41500, AV_VIS_ROW);

        CVisTestMap::LookDown(AV_VIS_EYE_X, AV_VIS_ROW, 20000.0f);
        uint32_t changed = 0, anyReflect = 0;
        // No water: the reflection plane lies below the ground, so only the direct kind sees anything.
        MapVisUpdate(AV_VIS_EYE_X, AV_VIS_ROW, -100.0f, 10.0f, &changed, &anyReflect);
        AvSetCamera({AV_VIS_EYE_X, AV_VIS_ROW, -100.0f}, {AV_VIS_EYE_X + 100, AV_VIS_ROW, 0});
        AvUpdate(0.016f);
        TArray<HGrModel> models;
        uint32_t first = 0, count = 0;
        AvRender(0.016f, &models, &first, &count);
        EXPECT_FALSE(before->m_culled) << wall;
        EXPECT_EQ(behind->m_culled, wall);
        AvShutdown();
    }
}

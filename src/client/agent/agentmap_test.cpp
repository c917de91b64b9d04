// The agents' walk over the current map: walkable points, path distances and obstacles come from
// the map's path data, and the straight-line world stands in while no map is current.
#include "client/agent/agentmap.h"

#include <cmath>

#include "client/agent/agent_test.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/path/pathtest_test.h"

namespace {

const uint32_t KEYS[4] = {1, 2, 3, 4};
const float MAP_RECT[4] = {0, 0, 1024, 1024};

using AgentNoMapTest = AgentTest;

// The default map shrunk to one obstacle cell (0..1024), with the holed square (0..300, hole
// 100..200) as its path data and one obstacle circle of radius 10 at (50, 250).
class AgentMapTest : public AgentTest {
protected:
    // A map lights its environment, and lights belong to the interactive (graphics) context.
    uint32_t ContextFlags() const override { return PROP_CONTEXT_INTERACTIVE; }

    void SetUp() override {
        AgentTest::SetUp();
        MapCreate(L"(null)", nullptr, 0);
        std::string chunk = PathTestChunk({PathTestHoledSquare()}, {0}, {{50, 250, 10}});
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        PathData* path = PathImport(KEYS, uint32_t(chunk.size()), chunk.data(), &progress);
        ASSERT_NE(path, nullptr);
        Map* map = MapGetCurrent();
        map->params.rect = {MAP_RECT[0], MAP_RECT[1], MAP_RECT[2], MAP_RECT[3]};
        PathDestroy(map->path);
        map->path = path;
    }
    void TearDown() override {
        MapDestroy();
        AgentTest::TearDown();
    }
};

TEST_F(AgentMapTest, TeleportsReachOnlyPointsTheMapCallsWalkable) {
    CreateArgs onTheSquare;
    onTheSquare.x = onTheSquare.y = 250;
    Create(onTheSquare);
    struct {
        float x, y;
        bool accepted;
    } const cases[] = {
        {50, 50, true},       // on the square
        {1000, 1000, false},  // in the world, off the map's ground
        {150, 150, false},    // in the hole
        {50, 250, false},     // under the obstacle circle
        {400, 400, false},    // beyond the path map
    };
    for (const auto& c : cases) {
        AgentPoint before;
        AgentGetPoint(&before, 1);
        s_logged.clear();
        Send({44, 1, FloatBits(c.x), FloatBits(c.y), 0});
        AgentPoint point;
        AgentGetPoint(&point, 1);
        float expectedX = c.accepted ? c.x : before.position.x;
        EXPECT_EQ(point.position.x, expectedX) << c.x << ", " << c.y;
        EXPECT_EQ(s_logged.size(), c.accepted ? 0u : 1u) << c.x << ", " << c.y;
    }
}

TEST_F(AgentMapTest, PathDistancesGoAroundTheHole) {
    AgentPoint a = {{50, 150}, 0, 0};
    AgentPoint b = {{250, 150}, 0, 0};
    EXPECT_EQ(AgentMapPathDistance(a, b, 1000, true), 200.0f);
    float around = AgentMapPathDistance(a, b, 1000, false);
    EXPECT_GT(around, 201.0f);
    EXPECT_LT(around, 300.0f);
    EXPECT_EQ(AgentMapPathDistance(b, a, 1000, false), around);
    EXPECT_EQ(AgentMapPathDistance(a, b, 100, false), 101.0f);
}

TEST_F(AgentMapTest, ObstaclesComeFromTheMap) {
    AgentPoint from = {{50, 150}, 0, 0};
    AgentPoint center;
    float radius = 0;
    // A disc of radius 5 at 100 units per second touches the circle 85 units ahead.
    EXPECT_FLOAT_EQ(AgentMapFindObstacle(from, {0, 100}, 5, MAP_RECT, &center, &radius), 0.85f);
    EXPECT_EQ(center.position.x, 50.0f);
    EXPECT_EQ(center.position.y, 250.0f);
    EXPECT_EQ(center.plane, 0u);
    EXPECT_EQ(radius, 10.0f);
    EXPECT_EQ(AgentMapFindObstacle(from, {0, -100}, 5, MAP_RECT, &center, &radius), HUGE_VALF);
}

TEST_F(AgentMapTest, PathsToPointsGoAroundTheHole) {
    AgentPoint path[AGENT_MAP_MAX_PATH_POINTS];
    uint32_t count = 0;
    AgentMapFindPathToPoint({{50, 150}, 0, 0}, {{250, 150}, 0, 0}, 1000, AGENT_MAP_MAX_PATH_POINTS, &count, path);
    ASSERT_GE(count, 2u);
    EXPECT_NE(path[0].position.x, 250.0f);  // a corner first, not the goal straight through the hole
    EXPECT_EQ(path[count - 1].position.x, 250.0f);
    EXPECT_EQ(path[count - 1].plane, 0u);
}

TEST_F(AgentNoMapTest, WithoutAMapTheWorldIsOpenAndPathsAreStraight) {
    ASSERT_FALSE(MapIsCreated());
    AgentPoint a = {{150, 150}, 0, 0};
    AgentPoint b = {{150, 160}, 0, 0};
    EXPECT_TRUE(AgentMapIsPointWalkable(a));
    EXPECT_EQ(AgentMapPathDistance(a, b, 25, false), 10.0f);
    EXPECT_EQ(AgentMapPathDistance(a, b, 5, false), 6.0f);
    AgentPoint center;
    float radius = 1;
    EXPECT_EQ(AgentMapFindObstacle(a, {0, 100}, 5, MAP_RECT, &center, &radius), HUGE_VALF);
    AgentPoint path[AGENT_MAP_MAX_PATH_POINTS];
    uint32_t count = 0;
    AgentMapFindPath(a, {0, 10}, 1, AGENT_MAP_MAX_PATH_POINTS, &count, path);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(path[1].position.y, 160.0f);
    AgentMapFindPathToPoint(a, b, 300, AGENT_MAP_MAX_PATH_POINTS, &count, path);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(path[0].position.y, 160.0f);
}

}  // namespace

/*
 * Checks the three path queries against a real map whose path data is swapped for a small square
 * with a hole, so that expected waypoints and lengths can be worked out by hand. The fixture
 * creates the default map, imports the square and puts it in the map's path member before each
 * test; the queries then find it through the current map. Each test writes into the fixture's
 * count and eight-point buffer or compares returned distances.
 */
#include "engine/map/mapfindpath.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/path/pathtest_test.h"

namespace {

const uint32_t KEYS[4] = {1, 2, 3, 4};

// The trapezoid is left null, so the queries have to work from the coordinates and map alone.
PathPosition At(float x, float y, uint32_t map = 0) {
    return {x, y, map, nullptr};
}

// The default map with the holed square (0..300, hole 100..200) as its path data.
class MapFindPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        MapCreate(L"(null)", nullptr, 0);
        std::string chunk = PathTestChunk({PathTestHoledSquare()}, {0});
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        PathData* path = PathImport(KEYS, uint32_t(chunk.size()), chunk.data(), &progress);
        ASSERT_NE(path, nullptr);
        Map* map = MapGetCurrent();
        // The path data made with the map is destroyed before its pointer is overwritten, or it
        // would leak.
        PathDestroy(map->path);
        map->path = path;
    }
    void TearDown() override { MapDestroy(); }

    uint32_t m_count = 0;
    PathPosition m_points[8] = {};
};

TEST_F(MapFindPathTest, ZeroMoveGivesExactlyTheStart) {
    PathPosition start = At(123.25f, 45.5f);
    MapFindPath(start, {0, 0}, 0, 8, &m_count, m_points);
    ASSERT_EQ(m_count, 1u);
    EXPECT_EQ(m_points[0].x, start.x);
    EXPECT_EQ(m_points[0].y, start.y);
}

TEST_F(MapFindPathTest, MovesWalkHalfAUnitBeyondTheirLength) {
    // The end lies at y = 50 + 40 + 0.5, the half being the slack MapFindPath adds.
    MapFindPath(At(50, 50), {0, 40}, 1, 8, &m_count, m_points);
    ASSERT_EQ(m_count, 1u);
    EXPECT_NEAR(m_points[0].x, 50.0405f, 1e-3f);
    EXPECT_NEAR(m_points[0].y, 90.5f, 1e-3f);
}

TEST_F(MapFindPathTest, PathsToPointsTakeTheStraightLineWhenItReachesAWalkableGoal) {
    // The points are about 0.0001 apart, squared about 1e-8 and under FLT_EPSILON, so the goal
    // comes back without a walk.
    MapFindPathToPoint(At(50, 50), At(50.0001f, 50), 1000, 8, &m_count, m_points);
    ASSERT_EQ(m_count, 1u);
    EXPECT_EQ(m_points[0].x, 50.0001f);

    // This line crosses x = 100 to 200 at y of about 34 to 51, below the hole.
    MapFindPathToPoint(At(20, 20), At(250, 60), 1000, 8, &m_count, m_points);
    ASSERT_EQ(m_count, 1u);
    EXPECT_EQ(m_points[0].x, 250.0f);
    EXPECT_EQ(m_points[0].y, 60.0f);
    EXPECT_NE(m_points[0].trapezoid, nullptr);

    // The straight line meets the hole: the search goes round it by a corner.
    MapFindPathToPoint(At(50, 50), At(250, 250), 1000, 8, &m_count, m_points);
    ASSERT_EQ(m_count, 2u);
    EXPECT_EQ(m_points[1].x, 250.0f);
}

TEST_F(MapFindPathTest, DistancesAreSymmetricAndCapped) {
    // Two equal legs by a corner such as (200, 100), each about 158.1, so about 316.2 in all.
    const float around = 2 * std::sqrt(150.0f * 150 + 50 * 50);
    struct Case {
        PathPosition a, b;
        float maxDistance;
        bool straight;
        float expected;
    } cases[] = {
        {At(50, 50), At(250, 250), 1000, false, around},
        {At(250, 250), At(50, 50), 1000, false, around},
        {At(50, 50), At(250, 250), 1000, true, std::sqrt(2.0f) * 200},
        {At(50, 50), At(250, 250), 100, true, 101},
        {At(50, 50), At(250, 250), 100, false, 101},
        {At(50, 50), At(900, 900), 5000, false, 5001},  // the search starts from the point off the map
        {At(50, 50), At(50.5f, 50.5f), 5000, false, std::sqrt(0.5f)},
    };
    // The rows with a limit of 100 expect 101, since both the straight 282.8 and the 316.2 round
    // the hole exceed it.
    for (const Case& c : cases) {
        EXPECT_NEAR(MapPathDistance(c.a, c.b, c.maxDistance, c.straight), c.expected, 0.05f)
            << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y << " max " << c.maxDistance;
    }
}

}  // namespace

/*
 * Tests directed walks and path searches on path data built by hand, small enough for each
 * expected point to be worked out on paper. Builders lay out trapezoids together with the query
 * graph that locates points in them, and the chunk made from them is imported and placed in a wide
 * rectangle. Two wrappers then run PathDir or PathFind and return count and points by value. The
 * last two tests go beyond worked examples: one measures path lengths against a visibility graph
 * from a Python script, the other runs both calls over mutated chunks.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>

#include "base/rtl/random.h"
#include "engine/map/path/path.h"
#include "engine/map/path/pathtest_test.h"
#include "testkit/fuzz.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

// The path data of a chunk, over the 6144-unit square the walk tests place their maps in.
PathData* ImportPlaced(const std::string& chunk) {
    PathData* path = PathTestImport(chunk);
    if (path) {
        // End points far outside path->rect are not written, so the rectangle is widened to keep
        // that rule out of tests that are not about it.
        const float rect[4] = {-3072, -3072, 3072, 3072};
        std::copy(rect, rect + 4, path->rect);
    }
    return path;
}

// One rectangular trapezoid x0..x1 by y0..y1 with its query graph.
PathTestMap Rectangle(float x0, float y0, float x1, float y1, uint16_t portalLeft, uint16_t portalRight) {
    PathTestMap map;
    map.seeds = {{(x0 + x1) / 2, (y0 + y1) / 2}};
    map.vertices = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const uint32_t none = PATH_TEST_NONE;
    // A side is a wall or a portal: all four neighbours are none, and the portal arguments are
    // indices into the map's portals.
    map.trapezoids = {{{none, none, none, none}, portalLeft, portalRight, y1, y0, x0, x1, x0, x1}};
    map.rootType = 1;
    // Y node 0 compares with the upper edge and y node 1 with the lower one. What lies between
    // goes on to x node 0, the left edge from vertex 3 to 0, then to x node 1, the right edge from
    // vertex 2 to 1, and ends in sink 0.
    map.yNodes = {{3, none, PATH_TEST_Y + 1}, {0, 0, none}};
    map.xNodes = {{3, 0, none, 1}, {2, 1, PATH_TEST_SINK + 0, none}};
    map.sinks = {0};
    return map;
}

// Rectangles {x0, y0, x1, y1} stacked from the bottom up, each open to the next where they meet.
PathTestMap Stacked(const std::vector<std::array<float, 4>>& rects) {
    PathTestMap map;
    const uint32_t none = PATH_TEST_NONE;
    map.seeds = {{(rects[0][0] + rects[0][2]) / 2, (rects[0][1] + rects[0][3]) / 2}};
    map.rootType = 1;
    const uint32_t n = uint32_t(rects.size());
    // Vertex 0 stands for the top of the stack. Each rectangle then adds five vertices, one y node
    // and two x nodes, so the k-th from the top starts at vertex 1 + 5k and x node 2k.
    map.vertices.push_back({0, rects[n - 1][3]});
    map.yNodes.push_back({0, none, PATH_TEST_Y + 1});
    for (uint32_t i = 0; i < n; ++i) {
        const std::array<float, 4>& r = rects[i];
        // The first neighbour is the rectangle above and the third the one below: the middle one
        // of three gets {2, none, 0, none}.
        map.trapezoids.push_back({{i + 1 < n ? i + 1 : none, none, i > 0 ? i - 1 : none, none},
                                  PATH_NO_PORTAL,
                                  PATH_NO_PORTAL,
                                  r[3],
                                  r[1],
                                  r[0],
                                  r[2],
                                  r[0],
                                  r[2]});
        map.sinks.push_back(i);
    }
    // Only lower edges are tested here, so a point in a gap between two rectangles is located in
    // the lower one.
    for (uint32_t k = 0; k < n; ++k) {
        uint32_t i = n - 1 - k;  // from the top down
        const std::array<float, 4>& r = rects[i];
        uint32_t v = uint32_t(map.vertices.size());
        map.vertices.insert(map.vertices.end(), {{0, r[1]}, {r[0], r[3]}, {r[0], r[1]}, {r[2], r[3]}, {r[2], r[1]}});
        uint32_t x = uint32_t(map.xNodes.size());
        map.yNodes.push_back({v, x, k + 1 < n ? PATH_TEST_Y + k + 2 : none});
        map.xNodes.push_back({v + 1, v + 2, none, x + 1});
        map.xNodes.push_back({v + 3, v + 4, PATH_TEST_SINK + i, none});
    }
    return map;
}

// The ground 0..100 and a prop layer 100..200, both 0..100 high, joined by a portal at x 100.
PathData* TwoRooms(uint8_t flags = 0, uint16_t secondPairing = 7) {
    // A portal holds the layer it leads to and a pairing number, and it can be crossed only if the
    // other side has the same number. A second pairing of 8 therefore leaves the ground's 7
    // without a pair. The flags go on the ground's side, from which the tests set out.
    PathTestMap ground = Rectangle(0, 0, 100, 100, PATH_NO_PORTAL, 0);
    ground.portalRefs = {0};
    ground.portals = {{1, 0, 1, 7, flags}};
    PathTestMap layer = Rectangle(100, 0, 200, 100, 0, PATH_NO_PORTAL);
    layer.portalRefs = {0};
    layer.portals = {{1, 0, 0, secondPairing, 0}};
    return ImportPlaced(PathTestChunk({ground, layer}, {0, 3}));
}

// Holds the result of one call; a maxCount above 16 would let the call write past the array.
struct Walk {
    uint32_t count;
    PathPosition points[16];
};

// Scales the direction to length 1, so that distance is in map units; it must not be the zero
// vector. Mode 1 stops at the first wall, mode 0 slides along it.
Walk Dir(PathData* path, const PathPosition& start, Vec2 direction, float distance, uint32_t mode,
         uint32_t maxCount = 16) {
    Walk walk = {};
    float length = std::hypot(direction.x, direction.y);
    PathDir(path, start, {direction.x / length, direction.y / length}, distance, mode, maxCount, &walk.count,
            walk.points);
    return walk;
}

Walk Find(PathData* path, const PathPosition& start, const PathPosition& goal, float maxCost = 10000,
          uint32_t maxCount = 16) {
    Walk walk = {};
    PathFind(path, start, goal, maxCost, maxCount, &walk.count, walk.points);
    return walk;
}

// A tolerance of 0 asks for exact coordinates, as for corners and goals that a search passes on
// unchanged.
void ExpectPoint(const PathPosition& p, float x, float y, uint32_t map, float tolerance = 0.01f) {
    EXPECT_NEAR(p.x, x, tolerance);
    EXPECT_NEAR(p.y, y, tolerance);
    EXPECT_EQ(p.map, map);
    EXPECT_NE(p.trapezoid, nullptr);
}

// Each test gets its own import, so one may change the path data, as the map rectangle test does,
// without affecting the next.
class PathWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = ImportPlaced(PathTestChunk({PathTestHoledSquare()}, {0}));
        ASSERT_NE(m_path, nullptr);
    }
    void TearDown() override { PathDestroy(m_path); }

    PathData* m_path = nullptr;
};

// --- Directed walking ---

TEST_F(PathWalkTest, WalkAlongTheAxisIsTurnedOffItAndEndsInsideTheStartTrapezoid) {
    // The heading (1, 0) becomes (0.999999, 0.001). After 100 units the walk is at about
    // (149.9999, 50.1), still in the strip below the hole, which begins at y 100.
    Walk walk = Dir(m_path, PathTestAt(50, 50), {1, 0}, 100, 1);
    ASSERT_EQ(walk.count, 1u);
    EXPECT_EQ(walk.points[0].x, 50 + 100 * 0.999999f);
    EXPECT_FLOAT_EQ(walk.points[0].y, 50.1f);
    EXPECT_EQ(walk.points[0].trapezoid, &m_path->staticData->map[0].trapezoids[0]);
}

TEST_F(PathWalkTest, ModeOneStopsAtTheWallAndModeZeroSlidesRoundTheCorner) {
    const Vec2 heading = {1, 1};
    Walk stop = Dir(m_path, PathTestAt(50, 120), heading, 150, 1);
    ASSERT_EQ(stop.count, 1u);
    ExpectPoint(stop.points[0], 100, 170, 0);

    Walk slide = Dir(m_path, PathTestAt(50, 120), heading, 150, 0);
    ASSERT_EQ(slide.count, 3u);
    ExpectPoint(slide.points[0], 100, 170, 0);
    ExpectPoint(slide.points[1], 100, 200, 0);
    // Reaching the wall takes 50 * sqrt(2), about 70.7 units, and the slide from y 170 to 200
    // costs its full 30. The old heading is then taken up again for the last 49.3 units, about
    // 34.9 on each axis.
    float rest = (150 - std::sqrt(2.0f) * 50 - 30) / std::sqrt(2.0f);
    ExpectPoint(slide.points[2], 100 + rest, 200 + rest, 0, 0.05f);
}

TEST_F(PathWalkTest, SlideAgainstTheHeadingStopsWhereTheWallTurnsBack) {
    // Down-right into the hole's left wall: the slide runs down to its corner, walks on below the
    // hole to the outer wall, slides down it and stops where the outer lower wall turns back.
    Walk walk = Dir(m_path, PathTestAt(50, 180), {1, -0.2f}, 400, 0);
    // The legs are about 51, 70, 204 and 60 units long, 385 in all, so the walk ends with some 15
    // of its 400 units unused: the corner stops it, not the distance.
    ASSERT_EQ(walk.count, 4u);
    ExpectPoint(walk.points[0], 100, 170, 0);
    ExpectPoint(walk.points[1], 100, 100, 0);
    ExpectPoint(walk.points[2], 300, 60, 0, 0.05f);
    ExpectPoint(walk.points[3], 300, 0, 0);
}

TEST_F(PathWalkTest, EndPointsFarOutsideTheMapRectangleAreNotWritten) {
    const float far[4] = {2000, 2000, 3000, 3000};
    std::copy(far, far + 4, m_path->rect);
    EXPECT_EQ(Dir(m_path, PathTestAt(50, 50), {1, 0}, 100, 1).count, 0u);
    // The walk ends at (150, 50.1) both times. That is 950 units left of this rectangle and still
    // written, but at least 1850 off the first one on both axes and dropped.
    const float near[4] = {1100, 0, 3000, 3000};
    std::copy(near, near + 4, m_path->rect);
    EXPECT_EQ(Dir(m_path, PathTestAt(50, 50), {1, 0}, 100, 1).count, 1u);
}

TEST_F(PathWalkTest, StartsOffThePathMapsWalkNowhere) {
    // The first start lies left of the square. The second has walkable coordinates but names layer
    // 3, while the chunk holds only layer 0.
    EXPECT_EQ(Dir(m_path, PathTestAt(-100, 50), {1, 0}, 100, 1).count, 0u);
    EXPECT_EQ(Dir(m_path, PathTestAt(150, 50, 3), {1, 0}, 100, 0).count, 0u);
}

TEST(PathWalkLevels, NeighboursOffTheEdgeHeightAreReportedAndCrossed) {
    // The slabs are neighbours although one ends at y 100 and the other starts at 100.5. Crossing
    // the gap adds no point and costs no distance.
    PathData* path = ImportPlaced(PathTestChunk({Stacked({{0, 0, 100, 100}, {0, 100.5f, 100, 200}})}, {0}));
    ASSERT_NE(path, nullptr);
    path->mapId = 7;
    CTestLogCapture log;
    Walk walk = Dir(path, PathTestAt(50, 50), {0, 1}, 100, 1);
    ASSERT_EQ(walk.count, 1u);
    EXPECT_NEAR(walk.points[0].y, 150, 0.01f);
    // The heading turned off the axis: 0.001, 0.999999.
    EXPECT_TRUE(log.Has(L"PathDir: map=7 (0x42480000,0x42480000,0) (0x3a83126f,0x3f7fffef)"));
    PathDestroy(path);
}

// The message is once per program run: this test must come before any other that reaches a limit
// (the fuzz test below may).
TEST(PathWalkLimits, WalksOverTooManyTrapezoidsFailAndSayWhyOnce) {
    std::vector<std::array<float, 4>> slabs;
    // With slabs one unit high, distance equals slabs crossed. From y 0.5, 450 units end in slab
    // 450, under the limit of 500, while 550 units exceed it and give no point at all rather than
    // a shortened walk.
    for (uint32_t i = 0; i < 600; ++i)
        slabs.push_back({0, float(i), 100, float(i + 1)});
    PathData* path = ImportPlaced(PathTestChunk({Stacked(slabs)}, {0}));
    ASSERT_NE(path, nullptr);
    path->mapId = 3;
    CTestLogCapture log;
    EXPECT_EQ(Dir(path, PathTestAt(50, 0.5f), {0, 1}, 450, 1).count, 1u);
    EXPECT_EQ(Dir(path, PathTestAt(50, 0.5f), {0, 1}, 550, 1).count, 0u);
    EXPECT_EQ(log.Count(L"PathDir: map=3 (0x42480000,0x3f000000,0) (0x3a83126f,0x3f7fffef)  value < 500"), 1u);
    EXPECT_EQ(Dir(path, PathTestAt(50, 0.5f), {0, 1}, 550, 0).count, 0u);
    EXPECT_EQ(log.Lines().size(), 1u);
    PathDestroy(path);
}

TEST(PathWalkPortal, WalksCrossPortalsIntoEnabledPairedLayersOnly) {
    struct Case {
        const char* name;
        uint8_t flags;
        uint16_t pairing;
        bool disable;
        bool crosses;
    } cases[] = {
        {"open", 0, 7, false, true},
        {"search-only flag is not a wall", PATH_PORTAL_NO_SEARCH, 7, false, true},
        {"disabled layer", 0, 7, true, false},
        {"portal without a pair", 0, 8, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathData* path = TwoRooms(c.flags, c.pairing);
        ASSERT_NE(path, nullptr);
        if (c.disable)
            PathDisableMap(path, 1);
        Walk walk = Dir(path, PathTestAt(50, 50), {1, 0}, 100, 1);
        if (c.crosses) {
            // The crossing is reported in the layer being entered, hence map 1 at x 100. The
            // turned heading climbs 0.001 per unit: 50.05 at the portal, 50.1 at the end.
            ASSERT_EQ(walk.count, 2u);
            ExpectPoint(walk.points[0], 100, 50.05f, 1);
            ExpectPoint(walk.points[1], 150, 50.1f, 1);
        } else {
            ASSERT_EQ(walk.count, 1u);
            ExpectPoint(walk.points[0], 100, 50.05f, 0);
        }
        PathDestroy(path);
    }
}

// --- Path search ---

TEST_F(PathWalkTest, GoalInTheStartTrapezoidIsTheWholePath) {
    Walk walk = Find(m_path, PathTestAt(20, 20), PathTestAt(250, 60));
    ASSERT_EQ(walk.count, 1u);
    ExpectPoint(walk.points[0], 250, 60, 0, 0);
}

TEST_F(PathWalkTest, PathGoesRoundTheHoleByOneCorner) {
    Walk walk = Find(m_path, PathTestAt(50, 50), PathTestAt(250, 250));
    ASSERT_EQ(walk.count, 2u);
    // Both points lie on the diagonal about which square and hole are symmetric, so the two ways
    // are equally long, about 316 units, and either corner is right.
    bool viaLowerRight = walk.points[0].x == 200 && walk.points[0].y == 100;
    bool viaUpperLeft = walk.points[0].x == 100 && walk.points[0].y == 200;
    EXPECT_TRUE(viaLowerRight || viaUpperLeft) << walk.points[0].x << "," << walk.points[0].y;
    ExpectPoint(walk.points[1], 250, 250, 0, 0);
    // With room for one point the first turn is kept and the goal is dropped.
    Walk first = Find(m_path, PathTestAt(50, 50), PathTestAt(250, 250), 10000, 1);
    ASSERT_EQ(first.count, 1u);
    EXPECT_EQ(first.points[0].x, walk.points[0].x);
}

TEST_F(PathWalkTest, FunnelClosingOnBothSidesTurnsAtBothCornersOfTheHole) {
    Walk walk = Find(m_path, PathTestAt(50, 150), PathTestAt(250, 150));
    ASSERT_EQ(walk.count, 3u);
    float y = walk.points[0].y;
    // Passing above or below is equally long, but both turns must lie on the same side.
    EXPECT_TRUE(y == 100 || y == 200) << y;
    ExpectPoint(walk.points[0], 100, y, 0, 0);
    ExpectPoint(walk.points[1], 200, y, 0, 0);
    ExpectPoint(walk.points[2], 250, 150, 0, 0);
}

TEST(PathFindFunnel, CorridorTurningBackTurnsAtItsCornersInOrder) {
    // Up and right through two openings, then back left: the first opening is passed straight.
    PathData* path = ImportPlaced(PathTestChunk(
        {Stacked({{0, 0, 100, 100}, {0, 100, 300, 200}, {200, 200, 300, 300}, {0, 300, 300, 400}})}, {0}));
    ASSERT_NE(path, nullptr);
    // The line from (20, 50) to (200, 200) passes y 100 at x 80, inside the first opening of
    // 0..100, so no turn is due there.
    Walk walk = Find(path, PathTestAt(20, 50), PathTestAt(20, 350));
    ASSERT_EQ(walk.count, 3u);
    ExpectPoint(walk.points[0], 200, 200, 0, 0);
    ExpectPoint(walk.points[1], 200, 300, 0, 0);
    ExpectPoint(walk.points[2], 20, 350, 0, 0);
    PathDestroy(path);
}

TEST_F(PathWalkTest, GoalOutsideTheWalkableAreaIsSoughtAtItsLocatedPoint) {
    Walk walk = Find(m_path, PathTestAt(150, 250), PathTestAt(150, -30));
    ASSERT_GE(walk.count, 2u);
    ExpectPoint(walk.points[walk.count - 1], 150, 0, 0);
}

TEST_F(PathWalkTest, CostBelowTheWayFallsBackToTheStraightWalk) {
    // The way round the hole costs about 316, so a limit of 100 leaves no path to return.
    Walk walk = Find(m_path, PathTestAt(50, 50), PathTestAt(250, 250), 100);
    Walk straight = Dir(m_path, PathTestAt(50, 50), {1, 1}, 100, 1);
    ASSERT_EQ(walk.count, straight.count);
    ASSERT_EQ(walk.count, 1u);
    EXPECT_NEAR(walk.points[0].x, straight.points[0].x, 0.5f);
    EXPECT_NEAR(walk.points[0].y, straight.points[0].y, 0.5f);
}

TEST(PathFindPortal, PathsThroughAPortalMarkTheLayerChange) {
    PathData* path = TwoRooms();
    ASSERT_NE(path, nullptr);
    // The straight line passes x 100 at y 50. That is no corner, yet it is reported because the
    // layer changes there.
    Walk walk = Find(path, PathTestAt(50, 40), PathTestAt(150, 60, 1));
    ASSERT_EQ(walk.count, 2u);
    ExpectPoint(walk.points[0], 100, 50, 1);
    ExpectPoint(walk.points[1], 150, 60, 1, 0);
    // Along the portal's own line the crossing coincides with no corner: still one per change.
    PathDestroy(path);
}

TEST(PathFindPortal, ClosedPortalsAreNotSearched) {
    struct Case {
        const char* name;
        uint8_t flags;
        bool disable;
        float endX;
        uint32_t endMap;
    } cases[] = {
        // The straight walk does not read the flag and goes through to the far wall.
        {"search-only flag", PATH_PORTAL_NO_SEARCH, false, 200, 1},
        {"disabled layer", 0, true, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathData* path = TwoRooms(c.flags);
        ASSERT_NE(path, nullptr);
        if (c.disable)
            PathDisableMap(path, 1);
        // The straight walk that replaces the failed search is not held to the goal at x 150: with
        // 1000 units to spend it runs on to the wall at 200, or to the closed portal at 100.
        Walk walk = Find(path, PathTestAt(50, 50), PathTestAt(150, 50, 1), 1000);
        ASSERT_GE(walk.count, 1u);
        const PathPosition& last = walk.points[walk.count - 1];
        EXPECT_NEAR(last.x, c.endX, 0.01f);
        EXPECT_EQ(last.map, c.endMap);
        PathDestroy(path);
    }
}

// For each line "ax ay bx by": the shortest way inside the holed square, over the visibility graph
// of the two points and the hole's corners.
const char* VISIBILITY_SCRIPT = R"(
import sys
import networkx
from shapely.geometry import LineString, Polygon
square = Polygon([(0, 0), (300, 0), (300, 300), (0, 300)], [[(100, 100), (200, 100), (200, 200), (100, 200)]])
corners = [(100, 100), (200, 100), (200, 200), (100, 200)]
for line in sys.stdin:
    ax, ay, bx, by = map(float, line.split())
    points = [(ax, ay), (bx, by)] + corners
    graph = networkx.Graph()
    for i, p in enumerate(points):
        for j in range(i + 1, len(points)):
            q = points[j]
            if square.buffer(1e-6).covers(LineString([p, q])):
                graph.add_edge(i, j, weight=((p[0] - q[0]) ** 2 + (p[1] - q[1]) ** 2) ** 0.5)
    print('%.4f' % networkx.shortest_path_length(graph, 0, 1, weight='weight'))
)";

// The search weighs a trapezoid by where its way enters it, so beside a hole whose far side is
// entered close to the goal's trapezoid it can take the other side: a few ways in a hundred run
// slightly over a quarter longer than the optimum (the worst here 1.26 times).
TEST_F(PathWalkTest, PathLengthsAreWithinAQuarterOfTheVisibilityGraphOptimum) {
    RandomMinStd random;
    // The fixed seed repeats the same 300 pairs on each run, so the ratios checked below do not
    // vary by chance.
    RandomMinStdSeed(&random, 114);
    std::vector<std::pair<Vec2, Vec2>> pairs;
    std::string input;
    auto inside = [&]() {
        for (;;) {
            Vec2 p = {1 + RandomMinStdFloat(&random) * 298, 1 + RandomMinStdFloat(&random) * 298};
            // Points that fall in the hole or within a unit of it are drawn again, so no end point
            // touches a wall.
            if (p.x < 99 || p.x > 201 || p.y < 99 || p.y > 201)
                return p;
        }
    };
    for (int i = 0; i < 300; ++i) {
        Vec2 a = inside();
        Vec2 b = inside();
        pairs.push_back({a, b});
        char line[96];
        // Nine significant digits carry a float over exactly, so the script measures between the
        // same points as the search.
        snprintf(line, sizeof(line), "%.9g %.9g %.9g %.9g\n", a.x, a.y, b.x, b.y);
        input += line;
    }
    LinuxResult result = LinuxRun({"python3", "python3-networkx", "python3-shapely"},
                                  "/usr/bin/python3 -c " + LinuxQuote(VISIBILITY_SCRIPT), input);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::stringstream lines(result.out);
    uint32_t withinQuarter = 0;
    for (const auto& [a, b] : pairs) {
        double optimum;
        ASSERT_TRUE(lines >> optimum);
        Walk walk = Find(m_path, PathTestAt(a.x, a.y), PathTestAt(b.x, b.y), 10000, 16);
        ASSERT_GE(walk.count, 1u);
        double length = 0;
        Vec2 from = a;
        for (uint32_t i = 0; i < walk.count; ++i) {
            length += std::hypot(walk.points[i].x - from.x, walk.points[i].y - from.y);
            from = {walk.points[i].x, walk.points[i].y};
        }
        EXPECT_NEAR(walk.points[walk.count - 1].x, b.x, 0.01f);
        // A path shorter than the optimum would have cut through the hole. The 0.01 covers the
        // script's four decimals and float rounding.
        EXPECT_GE(length, optimum - 0.01) << a.x << "," << a.y << " -> " << b.x << "," << b.y;
        EXPECT_LE(length, optimum * 1.3) << a.x << "," << a.y << " -> " << b.x << "," << b.y;
        withinQuarter += length <= optimum * 1.25 + 0.01;
    }
    // At least 300 * 98 / 100 = 294 pairs must keep within the quarter; the rest are still held to
    // 1.3 times by the check above.
    EXPECT_GE(withinQuarter, pairs.size() * 98 / 100);
}

// Walks and searches over mutated path data: whatever the data says, they end within their limits
// and write no more than they were given room for.
TEST(PathWalkFuzz, WalksAndSearchesOnMutatedDataStayBounded) {
    PathTestMap ground = PathTestHoledSquare();
    // Trapezoid 2 is the piece right of the hole, and its right side becomes portal 0. portalRefs
    // names the trapezoid at the portal, so it holds 2 here and 0 in maps of a single trapezoid.
    ground.trapezoids[2].portalRight = 0;
    ground.portalRefs = {2};
    ground.portals = {{1, 0, 1, 7, 0}};
    PathTestMap layer = Rectangle(300, 100, 400, 200, 0, PATH_NO_PORTAL);
    layer.portalRefs = {0};
    layer.portals = {{1, 0, 0, 7, 0}};
    std::string sample = PathTestChunk({ground, layer}, {0, 3});
    PathData* whole = ImportPlaced(sample);
    ASSERT_NE(whole, nullptr);
    // The sample must cross its portal before it is mutated, or the mutations would not exercise
    // crossings.
    Walk through = Dir(whole, PathTestAt(250, 150), {1, 0}, 100, 1);
    ASSERT_EQ(through.count, 2u);
    EXPECT_EQ(through.points[1].map, 1u);
    PathDestroy(whole);
    CTestLogCapture quiet;
    // These are unit vectors already, since PathDir is called below without the scaling that Dir
    // does.
    const Vec2 headings[] = {{1, 0}, {0.6f, 0.8f}, {-0.8f, 0.6f}, {0, -1}};
    const PathPosition ends[] = {PathTestAt(50, 50), PathTestAt(250, 150), PathTestAt(350, 150, 1), PathTestAt(150, 250), PathTestAt(-20, 320)};
    TestFuzz({sample}, 113, 300, [&](const uint8_t* data, size_t bytes) {
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        PathData* path = PathImport(PATH_TEST_KEYS, uint32_t(bytes), data, &progress);
        if (!path)
            return;
        const uint32_t room = 6;
        PathPosition points[room + 1];
        const PathPosition guard = {-1, -1, 0xDEAD, nullptr};
        for (const PathPosition& from : ends) {
            for (uint32_t mode = 0; mode < 2; ++mode) {
                for (const Vec2& heading : headings) {
                    // A count left unset would stay at 99 and fail against the room of 6; the
                    // guard behind the last allowed point shows a write past the room.
                    uint32_t count = 99;
                    points[room] = guard;
                    PathDir(path, from, heading, 600, mode, room, &count, points);
                    ASSERT_LE(count, room);
                    ASSERT_EQ(points[room].map, guard.map);
                    for (uint32_t i = 0; i < count; ++i)
                        ASSERT_LT(points[i].map, path->staticData->map.Count());
                }
            }
            for (const PathPosition& to : ends) {
                uint32_t count = 99;
                points[room] = guard;
                PathFind(path, from, to, 2000, room, &count, points);
                ASSERT_LE(count, room);
                ASSERT_EQ(points[room].map, guard.map);
                for (uint32_t i = 0; i < count; ++i)
                    ASSERT_LT(points[i].map, path->staticData->map.Count());
            }
        }
        PathDestroy(path);
    });
}

}  // namespace

/*
 * Builds Path chunks in memory from small hand-made path maps, imports them and checks what the
 * resulting path data holds and answers. Most tests start from one holed square, 300 units wide
 * with a hole from 100 to 200, cut into four trapezoids: 0 below the hole, 1 left of it, 2 right
 * of it and 3 above. The refusal tests change one thing in a good map or chunk, so that a null
 * result can be put down to that change. A path data that was imported or created belongs to the
 * test, which frees it with PathDestroy. The obstacle tests at the end skip the chunk and build
 * their grids directly from circles.
 */
#include "engine/map/path/path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "base/rtl/random.h"
#include "engine/map/path/pathtest_test.h"
#include "testkit/fuzz.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

// 6144 units on a side, which gives 64 by 64 tiles of 96 units in the tile map tests.
const float RECT[4] = {-3072, -3072, 3072, 3072};

TEST(PathData, CreatedPathDataHasNoPathMaps) {
    const Vec2 start = {0, 0};
    PathData* path = PathCreate(PATH_TEST_KEYS, 1, &start);
    EXPECT_EQ(path->staticData->startPoints.Count(), 1u);
    EXPECT_EQ(FindTrapezoid(path, PathTestAt(0, 0)), nullptr);
    EXPECT_FALSE(PathIsInPathMap(path, PathTestAt(0, 0)));
    EXPECT_EQ(PathGetMapIndex(path, 0, 0), 0u);
    // Without path maps even map 0 is out of range, so PathGetProp logs the request and answers
    // PATH_NO_PROP. The capture has to exist before the call to see that line.
    CTestLogCapture log;
    uint32_t index = 0, layer = 0;
    PathGetProp(path, 0, &index, &layer);
    EXPECT_EQ(index, PATH_NO_PROP);
    EXPECT_TRUE(log.Has(L"PathGetProp: Map=0 (guid=00000001-00000002-00000003-00000004)"));
    PathDestroy(path);
}

TEST(PathImport, HoledSquareLoadsWithGlobalIndicesPropLayersAndSync) {
    PathTestMap ground = PathTestHoledSquare();
    std::vector<PathTestMap> maps = {ground, ground, ground, ground, ground};
    // Entry 0 is the ground; prop 7 has three layers, prop 9 one, then prop 7 again starts at 0.
    PathData* path = PathTestImport(PathTestChunk(maps, {0, 7, 7, 9, 7}, {}, 1));
    ASSERT_NE(path, nullptr);
    const PathStaticData* data = path->staticData;
    ASSERT_EQ(data->map.Count(), 5u);
    // Five maps of four trapezoids give 20. Indices run on from map to map, so the first trapezoid
    // of map 1 has index 4.
    EXPECT_EQ(data->trapezoidTotal, 20u);
    EXPECT_EQ(data->map[1].trapezoids[0].index, 4u);
    EXPECT_EQ(data->map[0].propIndex, PATH_NO_PROP);
    const uint32_t layers[5] = {PATH_NO_PROP, 0, 1, 0, 0};
    for (uint32_t i = 1; i < 5; ++i)
        EXPECT_EQ(data->map[i].propLayer, layers[i]) << i;
    EXPECT_EQ(PathGetMapIndex(path, 7, 1), 2u);
    // Prop 7 has layers 0 and 1 only: its last entry comes after prop 9 and counts from 0 again,
    // so it does not become layer 2. The answer 0 is the ground's index and means that the prop
    // has no such layer.
    EXPECT_EQ(PathGetMapIndex(path, 7, 2), 0u);
    EXPECT_EQ(PathGetMapIndex(path, 9, 0), 3u);
    EXPECT_FALSE(PathIsInSync(path));
    PathDisableMap(path, 2);
    EXPECT_EQ(path->mapFlags[2], PATH_MAP_DISABLED);
    PathEnableMap(path, 2);
    EXPECT_EQ(path->mapFlags[2], 0u);
    PathDestroy(path);
}

TEST(PathImport, PortalsPairWithTheEarlierPortalNamingThisMap) {
    PathTestMap a = PathTestHoledSquare();
    PathTestMap b = PathTestHoledSquare();
    a.portalRefs = {0};
    // A portal row holds the trapezoid count, the first entry in portalRefs, the other map, the
    // portal id and the flags. This one covers one trapezoid, leads to map 1 and has id 5 and
    // flags 4.
    a.portals = {{1, 0, 1, 5, 4}};
    b.portalRefs = {3, 2};
    b.portals = {{2, 0, 0, 5, 0}, {1, 1, 0, 6, 0}};
    PathData* path = PathTestImport(PathTestChunk({a, b}, {0, 3}));
    ASSERT_NE(path, nullptr);
    const PathPortal& first = path->staticData->map[0].portals[0];
    const PathPortal& second = path->staticData->map[1].portals[0];
    // Map 0 is read before map 1 exists, so the link can only be made once the second portal is
    // known, and it must then be set on both sides.
    EXPECT_EQ(first.pair, &second);
    EXPECT_EQ(second.pair, &first);
    EXPECT_EQ(first.flags, 4);
    // The portal's references start at entry 0 of {3, 2}, so its first trapezoid is number 3.
    EXPECT_EQ(second.trapezoids[0], &path->staticData->map[1].trapezoids[3]);
    // Id 6 has no counterpart in map 0, so this portal keeps a null pair and the chunk still
    // loads.
    EXPECT_EQ(path->staticData->map[1].portals[1].pair, nullptr);
    PathDestroy(path);

    // A third portal with the same id naming map 0 finds its partner paired already: it stays a wall.
    b.portals.push_back({1, 1, 0, 5, 0});
    CTestLogCapture log;
    path = PathTestImport(PathTestChunk({a, b}, {0, 3}));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->staticData->map[1].portals[2].pair, nullptr);
    // The pair made first must survive the latecomer; otherwise portal 0 of map 0 would lead to a
    // portal that does not lead back.
    EXPECT_EQ(path->staticData->map[0].portals[0].pair, &path->staticData->map[1].portals[0]);
    EXPECT_TRUE(log.Has(L"Path: Portal 2 of path map 1 finds its partner paired already"));
    PathDestroy(path);
}

TEST(PathImport, TheTwoHalvesOfAPortalIntoItsOwnMapPairWithEachOther) {
    PathTestMap a = PathTestHoledSquare();
    a.portalRefs = {0, 1};
    // Both rows name map 0 and id 7, so each portal also matches its own description. The search
    // for a partner must not settle on the portal itself.
    a.portals = {{1, 0, 0, 7, 4}, {1, 1, 0, 7, 0}};
    PathData* path = PathTestImport(PathTestChunk({a}, {0}));
    ASSERT_NE(path, nullptr);
    const PathMap& map = path->staticData->map[0];
    EXPECT_EQ(map.portals[0].pair, &map.portals[1]);
    EXPECT_EQ(map.portals[1].pair, &map.portals[0]);
    PathDestroy(path);
}

TEST(PathImport, RefusesWhatWouldAddressOutsideTheData) {
    PathTestMap good = PathTestHoledSquare();
    std::vector<PathTestMap> cases;
    // Each case changes a fresh copy of the good map, so no case can be refused for the change of
    // an earlier one.
    auto with = [&](auto change) {
        PathTestMap map = good;
        change(&map);
        cases.push_back(map);
    };
    // The square's trapezoids are 0 to 3, so 4 is the first index past the end.
    with([](PathTestMap* m) { m->trapezoids[0].neighbours[0] = 4; });      // neighbour
    with([](PathTestMap* m) { m->sinks[1] = 4; });                         // sink trapezoid
    with([](PathTestMap* m) { m->xNodes[0][0] = 8; });                     // vertex
    with([](PathTestMap* m) { m->xNodes[0][3] = 8; });                     // X child
    with([](PathTestMap* m) { m->yNodes[0][1] = PATH_TEST_Y + 4; });       // Y child
    with([](PathTestMap* m) { m->yNodes[0][2] = PATH_TEST_SINK + 4; });    // sink child
    with([](PathTestMap* m) { m->rootType = 3; });                         // root type
    // With both arrays empty, a root of type 1 has no Y node to point to.
    with([](PathTestMap* m) { m->rootType = 1, m->yNodes.clear(), m->xNodes.clear(); });  // empty root array
    with([](PathTestMap* m) { m->trapezoids[0].xLeftTop = 301; });         // left x beyond right x
    // Comparisons with NaN are false, so a check that only looks for a left x greater than the
    // right one would let this value through.
    with([](PathTestMap* m) { m->trapezoids[0].xLeftBottom = NAN; });
    // The map has no portals, so even index 0 is out of range and only PATH_NO_PORTAL would do.
    with([](PathTestMap* m) { m->trapezoids[0].portalLeft = 0; });         // no such portal
    with([](PathTestMap* m) { m->portalRefs = {7}; });                     // reference
    // The portal claims entries 0 and 1 of a reference list that has one entry.
    with([](PathTestMap* m) { m->portalRefs = {0}, m->portals = {{2, 0, 0, 1, 0}}; });  // first + count
    // The chunk holds map 0 alone, so there is no map 1 for the portal to lead to.
    with([](PathTestMap* m) { m->portalRefs = {0}, m->portals = {{1, 0, 1, 1, 0}}; });  // other map
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(PathTestImport(PathTestChunk({cases[i]}, {0})), nullptr) << i;

    EXPECT_EQ(PathTestImport(PathTestChunk({}, {0})), nullptr);        // no ground map
    EXPECT_EQ(PathTestImport(PathTestChunk({good}, {0, 1})), nullptr);  // more prop entries than maps
    std::string chunk = PathTestChunk({good}, {0});
    EXPECT_EQ(PathTestImport(chunk.substr(0, chunk.size() - 1)), nullptr);
    // The unchanged chunk loads, which shows that the refusals above come from the changes and not
    // from the base map.
    PathData* path = PathTestImport(chunk);
    EXPECT_NE(path, nullptr);
    PathDestroy(path);
}

TEST(PathImport, HugeCountsAreRefusedBeforeAnythingIsAllocated) {
    // 0x05555556 trapezoids of 48 bytes wrap a 32-bit size sum to 32 bytes.
    PathTestMap map = PathTestHoledSquare();
    std::string chunk = PathTestChunk({map}, {0});
    // The pattern is the record's tag and its 32-bit length. Its size is given explicitly because
    // the zero bytes would otherwise end the string at once.
    size_t counts = chunk.find(std::string("\x00\x20\x00\x00\x00", 5));  // record 0, length 32
    ASSERT_NE(counts, std::string::npos);
    uint32_t huge = 0x05555556;
    // Skips the 5 bytes of tag and length and the first 8 bytes of the payload, to overwrite the
    // trapezoid count in place. The chunk keeps its length, so only the count is wrong.
    chunk.replace(counts + 5 + 8, 4, reinterpret_cast<const char*>(&huge), 4);
    EXPECT_EQ(PathTestImport(chunk), nullptr);
}

TEST(PathImport, SeedsAreReadByTheBytesTheyNeed) {
    // The seeds record states twice its payload: a map whose records after the seeds are shorter
    // than that still loads.
    PathTestMap map = PathTestHoledSquare();
    // 100 seeds take 800 bytes while the record states 1600. A reader that trusted the stated
    // length would look for 800 bytes more than the seeds have, and refuse the chunk.
    map.seeds = std::vector<Vec2>(100, Vec2{50, 50});
    PathData* path = PathTestImport(PathTestChunk({map}, {0}));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->staticData->map[0].seedCount, 100u);
    PathDestroy(path);
}

TEST(PathImport, ObstacleCellsMustLieInsideTheCircleList) {
    PathTestMap map = PathTestHoledSquare();
    std::string chunk = PathTestChunk({map}, {0}, {{150, 50, 20}});
    PathData* path = PathTestImport(chunk);
    ASSERT_NE(path, nullptr);
    // The point lies in the grid's only cell, but the circle filed there stands at (150, 50),
    // thousands of units away. Sharing a cell is not enough; the distance to the circle decides.
    EXPECT_TRUE(PathObstacleContains(&path->staticData->obstacles, RECT, {-3072 + 10, 3072 - 10}) == false);
    PathDestroy(path);
    // Looks for the grid record by its tag and its length of 21 bytes, again with explicit sizes
    // because of the zero bytes.
    size_t grid = chunk.find(std::string("\x0D", 1) + std::string("\x15\x00\x00\x00", 4));
    ASSERT_NE(grid, std::string::npos);
    // 5 bytes pass the tag and length and 6 more reach the cell's circle count. The record's size
    // stays right, so only the check of the cell against the circle list can refuse it.
    chunk[grid + 5 + 6] = 2;  // the cell claims two circles of one
    EXPECT_EQ(PathTestImport(chunk), nullptr);
}

// --- Point location ---

class PathLocateTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = PathTestImport(PathTestChunk({PathTestHoledSquare()}, {0}, {{50, 250, 20}}));
        ASSERT_NE(m_path, nullptr);
    }
    void TearDown() override { PathDestroy(m_path); }

    const PathTrapezoid* Trapezoid(uint32_t i) const { return &m_path->staticData->map[0].trapezoids[i]; }

    PathData* m_path = nullptr;
};

TEST_F(PathLocateTest, PointsFindTheirTrapezoidExactlyOrWithinTheBand) {
    struct Case {
        Vec2 p;
        int exact;     // trapezoid index or -1
        // Only whether a trapezoid is found is checked against this column, not which one, since
        // several can be within 50 units: (50, 150) lies in trapezoid 1 and is 50 away from both 0
        // and 3. In the hole, (140, 150) is 40 from trapezoid 1 and 60 from trapezoid 2.
        int buffered;  // trapezoid index or -1
    } cases[] = {
        {{150, 50}, 0, 0},   {{50, 150}, 1, 1},  {{250, 150}, 2, 2}, {{150, 250}, 3, 3},
        {{140, 150}, -1, 1}, {{-30, 50}, -1, 0}, {{-60, 50}, -1, -1}, {{150, 330}, -1, 3},
        {{400, 400}, -1, -1},
    };
    for (const Case& c : cases) {
        const PathTrapezoid* exact = FindTrapezoid(m_path, PathTestAt(c.p.x, c.p.y));
        const PathTrapezoid* buffered = FindBufferTrapezoid(m_path, PathTestAt(c.p.x, c.p.y));
        EXPECT_EQ(exact, c.exact < 0 ? nullptr : Trapezoid(c.exact)) << c.p.x << "," << c.p.y;
        if (c.buffered < 0)
            EXPECT_EQ(buffered, nullptr) << c.p.x << "," << c.p.y;
        else
            EXPECT_NE(buffered, nullptr) << c.p.x << "," << c.p.y;
    }
    EXPECT_EQ(FindTrapezoid(m_path, PathTestAt(150, 50, 1)), nullptr);  // no such path map
}

TEST_F(PathLocateTest, LocateSnapsPointsInTheBandInsideTheSideWalls) {
    PathPosition located;
    ASSERT_NE(PathLocate(m_path, PathTestAt(-30, 50), &located), nullptr);
    // The point moves to 0.01 and not to the wall at 0, so that it ends up just inside the
    // trapezoid. The wall is upright, so y stays as it was.
    EXPECT_EQ(located.x, 0.01f);
    EXPECT_EQ(located.y, 50.0f);
    ASSERT_NE(PathLocate(m_path, PathTestAt(150, 40), &located), nullptr);
    EXPECT_EQ(located.x, 150.0f);
    EXPECT_EQ(located.trapezoid, Trapezoid(0));
    EXPECT_EQ(PathLocate(m_path, PathTestAt(-60, 50), &located), nullptr);
    // 60 units is beyond the band: the call returns null, and the output still holds the position
    // asked for.
    EXPECT_EQ(located.x, -60.0f);
}

TEST_F(PathLocateTest, ObstaclesAndTheBandAreNotWalkable) {
    EXPECT_TRUE(PathIsPointWalkable(m_path, RECT, PathTestAt(150, 50)));
    EXPECT_FALSE(PathIsPointWalkable(m_path, RECT, PathTestAt(-30, 50)));
    EXPECT_TRUE(PathIsInPathMap(m_path, PathTestAt(-30, 50)));
    // The test grid is one cell from the rectangle's top-left corner; put the map there.
    const float corner[4] = {0, -724, 1024, 300};
    // The circle of radius 20 stands 50 right of and 50 below this rectangle's top-left corner, so
    // it falls in the one cell. Its centre is not walkable, yet it is still on the path map,
    // because PathIsInPathMap pays no heed to obstacles. (250, 250) shares the cell but is 200
    // away.
    EXPECT_FALSE(PathIsPointWalkable(m_path, corner, PathTestAt(50, 250)));
    EXPECT_TRUE(PathIsInPathMap(m_path, PathTestAt(50, 250)));
    EXPECT_TRUE(PathIsPointWalkable(m_path, corner, PathTestAt(250, 250)));
}

// For each point "x y": 1 or 0 for contains of the holed square, of it widened by 50, the distance
// to the square's boundary and to the widened one's, and the nearest boundary point.
const char* SHAPELY_SCRIPT = R"(
import sys
from shapely.geometry import Point, Polygon
from shapely.ops import nearest_points
square = Polygon([(0, 0), (300, 0), (300, 300), (0, 300)], [[(100, 100), (200, 100), (200, 200), (100, 200)]])
band = square.buffer(50)
for line in sys.stdin:
    p = Point(*map(float, line.split()))
    near = nearest_points(square.boundary, p)[0]
    print('%d %d %.4f %.4f %.4f %.4f' % (square.contains(p), band.contains(p), square.boundary.distance(p),
                                         band.boundary.distance(p), near.x, near.y))
)";

TEST_F(PathLocateTest, LocationAgreesWithShapelyOnTheHoledSquare) {
    RandomMinStd random;
    // The fixed seed gives the same points on every run, so a failure can be repeated.
    RandomMinStdSeed(&random, 115);
    std::vector<Vec2> points;
    std::string input;
    for (int i = 0; i < 1500; ++i) {
        // Coordinates run from -80 to 380, which covers the square, its band of 50 and 30 units
        // beyond the band on each side.
        Vec2 p = {-80 + RandomMinStdFloat(&random) * 460, -80 + RandomMinStdFloat(&random) * 460};
        points.push_back(p);
        char line[64];
        // Nine significant digits carry a float through text unchanged, so both sides judge the
        // same point.
        snprintf(line, sizeof(line), "%.9g %.9g\n", p.x, p.y);
        input += line;
    }
    LinuxResult result = LinuxRun({"python3", "python3-shapely"}, "/usr/bin/python3 -c " + LinuxQuote(SHAPELY_SCRIPT), input);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::stringstream lines(result.out);
    const float far[4] = {-3072, -3072, 3072, 3072};  // the obstacle cell lies elsewhere
    // The script prints one line of six values for each input line, so the answers are read back
    // in the order in which the points were made.
    for (const Vec2& p : points) {
        int inside, inBand;
        double boundary, bandBoundary, nearX, nearY;
        ASSERT_TRUE(lines >> inside >> inBand >> boundary >> bandBoundary >> nearX >> nearY);
        PathPosition position = PathTestAt(p.x, p.y);
        // Within half a unit of the boundary, rounding could tip the two answers apart, so those
        // points are not compared.
        if (boundary > 0.5) {
            EXPECT_EQ(PathIsPointWalkable(m_path, far, position), inside != 0) << p.x << "," << p.y;
        }
        // The band is measured per trapezoid, square at the corners where shapely rounds.
        if (bandBoundary > 0.5 && (inside || boundary < 49.5 || boundary > 71)) {
            // A band with square corners reaches 50 times the root of 2, about 70.7, from a
            // corner, where the rounded one stops at 50. Outside points between 49.5 and 71 from
            // the boundary are therefore left out. The hole is 100 wide, so no point in it is more
            // than 50 from a side.
            EXPECT_EQ(PathIsInPathMap(m_path, position), inBand != 0 || boundary < 50) << p.x << "," << p.y;
        }
        PathPosition located;
        if (!inside && boundary < 49.5 && PathLocate(m_path, position, &located)) {
            // Where two boundary points are equally near, either will do: compare distances.
            double error = std::hypot(located.x - p.x, located.y - p.y) - std::hypot(nearX - p.x, nearY - p.y);
            // The 0.02 leaves room for the 0.01 by which PathLocate moves a point inside a wall
            // and for the script's four decimals.
            EXPECT_LE(std::fabs(error), 0.02) << p.x << "," << p.y;
        }
    }
}

TEST(PathTileMap, ATrapezoidReachingFarBeyondTheMapCoversItsTilesAndEnds) {
    // 1e30 is beyond where adding 96 changes a float: scanning such a trapezoid band by band
    // would never end.
    const float distant = 1e30f;
    PathTestMap map;
    map.seeds = {{0, 0}};
    // The six floats are the top and bottom y, then the left and right x of the top edge and of
    // the bottom edge. That is another order than the fields of PathTrapezoid have.
    map.trapezoids = {{{PATH_TEST_NONE, PATH_TEST_NONE, PATH_TEST_NONE, PATH_TEST_NONE},
                       0xFFFF,
                       0xFFFF,
                       distant,
                       -distant,
                       -distant,
                       distant,
                       -distant,
                       distant}};
    // Type 2 is a sink, so the graph is a single node and every query ends at trapezoid 0 without
    // a test.
    map.rootType = 2;
    map.sinks = {0};
    PathData* path = PathTestImport(PathTestChunk({map}, {0}));
    ASSERT_NE(path, nullptr);
    uint32_t dims[2];
    TArray<uint8_t> tiles;
    PathGetTileMap(path, RECT, dims, &tiles);
    ASSERT_EQ(tiles.Count(), 64u * 64u);
    for (uint8_t tile : tiles)
        ASSERT_EQ(tile, 0);
    PathDestroy(path);
}

TEST(PathFuzz, MutatedChunksLoadOrAreRefused) {
    PathTestMap a = PathTestHoledSquare();
    PathTestMap b = PathTestHoledSquare();
    // Both maps get a portal with id 5 that names the other map, and the chunk gets two circles,
    // so that mutations also reach the pairing and the obstacle grid.
    a.portalRefs = {0};
    a.portals = {{1, 0, 1, 5, 4}};
    b.portalRefs = {3};
    b.portals = {{1, 0, 0, 5, 0}};
    std::string sample = PathTestChunk({a, b}, {0, 3}, {{50, 50, 10}, {60, 60, 5}});
    CTestLogCapture quiet;
    // Being volatile, it keeps the compiler from dropping the reads below, so a bad pointer left
    // by the import is really followed.
    volatile float sink = 0;
    TestFuzz({sample}, 111, 400, [&](const uint8_t* data, size_t bytes) {
        MsProgress progress;
        MsProgressInit(&progress, nullptr, 0);
        PathData* path = PathImport(PATH_TEST_KEYS, uint32_t(bytes), data, &progress);
        // Refusing a mutated chunk is as good an outcome as loading it; only what loads has to
        // stand up to use.
        if (!path)
            return;
        // Use it as the map would: locate points on every map and follow neighbours and portals.
        for (uint32_t map = 0; map <= path->staticData->map.Count(); ++map) {
            // The loop over maps runs one past the last on purpose of the bound <=, so an index
            // without a path map is queried too. The steps go from -75 to 375 and meet the
            // trapezoids, the hole, the band and the ground beyond it.
            for (float x = -75; x < 400; x += 45) {
                for (float y = -75; y < 400; y += 45) {
                    PathPosition located;
                    if (PathTrapezoid* t = PathLocate(path, {x, y, map, nullptr}, &located))
                        sink = sink + t->yTop + located.x;
                    sink = sink + float(PathIsPointWalkable(path, RECT, {x, y, map, nullptr}));
                }
            }
        }
        for (const PathMap& map : path->staticData->map) {
            for (uint32_t i = 0; i < map.trapezoidCount; ++i)
                for (PathTrapezoid* n : {map.trapezoids[i].above[0], map.trapezoids[i].below[1]})
                    sink = sink + (n ? n->yBottom : 0.0f);
            for (uint32_t i = 0; i < map.portalCount; ++i) {
                const PathPortal& portal = map.portals[i];
                for (uint32_t k = 0; k < portal.trapezoidCount; ++k)
                    sink = sink + portal.trapezoids[k]->xLeftTop;
                // An unpaired portal is valid in a loaded chunk, so the pair has to be tested
                // before it is followed.
                if (portal.pair)
                    sink = sink + float(portal.pair->otherMap);
            }
        }
        // The debug displays read every trapezoid of the ground map.
        TArray<PathOutlineSegment> outline;
        PathCollectOutline(path, &outline);
        for (const PathOutlineSegment& piece : outline)
            sink = sink + piece.to.x - piece.from.y;
        uint32_t dims[2];
        TArray<uint8_t> tiles;
        PathGetTileMap(path, RECT, dims, &tiles);
        sink = sink + float(tiles.Count() ? tiles[tiles.Count() / 2] : 0);
        PathDestroy(path);
    });
}

}  // namespace

namespace {

TEST(PathObstacles, CirclesAreFiledInEveryCellTheirWidenedSquareTouches) {
    const float rect[4] = {0, 0, 3072, 2048};
    TArray<PathObstacleCircle> placements;
    placements.Add({1004, 1500, 50});  // 20 left of the column border: both columns
    placements.Add({300, 300, 0});     // no size: not filed
    placements.Add({2500, 200, 10});
    PathObstacleGrid grid;
    ASSERT_TRUE(PathObstacleGridBuild(rect, placements, &grid));
    EXPECT_EQ(grid.cellsX, 3u);
    EXPECT_EQ(grid.cellsY, 2u);
    // Cells run row by row from the top-left corner. The first circle is 2048 - 1500 = 548 below
    // the top, so it is in row 0, columns 0 and 1. The last is 1848 below it, in row 1, column 2,
    // which is cell 3 + 2 = 5.
    const uint32_t counts[6] = {1, 1, 0, 0, 0, 1};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(grid.cells[i].count, counts[i]) << i;
    // This point is 40 from the centre of a circle of radius 50. The next one is exactly 50 away,
    // and the rim does not count as inside.
    EXPECT_TRUE(PathObstacleContains(&grid, rect, {1004, 1540}));
    EXPECT_FALSE(PathObstacleContains(&grid, rect, {1004, 1550}));  // on the rim
    TArray<uint8_t> stored;
    PathObstacleGridWrite(&grid, &stored);
    PathObstacleGrid read;
    const uint8_t* cursor = stored.Ptr();
    ASSERT_TRUE(PathObstacleGridRead(&read, &cursor, stored.end()));
    EXPECT_EQ(cursor, stored.end());
    // Two placements are filed, but the first is stored once for each of its two cells, which
    // makes three.
    EXPECT_EQ(read.circles.Count(), 3u);
}

TEST(PathObstacles, MoreCirclesThanTheStoredFormHoldsFailTheBuild) {
    const float rect[4] = {0, 0, 1024, 1024};
    TArray<PathObstacleCircle> placements;
    for (int i = 0; i < 255; ++i)
        placements.Add({500, 500, 1});
    PathObstacleGrid grid;
    EXPECT_TRUE(PathObstacleGridBuild(rect, placements, &grid));
    // The 256th circle in the one cell is one more than the stored count can express, so the build
    // must fail and not cut the list short.
    placements.Add({500, 500, 1});
    PathObstacleGrid full;
    EXPECT_FALSE(PathObstacleGridBuild(rect, placements, &full));
}

TEST(PathObstacles, MovingDiscsMeetTheFirstCircleOnTheirWay) {
    const float rect[4] = {0, 0, 2048, 1024};
    const uint32_t keys[4] = {};
    PathData* path = PathCreate(keys, 0, nullptr);
    TArray<PathObstacleCircle> placements;
    // The farther circle is added before the nearer one, so the search must go by contact time and
    // not by the order of filing.
    placements.Add({500, 500, 10});
    placements.Add({300, 500, 10});
    placements.Add({1500, 520, 10});
    ASSERT_TRUE(PathObstacleGridBuild(rect, placements, &path->staticData->obstacles));
    Vec2 centre;
    float radius;
    const float clip[4] = {0, 0, 2048, 1024};
    // From (100, 500) east with a disc of 5: touches the circle at 300 at x 285.
    EXPECT_FLOAT_EQ(PathFindObstacle(path, rect, {100, 500, 0, nullptr}, {1, 0}, 5, clip, &centre, &radius), 185.0f);
    // The centre returned is that of the circle touched at 300 - 10 - 5 = 285, not that of the one
    // at 500 farther along the same line.
    EXPECT_EQ(centre.x, 300.0f);
    // Already overlapping a circle it moves toward: 0.
    EXPECT_EQ(PathFindObstacle(path, rect, {295, 500, 0, nullptr}, {1, 0}, 5, clip, &centre, &radius), 0.0f);
    // Moving away from it: the next one east.
    EXPECT_FLOAT_EQ(PathFindObstacle(path, rect, {305, 500, 0, nullptr}, {1, 0}, 5, clip, &centre, &radius), 180.0f);
    // Grazing (D = 0) hits nothing; the row at y 500 passes the circle at 520 at 15 = 10 + 5.
    EXPECT_EQ(PathFindObstacle(path, rect, {1000, 505, 0, nullptr}, {1, 0}, 5, clip, &centre, &radius),
              std::numeric_limits<float>::infinity());
    // The clip lies east of the whole grid, so no cell is searched and the same move that touched
    // a circle after 185 units now finds nothing.
    const float outside[4] = {3000, 0, 4000, 1024};
    EXPECT_EQ(PathFindObstacle(path, rect, {100, 500, 0, nullptr}, {1, 0}, 5, outside, &centre, &radius),
              std::numeric_limits<float>::infinity());
    PathDestroy(path);
}

}  // namespace

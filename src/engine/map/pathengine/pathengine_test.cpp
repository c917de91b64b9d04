// The path-finding library adapter over the stand-in library beside this program (a convex
// polygon mesh of our own format): altitudes, moves that stop or slide at the edge, paths cut to
// the room given, the library's errors in the log, the map's queries going through it, and an
// inactive adapter without the library.
#include "engine/map/pathengine/pathengine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/gr/grtestddi_test.h"
#include "engine/map/map.h"
#include "engine/map/mapfindpath.h"
#include "engine/map/mapint.h"
#include "engine/map/mapquery.h"
#include "testkit/logcapture.h"

namespace {

struct MeshPoint {
    int32_t x, y;
};

// A convex polygon (counter-clockwise) with the height 10 + 0.5 x.
std::string Mesh(const std::vector<MeshPoint>& polygon) {
    std::string data;
    auto put = [&data](const void* p, size_t n) { data.append(static_cast<const char*>(p), n); };
    uint32_t count = uint32_t(polygon.size());
    put(&count, 4);
    for (const MeshPoint& p : polygon)
        put(&p, 8);
    const float plane[3] = {10.0f, 0.5f, 0.0f};
    put(plane, 12);
    return data;
}

const std::vector<MeshPoint> SQUARE = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
// Slanted edges, so that contact points fall between whole numbers.
const std::vector<MeshPoint> SLANTED = {{-700, -300}, {900, -650}, {1300, 400}, {200, 1100}, {-900, 600}};

class PathEngineTest : public ::testing::Test {
protected:
    PathEngineAdapter* Load(const std::vector<MeshPoint>& polygon) {
        std::string data = Mesh(polygon);
        PathEngineAdapter* adapter = PathEngineImport(uint32_t(data.size()), data.data());
        EXPECT_TRUE(adapter);
        return adapter;
    }
    static std::vector<Vec2> Move(PathEngineAdapter* adapter, Vec2 start, Vec2 move, uint32_t stop, uint32_t room = 8) {
        PathPosition points[8];
        uint32_t count = 99;
        PathEngineMove(adapter, {start.x, start.y, 0, nullptr}, move, stop, room, &count, points);
        std::vector<Vec2> out;
        for (uint32_t i = 0; i < count; ++i)
            out.push_back({points[i].x, points[i].y});
        return out;
    }
};

void ExpectPoints(const std::vector<Vec2>& expected, const std::vector<Vec2>& actual) {
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i].x, actual[i].x) << i;
        EXPECT_EQ(expected[i].y, actual[i].y) << i;
    }
}

}  // namespace

TEST_F(PathEngineTest, AltitudesComeFromTheMeshAndNothingOffIt) {
    PathEngineAdapter* adapter = Load(SQUARE);
    ASSERT_TRUE(PathEngineIsActive(adapter));
    const struct {
        Vec2 point;
        bool on;
        float altitude;
    } cases[] = {{{500, 200}, true, -260}, {{0, 0}, true, -10}, {{999.6f, 3}, true, -510}, {{1000.6f, 3}, false, 0},
                 {{-5, 500}, false, 0},    {{5e7f, 5}, false, 0}};
    for (const auto& c : cases) {
        float altitude = 99;
        EXPECT_EQ(c.on, PathEngineQueryAltitude(adapter, {c.point.x, c.point.y, 0, nullptr}, &altitude)) << c.point.x;
        EXPECT_EQ(c.altitude, altitude) << c.point.x;
    }
    PathEngineDestroy(adapter);
}

TEST_F(PathEngineTest, MovesGoFreeStopAtTheEdgeOrSlideAlongIt) {
    PathEngineAdapter* adapter = Load(SQUARE);
    // Free: exactly the target.
    ExpectPoints({{700, 400}}, Move(adapter, {500, 300}, {200, 100}, 0));
    // Through the right edge at (1000, 550): stopping gives the contact, sliding goes on along
    // the edge by the move's share along it.
    ExpectPoints({{1000, 550}}, Move(adapter, {500, 500}, {1000, 100}, 1));
    ExpectPoints({{1000, 550}, {1000, 650}}, Move(adapter, {500, 500}, {1000, 100}, 0));
    // Sliding up the right edge past its end: the library blocks the slide by that edge, parallel
    // to it, so the second contact is where the slide began.
    ExpectPoints({{1000, 700}, {1000, 700}}, Move(adapter, {500, 500}, {1000, 400}, 0));
    // Room for one point only.
    ExpectPoints({{1000, 550}}, Move(adapter, {500, 500}, {1000, 100}, 0, 1));
    // Off the mesh: nothing.
    ExpectPoints({}, Move(adapter, {-50, 500}, {100, 0}, 0));
    PathEngineDestroy(adapter);
}

TEST_F(PathEngineTest, AMoveAlongTheBlockingEdgeMakesNoHeadway) {
    // Along the bottom edge past the corner: the library blocks the move by that edge, parallel to
    // it, and the contact is where the move began.
    PathEngineAdapter* adapter = Load(SQUARE);
    ExpectPoints({{500, 0}}, Move(adapter, {500, 0}, {1000, 0}, 1));
    ExpectPoints({{500, 0}, {500, 0}}, Move(adapter, {500, 0}, {1000, 0}, 0));
    PathEngineDestroy(adapter);
}

TEST_F(PathEngineTest, ContactPointsStayOnTheMesh) {
    // Contacts on slanted edges are cut to whole numbers toward zero; those that land outside are
    // stepped back in.
    PathEngineAdapter* adapter = Load(SLANTED);
    std::mt19937 random(43);
    std::uniform_real_distribution<float> inside(-300, 500), far(-4000, 4000);
    uint32_t contacts = 0;
    for (int i = 0; i < 400; ++i) {
        Vec2 start = {inside(random), inside(random)};
        std::vector<Vec2> points = Move(adapter, start, {far(random), far(random)}, i % 2);
        for (const Vec2& p : points) {
            float altitude;
            EXPECT_TRUE(PathEngineQueryAltitude(adapter, {p.x, p.y, 0, nullptr}, &altitude)) << p.x << " " << p.y;
        }
        contacts += points.size() > 1 || i % 2;
    }
    EXPECT_GT(contacts, 200u);
    PathEngineDestroy(adapter);
}

TEST_F(PathEngineTest, PathsAreCutToTheRoomGiven) {
    PathEngineAdapter* adapter = Load(SQUARE);
    PathPosition points[4];
    uint32_t count = 0;
    PathEngineFindPath(adapter, {100, 100, 0, nullptr}, {900, 500, 0, nullptr}, 0, 0.0f, 4, &count, points);
    ASSERT_EQ(3u, count);
    EXPECT_EQ(500.0f, points[1].x);
    EXPECT_EQ(300.0f, points[1].y);
    EXPECT_EQ(0u, points[2].map);
    PathEngineFindPath(adapter, {100, 100, 0, nullptr}, {900, 500, 0, nullptr}, 0, 0.0f, 2, &count, points);
    EXPECT_EQ(2u, count);
    PathEngineFindPath(adapter, {100, 100, 0, nullptr}, {1900, 500, 0, nullptr}, 0, 0.0f, 4, &count, points);
    EXPECT_EQ(0u, count);
    PathEngineDestroy(adapter);
}

TEST_F(PathEngineTest, AMeshTheLibraryRefusesFailsTheImportWithItsReason) {
    CTestLogCapture log;
    std::string data = Mesh(SQUARE);
    data.resize(data.size() - 1);
    EXPECT_FALSE(PathEngineImport(uint32_t(data.size()), data.data()));
    EXPECT_TRUE(log.Has(L"Path error (LoadMesh): bad mesh data"));
    // No data: no mesh, and no failure.
    PathEngineAdapter* adapter = PathEngineImport(0, nullptr);
    ASSERT_TRUE(adapter);
    EXPECT_FALSE(PathEngineIsActive(adapter));
    PathEngineDestroy(adapter);
}

TEST_F(PathEngineTest, WithoutTheLibraryTheAdapterStaysInactive) {
    PathEngineTestSetLibrary(L"C:\\kv-missing\\PathEngine.dll");
    std::string data = Mesh(SQUARE);
    PathEngineAdapter* adapter = PathEngineImport(uint32_t(data.size()), data.data());
    PathEngineTestSetLibrary(nullptr);
    ASSERT_TRUE(adapter);
    EXPECT_FALSE(PathEngineIsActive(adapter));
    PathEngineDestroy(adapter);
}

TEST_F(PathEngineTest, TheMapsQueriesGoThroughTheLibraryWhenItHasAMesh) {
    CGrTestDdi ddi;
    HGrDevice device = ddi.CreateDevice();
    MapCreate(L"(null)", nullptr, 0);
    Map* map = MapGetCurrent();
    ASSERT_TRUE(map->pathEngine);
    EXPECT_FALSE(PathEngineIsActive(map->pathEngine));
    // The map's own data answers from its terrain.
    float altitude = 0;
    MapQueryAltitude({100, 0, 0, nullptr}, 5.0f, &altitude, nullptr);
    EXPECT_NE(-60.0f, altitude);
    PathEngineDestroy(map->pathEngine);
    map->pathEngine = Load(SQUARE);
    PathPosition points[4];
    uint32_t count = 0;
    MapFindPath({500, 500, 0, nullptr}, {1000, 100}, 1, 4, &count, points);
    ASSERT_EQ(1u, count);
    EXPECT_EQ(1000.0f, points[0].x);
    EXPECT_EQ(550.0f, points[0].y);
    EXPECT_TRUE(MapQueryAltitude({100, 0, 0, nullptr}, 5.0f, &altitude, nullptr));
    EXPECT_EQ(-60.0f, altitude);
    MapDestroy();
    HandleClose(device);
}

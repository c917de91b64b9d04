// Debug views of model instances: polygon clipping against shapely, the convex bodies of plane
// sets, and which views a model gets.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/gr/grgeoset.h"
#include "engine/model/mdldebug.h"
#include "engine/model/mdltest_test.h"

namespace {

// Areas of polygons, one per line "k x0 y0 ... a b e", clipped to a*x + b*y + e >= 0 by shapely.
const char* DEBUG_CLIP_SCRIPT = R"(
import sys
from shapely.geometry import Polygon, box
for line in sys.stdin:
    v = [float(x) for x in line.split()]
    k = int(v[0]); pts = [(v[1 + 2 * i], v[2 + 2 * i]) for i in range(k)]; a, b, e = v[1 + 2 * k:]
    big = 1e4
    half = Polygon([(-big, -big), (big, -big), (big, big), (-big, big)])
    # The half-plane as a big polygon: the side of the line where a*x + b*y + e >= 0.
    n = (a * a + b * b) ** 0.5
    px, py = -a * e / (n * n), -b * e / (n * n)
    dx, dy = -b / n, a / n
    ox, oy = a / n, b / n
    side = Polygon([(px - big * dx, py - big * dy), (px + big * dx, py + big * dy),
                    (px + big * dx + big * ox, py + big * dy + big * oy), (px - big * dx + big * ox, py - big * dy + big * oy)])
    print("%.6f" % Polygon(pts).intersection(side).area)
)";

// Sums the cross products of neighbouring corners, wrapping from the last to the first, and halves
// the result. The absolute value makes the winding irrelevant. Only x and y count, which suits the
// clip test, whose polygons all lie at z = 0.
double DebugShoelace(const TArray<GrVec3>& points) {
    double area = 0;
    for (uint32_t i = 0; i < points.Count(); ++i) {
        const GrVec3& p = points[i];
        const GrVec3& q = points[(i + 1) % points.Count()];
        area += double(p.x) * q.y - double(q.x) * p.y;
    }
    return std::fabs(area) / 2;
}

}  // namespace

// Clips 60 regular polygons of 3 to 8 corners with random lines and compares the remaining areas
// with shapely's. Comparing areas leaves open where each side starts its corner list and whether
// it repeats a point. The fixed seed gives the same cases on every run.
TEST(MdlDebugClip, ClippedConvexPolygonsHaveShapelysAreas) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::ostringstream input;
    std::vector<double> ours;
    for (int c = 0; c < 60; ++c) {
        uint32_t k = 3 + uint32_t(c % 6);
        float radius = 50.0f + 40.0f * unit(random), cx = 30.0f * unit(random), cy = 30.0f * unit(random);
        TArray<GrVec3> points;
        input << k;
        for (uint32_t i = 0; i < k; ++i) {
            float angle = 6.2831853f * float(i) / float(k);
            GrVec3 p = {cx + radius * std::cos(angle), cy + radius * std::sin(angle), 0.0f};
            points.Add(p);
            input << ' ' << p.x << ' ' << p.y;
        }
        // With a z factor of 0 the plane is an upright wall over a line in the xy plane, so the
        // script needs only the other three numbers. The normal is not of unit length, which does
        // not move the cut.
        float plane[4] = {unit(random), unit(random), 0.0f, 40.0f * unit(random)};
        input << ' ' << plane[0] << ' ' << plane[1] << ' ' << plane[3] << '\n';
        MdlClipPolygon(&points, plane);
        // A polygon cut away completely counts as area 0, the same as shapely's empty
        // intersection.
        ours.push_back(points.Count() ? DebugShoelace(points) : 0.0);
    }
    // All cases go through a single run of the script, one per line, and the answers come back in
    // the same order.
    LinuxResult result =
        LinuxRun({"python3", "python3-shapely"}, "/usr/bin/python3 -c " + LinuxQuote(DEBUG_CLIP_SCRIPT), input.str());
    ASSERT_EQ(0, result.exitCode) << result.err;
    std::istringstream lines(result.out);
    for (size_t c = 0; c < ours.size(); ++c) {
        // If the output ends early the value stays -1, which is too far from any area to pass.
        double theirs = -1;
        lines >> theirs;
        // The script sees coordinates written with six significant digits and the clipping works
        // in floats, so the allowance grows with the size: an area of 10000 may differ by 1.05.
        EXPECT_NEAR(theirs, ours[c], 0.05 + 1e-4 * theirs) << c;
    }
}

TEST(MdlDebugClip, PlanesWithEveryPointOnOneSide) {
    TArray<GrVec3> points;
    for (GrVec3 p : {GrVec3{0, 0, 0}, GrVec3{1, 0, 0}, GrVec3{0, 1, 0}})
        points.Add(p);
    // The plane value is x + 5, at least 5 for these points, so nothing is cut. With keepNone it
    // is x - 5, at most -4, and the polygon is emptied. The second call relies on the first
    // leaving the points alone.
    const float keepAll[4] = {1, 0, 0, 5};
    MdlClipPolygon(&points, keepAll);
    EXPECT_EQ(3u, points.Count());
    const float keepNone[4] = {1, 0, 0, -5};
    MdlClipPolygon(&points, keepNone);
    EXPECT_EQ(0u, points.Count());
}

class MdlDebugWorld : public MdlTestWorld {
protected:
    void TearDown() override {
        ModelShutdown();
        MdlRecordTestDestroyUnusedAll();
        MdlTestWorld::TearDown();
    }
};

TEST_F(MdlDebugWorld, PlaneSetsBoundTheirConvexBodies) {
    struct {
        const char* name;
        std::vector<std::array<float, 4>> planes;
        // Counted per face, since faces share no vertices. The wedge keeps two whole sides, two
        // triangles and the slanted cut: 4 + 4 + 3 + 3 + 4 = 18. The sides at x = 1 and y = 1
        // touch the cut only along an edge and drop out.
        uint32_t vertices;
    } cases[] = {
        {"one plane: a square", {{0, 0, 1, -10}}, 4},
        {"a cube: six squares", {{1, 0, 0, -1}, {-1, 0, 0, -1}, {0, 1, 0, -1}, {0, -1, 0, -1}, {0, 0, 1, -1}, {0, 0, -1, -1}}, 24},
        {"a wedge cut from the cube", {{1, 0, 0, -1}, {-1, 0, 0, -1}, {0, 1, 0, -1}, {0, -1, 0, -1}, {0, 0, 1, -1},
                                       {0, 0, -1, -1}, {0.70710678f, 0.70710678f, 0, 0}}, 18},
        {"a plane without unit normal is left out", {{0, 0, 2, -10}}, 0},
    };
    for (const auto& c : cases) {
        HGrGeoset geoset = MdlPlaneSetGeoset(uint32_t(c.planes.size()), reinterpret_cast<const float(*)[4]>(c.planes.data()));
        // A null geoset counts as 0 vertices, which is what the plane without a unit normal should
        // give.
        uint32_t vertices = geoset ? IGrGeosetGetVertexCount(IGrGeosetGet(geoset)) : 0;
        EXPECT_EQ(c.vertices, vertices) << c.name;
        HandleCloseSafe(geoset);
    }
}

// The model has lights, cylinders and a sound effect but no sight planes, collision or paths, so
// it covers views that show something, known views that stay empty and types that are refused.
TEST_F(MdlDebugWorld, ViewsAreMadeOfWhatTheModelHas) {
    Put(851, 0, MdlTestWrite(R"({"geometry": {"lights": 1,
        "geosets": [{"positions": [[0,0,0],[10,0,0],[0,10,0]], "indices": [0,1,2]}]},
      "skeleton": {"cylinders": [[0, 10, 100, 0]], "sequences": [{"key": 5, "start": 0, "end": 10000}],
                   "sounds": {"effects": [[0, 3552441033, 0, 0, 0.0, 1, 2, 3]], "records": 1}},
      "soundPaths": ["s.wav"]})"));
    const float origin[3] = {0, 0, 0};
    HModel model = ModelCreate(IdName(851).c_str(), origin, MODEL_CREATE_NO_AMBIENT_SOUNDS, nullptr);
    CMdlInstance* instance = MdlInstanceGet(model);
    ASSERT_EQ(1u, instance->m_skel->m_soundEffectCount);
    struct {
        uint32_t type;
        bool shown;
        bool known;
    } cases[] = {{7, true, true}, {8, true, true}, {9, true, true}, {10, true, true}, {1, false, true},
                 {2, false, true}, {4, false, true}, {11, false, false}, {0, false, false}};
    for (const auto& c : cases) {
        // Clears the view the previous round chose, since MdlEffectModelBuild requires an empty
        // handle.
        ModelSetEffectModel(model, 0);
        EXPECT_EQ(c.known, MdlEffectModelBuild(instance, c.type)) << c.type;
        EXPECT_EQ(c.shown, instance->m_grEffectModel != nullptr) << c.type;
        // This model was built directly, with the stored type still 0, so ModelSetEffectModel
        // would not close it; the test has to.
        HandleCloseSafe(instance->m_grEffectModel);
        instance->m_grEffectModel = nullptr;
        // The same type once more through the public call, which gives no result, so only the
        // model itself is checked.
        ModelSetEffectModel(model, c.type);
        EXPECT_EQ(c.shown, instance->m_grEffectModel != nullptr) << c.type;
    }
    HandleClose(model);
}

TEST_F(MdlDebugWorld, VertexViewsDrawAFrameLinePerVertexDirectionAndColourByBoneCount) {
    // Three vertices with normals: one line each; positions only would take the default normal.
    Put(852, 0, MdlTestWrite(R"({"geometry": {
        "geosets": [{"positions": [[0,0,0],[10,0,0],[0,10,0]], "normals": [[0,0,1],[0,0,1],[0,0,1]],
                     "indices": [0,1,2]}]},
      "skeleton": {"sequences": [{"key": 5, "start": 0, "end": 10000}]}})"));
    const float origin[3] = {0, 0, 0};
    HModel model = ModelCreate(IdName(852).c_str(), origin, 0, nullptr);
    CMdlInstance* instance = MdlInstanceGet(model);
    HGrGeoset frames = MdlVertexFrameGeoset(instance->m_geom, 0);
    ASSERT_TRUE(frames);
    // Three vertices with one line each, and two ends per line, make 6.
    EXPECT_EQ(6u, IGrGeosetGetVertexCount(IGrGeosetGet(frames)));
    HandleClose(frames);
    HGrGeoset groups = MdlVertexGroupGeoset(instance->m_geom, 0);
    ASSERT_TRUE(groups);
    // The group view keeps one vertex for each of the mesh's own, so there are 3.
    EXPECT_EQ(3u, IGrGeosetGetVertexCount(IGrGeosetGet(groups)));
    HandleClose(groups);
    // Type 5 is the vertex frame view. It needs the built render model, so this also shows that
    // the model was built when it was created.
    ModelSetEffectModel(model, 5);
    ASSERT_TRUE(instance->m_grEffectModel);
    EXPECT_TRUE(instance->m_state & MDL_STATE_VIEW_BONES);
    HandleClose(model);
}

// The eye's lift above the terrain against a numpy brute force over every face, edge and corner of
// seeded random height grids (tools/gmcam/camref.py), the terrain clearance's edges, and seeded
// mutations of terrain profiles and height grids that must neither crash, hang nor assert.
#include "ui/game/gmcamterrain.h"

#include <cmath>
#include <cstring>
#include <sstream>

#include "engine/map/terrain/terrainupdate.h"
#include "testkit/fuzz.h"
#include "ui/game/gmcam_test.h"
#include "ui/game/gmcamsolve.h"

namespace {

const float LIFT_RADIUS = 50.0f;

struct TerrainLcg {
    uint32_t state;
    float Next(float lo, float hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(state >> 8) / float(1 << 24);
    }
};

float FloatAt(const uint8_t* data, size_t index) {
    float value;
    std::memcpy(&value, data + 4 * index, 4);
    return value;
}

std::string FloatBytes(std::initializer_list<float> values) {
    std::string bytes;
    for (float value : values)
        bytes.append(reinterpret_cast<const char*>(&value), 4);
    return bytes;
}

}  // namespace

TEST_F(GmCamTerrainTest, TheLiftMatchesABruteForceOverEveryTriangle) {
    const MapRect rect = m_terrain->worldRect;
    const uint32_t columns = m_terrain->dims[0], rows = m_terrain->dims[1];
    // Gentle hills, rough ground and cliffs.
    for (float spread : {40.0f, 300.0f, 1500.0f}) {
        TerrainLcg random = {uint32_t(spread)};
        std::ostringstream input;
        input.precision(9);
        input << columns << " " << rows << " " << rect.x0 << " " << rect.y1 << " " << LIFT_RADIUS << "\n";
        for (uint32_t y = 0; y <= rows; ++y)
            for (uint32_t x = 0; x <= columns; ++x) {
                SetHeight(x, y, random.Next(-spread, spread));
                input << Height(x, y) << " ";
            }
        HeightsSet();
        std::vector<Vec3> points;
        for (int i = 0; i < 60; ++i)
            points.push_back({random.Next(rect.x0, rect.x1), random.Next(rect.y0, rect.y1),
                              random.Next(-2 * spread, spread)});
        // The map's corners and edges, where the cells run out.
        points.push_back({rect.x0, rect.y1 - 1, 0});
        points.push_back({rect.x1 - 1, rect.y0, 0});
        points.push_back({rect.x0 + 20, rect.y0 + 30, 0});
        for (const Vec3& p : points)
            input << p.x << " " << p.y << " " << p.z << "\n";
        const std::vector<double> expected = GmCamReference("lift", input.str());
        ASSERT_EQ(expected.size(), points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            const Vec3 lifted = GmCamLiftAboveTerrain(points[i], LIFT_RADIUS);
            EXPECT_EQ(lifted.x, points[i].x);
            EXPECT_EQ(lifted.y, points[i].y);
            EXPECT_NEAR(lifted.z, expected[i], 0.01) << spread << " " << points[i].x << " " << points[i].y;
        }
    }
}

TEST_F(GmCamTerrainTest, TheLiftKeepsFiftyAboveTheGroundAndLeavesWhatItNeverTouches) {
    const MapRect rect = m_terrain->worldRect;
    const float x = (rect.x0 + rect.x1) / 2, y = (rect.y0 + rect.y1) / 2;
    // The default terrain is level at -100.
    const struct {
        Vec3 point;
        float z;
    } cases[] = {
        {{x, y, -1000}, -1000},            // far above the ground
        {{x, y, -151}, -151},              // just clear
        {{x, y, 0}, -150},                 // in the ground: 50 above it
        {{rect.x1 + 10, y, 0}, 0},         // off the map
        {{x, rect.y1, 0}, 0},              // on the far edge, which is outside
        {{x, NAN, 0}, 0},
    };
    for (const auto& c : cases) {
        const Vec3 lifted = GmCamLiftAboveTerrain(c.point, LIFT_RADIUS);
        EXPECT_NEAR(lifted.z, c.z, 0.01) << c.point.x << " " << c.point.y << " " << c.point.z;
    }
}

TEST(GmCamProfile, AProfileWhoseDistancesStopGrowingAtTheCircleKeepsTheSlopeFoundSoFar) {
    // The camera's circle (radius 100) is reached at a point nearer to the target than the one
    // before it: two cell crossings rounded out of order.
    const Vec3 target = {0, 0, 0};
    const Vec3 backward[] = {{0, 0, 0}, {90, 0, 0}, {85, 0, -5000}, {120, 0, 0}};
    EXPECT_FLOAT_EQ(GmCamProfileSlope(backward, 4, 0, 100, target), -0.4f);
    // A target that is no number gives no distances at all.
    const Vec3 nowhere = {NAN, 0, 0};
    EXPECT_EQ(GmCamProfileSlope(backward, 4, 0.25f, 100, nowhere), 0.25f);
}

TEST(GmCamProfile, GroundNearerThan25NeverLowersTheSlope) {
    const Vec3 target = {0, 0, 0};
    // A bump 54 high (margin included) at 10, level ground at 50: only the ground counts.
    const Vec3 bump[] = {{0, 0, 0}, {10, 0, -50}, {50, 0, 0}};
    EXPECT_EQ(GmCamProfileSlope(bump, 3, -1, 100, target), -1.0f);
    // The same bump at 30 lowers it to its own slope.
    const Vec3 farther[] = {{0, 0, 0}, {30, 0, -50}, {50, 0, 0}};
    EXPECT_NEAR(GmCamProfileSlope(farther, 3, -1, 100, target), (-50 - 12) / 30.0f, 1e-5f);
    // Crossing the circle under a slope line that runs above a terrain line from (0, 0) to
    // (200, 0): the slope that reaches the circle where the terrain line does.
    const Vec3 rising[] = {{0, 0, 0}, {200, 0, -200}};
    const float slope = GmCamProfileSlope(rising, 2, 0.5f, 100, target);
    // h = z - 40 r / R: the terrain line is h = -1.4 r, which meets the circle at slope -1.4.
    EXPECT_NEAR(slope, -1.4f, 1e-4f);
}

TEST_F(GmCamTerrainTest, ClearanceLeavesThePitchWithoutADirectionOrWhenSwitchedOff) {
    GmCamView* view = View();
    const MapRect rect = m_terrain->worldRect;
    const Vec3 target = {rect.x0 + 1000, rect.y0 + 1000, -150};
    // A wall 2000 high on the eye's side, from 100 behind the target on.
    for (uint32_t x = 0; rect.x0 + 96 * float(x) < target.x - 100; ++x)
        for (uint32_t y = 0; y <= m_terrain->dims[1]; ++y)
            SetHeight(x, y, -2000);
    HeightsSet();
    // The profile is the drawn surface's: the chunks about the camera are built first.
    TerrainUpdate(m_terrain, {target.x, target.y, -1000}, target, false);
    for (int guard = 0; m_terrain->tasks.total && guard < 100000; ++guard)
        TerrainRunTasks(&m_terrain->update, m_terrain, 5000);
    EXPECT_EQ(GmCamClearancePitch(view, {0, 0}, 0.1f, 400, target), 0.1f);
    view->m_flags |= GM_CAM_VIEW_NO_CLEARANCE;
    EXPECT_EQ(GmCamClearancePitch(view, {1, 0}, 0.1f, 400, target), 0.1f);
    view->m_flags &= ~GM_CAM_VIEW_NO_CLEARANCE;
    // A wall of 2000 behind the target raises the eye over it.
    EXPECT_GT(GmCamClearancePitch(view, {1, 0}, 0.1f, 400, target), 0.5f);
}

TEST_F(GmCamTerrainTest, MutatedProfilesAndGridsNeitherCrashNorAssert) {
    // Profiles: target, slope, distance, then points.
    const std::string profile = FloatBytes({0, 0, 0, 0, 400, 0, 0, 0, 100, 0, -50, 300, 10, -20, 390, 0, 30, 500, 0, 0});
    TestFuzz({profile}, 0x6D3A, 4000, [](const uint8_t* data, size_t bytes) {
        const size_t floats = bytes / 4;
        if (floats < 11)
            return;
        std::vector<Vec3> points;
        for (size_t i = 5; i + 3 <= floats; i += 3)
            points.push_back({FloatAt(data, i), FloatAt(data, i + 1), FloatAt(data, i + 2)});
        const Vec3 target = {FloatAt(data, 0), FloatAt(data, 1), FloatAt(data, 2)};
        GmCamProfileSlope(points.data(), uint32_t(points.size()), FloatAt(data, 3), FloatAt(data, 4), target);
    });
    // Grids: 8 x 8 heights about a point, which is then lifted and looked at by the solver. A map
    // file's heights are decoded from integers: they are finite, of any size.
    const MapRect rect = m_terrain->worldRect;
    std::string grid = FloatBytes({0.3f, 0.6f, -300});
    for (int i = 0; i < 64; ++i)
        grid += FloatBytes({float((i * 37) % 11) * 40 - 200});
    TestFuzz({grid}, 0x6D3B, 150, [&](const uint8_t* data, size_t bytes) {
        if (bytes < 4 * 67)
            return;
        const float fx = std::fabs(std::fmod(FloatAt(data, 0), 1.0f)), fy = std::fabs(std::fmod(FloatAt(data, 1), 1.0f));
        const Vec3 point = {rect.x0 + (std::isfinite(fx) ? fx : 0.5f) * (rect.x1 - rect.x0),
                            rect.y0 + (std::isfinite(fy) ? fy : 0.5f) * (rect.y1 - rect.y0), FloatAt(data, 2)};
        const uint32_t cx = std::min(uint32_t((point.x - rect.x0) / 96), m_terrain->dims[0] - 4);
        const uint32_t cy = std::min(uint32_t((rect.y1 - point.y) / 96), m_terrain->dims[1] - 4);
        for (uint32_t i = 0; i < 64; ++i) {
            const float height = FloatAt(data, 3 + i);
            SetHeight(std::max(cx, 4u) - 4 + i % 8, std::max(cy, 4u) - 4 + i / 8, std::isfinite(height) ? height : 0);
        }
        HeightsSet();
        GmCamLiftAboveTerrain(point, LIFT_RADIUS);
        GmCamView* view = View();
        view->m_targetPitch = 0.2f;
        GmCamSolve(view, 0.05f, 6.0f, point, {1, 0}, 1.0f);
    });
}

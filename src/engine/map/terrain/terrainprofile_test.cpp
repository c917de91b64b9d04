// Queries of the drawn surface: the mesh altitude against the full-resolution one, and line
// profiles that follow the meshes across chunks.
#include "engine/map/terrain/terrainquery.h"

#include "engine/map/terrain/mapgrid.h"
#include "engine/map/terrain/terrainupdate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

// Each test calls Make with its own height function. Up is negative z, so lower values mean higher
// ground.
class TerrainProfileTest : public ::testing::Test {
protected:
    // Make changes the global texture quality preference; it is set to 2 here so the change does
    // not carry over into other tests.
    void TearDown() override {
        TerrainDestroy(m_terrain);
        TerrainSetPref(TERRAIN_PREF_TEX_QUALITY, 2);
    }

    // A 4 x 3 chunk terrain whose heights are height(x, y) of the vertex, its chunks built around
    // a camera over chunk (1, 1).
    template <typename Height>
    void Make(Height height, bool build = true) {
        TerrainSetPref(TERRAIN_PREF_TEX_QUALITY, 1);
        m_terrain = TerrainNew({0, -3072.0f * 3, 3072.0f * 4, 0}, 0);
        MapGrid* grid = &m_terrain->mapMgr.heights;
        // The bounds are inclusive because the grid has one more vertex than tiles in each
        // direction.
        for (uint32_t y = 0; y <= grid->dims[1]; ++y) {
            for (uint32_t x = 0; x <= grid->dims[0]; ++x) {
                const float h = height(x, y);
                std::memcpy(MapGridElement(grid, x, y), &h, sizeof(h));
            }
        }
        // The heights were written straight into the grid, so the bounds have to be computed from
        // them before the terrain is updated.
        HeightGridComputeAllBounds(&m_terrain->mapMgr);
        // Without the update no chunk gets built, which is the state the unbuilt ground test
        // needs.
        if (!build)
            return;
        // The middle of chunk (1, 1) is at 1.5 * 3072 = 4608 on both axes, with y counted
        // downward.
        TerrainUpdate(m_terrain, {4608.0f, -4608.0f, -2000.0f}, {0, 0, 0}, false);
        // Runs until no task is left; the guard ends the loop if the queue never empties.
        for (int guard = 0; m_terrain->tasks.total && guard < 100000; ++guard)
            TerrainRunTasks(&m_terrain->update, m_terrain, 5000);
    }

    Terrain* m_terrain = nullptr;
};

}  // namespace

TEST_F(TerrainProfileTest, MeshAltitudeOnFullDetailEqualsTheFullResolutionOne) {
    Make([](uint32_t x, uint32_t y) { return -200.0f * std::sin(float(x) * 0.3f) * std::cos(float(y) * 0.2f); });
    std::mt19937 random(9);
    // Centres keep 300 units from the sides of chunk (1, 1) and radii stay below 250, so each disc
    // lies within that one chunk under the camera.
    std::uniform_real_distribution<float> inside(3072.0f + 300.0f, 6144.0f - 300.0f), radius(0, 250.0f);
    for (int i = 0; i < 50; ++i) {
        const TerrainDisc disc = {inside(random), -inside(random), radius(random)};
        float mesh = 0, full = 0;
        EXPECT_EQ(1, TerrainQueryMeshAltitude(m_terrain, disc, &mesh));
        EXPECT_EQ(1, TerrainQueryAltitude(m_terrain, disc, &full, nullptr));
        EXPECT_NEAR(full, mesh, 0.01f) << disc.x << " " << disc.y << " " << disc.radius;
    }
}

TEST_F(TerrainProfileTest, MeshAltitudeOnLevelGroundIsItsHeight) {
    Make([](uint32_t, uint32_t) { return -70.0f; });
    // A point, a disc reaching past the right and bottom edges, and one spanning many chunks. All
    // vertices share one height, so the result can be compared exactly.
    for (const TerrainDisc& disc : {TerrainDisc{100.0f, -100.0f, 0}, TerrainDisc{11000.0f, -8000.0f, 2000.0f},
                                    TerrainDisc{5000.0f, -5000.0f, 5000.0f}}) {
        float z = 0;
        EXPECT_EQ(1, TerrainQueryMeshAltitude(m_terrain, disc, &z));
        EXPECT_EQ(-70.0f, z);
    }
    // Starts at 1 to show that a query off the terrain writes 0 and does not leave the value
    // alone.
    float z = 1;
    EXPECT_EQ(0, TerrainQueryMeshAltitude(m_terrain, {-9000.0f, 0, 10.0f}, &z));
    EXPECT_EQ(0.0f, z);
}

// On a plane every triangle lies in it: each profile vertex is on the segment, in order, at the
// plane's height, including where the segment enters chunks away from its start.
TEST_F(TerrainProfileTest, ProfilesFollowThePlaneAcrossChunks) {
    Make([](uint32_t x, uint32_t y) { return -0.5f * float(x) + 0.25f * float(y); });
    // The second case runs towards smaller x, and the third starts and ends outside the terrain,
    // which spans 0 to 12288 in x.
    const struct {
        Vec3 a, b;
    } cases[] = {
        {{500.0f, -700.0f, 0}, {11500.0f, -8600.0f, 0}},
        {{12000.0f, -100.0f, 0}, {200.0f, -9000.0f, 0}},
        {{-2000.0f, -4000.0f, 0}, {14000.0f, -4500.0f, 0}},
    };
    for (const auto& c : cases) {
        TArray<Vec3> line;
        EXPECT_EQ(1, TerrainQueryLine(m_terrain, c.a, c.b, &line));
        ASSERT_GT(line.Count(), 40u);
        const float dx = c.b.x - c.a.x, dy = c.b.y - c.a.y, length = std::sqrt(dx * dx + dy * dy);
        float previous = -1;
        for (uint32_t i = 0; i < line.Count(); ++i) {
            const Vec3& v = line[i];
            // Distance along the segment and, below, sideways from it. The former may fall back by
            // 0.01 at most, which allows for rounding where one chunk's part ends and the next
            // begins.
            const float along = ((v.x - c.a.x) * dx + (v.y - c.a.y) * dy) / length;
            const float off = ((v.x - c.a.x) * dy - (v.y - c.a.y) * dx) / length;
            EXPECT_NEAR(0.0f, off, 0.05f) << i;
            EXPECT_GE(along, previous - 0.01f) << i;
            previous = along;
            // A start off the terrain stands at z = 0; the rest lies on the ground.
            if (v.x >= 0 && v.x <= 12288.0f) {
                // The height function in world units, with vertices 96 apart and rows growing as y
                // falls. At (960, -960), column 10 and row 10, both forms give -2.5.
                EXPECT_NEAR(-0.5f * v.x / 96.0f - 0.25f * v.y / 96.0f, v.z, 0.02f) << i;
            }
        }
        // A segment leaving the terrain stops at the right edge, so the third case ends at 12288
        // and not at 14000.
        EXPECT_NEAR(std::min(c.b.x, 12288.0f), line[line.Count() - 1].x, 0.01f);
    }
}

TEST_F(TerrainProfileTest, UnbuiltGroundGivesTheStraightLine) {
    Make([](uint32_t, uint32_t) { return -70.0f; }, false);
    TArray<Vec3> line;
    // The ray does cross the grid, so the result is 1 although no chunk supplies a vertex. The z
    // of 0 checked below shows that the ground height of -70 is not used.
    EXPECT_EQ(1, TerrainQueryLine(m_terrain, {100.0f, -100.0f, 0}, {9000.0f, -5000.0f, 0}, &line));
    ASSERT_EQ(2u, line.Count());
    EXPECT_EQ(100.0f, line[0].x);
    EXPECT_EQ(0.0f, line[0].z);
    EXPECT_EQ(9000.0f, line[1].x);
    line.SetCount(0);
    // This segment lies above and left of the terrain and misses the grid, yet still yields its
    // two end points.
    EXPECT_EQ(0, TerrainQueryLine(m_terrain, {-5000.0f, 100.0f, 0}, {-4000.0f, 100.0f, 0}, &line));
    EXPECT_EQ(2u, line.Count());
}

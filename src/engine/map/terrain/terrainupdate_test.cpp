// The terrain's frame driver: the camera step's boost, the live range and its moves, the budget
// of the task steps, and whole runs whose chunk meshes must meet without cracks.
#include "engine/map/terrain/terrainupdate.h"

#include "engine/map/terrain/chunklod.h"
#include "engine/map/terrain/mapgrid.h"
#include "engine/map/terrain/terraintasks.h"
#include "testkit/death.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

// Drives a whole terrain through its public calls and single task steps, then inspects the chunk
// store, the task queues and the emitted meshes. Tests build their map through the fixture, place
// a camera with the update call, and where finished chunks matter they drain the queues before
// looking. The mesh tests turn chunk triangles into grid points shared by the whole map, so that
// vertices of neighbouring chunks can be compared directly. The fixture owns one terrain at a
// time, so a test that loops over cases destroys it and nulls the pointer before making the next.
// Detail, level-of-detail scale and texture quality outlive a terrain, so they are put back after
// each test.
class TerrainUpdateTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (m_terrain)
            TerrainDestroy(m_terrain);
        TerrainSetDetail(1);
        TerrainSetLodScale(nullptr, 1.0f);
        TerrainSetPref(TERRAIN_PREF_TEX_QUALITY, 2);
    }

    // A terrain of cx x cy chunks with its top-left corner at the origin; heights -100, or random
    // ground when `seed` is given.
    Terrain* Make(uint32_t cx, uint32_t cy, uint32_t quality, uint32_t seed = 0) {
        TerrainSetPref(TERRAIN_PREF_TEX_QUALITY, quality);
        m_terrain = TerrainNew({0, -3072.0f * float(cy), 3072.0f * float(cx), 0}, 0);
        if (seed) {
            std::mt19937 random(seed);
            std::uniform_real_distribution<float> bump(-60.0f, 60.0f);
            // Both loops include the end index, so the points on the far right and bottom edges
            // get heights too.
            MapGrid* heights = &m_terrain->mapMgr.heights;
            for (uint32_t y = 0; y <= heights->dims[1]; ++y) {
                for (uint32_t x = 0; x <= heights->dims[0]; ++x) {
                    // Hills of several sizes so that boxes of every size are chosen somewhere.
                    const float h = -400.0f * std::sin(float(x) * 0.05f) * std::cos(float(y) * 0.03f) +
                                    (x % 7 < 2 ? bump(random) : 0.0f);
                    std::memcpy(MapGridElement(heights, x, y), &h, sizeof(h));
                }
            }
            // The heights were written straight into the grid, so the bounds derived from them
            // must be recomputed before any chunk is built from them.
            HeightGridComputeAllBounds(&m_terrain->mapMgr);
        }
        return m_terrain;
    }

    // The eye above the centre of chunk (cx, cy).
    static Vec3 Over(float cx, float cy) { return {3072.0f * cx + 1536.0f, -3072.0f * cy - 1536.0f, -3000.0f}; }

    // Runs until nothing is pending, then once more so that the last generation is installed.
    void RunAll(uint32_t budgetValue) {
        // The guard turns a queue that never drains into a failed assertion instead of a hang.
        // ASSERT_EQ returns from this helper only, so the calling test still runs on after a
        // failure.
        TerrainUpdateState* update = &m_terrain->update;
        for (int guard = 0; m_terrain->tasks.total && guard < 100000; ++guard)
            TerrainRunTasks(update, m_terrain, budgetValue);
        ASSERT_EQ(0u, m_terrain->tasks.total);
        // With the dirty flag cleared, the last call starts with neither pending tasks nor an
        // outstanding level-of-detail request.
        update->flags &= ~TERRAIN_UPDATE_LOD_DIRTY;
        TerrainRunTasks(update, m_terrain, budgetValue);
    }

    // A slot of the store's grid is null while its chunk is not live, so counting the non-null
    // slots gives the live chunks.
    uint32_t LiveChunks() const {
        uint32_t n = 0;
        for (uint32_t i = 0; i < m_terrain->chunkStore.grid.Count(); ++i)
            n += m_terrain->chunkStore.grid[i] != nullptr;
        return n;
    }

    Terrain* m_terrain = nullptr;
};

// A point is x, then y, counted over the whole map. With 32 cells to a chunk, column 32 of chunk 0
// and column 0 of chunk 1 are both x = 32, so a shared border point compares equal from either
// side.
typedef std::pair<uint32_t, uint32_t> GridPoint;

// The chunk's mesh as triangles of global grid points.
std::vector<GridPoint> ChunkMesh(const TerrainChunk* chunk) {
    // The table maps a position to a vertex index; `at` is its inverse, taking an emitted index
    // back to its grid point.
    const ChunkTriTables& tri = ChunkTriTablesGet();
    std::vector<GridPoint> at(CHUNK_TRI_VERTICES);
    for (uint32_t y = 0; y <= CHUNK_SIZE; ++y)
        for (uint32_t x = 0; x <= CHUNK_SIZE; ++x)
            at[tri.vertexIndex[y][x]] = {CHUNK_SIZE * chunk->x + x, CHUNK_SIZE * chunk->y + y};
    std::vector<GridPoint> mesh;
    // Holds the indices of one box at a time and is overwritten by the next. 2048 triangles is a
    // full-detail chunk of 32 x 32 cells with two triangles each, so a single box fits.
    static uint16_t indices[3 * 2048];
    const ChunkChain& chain = chunk->indexBox->chain;
    for (uint32_t i = 0; i < chain.count; ++i) {
        // The returned count is in indices, not triangles, so each run of three points in the mesh
        // is one triangle.
        const uint32_t n = ChunkEmitBoxTriangles(chunk, ChainGet(&chain, i), indices);
        for (uint32_t k = 0; k < n; ++k)
            mesh.push_back(at[indices[k]]);
    }
    return mesh;
}

// The cross product of two edges, whose sign depends on the winding. Widening to 64 bits first
// keeps the unsigned coordinates from wrapping when an edge runs left or up. The corners (0,0),
// (32,0), (0,32) give 32 * 32 - 0 * 0 = 1024.
int64_t TwiceArea(const GridPoint* t) {
    const int64_t ax = t[1].first - int64_t(t[0].first), ay = t[1].second - int64_t(t[0].second);
    const int64_t bx = t[2].first - int64_t(t[0].first), by = t[2].second - int64_t(t[0].second);
    return ax * by - ay * bx;
}

}  // namespace

// The boost of a jump is kept until a task run spends it. If the first update runs no tasks, a
// later small move still finds 5000; if it does run them, the same move gets the idle boost of 3.
TEST_F(TerrainUpdateTest, TheFirstUpdateIsAJumpAndASkippedJumpCarriesOver) {
    const struct {
        bool firstRuns;
        uint32_t boostAfterSmallMove;
    } cases[] = {{false, TERRAIN_BOOST_JUMP}, {true, TERRAIN_BOOST_IDLE}};
    for (const auto& c : cases) {
        Make(2, 2, 1);
        TerrainUpdate(m_terrain, Over(0, 0), Over(0, 0), c.firstRuns);
        if (!c.firstRuns) {
            EXPECT_EQ(TERRAIN_BOOST_JUMP, m_terrain->update.boost);
        }
        Vec3 eye = Over(0, 0);
        // Ten units is tiny beside a chunk's 3072, so the camera stays in the same chunk and this
        // does not count as a jump.
        eye.x += 10.0f;
        TerrainUpdate(m_terrain, eye, eye, false);
        EXPECT_EQ(c.boostAfterSmallMove, m_terrain->update.boost) << c.firstRuns;
        TerrainDestroy(m_terrain);
        m_terrain = nullptr;
    }
}

// The width is twice the half-width plus the camera's own chunk. Detail 1 gives 2 * 8 + 1 = 17,
// and 0 behaves the same; detail 2 would give a half-width of 16 and detail 3 one of 24, and both
// are cut to 12, hence 25.
TEST_F(TerrainUpdateTest, TheRangeHalfWidthIsTheRadiusTimesTheDetailAtMostTwelve) {
    const struct {
        uint32_t detail;
        uint32_t width;
    } cases[] = {{0, 17}, {1, 17}, {2, 25}, {3, 25}};
    for (const auto& c : cases) {
        TerrainSetDetail(c.detail);
        // On 40 x 40 chunks the widest range around chunk 20 runs from 8 to 33, so the map's edges
        // never clip it and the widths can be compared exactly.
        Make(40, 40, 1);
        TerrainUpdate(m_terrain, Over(20, 20), Over(20, 20), false);
        const uint32_t* range = m_terrain->update.range;
        EXPECT_EQ(c.width, range[2] - range[0]) << c.detail;
        EXPECT_EQ(c.width, range[3] - range[1]) << c.detail;
        EXPECT_EQ(c.width * c.width, LiveChunks());
        TerrainDestroy(m_terrain);
        m_terrain = nullptr;
    }
}

// The eye is more than 300000 chunks off the map. The range must then collapse to all zeros, and
// although tasks are allowed to run, no chunk is created and nothing is queued.
TEST_F(TerrainUpdateTest, ACameraFarOutsideBuildsNothing) {
    Make(4, 4, 1);
    TerrainUpdate(m_terrain, {-1.0e9f, 1.0e9f, 0}, {0, 0, 0}, true);
    const uint32_t zero[4] = {0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(zero, m_terrain->update.range, sizeof(zero)));
    EXPECT_EQ(0u, LiveChunks());
    EXPECT_EQ(0u, m_terrain->tasks.total);
}

// With a half-width of 8, a camera in column 10 keeps columns 2 to 18. One step right makes that 3
// to 19: column 2 goes, column 19 appears, and the count stays at 289. The step down does the same
// with rows 2 and 19.
TEST_F(TerrainUpdateTest, MovingOneChunkReleasesOneColumnAndQueuesOne) {
    Make(20, 20, 1);
    TerrainUpdate(m_terrain, Over(10, 10), Over(10, 10), false);
    EXPECT_EQ(17u * 17u, LiveChunks());
    EXPECT_NE(nullptr, ChunkStoreGet(&m_terrain->chunkStore, 2, 5));
    TerrainUpdate(m_terrain, Over(11, 10), Over(11, 10), false);
    EXPECT_EQ(17u * 17u, LiveChunks());
    EXPECT_EQ(nullptr, ChunkStoreGet(&m_terrain->chunkStore, 2, 5));
    EXPECT_NE(nullptr, ChunkStoreGet(&m_terrain->chunkStore, 19, 5));
    TerrainUpdate(m_terrain, Over(11, 11), Over(11, 11), false);
    EXPECT_EQ(nullptr, ChunkStoreGet(&m_terrain->chunkStore, 5, 2));
    EXPECT_NE(nullptr, ChunkStoreGet(&m_terrain->chunkStore, 5, 19));
}

// One unit short, the step must refuse and leave the budget untouched; with exactly its cost it
// runs and leaves 0. A step that did work before paying would fail the first half.
TEST_F(TerrainUpdateTest, ABuildStepPaysItsCostFirst) {
    Make(2, 2, 1);
    const uint32_t rect[4] = {0, 0, 1, 1};
    TerrainQueueRect(&m_terrain->update, m_terrain, rect, 0);
    // The returned key is not used; the call is made for its effect on the queues before a task
    // step is invoked directly rather than through a task run.
    TaskQueuesCurrentKey(&m_terrain->tasks);
    int32_t budget = TASK_COST_BUILD - 1;
    EXPECT_FALSE(TerrainTaskBuild(&m_terrain->update, m_terrain, &budget));
    EXPECT_EQ(TASK_COST_BUILD - 1, budget);
    budget = TASK_COST_BUILD;
    EXPECT_TRUE(TerrainTaskBuild(&m_terrain->update, m_terrain, &budget));
    EXPECT_EQ(0, budget);
    EXPECT_TRUE(ChunkStoreGet(&m_terrain->chunkStore, 0, 0)->FlagTest(CHUNK_FLAG_BUILT | CHUNK_FLAG_MODELING));
}

// The build step leaves the first chunk's task part way through. Releasing that chunk must remove
// the task as well, or it would stay at the head of the queue for a chunk that is gone. The head
// must then be the second chunk's task, still at phase 0.
TEST_F(TerrainUpdateTest, ReleasingAChunkInModelingDropsItsBuildTask) {
    Make(2, 1, 1);
    const uint32_t rect[4] = {0, 0, 2, 1};
    TerrainQueueRect(&m_terrain->update, m_terrain, rect, 0);
    TaskQueuesCurrentKey(&m_terrain->tasks);
    int32_t budget = 1000;
    TerrainTaskBuild(&m_terrain->update, m_terrain, &budget);
    const uint32_t first[4] = {0, 0, 1, 1};
    TerrainReleaseRect(&m_terrain->update, m_terrain, first);
    TerrainTask* head = TaskQueuesHead(&m_terrain->tasks, TASK_BUILD);
    ASSERT_NE(nullptr, head);
    EXPECT_EQ(1u, head->x);
    EXPECT_EQ(0u, head->phase);
}

// Budget modes run from 0 to 2, so 3 must assert. A scale of 0.01 is raised to 0.1, which makes
// the reciprocal 10, and changing the scale also marks the terrain's levels of detail dirty.
TEST_F(TerrainUpdateTest, ControlsKeepTheirLimits) {
    Make(2, 2, 1);
    EXPECT_ASSERTION(TerrainSetBudget(m_terrain, 3), "budget < MAP_TERRAIN_BUDGETS");
    TerrainSetLodScale(m_terrain, 0.01f);
    EXPECT_NEAR(10.0f, TerrainLodScaleRecip(), 0.01f);
    EXPECT_TRUE(m_terrain->update.flags & TERRAIN_UPDATE_LOD_DIRTY);
    TerrainSetBudget(m_terrain, 2);
    EXPECT_EQ(5000000u, m_terrain->update.budgetValue);
}

// An ordinary task run must do nothing while updates are suspended, whereas completing a single
// chunk must still work and must leave the suspension in place afterwards.
TEST_F(TerrainUpdateTest, SuspendedUpdatesStillCompleteAChunk) {
    Make(3, 3, 1);
    TerrainUpdate(m_terrain, Over(1, 1), Over(1, 1), false);
    TerrainEnableUpdates(m_terrain, 0);
    TerrainRunTasks(&m_terrain->update, m_terrain, 0);
    TerrainChunk* chunk = ChunkStoreGet(&m_terrain->chunkStore, 2, 2);
    EXPECT_TRUE(chunk->FlagTest(CHUNK_FLAG_UNTRIANGULATED));
    // The first update was a jump and left a boost of 5000; lowering it to 3 keeps the chunk from
    // being finished on that large allowance.
    m_terrain->update.boost = TERRAIN_BOOST_IDLE;
    TerrainCompleteChunk(&m_terrain->update, m_terrain, chunk, 1);
    EXPECT_FALSE(chunk->FlagTest(CHUNK_FLAG_UNTRIANGULATED));
    EXPECT_TRUE(m_terrain->update.flags & TERRAIN_UPDATE_SUSPENDED);
}

// Level 0 under the camera is the finest mesh: 32 x 32 cells of two triangles each make 2048.
TEST_F(TerrainUpdateTest, AFullDetailChunkHas2048Triangles) {
    Make(3, 3, 1, 5);
    TerrainUpdate(m_terrain, Over(1, 1), Over(1, 1), false);
    RunAll(5000);
    const TerrainChunk* chunk = ChunkStoreGet(&m_terrain->chunkStore, 1, 1);
    EXPECT_EQ(0, chunk->lodLevel);
    EXPECT_EQ(2048u, chunk->triangleCount);
    EXPECT_NE(nullptr, chunk->model);
}

// Every chunk of a run is installed, its triangles cover it once, and no vertex of any chunk lies
// inside an edge of a triangle of it or of a neighbour: the meshes meet without cracks.
TEST_F(TerrainUpdateTest, FinishedChunksMeetWithoutCracks) {
    // The cases vary quality, camera position and budget together, so the same result is demanded
    // whether the work is cut into many small runs or done in large ones.
    const struct {
        uint32_t quality;
        float cameraX, cameraY;
        uint32_t budgetValue;
    } cases[] = {{1, 0.2f, 0.3f, 2}, {2, 2.5f, 3.0f, 7}, {3, 5.6f, 1.0f, 5000}};
    for (const auto& c : cases) {
        Make(7, 6, c.quality, 11);
        TerrainUpdate(m_terrain, Over(c.cameraX, c.cameraY), Over(0, 0), false);
        RunAll(c.budgetValue);
        std::set<GridPoint> used;
        std::vector<std::vector<GridPoint>> meshes;
        std::set<uint32_t> levels;
        for (uint32_t i = 0; i < m_terrain->chunkStore.grid.Count(); ++i) {
            const TerrainChunk* chunk = m_terrain->chunkStore.grid[i];
            // The map is small enough for the live range to cover it, so an empty slot is a
            // failure here.
            ASSERT_NE(nullptr, chunk);
            EXPECT_TRUE(ChunkIsBuilt(chunk));
            EXPECT_FALSE(chunk->FlagTest(CHUNK_FLAG_AWAITING_INSTALL | CHUNK_FLAG_UNTRIANGULATED));
            EXPECT_NE(nullptr, chunk->model);
            levels.insert(uint32_t(chunk->lodLevel));
            meshes.push_back(ChunkMesh(chunk));
            int64_t area = 0;
            // Absolute values are summed so that triangles of opposite winding cannot cancel out.
            // A chunk of 32 x 32 cells has twice-area 2048; a hole lowers the sum and an overlap
            // raises it.
            for (size_t t = 0; t < meshes.back().size(); t += 3)
                area += std::abs(TwiceArea(&meshes.back()[t]));
            EXPECT_EQ(2 * 32 * 32, area) << chunk->x << "," << chunk->y;
            used.insert(meshes.back().begin(), meshes.back().end());
        }
        // Cracks can open only where neighbouring meshes differ in density, so the check below
        // would prove little unless several levels occur.
        EXPECT_GE(levels.size(), 3u);
        uint32_t cracks = 0;
        // This needs a second pass, because `used` must already hold the vertices of all chunks,
        // including neighbours that come later in the grid.
        for (const auto& mesh : meshes) {
            for (size_t t = 0; t < mesh.size(); t += 3) {
                for (uint32_t k = 0; k < 3; ++k) {
                    const GridPoint a = mesh[t + k], b = mesh[t + (k + 1) % 3];
                    const int64_t dx = int64_t(b.first) - a.first, dy = int64_t(b.second) - a.second;
                    // The gcd is the number of equal steps between grid points along the edge.
                    // From (0,0) to (4,2) it is 2, so the only inner point is (2,1). Starting at 1
                    // and stopping before `steps` leaves out the edge's own ends, and a vertex
                    // found between them is a crack.
                    const int64_t steps = std::gcd(std::abs(dx), std::abs(dy));
                    for (int64_t s = 1; s < steps; ++s)
                        cracks += used.count({uint32_t(a.first + dx / steps * s), uint32_t(a.second + dy / steps * s)});
                }
            }
        }
        EXPECT_EQ(0u, cracks) << "quality " << c.quality;
        TerrainDestroy(m_terrain);
        m_terrain = nullptr;
    }
}

// Random ground and a camera wandering over it, tasks run with random budgets: every generation
// finishes and the meshes end without cracks.
TEST_F(TerrainUpdateTest, WanderingCamerasOverRandomGroundKeepTheMeshesWhole) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        // Seeds 1 to 4 give qualities 2, 3, 1 and 2. No seed is passed to Make, since the heights
        // are overwritten below.
        Make(6, 5, seed % 3 + 1);
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> height(-900.0f, 300.0f);
        MapGrid* heights = &m_terrain->mapMgr.heights;
        for (uint32_t y = 0; y <= heights->dims[1]; ++y) {
            for (uint32_t x = 0; x <= heights->dims[0]; ++x) {
                // In 8 x 8 blocks, one diagonal band in three keeps the full range of -900 to 300
                // and the others shrink to -45 to 15, so rough and nearly flat ground lie side by
                // side.
                const float h = (x / 8 + y / 8) % 3 ? height(random) * 0.05f : height(random);
                std::memcpy(MapGridElement(heights, x, y), &h, sizeof(h));
            }
        }
        HeightGridComputeAllBounds(&m_terrain->mapMgr);
        std::uniform_real_distribution<float> across(-1.0f, 6.5f), step(-1500.0f, 1500.0f);
        Vec3 eye = Over(across(random), across(random));
        for (int frame = 0; frame < 60; ++frame) {
            // A step of up to 1500 on each axis is about half a chunk, so the range shifts every
            // few frames while earlier work is still queued.
            eye.x += step(random);
            eye.y += step(random);
            eye.z = -200.0f - float(random() % 3000);
            // About one frame in four skips its own task run, and the extra run has only 1 to 8
            // units, so generations are interrupted at many different points.
            TerrainUpdate(m_terrain, eye, eye, random() % 4 != 0);
            TerrainRunTasks(&m_terrain->update, m_terrain, 1 + random() % 8);
        }
        // The camera ends over the middle of the map, wherever it wandered, so the meshes checked
        // are those of a settled range.
        TerrainUpdate(m_terrain, Over(2.5f, 2.5f), Over(0, 0), false);
        RunAll(5000);
        std::set<GridPoint> used;
        std::vector<std::vector<GridPoint>> meshes;
        for (uint32_t i = 0; i < m_terrain->chunkStore.grid.Count(); ++i) {
            if (const TerrainChunk* chunk = m_terrain->chunkStore.grid[i]) {
                meshes.push_back(ChunkMesh(chunk));
                used.insert(meshes.back().begin(), meshes.back().end());
            }
        }
        // The same test as for finished chunks: every vertex in use is looked up strictly inside
        // every triangle edge.
        uint32_t cracks = 0;
        for (const auto& mesh : meshes) {
            for (size_t t = 0; t < mesh.size(); t += 3) {
                for (uint32_t k = 0; k < 3; ++k) {
                    const GridPoint a = mesh[t + k], b = mesh[t + (k + 1) % 3];
                    const int64_t dx = int64_t(b.first) - a.first, dy = int64_t(b.second) - a.second;
                    const int64_t steps = std::gcd(std::abs(dx), std::abs(dy));
                    for (int64_t s = 1; s < steps; ++s)
                        cracks += used.count({uint32_t(a.first + dx / steps * s), uint32_t(a.second + dy / steps * s)});
                }
            }
        }
        EXPECT_EQ(0u, cracks) << "seed " << seed;
        TerrainDestroy(m_terrain);
        m_terrain = nullptr;
    }
}

// The finishing phase of a chunk's texture task: its budget costs by kind and texture level, the
// textures and material it leaves the chunk in either display mode, and which chunks shine.
#include "engine/map/terrain/terraintexfinish.h"

#include "engine/gr/grimage.h"
#include "engine/gr/grmaterialint.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/map/terrain/terrainlighting.h"
#include "engine/map/terrain/terraintasks.h"
#include "engine/map/terrain/terraintexlight.h"
#include "engine/map/terrain/terrainupdate.h"

#include <gtest/gtest.h>

namespace {

// Checks the finishing phase by calling its two functions directly on a chunk that has really been
// built. The fixture makes a small terrain, runs one build step and keeps a task of its own at
// phase 5, outside the queues. Each case first calls Prepare to stand in for the earlier phases,
// then Finish, which picks the function by the chunk's detail flag. The shine test needs no
// fixture.
class TerrainTexFinishTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_terrain = TerrainNew({0, -3072.0f * 2, 3072.0f * 2, 0}, 0);
        const uint32_t rect[4] = {0, 0, 1, 1};
        TerrainQueueRect(&m_terrain->update, m_terrain, rect, 0);
        // The camera has to be in place before the build step, which chooses the chunk's detail
        // level from it.
        m_terrain->update.cameraPosition = {1536.0f, -1536.0f, -1000.0f};
        int32_t budget = 100000;
        // Selects the current task before the build step runs. One step is enough: the chunk then
        // counts as built, and the finishing phase needs no geoset.
        TaskQueuesCurrentKey(&m_terrain->tasks);
        TerrainTaskBuild(&m_terrain->update, m_terrain, &budget);
        m_chunk = ChunkStoreGet(&m_terrain->chunkStore, 0, 0);
        m_task.x = m_task.y = 0;
        m_task.phase = 5;
    }
    void TearDown() override {
        // Images that a test left unfinished are dropped before the terrain that holds them goes.
        TerrainTexAbandon(&m_terrain->textures);
        TerrainDestroy(m_terrain);
    }
    // The images the light and blend phases leave for a chunk of texture level `level`.
    void Prepare(uint32_t level, bool hiDetail) {
        // Clears what an earlier case left behind, since the pointers are overwritten below.
        TerrainTexAbandon(&m_terrain->textures);
        m_chunk->texLevel = int32_t(level);
        m_chunk->flags = hiDetail ? m_chunk->flags | CHUNK_FLAG_HI_DETAIL : m_chunk->flags & ~CHUNK_FLAG_HI_DETAIL;
        // Sizes follow the level as in the real phases: level 3 gives a 32 texel light map and a
        // 128 texel colour image.
        const uint32_t light = 256 >> level, color = 1024 >> level;
        m_terrain->textures.m_lightMap = GrImageAlloc(GR_FORMAT_DXT5, {light, light}, 0, nullptr);
        // A high-detail chunk takes its colours from the atlas, so it has no image of its own.
        if (!hiDetail)
            m_terrain->textures.m_loResBuffer = GrImageAlloc(GR_FORMAT_DXT1, {color, color}, 0, nullptr);
    }
    bool Finish(int32_t* budget) {
        return m_chunk->FlagTest(CHUNK_FLAG_HI_DETAIL)
                   ? TerrainTexFinishAtlas(&m_terrain->textures, &m_task, m_chunk, budget)
                   : TerrainTexFinishBlended(&m_terrain->textures, &m_task, m_chunk, budget);
    }

    Terrain* m_terrain = nullptr;
    TerrainChunk* m_chunk = nullptr;
    TerrainTask m_task;
};

}  // namespace

TEST_F(TerrainTexFinishTest, APhaseRunsOnlyWhenTheBudgetCoversItsCost) {
    // The blended level 0 row expects 1000, the capped cost, and not the 1300 of the cost table.
    const struct {
        bool hiDetail;
        uint32_t level;
        int32_t cost;
    } cases[] = {{true, 0, 500}, {false, 0, 1000}, {false, 1, 900}, {false, 2, 90}, {false, 3, 50}};
    for (const auto& c : cases) {
        Prepare(c.level, c.hiDetail);
        // One unit short must change nothing: the budget and the light map stay, and the same
        // images are then finished with the exact cost, leaving 0.
        int32_t budget = c.cost - 1;
        ASSERT_FALSE(Finish(&budget)) << c.level;
        EXPECT_EQ(c.cost - 1, budget);
        EXPECT_NE(nullptr, m_terrain->textures.m_lightMap);
        budget = c.cost;
        EXPECT_TRUE(Finish(&budget)) << c.level;
        EXPECT_EQ(0, budget);
        // Success must empty the context, as the images now belong to the textures.
        EXPECT_EQ(nullptr, m_terrain->textures.m_lightMap);
        EXPECT_EQ(nullptr, m_terrain->textures.m_loResBuffer);
        EXPECT_NE(nullptr, m_chunk->texture);
        EXPECT_NE(nullptr, m_chunk->pendingMaterial);
    }
}

TEST_F(TerrainTexFinishTest, TheOverlayIsLaidOverTheTileColours) {
    HGrTexture overlay = GrTestSolidTexture(0xFF00FF00);
    TerrainSetOverlayTexture(m_terrain, overlay);
    TerrainSetDisplayMode(m_terrain, TERRAIN_DISPLAY_OVERLAY);
    for (bool hiDetail : {true, false}) {
        Prepare(0, hiDetail);
        // Enough for both kinds at level 0: 500 for the atlas chunk, 1000 for the blended one.
        int32_t budget = 1000;
        ASSERT_TRUE(Finish(&budget));
        const CIGrMaterial* material = IGrMaterialGet(m_chunk->pendingMaterial);
        EXPECT_EQ(uint32_t(GR_SHADER_LAYERED), material->m_shader->m_kind);
        const TArray<CIGrTexture*>& textures = material->m_collage->m_textures;
        // Three atlas layers and the overlay make 4; one colour image and the overlay make 2. The
        // overlay has to come last, as it is added to what lies below.
        ASSERT_EQ(hiDetail ? 4u : 2u, textures.Count());
        EXPECT_EQ(IGrTextureGet(overlay), textures[textures.Count() - 1]);
    }
    HandleClose(overlay);
}

TEST(TerrainTexShine, OnlyAStrengthAndGroundAtTheShinyHeightShine) {
    const struct {
        float strength;
        float height;
        float greatest;
        bool shines;
    } cases[] = {
        {0, 100, 0, false},        // no strength
        {0.5f, 100, -150, false},  // the chunk's highest point lies beyond the height
        {0.5f, 100, -100, true},  {0.5f, 100, -50, true}, {0.5f, 100, 300, true},
    };
    // The check reads just the strength, the shiny height and the chunk's greatest height, so
    // zeroed structs serve without a terrain or a device. The -100 row tests the limit itself,
    // where 100 < 100 is false and the chunk shines.
    TerrainTexContext textures = {};
    TerrainChunk chunk = {};
    for (const auto& c : cases) {
        textures.shinyStrength = c.strength;
        textures.shinyHeight = c.height;
        chunk.greatestHeight = c.greatest;
        EXPECT_EQ(c.shines, TerrainTexChunkShines(&textures, &chunk)) << c.strength << " " << c.greatest;
    }
}

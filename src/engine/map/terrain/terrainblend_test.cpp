// Blending a chunk's colour image: the layers of a tile from its corner types, the steps each
// level takes, and a chunk of SolidWhite tiles blended white at every level.
#include "engine/map/terrain/terrainblend.h"

#include "engine/map/terrain/mapgrid.h"
#include "engine/map/terrain/terraintasks.h"
#include "engine/map/terrain/terraintexlight.h"
#include "engine/map/terrain/terrainupdate.h"

#include <gtest/gtest.h>

namespace {

// Sets up a terrain of one chunk with four tile types, so tests can call the blending steps
// directly on a task they fill in themselves. SetUp queues the chunk's rectangle and runs the
// build task, because the chunk must exist in the store before a texture task can name it. One
// test checks how corner ids and a blend code become layers; the other drives phase 3 to its end
// and then phase 4 for each starting level. TearDown abandons the texture work before the terrain
// that owns it is destroyed.
class TerrainBlendTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_terrain = TerrainNew({0, -3072.0f, 3072.0f, 0}, 0);
        const uint8_t types[4] = {0, 1, 2, 3};
        TerrainMapMgrSetTileTypes(&m_terrain->mapMgr, 4, types);
        const uint32_t rect[4] = {0, 0, 1, 1};
        TerrainQueueRect(&m_terrain->update, m_terrain, rect, 0);
        TaskQueuesCurrentKey(&m_terrain->tasks);
        int32_t budget = 100000;
        TerrainTaskBuild(&m_terrain->update, m_terrain, &budget);
        m_chunk = ChunkStoreGet(&m_terrain->chunkStore, 0, 0);
        m_task.x = m_task.y = 0;
    }
    void TearDown() override {
        TerrainTexAbandon(&m_terrain->textures);
        TerrainDestroy(m_terrain);
    }

    Terrain* m_terrain = nullptr;
    TerrainChunk* m_chunk = nullptr;
    TerrainTask m_task;
};

}  // namespace

TEST_F(TerrainBlendTest, LayersFollowTheCornersAboveTheLowestType) {
    // The code holds four corner numbers of two bits each, lowest type first. 0x6C reads 0, 3, 2,
    // 1 from the low bits up: with ids 0, 1, 1, 0 the base is corner 0, and corners 2 and 1 form
    // one group with mask 4 + 2 = 6.
    const struct {
        uint8_t ids[4];   // top left, top right, bottom left, bottom right; the id is the type
        uint8_t code;
        uint32_t groups;
        uint32_t mask0, mask1;
    } cases[] = {
        {{2, 2, 2, 2}, 0xE4, 0, 0, 0},
        {{0, 0, 1, 1}, 0xE4, 1, 12, 0},
        {{1, 1, 0, 0}, 0x4E, 1, 3, 0},
        {{0, 1, 1, 0}, 0x6C, 1, 6, 0},
        {{0, 1, 2, 2}, 0xE4, 2, 2, 12},
        {{0, 1, 2, 3}, 0xE4, 2, 2, 4},   // a fourth type is dropped
    };
    for (const auto& c : cases) {
        const TerrainTileLayers layers = TerrainTexLayersOf(m_terrain, c.ids, c.code);
        EXPECT_EQ(c.ids[c.code & 3], layers.baseId) << int(c.code);
        ASSERT_EQ(c.groups, layers.groups) << int(c.code);
        if (c.groups > 0) {
            EXPECT_EQ(c.mask0, layers.mask[0]);
        }
        if (c.groups > 1) {
            EXPECT_EQ(c.mask1, layers.mask[1]);
        }
    }
}

TEST_F(TerrainBlendTest, StepsPerLevelAndAWhiteChunk) {
    // Blending runs from the chunk's level through level 3, so each later start drops the leading
    // term: level 0 takes 43 steps, level 1 takes 11.
    const uint32_t steps[4] = {32 + 8 + 2 + 1, 8 + 2 + 1, 2 + 1, 1};
    for (uint32_t level = 0; level < 4; ++level) {
        m_chunk->texLevel = int32_t(level);
        m_task.phase = 3;
        m_task.stepProgress = 0;
        uint32_t calls = 0;
        int32_t budget = 1000000;
        // The call limit ends the loop if phase 3 is never left.
        while (m_task.phase == 3 && calls < 100) {
            ASSERT_TRUE(TerrainTexBlendStep(&m_terrain->textures, m_terrain, &m_task, &budget));
            ++calls;
        }
        EXPECT_EQ(steps[level], calls) << level;
        ASSERT_TRUE(TerrainTexMipStep(&m_terrain->textures, m_terrain, &m_task, &budget));
        EXPECT_EQ(5u, m_task.phase);
        // No tile textures: every tile draws SolidWhite, opaque white at every level.
        ImgLevels image = m_terrain->textures.m_loResBuffer;
        const uint32_t side = 1024 >> level;
        for (uint32_t i = 0; (side >> i) >= 4; ++i) {
            // Each 4 x 4 pixel block takes 8 bytes. At side 1024 there are 256 x 256 blocks, so
            // the last begins at byte 65535 * 8 = 524280.
            const uint8_t* last = image[i] + ((side >> i) / 4 * (side >> i) / 4 - 1) * 8;
            EXPECT_EQ(0xFF, image[i][0]) << level << " " << i;
            EXPECT_EQ(0xFF, image[i][1]);
            EXPECT_EQ(0xFF, last[0]);
            EXPECT_EQ(0xFF, last[1]);
        }
        TerrainTexAbandon(&m_terrain->textures);
    }
}

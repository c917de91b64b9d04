// A chunk's texture task up to its light map: blend codes, the number of light calls per level,
// the light values of a plain chunk, shadowed tiles, and the light texture the map reads.
#include "engine/map/terrain/terraintexlight.h"

#include "engine/map/terrain/mapgrid.h"
#include "engine/map/terrain/terraintasks.h"
#include "engine/map/terrain/terrainupdate.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class TerrainTexLightTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_terrain = TerrainNew({0, -3072.0f * 2, 3072.0f * 2, 0}, 0);
        const uint32_t rect[4] = {0, 0, 1, 1};
        TerrainQueueRect(&m_terrain->update, m_terrain, rect, 0);
        m_terrain->update.cameraPosition = {1536.0f, -1536.0f, -1000.0f};
        int32_t budget = 100000;
        TaskQueuesCurrentKey(&m_terrain->tasks);
        TerrainTaskBuild(&m_terrain->update, m_terrain, &budget);
        m_chunk = ChunkStoreGet(&m_terrain->chunkStore, 0, 0);
        m_task.x = m_task.y = 0;
        m_task.phase = 1;
        m_task.stepProgress = 0;
    }
    // The chunk's own queued texture task runs at destruction; it starts without a light map.
    void TearDown() override {
        TerrainTexAbandon(&m_terrain->textures);
        TerrainDestroy(m_terrain);
    }

    // The light calls the chunk's light phase takes at texture level `level`.
    uint32_t LightCalls(uint32_t level) {
        m_chunk->texLevel = int32_t(level);
        int32_t budget = 100000;
        EXPECT_TRUE(TerrainTexShadowStep(&m_terrain->textures, m_terrain, &m_task, &budget));
        uint32_t calls = 0;
        while (m_task.phase == 2 && calls < 10) {
            EXPECT_TRUE(TerrainTexLightStep(&m_terrain->textures, m_terrain, &m_task, &budget));
            ++calls;
        }
        return calls;
    }

    Terrain* m_terrain = nullptr;
    TerrainChunk* m_chunk = nullptr;
    TerrainTask m_task;
};

}  // namespace

TEST_F(TerrainTexLightTest, BlendCodesOrderTheCornersByTileType) {
    const uint8_t types[4] = {3, 2, 1, 0};
    TerrainMapMgrSetTileTypes(&m_terrain->mapMgr, 4, types);
    const struct {
        uint8_t ids[4];
        uint8_t code;
    } cases[] = {{{1, 1, 1, 1}, 0xE4}, {{0, 1, 2, 3}, 0x1B}, {{3, 2, 2, 3}, 0x6C}, {{0, 0, 3, 3}, 0x4E}};
    for (const auto& c : cases) {
        *MapGridElement(&m_terrain->mapMgr.tileIds, 5, 7) = c.ids[0];
        *MapGridElement(&m_terrain->mapMgr.tileIds, 6, 7) = c.ids[1];
        *MapGridElement(&m_terrain->mapMgr.tileIds, 5, 8) = c.ids[2];
        *MapGridElement(&m_terrain->mapMgr.tileIds, 6, 8) = c.ids[3];
        m_terrain->textures.codeChunk[0] = -1;
        TerrainTexComputeBlendCodes(&m_terrain->textures, m_terrain, m_chunk);
        EXPECT_EQ(c.code, m_terrain->textures.blendCodes[7 * 32 + 5]) << int(c.code);
    }
}

TEST_F(TerrainTexLightTest, LevelZeroTakesThreeLightCallsAndLevelThreeTwo) {
    const uint32_t expected[4] = {3, 2, 2, 2};
    for (uint32_t level = 0; level < 4; ++level) {
        m_task.phase = 1;
        EXPECT_EQ(expected[level], LightCalls(level)) << level;
        EXPECT_EQ(m_chunk->FlagTest(CHUNK_FLAG_HI_DETAIL) ? 5u : 3u, m_task.phase);
        TerrainTexAbandon(&m_terrain->textures);
    }
}

TEST_F(TerrainTexLightTest, EvenIntensitiesLightEveryTexelAndShadowedTilesNone) {
    for (uint32_t y = 0; y <= 32; ++y)
        for (uint32_t x = 0; x <= 32; ++x)
            *MapGridElement(&m_terrain->mapMgr.intensities, x, y) = 200;
    uint8_t* mask = m_terrain->mapMgr.shadows.records[0].mask;
    mask[4 * 3 + 0] = 0x80;   // tile (0, 3) wholly in shadow
    LightCalls(0);
    const uint8_t* light = m_terrain->textures.lightBuffer;
    // The compression builds the smaller levels in the buffer's top-left quarter.
    EXPECT_EQ(200, light[130 * 256 + 130]);
    EXPECT_EQ(200, light[255 * 256 + 255]);
    ImgLevels map = m_terrain->textures.m_lightMap;
    ASSERT_NE(nullptr, map);
    // A block of equal values stores 255 - value as both alpha end points.
    EXPECT_EQ(255 - 200, map[0][0]);
    EXPECT_EQ(255 - 200, map[0][1]);
    const uint8_t* shadowed = map[0] + (6 * 64 + 0) * 16;
    EXPECT_EQ(255, shadowed[0]);
    EXPECT_EQ(255, shadowed[1]);
}

TEST_F(TerrainTexLightTest, TheMapReadsTheLightTextureOfAChunk) {
    uint8_t* mask = m_terrain->mapMgr.shadows.records[0].mask;
    std::memset(mask, 0xFF, 128);
    m_chunk->texLevel = 1;
    LightCalls(1);
    HGrTexture light = TerrainTexTakeLightTexture(&m_terrain->textures, 1);
    ChunkSetTexture(m_chunk, light);
    HandleClose(light);
    const uint32_t coord[2] = {10, 20};
    uint32_t level = 9;
    HGrTexture texture = TerrainGetLightTexture(m_terrain, coord, &level);
    EXPECT_NE(nullptr, texture);
    EXPECT_EQ(1u, level);
    HandleClose(texture);
    const uint32_t elsewhere[2] = {40, 40};
    EXPECT_EQ(nullptr, TerrainGetLightTexture(m_terrain, elsewhere, &level));
    EXPECT_EQ(0u, level);
    // Wholly shadowed ground samples 255 (no light) everywhere.
    EXPECT_EQ(1, TerrainIsPointLit(m_terrain, {1000.0f, -1000.0f}));
    EXPECT_EQ(0, TerrainIsPointLit(m_terrain, {4000.0f, -1000.0f}));
    EXPECT_EQ(0, TerrainIsPointLit(m_terrain, {-10.0f, -1000.0f}));
}

// A chunk's level of detail and box selection: levels by distance and texture quality, flat
// ground in one box, and rough boxes split further.
#include "engine/map/terrain/chunklod.h"

#include "engine/map/terrain/terrainupdate.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const MapRect LOD_TEST_RECT = {0, -3072.0f * 2, 3072.0f * 2, 0};

class ChunkLodTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_terrain = TerrainNew(LOD_TEST_RECT, 0);
        m_chunk = ChunkStoreGetOrCreate(&m_terrain->chunkStore, 0, 0, m_terrain->worldRect);
        m_chunk->flags |= CHUNK_FLAG_BUILT;
        std::memset(m_chunk->m_errorField, 0, CHUNK_SPLITTABLE_BOXES);
        const float flat[4] = {-100, -100, -100, -100};
        ChunkSetCorners(m_chunk, flat);
    }
    void TearDown() override {
        TerrainDestroy(m_terrain);
        TerrainSetLodScale(nullptr, 1.0f);
    }

    Terrain* m_terrain = nullptr;
    TerrainChunk* m_chunk = nullptr;
};

}  // namespace

TEST_F(ChunkLodTest, LevelsFollowTheDistanceAndTheTextureQuality) {
    const struct {
        uint32_t quality;
        float distance;   // beyond the chunk's right edge
        int32_t level;
        uint32_t detailFlags;
    } cases[] = {
        {1, 0, 0, CHUNK_FLAG_FULL_DETAIL},
        {1, 1600, 1, 0},
        {2, 1600, 0, CHUNK_FLAG_FULL_DETAIL | CHUNK_FLAG_HI_DETAIL | CHUNK_FLAG_HI_PENDING},
        {2, 3100, 1, 0},
        {1, 4700, 2, 0},
        {1, 1.0e9f, 3, 0},
    };
    for (const auto& c : cases) {
        m_terrain->textures.texQuality = c.quality;
        m_chunk->flags = CHUNK_FLAG_BUILT;
        m_chunk->lodLevel = -1;
        ChunkUpdateLod(m_chunk, m_terrain, {3072.0f + c.distance, -1536.0f, -500.0f});
        EXPECT_EQ(c.level, m_chunk->lodLevel) << c.quality << " " << c.distance;
        EXPECT_EQ(c.detailFlags, m_chunk->flags & (CHUNK_FLAG_FULL_DETAIL | CHUNK_FLAG_HI_DETAIL | CHUNK_FLAG_HI_PENDING));
    }
}

TEST_F(ChunkLodTest, LeavingFullDetailAsksForARebuild) {
    m_terrain->textures.texQuality = 2;
    EXPECT_EQ(CHUNK_LOD_REBUILD, ChunkUpdateLod(m_chunk, m_terrain, {1000, -1000, 0}));
    EXPECT_EQ(CHUNK_LOD_SAME, ChunkUpdateLod(m_chunk, m_terrain, {1000, -1000, 0}));
    EXPECT_EQ(CHUNK_LOD_REBUILD, ChunkUpdateLod(m_chunk, m_terrain, {9000, -1000, 0}));
    EXPECT_EQ(CHUNK_LOD_CHANGED, ChunkUpdateLod(m_chunk, m_terrain, {20000, -1000, 0}));
}

TEST_F(ChunkLodTest, FlatGroundFarAwayIsOneBoxAndRoughBoxesSplitOnce) {
    const Vec3 far = {40000.0f, -1536.0f, -500.0f};
    uint32_t edges = 0;
    ChunkSelectBoxes(m_chunk, far, &edges);
    EXPECT_EQ(1u, m_chunk->current.leafCount);
    EXPECT_EQ(0u, edges);

    m_chunk->m_errorField[0] = 41;
    EXPECT_TRUE(ChunkSelectBoxes(m_chunk, far, &edges));
    EXPECT_EQ(4u, m_chunk->current.leafCount);
    EXPECT_EQ(15u, edges);

    m_chunk->m_errorField[0] = 40;
    ChunkSelectBoxes(m_chunk, far, &edges);
    EXPECT_EQ(1u, m_chunk->current.leafCount);
}

TEST_F(ChunkLodTest, CloseRoughGroundSplitsDownToSizeTwo) {
    // Parents rougher than their children by more than the coarsening step keep every split.
    for (uint32_t box = 0; box < CHUNK_SPLITTABLE_BOXES; ++box)
        m_chunk->m_errorField[box] = uint8_t(box < 85 ? 30 - 6 * (box > 0) - 6 * (box > 4) - 6 * (box > 20) : 8);
    uint32_t edges = 0;
    ChunkSelectBoxes(m_chunk, {1536.0f, -1536.0f, -150.0f}, &edges);
    EXPECT_EQ(1024u, m_chunk->current.leafCount);
}

// Box selections, their leaf chains in curve order, and the buffer pool behind the chains.
#include "engine/map/terrain/chunkbox.h"

#include "testkit/death.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Drives box selections through a fixture that joins one buffer pool to one box. SetUp initialises
// both before it hands the pool to the box's chain, because the pool is the owner's to set. The
// tests split boxes by index, have the leaves collected into the chain, and read them back by
// position. They watch buffer use through the pool's array length and its free list.
class ChunkBoxFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ChunkBufferPoolInit(&m_pool);
        ChunkBoxInit(&m_box);
        m_box.chain.m_allocator = &m_pool;
    }
    void TearDown() override { ChunkBoxFree(&m_box); }

    // Splits every box of size 2 or more.
    void SplitAll() {
        // Ascending order matters: only a present box may be split, and box i becomes present when
        // its parent (i - 1) / 4 is split. Each split turns one leaf into four, so 341 splits
        // leave 1 + 3 * 341 = 1024.
        for (uint32_t i = 0; i < CHUNK_SPLITTABLE_BOXES; ++i)
            ChunkBoxSplit(&m_box, i);
    }

    uint32_t FreeBuffers() const {
        uint32_t n = 0;
        // Number 0 is the reserved entry, so it ends the walk.
        for (uint16_t b = m_pool.freeHead; b; b = m_pool.m_chunkBuffer[b].next)
            ++n;
        return n;
    }

    ChunkBufferPool m_pool;
    ChunkBox m_box;
};

}  // namespace

TEST(ChunkTables, HilbertRows) {
    const ChunkBoxTables& t = ChunkBoxTablesGet();
    EXPECT_EQ(0, t.hilbertStart[0]);
    // An offset among the four children: those of box 1 are 5 to 8, and offset 2 starts its row at
    // 7. The row then runs 7, 5, 6, 8.
    EXPECT_EQ(2, t.hilbertStart[1]);
    EXPECT_EQ(1, t.hilbertStart[3]);
    EXPECT_EQ(2, t.hilbertNext[1]);
    EXPECT_EQ(4, t.hilbertNext[2]);
    EXPECT_EQ(3, t.hilbertNext[4]);
    EXPECT_EQ(5, t.hilbertNext[7]);
    EXPECT_EQ(6, t.hilbertNext[5]);
    EXPECT_EQ(8, t.hilbertNext[6]);
}

TEST_F(ChunkBoxFixture, SplitsCountLeavesAndHash) {
    ChunkBoxSplit(&m_box, 0);
    EXPECT_EQ(4u, m_box.leafCount);
    EXPECT_EQ(4u, m_box.hash);
    ChunkBoxSplit(&m_box, 1);
    EXPECT_EQ(7u, m_box.leafCount);
    EXPECT_EQ(4u + 65542u, m_box.hash);
    EXPECT_TRUE(ChunkBoxIsSplit(&m_box, 1));
    EXPECT_FALSE(ChunkBoxIsSplit(&m_box, 2));
    // Box 21 is absent, so the search climbs to its parent (21 - 1) / 4 = 5, a leaf since box 1
    // was split.
    EXPECT_EQ(5u, ChunkBoxFindLeaf(&m_box, 21));
    // Box 37 climbs to 9 and then to 2, which is still whole.
    EXPECT_EQ(2u, ChunkBoxFindLeaf(&m_box, 4 * 9 + 1));
    // Box 5 was never split, so its child 21 is not present and may not be split.
    EXPECT_ASSERTION(ChunkBoxSplit(&m_box, 21), "m_boxMap[offset] & mask");
}

TEST_F(ChunkBoxFixture, FindLeafInAnUnsplitChunkIsTheRoot) {
    EXPECT_EQ(0u, ChunkBoxFindLeaf(&m_box, 1000));
    ChunkBoxCollectLeaves(&m_box);
    ASSERT_EQ(1u, m_box.chain.count);
    EXPECT_EQ(0, ChainGet(&m_box.chain, 0));
    EXPECT_EQ(0, m_box.chain.first);
}

TEST_F(ChunkBoxFixture, ChainsTakeOneBufferPerSixteenValues) {
    ChunkBoxSplit(&m_box, 0);
    ChunkBoxCollectLeaves(&m_box);
    EXPECT_EQ(0, m_box.chain.first);
    EXPECT_EQ(1u, m_pool.m_chunkBuffer.Count());
    ChunkBoxSplit(&m_box, 1);
    ChunkBoxCollectLeaves(&m_box);
    // Seven leaves: four stay inline and three take one buffer, beside the reserved entry.
    EXPECT_EQ(2u, m_pool.m_chunkBuffer.Count());
    const uint16_t two = ChainAlloc(&m_pool, 17);
    EXPECT_EQ(4u, m_pool.m_chunkBuffer.Count());
    ChainFree(&m_pool, two);
    // Freed buffers go on the free list; the array does not shrink.
    EXPECT_EQ(2u, FreeBuffers());
}

TEST_F(ChunkBoxFixture, AFullySplitChunkFollowsOneCurve) {
    SplitAll();
    EXPECT_EQ(1024u, m_box.leafCount);
    ChunkBoxCollectLeaves(&m_box);
    ASSERT_EQ(1024u, m_box.chain.count);
    // Four of the 1024 leaves are inline; the other 1020 need 63.75 buffers, rounded up to 64.
    EXPECT_EQ(65u, m_pool.m_chunkBuffer.Count()) << "64 buffers beside the reserved one";
    const ChunkBoxTables& t = ChunkBoxTablesGet();
    auto tile = [&](uint32_t i) {
        const uint16_t box = ChainGet(&m_box.chain, i);
        EXPECT_EQ(1, t.size[box]);
        return std::make_pair(int(t.origin[box][0]), int(t.origin[box][1]));
    };
    EXPECT_EQ(std::make_pair(0, 15), tile(0));
    EXPECT_EQ(std::make_pair(1, 15), tile(1));
    EXPECT_EQ(std::make_pair(0, 16), tile(1023));
    for (uint32_t i = 1; i < 1024; ++i) {
        const auto a = tile(i - 1), b = tile(i);
        // Neighbours in the list share a tile edge: exactly one coordinate changes, by one.
        ASSERT_EQ(1, std::abs(a.first - b.first) + std::abs(a.second - b.second)) << i;
    }
    // A chain moves between boxes without its buffers.
    ChunkBox other;
    ChunkBoxInit(&other);
    other.chain.m_allocator = &m_pool;
    ChunkBoxCopy(&other, &m_box);
    EXPECT_EQ(1024u, other.chain.count);
    // The source is left with an empty chain, so freeing both boxes returns each buffer once.
    EXPECT_EQ(0u, m_box.chain.count);
    EXPECT_EQ(65u, m_pool.m_chunkBuffer.Count());
    ChunkBoxFree(&other);
    EXPECT_EQ(64u, FreeBuffers());
}

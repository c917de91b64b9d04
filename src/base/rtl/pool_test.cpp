/*
 * Checks pool chunk growth, block reuse and teardown through the public fields of MemPool, and the
 * owner and link handling of ring nodes. The pool tests set up a pool, allocate from it with one
 * block size and free all its chunks at the end, because MemPool has no destructor to do it.
 */
#include "base/rtl/pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "base/rtl/ring.h"

namespace {

// The element counts of the chunks a pool of `size`-byte blocks takes while `blocks` are allocated.
std::vector<uint32_t> ChunkCounts(size_t size, uint32_t blocks) {
    MemPool pool;
    MemPoolInit(&pool);
    std::vector<uint32_t> counts;
    std::set<void*> seen;
    for (uint32_t i = 0; i < blocks; ++i) {
        void* block = MemPoolAlloc(&pool, size, __FILE__);
        // A second insert of the same address would mean that two live blocks share memory.
        EXPECT_TRUE(seen.insert(block).second);
        std::memset(block, 0xA5, size);  // every block is fully usable
        // Records a count only when it changes, so repeated chunks at the upper limit show up
        // once.
        if (counts.empty() || counts.back() != pool.m_chunkCount)
            counts.push_back(pool.m_chunkCount);
    }
    MemPoolFreeAll(&pool);
    EXPECT_EQ(pool.m_chunkCount, 0u);
    EXPECT_EQ(pool.m_chunkList, nullptr);
    return counts;
}

}  // namespace

TEST(PoolTest, ChunksDoubleBetweenTheirLimits) {
    // For 4-byte blocks the first chunk holds 256 / 4 = 64 and the limit is 32768 / 4 = 8192. The
    // final + 1 forces a third chunk of 8192, which adds no entry.
    EXPECT_EQ(ChunkCounts(4, 64 + 128 + 256 + 512 + 1024 + 2048 + 4096 + 8192 + 8192 + 1),
              (std::vector<uint32_t>{64, 128, 256, 512, 1024, 2048, 4096, 8192}));
    // 256 / 1000 is 0, so the first chunk is raised to one block; 32768 / 1000 is 32, so the limit
    // is 512.
    EXPECT_EQ(ChunkCounts(1000, 1 + 2 + 4 + 8 + 16 + 32 + 64 + 128 + 256 + 512 + 512 + 1),
              (std::vector<uint32_t>{1, 2, 4, 8, 16, 32, 64, 128, 256, 512}));
}

TEST(PoolTest, FreedBlocksComeBackFirstAndChunksHandOutHighestFirst) {
    MemPool pool;
    MemPoolInit(&pool);
    char* first = static_cast<char*>(MemPoolAlloc(&pool, 16, __FILE__));
    char* second = static_cast<char*>(MemPoolAlloc(&pool, 16, __FILE__));
    // Both blocks come from one new chunk with a stride of 16, handed out from its top end
    // downwards.
    EXPECT_EQ(first - second, 16);
    MemPoolFree(&pool, first);
    EXPECT_EQ(MemPoolAlloc(&pool, 16, __FILE__), first);
    MemPoolFreeAll(&pool);
    EXPECT_EQ(pool.m_freeList, nullptr);
}

TEST(RingTest, OwnerReachesEveryMemberAndDissolvingUnlinksThem) {
    RingNode nodes[3];
    for (int i = 0; i < 3; ++i) {
        nodes[i].m_next = &nodes[(i + 1) % 3];
        nodes[i].m_prev = &nodes[(i + 2) % 3];
    }
    int owner = 0;
    // Sets the owner through one node and dissolves through another, so neither call depends on a
    // particular starting member.
    RingSetOwner(&nodes[1], &owner);
    for (RingNode& node : nodes)
        EXPECT_EQ(node.m_owner, &owner);
    RingDissolve(&nodes[2]);
    for (RingNode& node : nodes) {
        EXPECT_EQ(node.m_owner, nullptr);
        EXPECT_EQ(node.m_next, &node);
        EXPECT_EQ(node.m_prev, &node);
    }
}

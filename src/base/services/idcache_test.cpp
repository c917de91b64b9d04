/*
 * Checks the id cache's table sizes, probing, growth and assertions. Several tests look directly
 * at the slots, mask and count, so they depend on the table's layout as well as on the answers it
 * gives. A final comparison with std::set covers long sequences of batches.
 */
#include "base/services/idcache.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "testkit/death.h"

// Capacity 5 needs 10 slots and so gets 16. Capacity 0 still gets one slot, with a mask of 0.
TEST(IdCacheTest, InitTakesTwiceTheCapacityInAPowerOfTwo) {
    const struct {
        uint32_t capacity;
        uint32_t slots;
    } cases[] = {{0, 1}, {1, 2}, {3, 8}, {4, 8}, {5, 16}, {8, 16}, {9, 32}, {1000, 2048}};
    for (const auto& c : cases) {
        IdCache cache;
        IdCacheInit(&cache, c.capacity);
        EXPECT_EQ(cache.m_slots.Count(), c.slots) << c.capacity;
        EXPECT_EQ(cache.m_mask, c.slots - 1) << c.capacity;
        EXPECT_EQ(cache.m_count, 0u);
    }
    // A cache that holds ids keeps them and its size.
    IdCache cache;
    IdCacheInit(&cache, 3);
    IdCacheAdd(&cache, 9);
    // Would give 256 slots if the cache were empty.
    IdCacheInit(&cache, 100);
    EXPECT_EQ(cache.m_slots.Count(), 8u);
    EXPECT_TRUE(IdCacheFind(&cache, 9));
}

TEST(IdCacheTest, CollidingIdsProbeUpwardAndWrap) {
    IdCache cache;
    IdCacheInit(&cache, 4);
    for (uint32_t id : {8u, 16u, 7u, 15u})
        EXPECT_TRUE(IdCacheAdd(&cache, id)) << id;
    // 8 and 16 both start at slot 0; 15 starts at 7, which 7 holds, and wraps past 8 and 16.
    EXPECT_EQ(std::vector<uint32_t>(cache.m_slots.begin(), cache.m_slots.end()),
              (std::vector<uint32_t>{8, 16, 15, 0, 0, 0, 0, 7}));
    EXPECT_FALSE(IdCacheAdd(&cache, 16));
    EXPECT_EQ(cache.m_count, 4u);
    // The absent ids test where a probe ends: 24 starts at slot 0 and 23 at slot 7, and both pass
    // the occupied slots up to the empty slot 3. Id 0 walks the same way and must not be taken for
    // an empty slot's content.
    const struct {
        uint32_t id;
        bool present;
    } finds[] = {{8, true}, {16, true}, {15, true}, {7, true}, {24, false}, {23, false}, {1, false}, {0, false}};
    for (const auto& f : finds)
        EXPECT_EQ(IdCacheFind(&cache, f.id), f.present) << f.id;
}

TEST(IdCacheTest, AddAloneCountsAndFindsItsIds) {
    IdCache cache;
    EXPECT_FALSE(IdCacheFind(&cache, 5));  // no slots yet
    IdCacheInit(&cache, 2);
    EXPECT_TRUE(IdCacheAdd(&cache, 5));
    EXPECT_EQ(cache.m_count, 1u);
    EXPECT_TRUE(IdCacheFind(&cache, 5));
    // The cache is no longer empty, so it keeps its id.
    IdCacheInit(&cache, 2);
    EXPECT_TRUE(IdCacheFind(&cache, 5));

    IdCacheClear(&cache);
    EXPECT_EQ(cache.m_count, 0u);
    // Clearing keeps the 4 slots made for capacity 2, so the cache can be used again without
    // another IdCacheInit.
    EXPECT_EQ(cache.m_slots.Count(), 4u);
    EXPECT_FALSE(IdCacheFind(&cache, 5));
    EXPECT_TRUE(IdCacheAdd(&cache, 5));
}

// Growth is decided from held plus new ids before duplicates are dropped: 3 held and 3 new count
// as 6, and 6 * 3 is not below 8 * 2, so the table goes to 16 slots although 5 distinct ids
// remain. Without slots the comparison is 0 < 0, so even an empty batch builds a table of one
// slot.
TEST(IdCacheTest, AddManyGrowsBeforeTwoThirdsFull) {
    const uint32_t NONE = ~0u;  // no IdCacheInit
    struct {
        const char* what;
        uint32_t capacity;
        std::vector<uint32_t> held;
        std::vector<uint32_t> added;
        uint32_t slots;
        uint32_t count;
    } cases[] = {
        {"6 on an empty 8-slot cache: rebuilt to 16", 4, {}, {1, 2, 3, 4, 5, 6}, 16, 6},
        {"5 on an empty 8-slot cache fit", 4, {}, {1, 2, 3, 4, 5}, 8, 5},
        {"duplicates count once", 4, {}, {3, 3, 3, 9}, 8, 2},
        {"held and new ids rebuilt together", 4, {1, 2, 3}, {3, 4, 5}, 16, 5},
        {"a cache without slots is built", NONE, {}, {10, 20, 30}, 8, 3},
        {"nothing on a cache without slots", NONE, {}, {}, 1, 0},
    };
    for (const auto& c : cases) {
        IdCache cache;
        if (c.capacity != NONE)
            IdCacheInit(&cache, c.capacity);
        for (uint32_t id : c.held)
            IdCacheAdd(&cache, id);
        IdCacheAddMany(&cache, uint32_t(c.added.size()), c.added.data());
        EXPECT_EQ(cache.m_slots.Count(), c.slots) << c.what;
        EXPECT_EQ(cache.m_count, c.count) << c.what;
        for (uint32_t id : c.held)
            EXPECT_TRUE(IdCacheFind(&cache, id)) << c.what << " " << id;
        for (uint32_t id : c.added)
            EXPECT_TRUE(IdCacheFind(&cache, id)) << c.what << " " << id;
        // 77 is in none of the rows, so this lookup must end at an empty slot.
        EXPECT_FALSE(IdCacheFind(&cache, 77)) << c.what;
    }
}

TEST(IdCacheTest, RandomBatchesMatchASet) {
    std::mt19937 random(1144);
    IdCache cache;
    std::set<uint32_t> expected;
    for (int round = 0; round < 300; ++round) {
        // A batch may be empty, and ids from a range of 3000 repeat within batches and between
        // them.
        std::vector<uint32_t> batch(random() % 40);
        for (uint32_t& id : batch)
            id = 1 + random() % 3000;
        IdCacheAddMany(&cache, uint32_t(batch.size()), batch.data());
        expected.insert(batch.begin(), batch.end());
        // The set drops duplicates, so equal sizes show that the cache counts each id once.
        ASSERT_EQ(cache.m_count, expected.size()) << round;
        EXPECT_LE(uint64_t(cache.m_count) * 3, uint64_t(cache.m_slots.Count()) * 2) << round;
    }
    // Covers every id the batches could draw, so wrong hits are caught as well as lost ids.
    for (uint32_t id = 1; id <= 3000; ++id)
        ASSERT_EQ(IdCacheFind(&cache, id), expected.count(id) != 0) << id;
}

TEST(IdCacheDeathTest, AFullTableAndMisuseAreFatal) {
    IdCache cache;
    EXPECT_ASSERTION(IdCacheAdd(&cache, 1), "cache->m_slots.Count()");
    // Capacity 1 gives two slots, which ids 1 and 2 fill completely.
    IdCacheInit(&cache, 1);
    IdCacheAdd(&cache, 1);
    IdCacheAdd(&cache, 2);
    // Id 3 starts at slot 1, goes on to slot 0 and comes back to slot 1 without finding a free
    // one.
    EXPECT_ASSERTION(IdCacheAdd(&cache, 3), "index != start");
    // Zero is refused before any probing, so the full table plays no part here.
    EXPECT_ASSERTION(IdCacheAdd(&cache, 0), "id");
}

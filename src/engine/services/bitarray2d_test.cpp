// Chained word arrays: levels made as long as level 0, growth of every level, and the 2-bit table
// the agents keep in them, checked against a plain table.
#include "engine/services/bitarray2d.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "testkit/death.h"

TEST(BitArray2d, LevelsTakeLevelZerosLengthAndGrowTogether) {
    CBitArray2d array;
    BitArray2dResize(&array, 4);
    EXPECT_EQ(5u, array.words.Count());
    BitArray2dCreateLevels(&array, 2);
    ASSERT_NE(nullptr, array.next);
    ASSERT_NE(nullptr, array.next->next);
    EXPECT_EQ(nullptr, array.next->next->next);
    EXPECT_EQ(5u, array.next->next->words.Count());
    for (uint32_t w = 0; w < 5; ++w)
        EXPECT_EQ(0u, BitArray2dGetLevel(&array, 2)[w]);
    // Existing levels stay as they are.
    BitArray2dGetLevel(&array, 1)[3] = 0xABCD;
    BitArray2dCreateLevels(&array, 1);
    EXPECT_EQ(0xABCDu, BitArray2dGetLevel(&array, 1)[3]);
    // Growth reaches every level; long enough ones are untouched; new words are zero.
    BitArray2dResize(&array, 9);
    for (uint32_t level = 0; level <= 2; ++level) {
        uint32_t* words = BitArray2dGetLevel(&array, level);
        EXPECT_EQ(0u, words[9]);
    }
    EXPECT_EQ(10u, array.next->words.Count());
    EXPECT_EQ(0xABCDu, BitArray2dGetLevel(&array, 1)[3]);
    BitArray2dResize(&array, 2);
    EXPECT_EQ(10u, array.words.Count());
}

// The agents' table of 2-bit values: a against b at word a of level b / 16.
TEST(BitArray2d, TwoBitTableMatchesAPlainTable) {
    const uint32_t agents = 70;
    CBitArray2d array;
    BitArray2dResize(&array, agents - 1);
    BitArray2dCreateLevels(&array, (agents - 1) / 16);
    std::vector<uint8_t> plain(agents * agents, 0);
    std::mt19937 random(5);
    for (int i = 0; i < 5000; ++i) {
        uint32_t a = random() % agents;
        uint32_t b = random() % agents;
        uint32_t value = random() % 4;
        uint32_t* word = &BitArray2dGetLevel(&array, b / 16)[a];
        uint32_t shift = 2 * (b % 16);
        *word = (*word & ~(3u << shift)) | value << shift;
        plain[a * agents + b] = uint8_t(value);
    }
    for (uint32_t a = 0; a < agents; ++a)
        for (uint32_t b = 0; b < agents; ++b)
            ASSERT_EQ(plain[a * agents + b], (BitArray2dGetLevel(&array, b / 16)[a] >> (2 * (b % 16))) & 3);
}

TEST(BitArray2d, MissingLevelAsserts) {
    CBitArray2d array;
    BitArray2dResize(&array, 0);
    EXPECT_ASSERTION(BitArray2dGetLevel(&array, 1), "array");
}

/*
 * Checks the bit array operations on small arrays whose words can be worked out by hand. Most
 * tests copy the words into a vector and compare it with a literal, so a wrong word count fails
 * just as a wrong bit does. The searches are compared by bit number, the size operations by count,
 * and broken preconditions by the text of the assertion they raise.
 */
#include "base/rtl/bitarray.h"

#include <gtest/gtest.h>

#include <vector>

#include "testkit/death.h"

namespace {

std::vector<uint32_t> Words(const TBitArray& bits) {
    return std::vector<uint32_t>(bits.begin(), bits.end());
}

}  // namespace

TEST(BitArrayTest, SetClearAndTestKeepTheArrayTrimmed) {
    TBitArray bits;
    EXPECT_FALSE(BitArrayTest(bits, 0));
    // Bit 70 is bit 6 of word 2 (70 = 2 * 32 + 6), hence 0x40 after two zero words.
    BitArraySet(&bits, 70);
    EXPECT_EQ(Words(bits), (std::vector<uint32_t>{0, 0, 0x40}));
    EXPECT_TRUE(BitArrayTest(bits, 70));
    EXPECT_FALSE(BitArrayTest(bits, 69));
    EXPECT_FALSE(BitArrayTest(bits, 1000));
    BitArraySet(&bits, 0);
    // Word 2 becomes zero and word 1 already is, so trimming drops both and leaves word 0 alone.
    BitArrayClear(&bits, 70);
    EXPECT_EQ(Words(bits), (std::vector<uint32_t>{1}));
    BitArrayClear(&bits, 0);
    EXPECT_EQ(bits.Count(), 0u);
    BitArrayClear(&bits, 500);  // beyond the end: nothing to do
    EXPECT_EQ(bits.Count(), 0u);
}

TEST(BitArrayTest, SetBitsWritesAcrossWords) {
    struct Case {
        std::vector<uint32_t> before;
        uint32_t pos, count, value;
        std::vector<uint32_t> after;
    } cases[] = {
        {{}, 30, 4, 0xF, {0xC0000000, 0x3}},                       // spans two words
        {{0xFFFFFFFF}, 4, 8, 0x5A, {0xFFFFF5AF}},                  // clears before or-ing
        {{}, 0, 32, 0xDEADBEEF, {0xDEADBEEF}},                     // a whole word
        {{}, 40, 32, 0x80000001, {0, 0x100, 0x80}},                // a whole word off alignment
        {{0, 0xF}, 32, 4, 0, {}},                                  // zeros at the end are trimmed
        {{0, 0, 5}, 32, 4, 0, {0, 0, 5}},                          // but not before the last word
    };
    // In the case at bit 40, word 1 takes the low 24 bits of 0x80000001 shifted up by 8, which is
    // 0x100, and word 2 the remaining 8 bits, 0x80.
    for (const Case& c : cases) {
        TBitArray bits;
        bits.Set(c.before.data(), uint32_t(c.before.size()));
        BitArraySetBits(&bits, c.pos, c.count, c.value);
        EXPECT_EQ(Words(bits), c.after) << c.pos << " " << c.count;
    }
    TBitArray bits;
    // 0x10 needs five bits, so 0x10 >> 4 leaves 1 and the check fails.
    EXPECT_ASSERTION(BitArraySetBits(&bits, 0, 4, 0x10), "(count == 8 * sizeof(value)) || !(value >> count)");
}

TEST(BitArrayTest, FromBytesAndOr) {
    TBitArray bits;
    const unsigned char bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0, 0, 0, 0};
    BitArraySetFromBytes(&bits, bytes, 5);
    EXPECT_EQ(Words(bits), (std::vector<uint32_t>{0x04030201, 0x05}));
    BitArraySetFromBytes(&bits, bytes + 5, 4);  // zero bytes over the start, the rest stays
    EXPECT_EQ(Words(bits), (std::vector<uint32_t>{0, 0x05}));

    TBitArray other;
    BitArraySet(&other, 0);
    BitArraySet(&other, 95);
    BitArrayOr(&bits, other);
    EXPECT_EQ(Words(bits), (std::vector<uint32_t>{1, 0x05, 0x80000000}));
}

TEST(BitArrayTest, FindNextSetAndClear) {
    TBitArray bits;
    EXPECT_EQ(BitArrayFindNextSet(bits, 0, ~0u), -1);
    // The search covers stored words only, so an empty array has no clear bit to find although
    // BitArrayTest calls bit 0 clear.
    EXPECT_EQ(BitArrayFindNextClear(bits, 0, ~0u), -1);
    BitArraySetBits(&bits, 0, 32, 0xFFFFFFFF);
    BitArraySet(&bits, 33);
    BitArraySet(&bits, 40);
    EXPECT_EQ(BitArrayFindNextSet(bits, 0, ~0u), 0);
    EXPECT_EQ(BitArrayFindNextSet(bits, 0, 0), 33);           // first word masked out
    EXPECT_EQ(BitArrayFindNextSet(bits, 1, ~3u), 40);         // bit 33 masked out
    EXPECT_EQ(BitArrayFindNextSet(bits, 2, ~0u), -1);
    EXPECT_EQ(BitArrayFindNextClear(bits, 0, ~0u), 32);
    EXPECT_EQ(BitArrayFindNextClear(bits, 1, ~0x7u), 35);
}

TEST(BitArrayTest, TrimAndSize) {
    TBitArray bits;
    const uint32_t words[] = {1, 0, 2, 0, 0};
    bits.Set(words, 5);
    BitArrayTrim(&bits, 5);
    EXPECT_EQ(bits.Count(), 3u);
    // Of the first two words, 1 and 0, the zero one goes too; with one word left, the next cut to
    // 2 breaks the precondition.
    BitArrayTrim(&bits, 2);
    EXPECT_EQ(bits.Count(), 1u);
    EXPECT_ASSERTION(BitArrayTrim(&bits, 2), "count <= this->m_count");
    BitArraySetSize(&bits, 8, 2);
    EXPECT_EQ(bits.Alloc(), 8u);
    EXPECT_EQ(bits.Count(), 2u);
}

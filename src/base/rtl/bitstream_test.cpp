/*
 * Checks the bit streams against bytes worked out by hand, by a round trip of random fields, at
 * the end of the data and under misuse. The round trip alone would not notice a bit order that
 * writer and reader both had wrong; the literal bytes pin the order down.
 */
#include "base/rtl/bitstream.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "base/rtl/math.h"
#include "testkit/death.h"

namespace {

// Packs the fields, each a bit count and a value, in the order given and flushes, so a partial
// last byte is in the result.
TArray<uint8_t> Written(std::initializer_list<std::pair<uint32_t, uint32_t>> fields) {
    TArray<uint8_t> bytes;
    CBitWriter writer;
    BitWriterClear(&writer);
    BitWriterInit(&writer, &bytes);
    for (auto [count, value] : fields)
        BitWrite(&writer, count, value);
    BitWriterFlush(&writer);
    return bytes;
}

}  // namespace

TEST(BitStreamTest, WritesLeastSignificantBitFirst) {
    // The second value starts at bit 3: 5 + (17 << 3) = 141 = 0x8D.
    TArray<uint8_t> bytes = Written({{3, 5}, {5, 17}});
    ASSERT_EQ(bytes.Count(), 1u);
    EXPECT_EQ(bytes[0], 0x8D);
    bytes = Written({{4, 1}});
    ASSERT_EQ(bytes.Count(), 1u);
    EXPECT_EQ(bytes[0], 0x01);
    bytes = Written({{7, 0x55}, {32, 0xFFFFFFFF}});  // 39 bits in the rack at once
    ASSERT_EQ(bytes.Count(), 5u);
    // The low 7 bits are 0x55 and the top bit is the first of the next value; the 39 bits fill
    // four bytes and leave 7 ones for the last, 0x7F.
    EXPECT_EQ(bytes[0], 0xD5);
    EXPECT_EQ(bytes[4], 0x7F);
    EXPECT_EQ(Written({}).Count(), 0u);
}

TEST(BitStreamTest, ReadsBackWhatWasWritten) {
    // The fixed seed makes each run test the same fields.
    std::mt19937 random(7);
    std::vector<std::pair<uint32_t, uint32_t>> fields;
    TArray<uint8_t> bytes;
    CBitWriter writer;
    BitWriterClear(&writer);
    BitWriterInit(&writer, &bytes);
    for (int i = 0; i < 5000; ++i) {
        uint32_t count = random() % 33;
        // The mask keeps the value within its count, which BitWrite asserts; a count of 0 must
        // expect 0, as BitRead returns that.
        uint32_t value = count ? uint32_t(random()) & MathBitMaskCreate(count) : 0;
        fields.push_back({count, value});
        BitWrite(&writer, count, value);
    }
    BitWriterFlush(&writer);

    CBitReader reader;
    BitReaderInitArray(&reader, bytes);
    for (auto [count, value] : fields)
        ASSERT_EQ(BitRead(&reader, count), value);
    EXPECT_FALSE(reader.m_overrun);
    // The last byte counts as read even if its padding bits are still in the rack.
    EXPECT_EQ(BitReaderGetBytesRead(reader), bytes.Count());
}

TEST(BitStreamTest, ReadingPastTheEndYieldsZerosAndSetsTheFlag) {
    const uint8_t one = 0x01;
    CBitReader reader;
    BitReaderInit(&reader, &one, 1);
    EXPECT_EQ(BitRead(&reader, 8), 1u);
    EXPECT_FALSE(reader.m_overrun);
    EXPECT_TRUE(BitReaderAtEnd(reader));
    EXPECT_EQ(BitRead(&reader, 0), 0u);
    EXPECT_FALSE(reader.m_overrun);
    EXPECT_EQ(BitRead(&reader, 3), 0u);
    EXPECT_TRUE(reader.m_overrun);

    const uint8_t byte = 0xA5;
    // Initializing again also clears the overrun flag left by the read above.
    BitReaderInit(&reader, &byte, 1);
    EXPECT_EQ(BitRead(&reader, 9), 0xA5u);
    EXPECT_TRUE(reader.m_overrun);

    BitReaderInit(&reader, &byte, 1);
    EXPECT_EQ(BitRead(&reader, 4), 0x5u);
    EXPECT_FALSE(BitReaderAtEnd(reader));
    EXPECT_EQ(BitReaderGetBytesRead(reader), 1u);
    EXPECT_EQ(BitRead(&reader, 4), 0xAu);
    EXPECT_TRUE(BitReaderAtEnd(reader));
}

TEST(BitStreamTest, MisuseIsFatal) {
    TArray<uint8_t> bytes;
    CBitWriter writer;
    BitWriterClear(&writer);
    // The value fits its count, so the earlier checks pass and the null target is what fails.
    EXPECT_ASSERTION(BitWrite(&writer, 3, 1), "m_targetArray");
    BitWriterInit(&writer, &bytes);
    // 9 is 1001 in binary and needs four bits.
    EXPECT_ASSERTION(BitWrite(&writer, 3, 9), "!(value & ~MathBitMaskCreate(bitCount))");
    EXPECT_ASSERTION(BitWrite(&writer, 33, 1), "count <= 8 * sizeof(unsigned)");
    CBitReader reader;
    BitReaderInitArray(&reader, bytes);
    // The count is checked before the end of the data, so this fails whatever the array holds.
    EXPECT_ASSERTION(BitRead(&reader, 33), "bitCount <= 32");
}

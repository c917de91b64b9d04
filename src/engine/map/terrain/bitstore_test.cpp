// The terrain's bit reader and writer: most significant bit first, 32-bit windows.
#include "engine/map/terrain/bitstore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

// Checks the bit reader, the writer and the wide reader against hand-computed bytes and against
// each other. The fixed cases pin field extraction, the end of the data, word crossings and the
// writer's limit. The last two tests use generated data: fields written by the writer are read
// back, then three readers at the same position must agree field by field. The generators start
// from constant seeds, so a failure repeats exactly.
TEST(BitStore, ReaderOverThreeBytesRunsDry) {
    const uint8_t bytes[3] = {0xA5, 0x0F, 0xC3};
    BitStoreReader reader;
    BitStoreReaderInit(&reader, bytes, 3);
    EXPECT_EQ(24u, reader.windowBits);
    EXPECT_EQ(0xA5u, BitStoreRead(&reader, 8));
    // Bits 8 to 23 are the second and third bytes, 0x0F then 0xC3: the earlier byte ends up in the
    // higher half of the value.
    EXPECT_EQ(0x0FC3u, BitStoreRead(&reader, 16));
    EXPECT_EQ(0u, reader.windowBits);
    EXPECT_EQ(0u, BitStoreRead(&reader, 5));  // past the end the window reads zero bits
    // The skip subtracts at most what is left, so the count stays at 0 instead of wrapping below
    // it.
    EXPECT_EQ(0u, reader.windowBits);
}

TEST(BitStore, FieldsCrossWordBoundaries) {
    // Thirteen bytes are three 32-bit words and one odd byte. The fields end at bits 7, 20, 51, 80
    // and 104, so the last three cross the word boundaries at 32, 64 and 96.
    uint8_t bytes[13];
    for (uint32_t i = 0; i < sizeof(bytes); ++i)
        bytes[i] = uint8_t(0x11 * (i + 1));
    BitStoreReader reader;
    BitStoreReaderInit(&reader, bytes, sizeof(bytes));
    // 104 bits read as fields of 7, 13, 31, 29, 24.
    uint64_t hi = 0;
    for (uint32_t i = 0; i < 8; ++i)
        hi = (hi << 8) | bytes[i];
    // hi holds stream bits 0 to 63, so a field ending before bit e is shifted down by 64 - e: 57,
    // 44 and 13 here. The masks remove the fields before it.
    EXPECT_EQ(uint32_t(hi >> 57), BitStoreRead(&reader, 7));
    EXPECT_EQ(uint32_t(hi >> 44) & 0x1FFF, BitStoreRead(&reader, 13));
    EXPECT_EQ(uint32_t(hi >> 13) & 0x7FFFFFFF, BitStoreRead(&reader, 31));
    uint64_t lo = 0;
    for (uint32_t i = 5; i < 13; ++i)
        lo = (lo << 8) | bytes[i];  // bits 40 .. 103
    // lo ends at bit 104 and this field at bit 80, hence the shift by 24.
    EXPECT_EQ(uint32_t(lo >> 24) & 0x1FFFFFFF, BitStoreRead(&reader, 29));
    EXPECT_EQ(uint32_t(lo) & 0xFFFFFF, BitStoreRead(&reader, 24));
    EXPECT_EQ(0u, reader.windowBits);
    EXPECT_EQ(13u, BitStoreBytesConsumed(&reader));
}

TEST(BitStore, BytesConsumedRoundsUp) {
    const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    BitStoreReader reader;
    BitStoreReaderInit(&reader, bytes, 8);
    BitStoreRead(&reader, 9);
    EXPECT_EQ(2u, BitStoreBytesConsumed(&reader));
    // Nine bits reach one bit into the second byte. Aligning skips the other seven, which the
    // rounded-up count had already included, so it stays 2 and the next byte read is 3.
    BitStoreAlign(&reader);
    EXPECT_EQ(2u, BitStoreBytesConsumed(&reader));
    EXPECT_EQ(3u, BitStoreRead(&reader, 8));
}

TEST(BitStore, WriterFlushesWholeWords) {
    uint8_t bytes[8] = {};
    BitStoreWriter writer;
    BitStoreWriterInit(&writer, bytes, sizeof(bytes));
    // These 31 bits leave one bit free. Of the two ones that follow, the first completes the word
    // as 0x55555555 and the second becomes the top bit of the next, the 0x80 expected after the
    // flush.
    BitStoreWrite(&writer, 31, 0x55555555 >> 1);
    EXPECT_EQ(1u, writer.freeBits);
    BitStoreWrite(&writer, 2, 3);
    EXPECT_EQ(31u, writer.freeBits);
    EXPECT_EQ(4, writer.cursor - bytes);
    BitStoreFlush(&writer);
    const uint8_t expected[5] = {0x55, 0x55, 0x55, 0x55, 0x80};
    EXPECT_EQ(0, memcmp(expected, bytes, 5));
}

TEST(BitStore, WriterDropsBitsPastItsLimit) {
    // The third byte starts at 0 so that 0xFF there proves a write, and the 0xEE bytes behind the
    // limit show any overrun. 90 bits go to a writer with room for 24.
    uint8_t bytes[6] = {0, 0, 0, 0xEE, 0xEE, 0xEE};
    BitStoreWriter writer;
    BitStoreWriterInit(&writer, bytes, 3);
    for (int i = 0; i < 10; ++i)
        BitStoreWrite(&writer, 9, 0x1FF);
    BitStoreFlush(&writer);
    EXPECT_EQ(3, writer.cursor - bytes);
    EXPECT_EQ(0xFF, bytes[2]);
    EXPECT_EQ(0xEE, bytes[3]);
}

TEST(BitStore, WrittenFieldsReadBack) {
    // Sixty fields of at most 31 bits need 1860 bits, or 233 bytes, so nothing is dropped at the
    // limit.
    uint8_t bytes[256] = {};
    BitStoreWriter writer;
    BitStoreWriterInit(&writer, bytes, sizeof(bytes));
    uint32_t seed = 7;
    uint32_t widths[60], values[60];
    for (uint32_t i = 0; i < 60; ++i) {
        seed = seed * 1103515245 + 12345;
        widths[i] = 1 + (seed >> 16) % 31;
        // The mask keeps the value within its width, as BitStoreWrite requires.
        values[i] = (seed * 2654435761u) & ((1u << widths[i]) - 1);
        BitStoreWrite(&writer, widths[i], values[i]);
    }
    BitStoreFlush(&writer);
    BitStoreReader reader;
    BitStoreReaderInit(&reader, bytes, size_t(writer.cursor - bytes));
    for (uint32_t i = 0; i < 60; ++i)
        ASSERT_EQ(values[i], BitStoreRead(&reader, widths[i])) << i;
}

TEST(BitStore, SeekAndTheWideReaderReadWhatSkippingReads) {
    // Streams of every length around the wide reader's eight-byte loads, entered at several
    // positions, read in fields of varied widths until past the end.
    uint8_t bytes[24];
    uint32_t seed = 7;
    for (uint8_t& byte : bytes) {
        seed = seed * 1664525 + 1013904223;
        byte = uint8_t(seed >> 24);
    }
    const uint32_t widths[] = {1, 7, 13, 31, 5, 18, 16, 3, 29, 9};
    for (size_t length = 0; length <= sizeof(bytes); ++length) {
        for (uint64_t start : {uint64_t(0), uint64_t(3), uint64_t(8), uint64_t(45), uint64_t(8 * length)}) {
            // BitStoreWideOpen takes no position beyond the stream's end.
            if (start > 8 * length)
                continue;
            BitStoreReader skipped, sought;
            BitStoreReaderInit(&skipped, bytes, length);
            // A single skip must stay below 32 bits, so a start of 45 is reached as 31 + 14.
            for (uint64_t left = start; left > 0; left -= std::min<uint64_t>(left, 31))
                BitStoreSkip(&skipped, uint32_t(std::min<uint64_t>(left, 31)));
            BitStoreReaderInit(&sought, bytes, length);
            BitStoreSeek(&sought, start);
            BitStoreWideReader wide;
            BitStoreWideOpen(&wide, bytes, length, start);
            // Sixteen fields take 207 bits, more than the 192 of the longest stream, so each run
            // also compares the zero bits past the end.
            for (uint32_t i = 0; i < 16; ++i) {
                const uint32_t n = widths[i % 10];
                const uint32_t expected = BitStoreRead(&skipped, n);
                ASSERT_EQ(expected, BitStoreRead(&sought, n)) << length << " " << start << " " << i;
                // BitStoreWideRead loads nothing itself, so the bits must be asked for before each
                // field.
                BitStoreWideNeed(&wide, n);
                ASSERT_EQ(expected, BitStoreWideRead(&wide, n)) << length << " " << start << " " << i;
                ASSERT_EQ(skipped.windowBits, sought.windowBits) << length << " " << start << " " << i;
                ASSERT_EQ(BitStoreBitsConsumed(&skipped), BitStoreBitsConsumed(&sought));
                // The wide position keeps counting past the end while the other reader's stops
                // there, hence the clamp.
                ASSERT_EQ(BitStoreBitsConsumed(&skipped), std::min<uint64_t>(BitStoreWidePosition(&wide), 8 * length));
            }
        }
    }
}

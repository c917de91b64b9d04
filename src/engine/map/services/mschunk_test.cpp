/*
 * Checks the record framing from both sides: the exact bytes written and patched in each form, and
 * how far a reader moves the cursor when it succeeds or fails. The readers are fed hand-made byte
 * arrays whose end pointer is moved to cut a header or payload short. Outputs are preset to odd
 * values where a test must tell "not written" from "written". Misuse, such as asking for lengths
 * in the stripped stage, is expected to end in an assertion.
 */
#include "engine/map/services/mschunk.h"

#include <gtest/gtest.h>

#include <vector>

#include "testkit/death.h"

namespace {

// Copied into a vector so that whole buffers can be compared, and printed on a mismatch.
std::vector<uint8_t> Bytes(const TArray<uint8_t>& array) {
    return std::vector<uint8_t>(array.begin(), array.end());
}

TEST(MsChunk, WriteAndPatchGiveTheLengthOfThePayload) {
    TArray<uint8_t> buffer;
    // Preset to a value the call cannot produce here, so the 1 expected below proves that it was
    // written.
    uint32_t lengthPos = 99;
    MsChunkWriteTag(MAP_STAGE_BLOAT, 7, 0, &lengthPos, &buffer);
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{7, 0, 0, 0, 0}));
    EXPECT_EQ(lengthPos, 1u);
    const uint8_t payload[3] = {1, 2, 3};
    buffer.AddRange(payload, 3);
    MsChunkPatchLength(MAP_STAGE_BLOAT, lengthPos, &buffer);
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{7, 3, 0, 0, 0, 1, 2, 3}));
}

TEST(MsChunk, NestedRecordsPatchTheirOwnLengths) {
    TArray<uint8_t> buffer;
    uint32_t outer, inner;
    MsChunkWriteTag(MAP_STAGE_RAW, 1, 0, &outer, &buffer);
    MsChunkWriteTag(MAP_STAGE_RAW, 2, 0, &inner, &buffer);
    buffer.Add(9);
    // The buffer holds 11 bytes. The inner length word is at 6, giving 11 - 6 - 4 = 1; the outer
    // one is at 1, giving 11 - 1 - 4 = 6, the inner header of 5 and its single byte.
    MsChunkPatchLength(MAP_STAGE_RAW, inner, &buffer);
    MsChunkPatchLength(MAP_STAGE_RAW, outer, &buffer);
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{1, 6, 0, 0, 0, 2, 1, 0, 0, 0, 9}));
}

TEST(MsChunk, StrippedRecordsAreTheTagAlone) {
    TArray<uint8_t> buffer;
    // The length 77 has nowhere to go in this stage and is dropped.
    MsChunkWriteTag(MAP_STAGE_STRIP, 255, 77, nullptr, &buffer);
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{255}));
    const uint8_t* cursor = buffer.Ptr();
    EXPECT_TRUE(MsChunkReadTag(MAP_STAGE_STRIP, &cursor, buffer.end(), 255, nullptr));
    EXPECT_EQ(cursor, buffer.end());
    cursor = buffer.Ptr();
    // A mismatch still consumes the tag byte, as the cursor check after it shows.
    EXPECT_FALSE(MsChunkReadTag(MAP_STAGE_STRIP, &cursor, buffer.end(), 3, nullptr));
    EXPECT_EQ(cursor, buffer.end());
    // The 42 must survive, since the stripped form has no length to report.
    uint32_t tag = 0, length = 42;
    cursor = buffer.Ptr();
    EXPECT_TRUE(MsChunkReadAnyTag(MAP_STAGE_STRIP, &cursor, buffer.end(), &tag, &length));
    EXPECT_EQ(tag, 255u);
    EXPECT_EQ(length, 42u);
}

TEST(MsChunk, ReadsTellWhetherTheHeaderAndPayloadFit) {
    // A record with a two-byte payload and then an empty one. Each case shows the reader only the
    // first `bytes` bytes, so 7 is the smallest size at which the first record is whole.
    const uint8_t data[] = {7, 2, 0, 0, 0, 0xAA, 0xBB, 8, 0, 0, 0, 0};
    struct Case {
        uint32_t bytes;
        uint32_t tag;
        bool result;
        ptrdiff_t moved;
        uint32_t length;  // 0xFFFF: not written
    } cases[] = {
        {0, 7, false, 0, 0xFFFF},   // empty payload
        {4, 7, false, 0, 0xFFFF},   // short header
        {5, 7, false, 5, 2},        // payload runs past the end: moved, length written
        {6, 7, false, 5, 2},
        {7, 7, true, 5, 2},
        {7, 8, false, 5, 0xFFFF},   // other tag: moved by 5, length untouched
    };
    for (const Case& c : cases) {
        const uint8_t* cursor = data;
        uint32_t length = 0xFFFF;
        EXPECT_EQ(MsChunkReadTag(MAP_STAGE_BLOAT, &cursor, data + c.bytes, c.tag, &length), c.result) << c.bytes;
        EXPECT_EQ(cursor - data, c.moved) << c.bytes;
        EXPECT_EQ(length, c.length) << c.bytes;
    }
}

TEST(MsChunk, HugeLengthsNeverWrapThePointer) {
    // A length near 4 GB would wrap "cursor + length" on a 32-bit build and pass as fitting.
    const uint8_t data[] = {7, 0xF0, 0xFF, 0xFF, 0xFF, 1, 2};
    const uint8_t* cursor = data;
    uint32_t length;
    EXPECT_FALSE(MsChunkReadTag(MAP_STAGE_BLOAT, &cursor, data + sizeof(data), 7, &length));
    cursor = data;
    uint32_t tag;
    EXPECT_FALSE(MsChunkReadAnyTag(MAP_STAGE_RAW, &cursor, data + sizeof(data), &tag, &length));
    cursor = data;
    // The length reads as 0xFFFFFFF0 while two bytes remain. Skipping then parks the cursor at the
    // end, so a loop over records cannot go on reading in the middle of a payload.
    EXPECT_FALSE(MsChunkSkipRecord(MAP_STAGE_BLOAT, &cursor, data + sizeof(data)));
    EXPECT_EQ(cursor, data + sizeof(data));
}

TEST(MsChunk, SkipPassesOverWholeRecords) {
    const uint8_t data[] = {3, 1, 0, 0, 0, 0xAA, 255, 0, 0, 0, 0};
    const uint8_t* cursor = data;
    const uint8_t* end = data + sizeof(data);
    // The first record is 5 header bytes and 1 payload byte, which puts the second at offset 6.
    EXPECT_TRUE(MsChunkSkipRecord(MAP_STAGE_RAW, &cursor, end));
    EXPECT_EQ(cursor, data + 6);
    uint32_t tag, length;
    EXPECT_TRUE(MsChunkReadAnyTag(MAP_STAGE_RAW, &cursor, end, &tag, &length));
    EXPECT_EQ(tag, MSCHUNK_TAG_END);
    EXPECT_EQ(length, 0u);
    // Nothing is left after the end record, so this is the short-header case: the cursor stays
    // where it was, which is already the end.
    EXPECT_FALSE(MsChunkSkipRecord(MAP_STAGE_RAW, &cursor, end));
    EXPECT_EQ(cursor, end);
}

TEST(MsChunkDeathTest, StrippedStageHasNoLengths) {
    const uint8_t data[] = {1, 0, 0, 0, 0};
    const uint8_t* cursor = data;
    uint32_t length;
    TArray<uint8_t> buffer;
    EXPECT_ASSERTION(MsChunkReadTag(MAP_STAGE_STRIP, &cursor, data + 5, 1, &length), "bytes == NULL");
    EXPECT_ASSERTION(MsChunkSkipRecord(MAP_STAGE_STRIP, &cursor, data + 5), "stage != MAP_STAGE_STRIP");
    EXPECT_ASSERTION(MsChunkPatchLength(MAP_STAGE_STRIP, 0, &buffer), "stage != MAP_STAGE_STRIP");
    // 256 is the first tag that does not fit in a byte; stored unchecked it would become 0.
    EXPECT_ASSERTION(MsChunkWriteTag(MAP_STAGE_RAW, 256, 0, nullptr, &buffer), "tag < 256");
}

}  // namespace

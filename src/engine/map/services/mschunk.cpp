// Implements mschunk.h.
#include "engine/map/services/mschunk.h"

#include <cstring>

#include "base/rtl/assertion.h"

namespace {

// One tag byte and the four bytes of the length.
const uint32_t HEADER_BYTES = 5;

// Assembled byte by byte, so the result does not depend on alignment or on the machine's byte
// order: 3, 1, 0, 0 gives 259.
uint32_t ReadU32(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Whether `length` payload bytes remain before `end`; compared as a count so that a huge length
// cannot wrap the pointer sum on a 32-bit build.
bool PayloadFits(const uint8_t* cursor, const uint8_t* end, uint32_t length) {
    return uint64_t(length) <= uint64_t(end - cursor);
}

// Reads the header at `*cursor` into `*tag` and `*length`; false (cursor unchanged) when it is cut short.
bool ReadHeader(MapStage stage, const uint8_t** cursor, const uint8_t* end, uint32_t* tag, uint32_t* length) {
    uint32_t bytes = stage == MAP_STAGE_STRIP ? 1 : HEADER_BYTES;
    if (end - *cursor < ptrdiff_t(bytes))
        return false;
    *tag = (*cursor)[0];
    // In the stripped stage `*length` is not written, which is why the callers start it at 0.
    if (stage != MAP_STAGE_STRIP)
        *length = ReadU32(*cursor + 1);
    *cursor += bytes;
    return true;
}

}  // namespace

// A complete header is consumed even when the tag differs or the payload does not fit. A caller
// that wants to try another tag must restore the cursor itself.
bool MsChunkReadTag(MapStage stage, const uint8_t** cursor, const uint8_t* end, uint32_t tag, uint32_t* length) {
    ASSERT(tag < 256);
    if (stage == MAP_STAGE_STRIP)
        ASSERT_MSG(length == nullptr, "bytes == NULL");
    uint32_t found;
    uint32_t bytes = 0;
    if (!ReadHeader(stage, cursor, end, &found, &bytes))
        return false;
    if (found != tag)
        return false;
    if (stage == MAP_STAGE_STRIP)
        return true;
    // Written before the payload is checked, so a false result can still come with a length.
    if (length)
        *length = bytes;
    return PayloadFits(*cursor, end, bytes);
}

// Unlike MsChunkReadTag, this accepts a length pointer in the stripped stage and leaves its target
// untouched.
bool MsChunkReadAnyTag(MapStage stage, const uint8_t** cursor, const uint8_t* end, uint32_t* tag, uint32_t* length) {
    uint32_t bytes = 0;
    if (!ReadHeader(stage, cursor, end, tag, &bytes))
        return false;
    if (stage == MAP_STAGE_STRIP)
        return true;
    if (length)
        *length = bytes;
    return PayloadFits(*cursor, end, bytes);
}

bool MsChunkSkipRecord(MapStage stage, const uint8_t** cursor, const uint8_t* end) {
    ASSERT(stage != MAP_STAGE_STRIP);
    uint32_t tag;
    uint32_t bytes;
    if (!ReadHeader(stage, cursor, end, &tag, &bytes))
        return false;
    if (!PayloadFits(*cursor, end, bytes)) {
        *cursor = end;
        return false;
    }
    *cursor += bytes;
    return true;
}

void MsChunkWriteTag(MapStage stage, uint32_t tag, uint32_t length, uint32_t* lengthPos, TArray<uint8_t>* buffer) {
    ASSERT(tag < 256);
    uint8_t header[HEADER_BYTES] = {uint8_t(tag), uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16),
                                    uint8_t(length >> 24)};
    if (stage == MAP_STAGE_STRIP) {
        buffer->Add(header[0]);
        return;
    }
    // The position is an offset and not a pointer, so it stays valid when later appends move the
    // buffer's storage. The 1 steps over the tag.
    if (lengthPos)
        *lengthPos = buffer->Count() + 1;
    buffer->AddRange(header, HEADER_BYTES);
}

// Everything up to the buffer's present end counts as payload, so a record must be patched before
// its next sibling is appended, and nested records from the inside out or all at the end.
void MsChunkPatchLength(MapStage stage, uint32_t lengthPos, TArray<uint8_t>* buffer) {
    ASSERT(stage != MAP_STAGE_STRIP);
    // The 64-bit sum cannot wrap for a large position, and the check keeps the subtraction below
    // from going under zero.
    ASSERT(uint64_t(lengthPos) + 4 <= buffer->Count());
    // With 8 bytes in the buffer and the length word at 1, the payload is 8 - 1 - 4 = 3 bytes.
    uint32_t length = buffer->Count() - lengthPos - 4;
    uint8_t* at = buffer->Ptr() + lengthPos;
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(length >> (8 * i));
}

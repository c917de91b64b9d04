// Tagged records inside the payload of a map chunk: every chunk reader and writer of the map (and
// the terrain's chunk reader) frames its data with these. A record is a tag byte followed, except in
// the stripped stage, by a 32-bit little-endian payload length; a tag of 255 ends a list. Readers
// work on a cursor bounded by an end pointer and never read past it.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

// The three forms of a map file: as authored, as downloaded and ready to load.
enum MapStage : uint32_t {
    MAP_STAGE_RAW,
    MAP_STAGE_STRIP,
    MAP_STAGE_BLOAT,
    MAP_STAGES
};

const uint32_t MSCHUNK_TAG_END = 255;

// Reads a record header at `*cursor` and advances past it. True when its tag is `tag` and, outside
// the stripped stage, its whole payload lies before `end`; `*length` (absent in the stripped stage)
// then holds the payload size. Fewer header bytes than needed leave the cursor unchanged.
bool MsChunkReadTag(MapStage stage, const uint8_t** cursor, const uint8_t* end, uint32_t tag, uint32_t* length);

// MsChunkReadTag without the comparison: the tag read goes to `*tag`.
bool MsChunkReadAnyTag(MapStage stage, const uint8_t** cursor, const uint8_t* end, uint32_t* tag, uint32_t* length);

// Passes over one whole record (not in the stripped stage). False when the header or the payload is
// cut short; the cursor then stays put (short header) or rests at `end`.
bool MsChunkSkipRecord(MapStage stage, const uint8_t** cursor, const uint8_t* end);

// Appends a record header with `length` to `buffer`; `*lengthPos` (optional, not in the stripped
// stage) receives the offset of the length word for MsChunkPatchLength.
void MsChunkWriteTag(MapStage stage, uint32_t tag, uint32_t length, uint32_t* lengthPos, TArray<uint8_t>* buffer);

// Sets the length word at `lengthPos` to the number of bytes appended after it.
void MsChunkPatchLength(MapStage stage, uint32_t lengthPos, TArray<uint8_t>* buffer);

// Implements locations.h.
#include "engine/map/locations/locations.h"

#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/map/services/mschunk.h"

namespace {

const uint32_t SIGNATURE = 0x090923F8;
const uint32_t HEADER_BYTES = 8;
// The size of MapLocation, whose four floats are copied to and from the payload as they are;
// changing the struct changes the format.
const uint32_t ENTRY_BYTES = 16;
// Two floats, one heading byte and a 16-bit value: 4 + 4 + 1 + 2.
const uint32_t STRIPPED_ENTRY_BYTES = 11;
const float HEADING_STEP = 0.024543693f;  // 2 pi / 256
const float VALUE_STEP = 0.99998474f;     // 65535 / 65536

bool ReadHeader(const uint8_t* at, uint32_t bytes) {
    uint32_t words[2];
    if (bytes < HEADER_BYTES)
        return false;
    // Copied rather than cast, since the payload need not be aligned for 32-bit reads.
    std::memcpy(words, at, HEADER_BYTES);
    return words[0] == SIGNATURE && words[1] == 0;
}

// Reads the u16 count at `*cursor`; false when it does not fit.
bool ReadCount(const uint8_t** cursor, const uint8_t* end, uint32_t* count) {
    if (end - *cursor < 2)
        return false;
    *count = uint32_t((*cursor)[0]) | uint32_t((*cursor)[1]) << 8;
    *cursor += 2;
    return true;
}

// Reads records until the end tag and ignores whatever follows it. The cursor moves by the entry
// count, not by the record's length. A repeated tag adds to its list.
bool ReadLists(Locations* locations, const uint8_t* cursor, const uint8_t* end) {
    for (;;) {
        uint32_t tag;
        uint32_t length;
        if (!MsChunkReadAnyTag(MAP_STAGE_BLOAT, &cursor, end, &tag, &length))
            return false;
        if (tag == MSCHUNK_TAG_END)
            return true;
        // The tag indexes `lists` below, so it is checked first.
        if (tag >= LOC_LISTS)
            return false;
        uint32_t count;
        if (!ReadCount(&cursor, end, &count))
            return false;
        // Checked before the list grows, so a count larger than the payload neither allocates nor
        // reads past the end.
        if (uint64_t(count) * ENTRY_BYTES > uint64_t(end - cursor))
            return false;
        TArray<MapLocation>& list = locations->lists[tag];
        uint32_t first = list.Count();
        // Growing may move the storage, so Ptr() is taken only afterwards.
        list.SetCount(first + count);
        std::memcpy(list.Ptr() + first, cursor, size_t(count) * ENTRY_BYTES);
        cursor += size_t(count) * ENTRY_BYTES;
    }
}

// Writes one stripped entry in its bloated form.
void BloatEntry(const uint8_t* at, TArray<uint8_t>* buffer) {
    MapLocation location;
    std::memcpy(&location.x, at, 4);
    std::memcpy(&location.y, at + 4, 4);
    // A full turn is 256 steps, so 128 becomes pi.
    location.heading = float(at[8]) * HEADING_STEP;
    // Little-endian; the largest value, 65535, becomes 65534.
    location.value = float(uint32_t(at[9]) | uint32_t(at[10]) << 8) * VALUE_STEP;
    buffer->AddRange(reinterpret_cast<const uint8_t*>(&location), ENTRY_BYTES);
}

}  // namespace

Locations* LocCreate() {
    return MemNewObject<Locations>(__FILE__, __LINE__);
}

Locations* LocLoad(uint32_t bytes, const void* data) {
    const uint8_t* at = static_cast<const uint8_t*>(data);
    if (!ReadHeader(at, bytes))
        return nullptr;
    Locations* locations = LocCreate();
    // A refusal can come after some lists were filled, so the partial result is destroyed here. On
    // success the caller owns the lists and releases them with LocDestroy.
    if (!ReadLists(locations, at + HEADER_BYTES, at + bytes)) {
        LocDestroy(locations);
        return nullptr;
    }
    return locations;
}

bool LocBloat(uint32_t bytes, const void* data, TArray<uint8_t>* buffer) {
    const uint8_t* at = static_cast<const uint8_t*>(data);
    if (!ReadHeader(at, bytes))
        return false;
    // The header is the same in both forms. From here on a refusal leaves the part already written
    // in `buffer`, so the caller must discard it.
    buffer->AddRange(at, HEADER_BYTES);
    const uint8_t* cursor = at + HEADER_BYTES;
    const uint8_t* end = at + bytes;
    for (;;) {
        uint32_t tag;
        if (!MsChunkReadAnyTag(MAP_STAGE_STRIP, &cursor, end, &tag, nullptr))
            return false;
        // The end tag lies outside the list range too, but has to pass so that it gets copied.
        if (tag >= LOC_LISTS && tag != MSCHUNK_TAG_END)
            return false;
        uint32_t lengthPos;
        // Stripped records carry no length and bloated ones do, so 0 is written now and patched
        // once the entries are out. Two entries take 22 bytes in and 32 out, for a length of 34
        // with the count. The end record keeps its 0.
        MsChunkWriteTag(MAP_STAGE_BLOAT, tag, 0, &lengthPos, buffer);
        if (tag == MSCHUNK_TAG_END)
            return true;
        uint32_t count;
        if (!ReadCount(&cursor, end, &count))
            return false;
        const uint8_t countBytes[2] = {uint8_t(count), uint8_t(count >> 8)};
        buffer->AddRange(countBytes, 2);
        if (uint64_t(count) * STRIPPED_ENTRY_BYTES > uint64_t(end - cursor))
            return false;
        for (uint32_t i = 0; i < count; ++i, cursor += STRIPPED_ENTRY_BYTES)
            BloatEntry(cursor, buffer);
        MsChunkPatchLength(MAP_STAGE_BLOAT, lengthPos, buffer);
    }
}

void LocDestroy(Locations* locations) {
    ASSERT(locations);
    MemDeleteObject(locations);
}

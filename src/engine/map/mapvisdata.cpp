// Implements mapvisdata.h.
#include "engine/map/mapvisdata.h"

#include <cmath>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/map/mapread.h"
#include "engine/map/mapvis.h"

namespace {

// Parses a map's vis payload into a MapVisData and later unpacks single chunks from it. The blob
// opens with one 32-bit offset per chunk, row by row, each counted from the blob's start. Loading
// runs the decoder over every chunk that has heights without writing anything, so a later lookup
// relies on that check and only asserts.
const uint32_t SIGNATURE = 0x44534956;  // 'VISD'
const uint32_t VERSION = 0;
const uint32_t HEADER_BYTES = 16;
const uint32_t NO_HEIGHTS = 0xFFFFFFFF;
const uint32_t RUN_NONE = 256;

// Copies bytewise because a chunk's data may start at any offset, aligned or not.
float ReadF32(const uint8_t* at) {
    float value;
    std::memcpy(&value, at, 4);
    return value;
}

// Decodes the heights of one chunk starting at `offset` of the blob into `heights`, or only checks
// them when `heights` is null. A byte repeated is followed by a count of further repeats; 0 means
// no height. False when the runs leave the blob or overrun the 256 entries.
bool DecodeChunk(const TArray<uint8_t>& blob, uint32_t offset, float* heights) {
    // Widened to 64 bits so that an offset near the top of the 32-bit range cannot wrap past the
    // check.
    if (uint64_t(offset) + 8 > blob.Count())
        return false;
    const uint8_t* at = blob.Ptr() + offset;
    const uint8_t* end = blob.end();
    float base = ReadF32(at);
    float scale = ReadF32(at + 4);
    if (!std::isfinite(base) || !std::isfinite(scale))
        return false;
    at += 8;
    // RUN_NONE lies outside the byte range, so the first byte never counts as a repeat.
    uint32_t prev = RUN_NONE;
    uint32_t entry = 0;
    while (entry < MAP_VIS_HEIGHTS_PER_CHUNK) {
        if (at == end)
            return false;
        uint32_t d = *at++;
        float h = float(d) * scale + base;
        // World z falls as ground rises, so keeping the smaller value keeps the higher ground.
        if (heights && d != 0 && h < heights[entry])
            heights[entry] = h;
        ++entry;
        if (d != prev) {
            prev = d;
            continue;
        }
        if (at == end)
            return false;
        // Bytes 5, 5, 3 fill five entries: two literal ones and three more. The count is read even
        // when the pair has just filled entry 255, and must then be 0.
        uint32_t count = *at++;
        if (entry + count > MAP_VIS_HEIGHTS_PER_CHUNK)
            return false;
        for (uint32_t i = 0; heights && d != 0 && i < count; ++i)
            heights[entry + i] = std::fmin(heights[entry + i], h);
        entry += count;
        // Forgetting the value makes the next byte start afresh, even if it equals the run just
        // ended.
        prev = RUN_NONE;
    }
    return true;
}

// Whether the offset table fits and every chunk with heights decodes within the blob.
bool CheckBlob(const MapVisData& vis) {
    uint64_t chunks = uint64_t(vis.chunksX) * vis.chunksY;
    if (chunks * 4 > vis.heights.Count())
        return false;
    for (uint64_t i = 0; i < chunks; ++i) {
        uint32_t offset = MapRead<uint32_t>(vis.heights.Ptr() + 4 * i);
        if (offset != NO_HEIGHTS && !DecodeChunk(vis.heights, offset, nullptr))
            return false;
    }
    return true;
}

uint32_t ChunksOver(float lo, float hi) {
    // Rounds up, so a partly covered chunk at the edge still has an offset entry.
    return uint32_t(std::ceil((hi - lo) / MAP_CHUNK_SIZE));
}

}  // namespace

MapVisData* MapVisDataLoad(const MapParams& params, uint32_t bytes, const void* data) {
    const uint8_t* at = static_cast<const uint8_t*>(data);
    if (bytes < HEADER_BYTES || MapRead<uint32_t>(at) != SIGNATURE || MapRead<uint32_t>(at + 4) != VERSION)
        return nullptr;
    float eyeOffset = ReadF32(at + 8);
    uint32_t blobBytes = MapRead<uint32_t>(at + 12);
    // Subtracting cannot wrap, since bytes is already known to cover the header; adding to
    // blobBytes could.
    if (blobBytes > bytes - HEADER_BYTES)
        return nullptr;

    MapVisData* vis = MemNewObject<MapVisData>(__FILE__, __LINE__);
    vis->heights.AddRange(at + HEADER_BYTES, blobBytes);
    vis->chunksX = ChunksOver(params.rect.x0, params.rect.x1);
    vis->chunksY = ChunksOver(params.rect.y0, params.rect.y1);
    // Needs the chunk counts set above, which size the offset table.
    if (!CheckBlob(*vis)) {
        MapVisDataDestroy(vis);
        return nullptr;
    }
    // Set only once the blob has passed, so a rejected payload leaves the eye offset alone.
    MapVisSetEyeOffset(eyeOffset);
    return vis;
}

// Merges by minimum, so the caller must fill the array with starting values first.
void MapVisDataGetHeights(const MapVisData* vis, uint32_t x, uint32_t y, float* heights) {
    if (x >= vis->chunksX || y >= vis->chunksY)
        return;
    uint32_t offset = MapRead<uint32_t>(vis->heights.Ptr() + 4 * (size_t(y) * vis->chunksX + x));
    if (offset == NO_HEIGHTS)
        return;
    ASSERT_MSG(offset < vis->heights.Count(), "offset < visData->heights.Count()");
    bool decoded = DecodeChunk(vis->heights, offset, heights);
    ASSERT_MSG(decoded, "height == heightTerm");
}

void MapVisDataDestroy(MapVisData* vis) {
    if (vis)
        MemDeleteObject(vis);
}

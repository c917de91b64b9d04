// TerrainBloat of terraindata.h: Stripped records in, Bloated records out, step by step.
#include "engine/map/terrain/terraindata.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/map/terrain/bitstore.h"
#include "engine/map/terrain/heightcodec.h"
#include "engine/map/terrain/intensity.h"
#include "engine/map/terrain/terrainmap.h"

#include <cmath>
#include <cstring>

namespace {

// Turns Stripped terrain data into Bloated data by running a fixed table of steps over one input
// cursor and one output array. Each step checks its part of the input, advances the cursor and
// appends its record; the first refusal ends the run. The steps share this context and depend on
// their order: the parameters supply the dimensions and sun elevation that later steps need, and
// the heights must be decoded before intensities can be baked from them.
struct BloatContext {
    MapRect mapRect;
    uint32_t dims[2];
    float sunElevation;
    uint32_t heightsOffset;   // where the height payload begins in the output
    TArray<uint8_t>* out;
};

// A step returns false to refuse the whole data. An optional record that is absent counts as
// success and leaves the cursor where it was.
typedef bool (*BloatStep)(const uint8_t** cursor, const uint8_t* end, BloatContext* context);

size_t Remaining(const uint8_t* cursor, const uint8_t* end) {
    return size_t(end - cursor);
}

void Put(TArray<uint8_t>* out, const void* bytes, uint32_t count) {
    out->AddRange(static_cast<const uint8_t*>(bytes), count);
}

// One entry per tile. It is zero until BloatParams has filled in the dimensions.
uint32_t BloatArea(const BloatContext* context) {
    return context->dims[0] * context->dims[1];
}

// Stripped payloads follow their tag without a length, so each step must work out its own size and
// check it against what remains.
bool ReadTag(const uint8_t** cursor, const uint8_t* end, uint32_t tag) {
    return MsChunkReadTag(MAP_STAGE_STRIP, cursor, end, tag, nullptr);
}

// A record whose length is known before its payload is written.
void WriteRecord(TArray<uint8_t>* out, uint32_t tag, const uint8_t* payload, uint32_t length) {
    MsChunkWriteTag(MAP_STAGE_BLOAT, tag, length, nullptr, out);
    Put(out, payload, length);
}

bool BloatHeader(const uint8_t** cursor, const uint8_t* end, BloatContext* context) {
    if (Remaining(*cursor, end) < 8)
        return false;
    uint32_t words[2];
    // Copied rather than cast, since the input need not be aligned for 32-bit reads.
    std::memcpy(words, *cursor, 8);
    *cursor += 8;
    if (words[0] != TERRAIN_DATA_MAGIC || words[1] != TERRAIN_DATA_VERSION)
        return false;
    Put(context->out, words, 8);
    return true;
}

bool BloatParams(const uint8_t** cursor, const uint8_t* end, BloatContext* context) {
    if (!ReadTag(cursor, end, TERRAIN_TAG_PARAMS) || Remaining(*cursor, end) < TERRAIN_STRIP_PARAMS_BYTES)
        return false;
    const uint8_t* in = *cursor;
    *cursor += TERRAIN_STRIP_PARAMS_BYTES;
    // The first byte must have the top bits 10; its low six bits are the view distance in chunks.
    // 0x87 gives 7 * TERRAIN_CHUNK_DIST.
    if ((in[0] & 0xC0) != 0x80 || in[1] != XY_DIST)
        return false;
    // Counts are stored less one, height before width: byte 0 is one chunk and byte 255 is 256
    // chunks.
    context->dims[0] = (in[3] + 1u) * CHUNK_SIZE;
    context->dims[1] = (in[2] + 1u) * CHUNK_SIZE;
    // The map file names its rectangle apart from these bytes: data that disagrees with it, or
    // that describes more vertices than a terrain may have, is corrupt.
    if (float(context->dims[0]) * XY_DIST != context->mapRect.x1 - context->mapRect.x0 ||
        float(context->dims[1]) * XY_DIST != context->mapRect.y1 - context->mapRect.y0) {
        LogMsg(2, "Terrain: data of %u x %u tiles does not fit its map", context->dims[0], context->dims[1]);
        return false;
    }
    // Multiplied in 64 bits so that the limit is tested on the full product. Later steps size
    // their records by this area.
    if (uint64_t(context->dims[0]) * context->dims[1] > TERRAIN_MAX_AREA)
        return false;
    // Code 254 gives 254 * 282.743 / 45720 = 1.5708, a right angle.
    context->sunElevation = float(in[4]) * 282.74334716796875f / 45720.0f;
    const float viewDistance = float(in[0] & 0x3F) * TERRAIN_CHUNK_DIST;
    // Byte 255 maps to 2.0 and byte 0 to 0, here and for the diffuse value.
    const float ambient = float(in[7]) * 2.0f / 255.0f;
    const float diffuse = float(in[8]) * 2.0f / 255.0f;

    // The fields are packed without padding: the two colour bytes at 16 put the last two floats at
    // offsets 18 and 22, so they are written with memcpy.
    uint8_t record[TERRAIN_PARAMS_BYTES];
    std::memcpy(record + 0, &context->dims[0], 4);
    std::memcpy(record + 4, &context->dims[1], 4);
    std::memcpy(record + 8, &viewDistance, 4);
    std::memcpy(record + 12, &context->sunElevation, 4);
    std::memcpy(record + 16, in + 5, 2);
    std::memcpy(record + 18, &ambient, 4);
    std::memcpy(record + 22, &diffuse, 4);
    WriteRecord(context->out, TERRAIN_TAG_PARAMS, record, TERRAIN_PARAMS_BYTES);
    return true;
}

bool BloatHeights(const uint8_t** cursor, const uint8_t* end, BloatContext* context) {
    if (!ReadTag(cursor, end, TERRAIN_TAG_HEIGHTS))
        return false;
    // The length can go out before decoding, as the result is one 4-byte float per tile.
    MsChunkWriteTag(MAP_STAGE_BLOAT, TERRAIN_TAG_HEIGHTS, BloatArea(context) * 4, nullptr, context->out);
    // Kept as an offset because later appends can move the array's storage.
    context->heightsOffset = context->out->Count();
    return HeightDecode(context->dims, cursor, end, context->out);
}

// A record of area / divisor bytes copied unchanged.
bool CopyGrid(const uint8_t** cursor, const uint8_t* end, BloatContext* context, uint32_t tag, uint32_t divisor) {
    if (!ReadTag(cursor, end, tag))
        return false;
    // The variation grid passes 4, since four tiles share a byte; dimensions are whole chunks, so
    // the division leaves no remainder.
    const uint32_t bytes = BloatArea(context) / divisor;
    if (Remaining(*cursor, end) < bytes)
        return false;
    WriteRecord(context->out, tag, *cursor, bytes);
    *cursor += bytes;
    return true;
}

bool BloatTileIds(const uint8_t** cursor, const uint8_t* end, BloatContext* context) {
    return CopyGrid(cursor, end, context, TERRAIN_TAG_TILE_IDS, 1);
}

// 8 bits N; for N > 0, 3 bits W and N values of W bits, padded to a byte.
bool PackedList(const uint8_t** cursor, const uint8_t* end, BloatContext* context, uint32_t tag) {
    if (!ReadTag(cursor, end, tag) || Remaining(*cursor, end) < 1)
        return false;
    // Room for the count byte and the 255 values it can announce.
    uint8_t list[256];
    list[0] = **cursor;
    const uint32_t n = list[0];
    if (n == 0) {
        // Nothing to list writes no record; the import then refuses the data for its missing table.
        ++*cursor;
        return true;
    }
    // The width sits in the second byte, so that byte must be there before it is read.
    if (Remaining(*cursor, end) < 2)
        return false;
    const uint32_t w = (*cursor)[1] >> 5;
    // The 11 bits are the count and the width. With n = 4 and w = 3 that is 23 bits, rounded up to
    // 3 bytes.
    const size_t bytes = (11 + size_t(n) * w + 7) / 8;
    if (w == 0 || Remaining(*cursor, end) < bytes)
        return false;
    BitStoreReader reader;
    BitStoreReaderInit(&reader, *cursor, bytes);
    BitStoreSkip(&reader, 11);
    for (uint32_t i = 0; i < n; ++i)
        list[1 + i] = uint8_t(BitStoreRead(&reader, w));
    *cursor += bytes;
    // The output is the count followed by one whole byte per value, whatever the packed width was.
    WriteRecord(context->out, tag, list, n + 1);
    return true;
}

bool BloatTileTypes(const uint8_t** cursor, const uint8_t* end, BloatContext* context) {
    return PackedList(cursor, end, context, TERRAIN_TAG_TILE_TYPES);
}

bool BloatTileFlags(const uint8_t** cursor, const uint8_t* end, BloatContext* context) {
    return PackedList(cursor, end, context, TERRAIN_TAG_TILE_FLAGS);
}

bool BloatVariations(const uint8_t** cursor, const uint8_t* end, BloatContext* context) {
    return CopyGrid(cursor, end, context, TERRAIN_TAG_VARIATIONS, 4);
}

// Consumes no input: the record is computed from the heights already in the output and the sun
// elevation.
bool BloatIntensities(const uint8_t**, const uint8_t*, BloatContext* context) {
    const uint32_t area = BloatArea(context);
    MsChunkWriteTag(MAP_STAGE_BLOAT, TERRAIN_TAG_INTENSITIES, area, nullptr, context->out);
    const uint32_t start = context->out->Count();
    // The array must reach its full size before Ptr() is taken below, as growing it can move the
    // heights too.
    context->out->SetCount(start + area);
    // The light lies in the x-z plane: elevation 0 gives (1, 0, 0), and a right angle points it
    // along z.
    const Vec3 lightDir{std::cos(context->sunElevation), 0, std::sin(context->sunElevation)};
    TerrainBakeIntensities(context->dims, lightDir, context->out->Ptr() + context->heightsOffset,
                           context->out->Ptr() + start);
    return true;
}

bool BloatShadows(const uint8_t** cursor, const uint8_t* end, BloatContext* context) {
    TerrainShadowStore store;
    ShadowStoreInit(&store, context->dims);
    bool ok = true;
    // The record is optional, so the tag is looked at first and consumed only on a match.
    if (*cursor < end && **cursor == TERRAIN_TAG_SHADOWS) {
        ++*cursor;
        ok = ShadowStoreRead(&store, cursor, end);
    } else {
        // Data without shadows: every chunk gets the image of a chunk without shadow.
        ShadowStoreSetDefault(&store);
    }
    if (ok) {
        // The written size is not known beforehand, so the length goes out as 0 and is patched
        // once the store has been appended.
        uint32_t lengthPos;
        MsChunkWriteTag(MAP_STAGE_BLOAT, TERRAIN_TAG_SHADOWS, 0, &lengthPos, context->out);
        ShadowStoreWrite(&store, context->out);
        MsChunkPatchLength(MAP_STAGE_BLOAT, lengthPos, context->out);
    }
    ShadowStoreFree(&store);
    return ok;
}

// Optional second record under the variations tag. Its place after the shadows tells it apart from
// the variation grid.
bool BloatShiny(const uint8_t** cursor, const uint8_t* end, BloatContext* context) {
    if (*cursor >= end || **cursor != TERRAIN_TAG_VARIATIONS)
        return true;
    ++*cursor;
    if (Remaining(*cursor, end) < TERRAIN_SHINY_BYTES)
        return false;
    WriteRecord(context->out, TERRAIN_TAG_VARIATIONS, *cursor, TERRAIN_SHINY_BYTES);
    *cursor += TERRAIN_SHINY_BYTES;
    return true;
}

bool BloatEnd(const uint8_t** cursor, const uint8_t* end, BloatContext* context) {
    if (!ReadTag(cursor, end, TERRAIN_TAG_END))
        return false;
    MsChunkWriteTag(MAP_STAGE_BLOAT, TERRAIN_TAG_END, 0, nullptr, context->out);
    return true;
}

// The order here is the order of records in both formats. The cost is each step's share reported
// to the progress.
const struct {
    BloatStep step;
    float cost;
} s_bloatSteps[] = {
    {BloatHeader, 0.04f},   {BloatParams, 0.1f},    {BloatHeights, 0.1f},    {BloatTileIds, 0.1f},
    {BloatTileTypes, 0.1f}, {BloatTileFlags, 0.1f}, {BloatVariations, 0.1f}, {BloatIntensities, 0.1f},
    {BloatShadows, 0.1f},   {BloatShiny, 0.04f},    {BloatEnd, 0.04f},
};

}  // namespace

// On false the buffer keeps whatever the earlier steps appended, so the caller must discard it.
bool TerrainBloat(const MapRect& mapRect, uint32_t stripDataLength, const uint8_t* stripData,
                  MsProgress* progress, TArray<uint8_t>* buffer) {
    // A null pointer is allowed with length 0; the header step then refuses it for being under 8
    // bytes.
    ASSERT_MSG(!stripDataLength || stripData, "!stripDataLength || stripData");
    ASSERT_MSG(buffer, "buffer");
    BloatContext context = {};
    context.mapRect = mapRect;
    context.out = buffer;
    const uint8_t* cursor = stripData;
    const uint8_t* end = stripData + stripDataLength;
    for (const auto& entry : s_bloatSteps) {
        MsProgressBegin(progress, entry.cost);
        if (!entry.step(&cursor, end, &context))
            return false;
        MsProgressEnd(progress);
    }
    return true;
}

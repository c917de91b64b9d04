// Implements propsbloat.h.
#include "engine/map/props/propsbloat.h"

#include <cstring>

#include "base/rtl/log.h"
#include "engine/map/props/propaxes.h"
#include "engine/map/props/propcollision.h"
#include "engine/map/props/propscursor.h"
#include "engine/map/services/mschunk.h"

namespace {

// Two leading bytes, three position floats, three angle bytes, then one byte each for scale, flags
// and footprint count.
const uint32_t STRIPPED_RECORD_BYTES = 20;
// One byte covers a full turn: 64 is a quarter, 128 a half.
const float ANGLE_STEP = 6.283185307179586f / 256.0f;
// Byte 0 gives 0.0078, 128 about 1.004 and 255 about 1.992, so a scale is never zero.
const float SCALE_STEP = 0.007781982421875f;
const float SCALE_MIN = 0.0078125f;

// Copies the value as it lies in memory, so its type fixes the width of the field: a uint16_t
// count takes 2 bytes.
template <typename T>
void Put(TArray<uint8_t>* buffer, const T& value) {
    buffer->AddRange(reinterpret_cast<const uint8_t*>(&value), sizeof(T));
}

template <typename T>
void PutArray(TArray<uint8_t>* buffer, uint32_t tag, const TArray<T>& array) {
    // The length covers the 4-byte element count too: three uint16_t values give 4 + 6 = 10.
    MsChunkWriteTag(MAP_STAGE_BLOAT, tag, 4 + array.Bytes(), nullptr, buffer);
    Put(buffer, array.Count());
    buffer->AddRange(reinterpret_cast<const uint8_t*>(array.Ptr()), array.Bytes());
}

// Accepts either of two versions but always writes PROPS_VERSION, the layout the bloated output
// has.
bool BloatHeader(PropsCursor* in, TArray<uint8_t>* out) {
    uint32_t magic;
    uint8_t version;
    if (!in->Take(&magic, 4) || !in->Take(&version, 1) || magic != PROPS_MAGIC ||
        (version != PROPS_VERSION && version != PROPS_VERSION_STRIPPED_NEWER))
        return false;
    Put(out, PROPS_MAGIC);
    Put(out, PROPS_VERSION);
    return true;
}

// Appends the bloated form of one downloaded placement and its footprint.
bool BloatRecord(PropsCursor* in, TArray<uint8_t>* out) {
    const uint8_t* record;
    if (!in->Span(STRIPPED_RECORD_BYTES, &record))
        return false;
    // Each footprint point is two 16-bit offsets, so 0 to 1020 bytes follow the fixed part.
    uint32_t footprint = record[19];
    const uint8_t* offsets;
    if (!in->Span(size_t(footprint) * 4, &offsets))
        return false;
    float position[3];
    // Copied out because the floats start at byte 2 and need not be aligned.
    std::memcpy(position, record + 2, sizeof(position));
    Vec3 forward, up;
    PropAnglesToAxes(record[14] * ANGLE_STEP, record[15] * ANGLE_STEP, record[16] * ANGLE_STEP, &forward, &up);
    float scale = record[17] * SCALE_STEP + SCALE_MIN;
    float radius = 0.0f;  // the collision pass fills it in
    // The fixed part grows from 20 to 48 bytes and each footprint point from 4 to 8. The collision
    // pass and the import read this order, with up before forward.
    out->AddRange(record, 2);
    Put(out, position);
    Put(out, up);
    Put(out, forward);
    Put(out, scale);
    Put(out, radius);
    out->AddRange(record + 18, 2);  // flags and footprint count
    for (uint32_t k = 0; k < footprint; ++k) {
        int16_t offset[2];
        std::memcpy(offset, offsets + 4 * k, sizeof(offset));
        // Offsets become map coordinates by adding the position alone, without turning or scaling:
        // 100 at x 500 gives 600.
        float point[2] = {float(offset[0]) + position[0], float(offset[1]) + position[1]};
        Put(out, point);
    }
    return true;
}

struct PathData {
    TArray<PropCollisionPoint> points{10};
    TArray<uint16_t> layerProps{128};
    TArray<float> portalPoints{32};  // x, y of each end of each portal edge
};

bool BloatProps(const PropsBloatArgs& args, PropsCursor* in, PathData* path) {
    uint16_t count;
    if (!in->Tag(PROPS_TAG_PROPS) || !in->Take(&count, 2))
        return false;
    uint32_t lengthPos;
    // The length is not known yet, so 0 is written and its place kept for MsChunkPatchLength at
    // the end.
    MsChunkWriteTag(MAP_STAGE_BLOAT, PROPS_TAG_PROPS, 0, &lengthPos, args.buffer);
    Put(args.buffer, count);
    // Taken after the count, so the collision pass gets the records alone.
    uint32_t first = args.buffer->Count();
    for (uint32_t i = 0; i < count; ++i) {
        if (!BloatRecord(in, args.buffer))
            return false;
    }
    if (count) {
        TArray<PropPortalPoint> portals;
        // Runs once all records are in: it works on a pointer into the buffer, which a later
        // append could move. Without props it is skipped and the path arrays stay empty.
        if (!PropCollisionBuild(count, args.buffer->Count() - first, args.buffer->Ptr() + first, args.names,
                                args.progress, &path->points, &path->layerProps, &portals))
            return false;
        for (const PropPortalPoint& p : portals) {
            path->portalPoints.Add(p.x);
            path->portalPoints.Add(p.y);
        }
    }
    MsChunkPatchLength(MAP_STAGE_BLOAT, lengthPos, args.buffer);
    return true;
}

bool BloatIds(PropsCursor* in, TArray<uint8_t>* out) {
    uint16_t count;
    const uint8_t* pairs;
    // Everything is read before anything is written, and the pairs are then copied unchanged.
    if (!in->Tag(PROPS_TAG_IDS) || !in->Take(&count, 2) || !in->Span(size_t(count) * PROPS_ID_PAIR_BYTES, &pairs))
        return false;
    MsChunkWriteTag(MAP_STAGE_BLOAT, PROPS_TAG_IDS, 2 + count * PROPS_ID_PAIR_BYTES, nullptr, out);
    Put(out, count);
    out->AddRange(pairs, count * PROPS_ID_PAIR_BYTES);
    return true;
}

bool BloatTextureNames(PropsCursor* in, TArray<uint8_t>* out) {
    // The chunk is optional. The tag is tried on a copy, so that when it is absent `in` still
    // stands before the next tag.
    PropsCursor peek = *in;
    if (!peek.Tag(PROPS_TAG_TEXTURE_NAMES))
        return true;
    *in = peek;
    uint8_t version;
    uint16_t count;
    const uint8_t* pairs;
    // Only version 0 is accepted.
    if (!in->Take(&version, 1) || version || !in->Take(&count, 2) ||
        !in->Span(size_t(count) * PROPS_TEXTURE_PAIR_BYTES, &pairs))
        return false;
    // The 3 bytes are the version and the 16-bit count.
    MsChunkWriteTag(MAP_STAGE_BLOAT, PROPS_TAG_TEXTURE_NAMES, 3 + count * PROPS_TEXTURE_PAIR_BYTES, nullptr, out);
    Put(out, version);
    Put(out, count);
    out->AddRange(pairs, count * PROPS_TEXTURE_PAIR_BYTES);
    return true;
}

// The input has to follow this order, and the first step that fails ends the work. The three path
// chunks have no counterpart in the input; they are written between the props and the ids.
bool BloatSteps(const PropsBloatArgs& args, PropsCursor* in) {
    TArray<uint8_t>* out = args.buffer;
    PathData path;
    if (!BloatHeader(in, out) || !BloatProps(args, in, &path))
        return false;
    PutArray(out, PROPS_TAG_COLLISION_POINTS, path.points);
    PutArray(out, PROPS_TAG_LAYER_PROPS, path.layerProps);
    MsChunkWriteTag(MAP_STAGE_BLOAT, PROPS_TAG_PORTAL_POINTS, 4 + path.portalPoints.Bytes(), nullptr, out);
    // The count is in points, but the array holds two floats for each: 12 floats are written as 6
    // points. PutArray would store 12.
    Put(out, path.portalPoints.Count() / 2);
    out->AddRange(reinterpret_cast<const uint8_t*>(path.portalPoints.Ptr()), path.portalPoints.Bytes());
    if (!BloatIds(in, out) || !BloatTextureNames(in, out) || !in->Tag(MSCHUNK_TAG_END))
        return false;
    MsChunkWriteTag(MAP_STAGE_BLOAT, MSCHUNK_TAG_END, 0, nullptr, out);
    return true;
}

}  // namespace

bool PropsBloat(const PropsBloatArgs& args) {
    // A downloaded map may list the chunk's model files yet carry no placements.
    if (!args.bytes || !args.data) {
        LogMsg(2, "Props: no data to bloat");
        return false;
    }
    // The buffer may already hold other output. On failure it is cut back to this length, which
    // drops the partial chunks and keeps what was there before.
    uint32_t start = args.buffer->Count();
    PropsCursor in = {MAP_STAGE_STRIP, static_cast<const uint8_t*>(args.data), static_cast<const uint8_t*>(args.data) + args.bytes};
    if (BloatSteps(args, &in))
        return true;
    args.buffer->SetCount(start);
    return false;
}

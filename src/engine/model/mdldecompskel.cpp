// Implements the skeleton section expansions of mdldecomp.h: geo-anims, texture animations,
// spawn events and the widening of the sound table.
#include "base/rtl/log.h"
#include "engine/model/mdldecomp.h"
#include "engine/model/mdldecompint.h"
#include "engine/model/mdldecompskel.h"

namespace {

// Appends `count` delta-of-delta key times from the reader.
bool Times(MdlReader* in, uint32_t count, TArray<uint8_t>* out) {
    // The output is grown before decoding, so a failed decode leaves undecoded bytes at its end;
    // the callers give up on the whole section in that case.
    uint32_t at = out->Count();
    out->SetCount(at + 4 * count);
    uint32_t* dest = reinterpret_cast<uint32_t*>(out->Ptr() + at);
    // Times are decoded into an aligned dword array and then copied, since their place in the
    // output need not fall on a 4-byte boundary: the first geo-anim node's times start at byte 6,
    // after its three counts.
    TArray<uint32_t> values;
    values.SetCount(count);
    uint32_t* cursor = values.Ptr();
    // The decoder moves the reader itself, because the encoded length is not known beforehand;
    // whatever is read next starts where the times ended.
    if (!ExpandUnsignedDeltaDeltaVLEToDword(&cursor, &in->at, in->end, count))
        return false;
    std::memcpy(dest, values.Ptr(), 4ull * count);
    return true;
}

bool Raw(MdlReader* in, uint64_t bytes, TArray<uint8_t>* out) {
    // Taking comes first, so a section that is too short leaves the output as it was.
    const uint8_t* block = in->Take(bytes);
    if (!block)
        return false;
    MdlAppend(out, block, bytes);
    return true;
}

}  // namespace

// Splits each node in two: its first 16 bytes become a record, and its three counts open a key
// block. With p = 2, r = 1 and s = 0 the block is 6 + 8 + 24 + 20 = 58 bytes.
bool IMdlDecompGeoAnims(MdlReader* in, MdlSkelSections* out) {
    uint32_t count, flags;
    if (!in->Read(&count) || !in->Read(&flags))
        return false;
    // Each node takes at least its 22 bytes: a count beyond that cannot be honest.
    if (uint64_t(count) * 22 > in->Left())
        return false;
    out->geoAnimCount = count;
    out->geoAnimFlags = flags;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* node = in->Take(22);
        if (!node)
            return false;
        MdlAppend(&out->geoAnims, node, 16);
        uint16_t p = MdlGet<uint16_t>(node + 16);
        uint16_t r = MdlGet<uint16_t>(node + 18);
        uint16_t s = MdlGet<uint16_t>(node + 20);
        TArray<uint8_t>& keys = out->geoAnimKeys;
        MdlAppend(&keys, node + 16, 6);
        if (!Times(in, p, &keys) || !Raw(in, 12ull * p, &keys))
            return false;
        TArray<uint32_t> rotations;
        // Five dwords, or 20 bytes, for each key; r is at most 65535, so the product stays well
        // inside 32 bits.
        rotations.SetCount(5 * uint32_t(r));
        uint32_t* cursor = rotations.Ptr();
        if (!IMdlDecompRotationKeys(&cursor, &in->at, in->end, r))
            return false;
        MdlAppend(&keys, rotations.Ptr(), 20ull * r);
        if (!Times(in, s, &keys) || !Raw(in, 12ull * s, &keys))
            return false;
        // Checking once per node is enough: a node adds at most 6 + 52 * 65535 bytes, about 3.4
        // million, so the 32-bit count cannot wrap before this test sees it.
        if (keys.Count() > MDL_MAX_CHUNK_BYTES)
            return false;
    }
    return true;
}

bool IMdlDecompTexAnims(MdlReader* in, MdlSkelSections* out) {
    uint32_t count, word;
    // The 24 bytes are a 20-byte header and two 16-bit counts; the product is taken in 64 bits so
    // that a huge count cannot wrap and pass.
    if (!in->Read(&count) || !in->Read(&word) || uint64_t(count) * 24 > in->Left())
        return false;
    out->texAnimCount = count;
    out->texAnimWord = word;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* header = in->Take(24);
        if (!header)
            return false;
        MdlAppend(&out->texAnims, header, 20);
        uint16_t p = MdlGet<uint16_t>(header + 20);
        uint16_t s = MdlGet<uint16_t>(header + 22);
        TArray<uint8_t>& keys = out->texAnimKeys;
        MdlAppend(&keys, header + 20, 4);
        // The order of the calls is the order of the data, as they share one reader; the first
        // failure stops the rest.
        if (!Times(in, p, &keys) || !Raw(in, 12ull * p, &keys) || !Times(in, s, &keys) || !Raw(in, 12ull * s, &keys))
            return false;
        // Key times grow up to fourfold as they expand: keep the output within a chunk's bounds.
        if (keys.Count() > MDL_MAX_CHUNK_BYTES)
            return false;
    }
    return true;
}

bool IMdlDecompSpawnEvents(MdlReader* in, MdlSkelSections* out) {
    uint32_t count;
    if (!in->Read(&count) || count > 0xFFFF)
        return false;
    // The section holds three parallel arrays: dword times, then byte skips, then byte file
    // indices.
    const uint8_t* times = in->Take(4ull * count);
    const uint8_t* skips = in->Take(count);
    const uint8_t* files = in->Take(count);
    if (count && (!times || !skips || !files))
        return false;
    out->spawnCount = count;
    MdlAppend(&out->spawns, times, 4ull * count);
    for (uint32_t i = 0; i < count; ++i) {
        // Both bytes are widened to dwords and interleaved, so event e has its skip at value 2 * e
        // and its file at 2 * e + 1.
        MdlAppendValue<uint32_t>(&out->spawns, skips[i]);
        MdlAppendValue<uint32_t>(&out->spawns, files[i]);
    }
    return true;
}

bool IMdlDecompSoundTable(MdlReader* in, MdlSkelSections* out) {
    uint32_t w, m;
    if (!in->Read(&w) || !in->Read(&m))
        return false;
    // The low 16 bits count the effects and bit 16 tells that they are already 21 bytes long. For
    // w = 0x10003, 63 bytes are copied; for w = 3, 60 bytes are read and 63 written.
    uint32_t n = w & 0xFFFF;
    out->soundEffectCount = n;
    out->soundRecordCount = m;
    if (w & 0x10000) {
        if (!Raw(in, 21ull * n, &out->soundEffects))
            return false;
    } else {
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* record = in->Take(20);
            if (!record)
                return false;
            MdlAppend(&out->soundEffects, record, 8);
            // Byte 8 becomes a 16-bit value, which makes the record 8 + 2 + 11 = 21 bytes.
            MdlAppendValue<uint16_t>(&out->soundEffects, record[8]);
            MdlAppend(&out->soundEffects, record + 9, 11);
        }
    }
    return Raw(in, uint64_t(MDL_SOUND_RECORD_BYTES_DL) * m, &out->soundRecords);
}

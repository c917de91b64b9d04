// The layer under grfvf.h that ConvertFvf's general path and its fast paths share: where each
// element sits in a vertex, the direction packing of tangent frames, and the fast-path registry.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/gr/grfvf.h"

// Element sizes of bits 0-3, bits 4-6 and each nibble of the texture-coordinate bits, so that a
// texture set above a gap counts too.
inline constexpr uint8_t GR_FVF_SIZE_LOW[16] = {0, 12, 4, 16, 12, 24, 16, 28, 4, 16, 8, 20, 16, 28, 20, 32};
inline constexpr uint8_t GR_FVF_SIZE_MID[8] = {0, 12, 12, 24, 12, 24, 24, 36};
inline constexpr uint8_t GR_FVF_SIZE_TEX[16] = {0, 8, 8, 16, 8, 16, 16, 24, 8, 16, 16, 24, 16, 24, 24, 32};

// GrFvfGetVertexSize, also where a fast path is compiled.
constexpr uint32_t IGrFvfSize(uint32_t format) {
    return GR_FVF_SIZE_LOW[format & 0xF] + GR_FVF_SIZE_MID[(format >> 4) & 0x7] + GR_FVF_SIZE_TEX[(format >> 8) & 0xF] +
           GR_FVF_SIZE_TEX[(format >> 12) & 0xF];
}

// The offset of element `bit` in a vertex of `format`: the size of the elements below it.
constexpr uint32_t IGrFvfOffset(uint32_t format, uint32_t bit) {
    return IGrFvfSize(format & (bit - 1));
}

// GrFvfPackVector, inline for the conversions that pack a tangent frame per vertex.
inline uint32_t IGrFvfPackVector(const GrVec3& v) {
    // c / 2 + 1.5 lies in 1..2, where the top eight fraction bits are the byte. A NaN packs as zero
    // does, whatever its payload: a transformed component's NaN is any of those its sum met, in an
    // order the compiler picks, and the byte of a NaN that arithmetic makes is zero's.
    auto pack = [](float c) {
        float biased = (c == c ? c : 0.0f) * 0.4999995231628418f + 1.5f;
        uint32_t bits;
        std::memcpy(&bits, &biased, sizeof(bits));
        return (bits >> 15) & 0xFF;
    };
    return pack(v.x) << 16 | pack(v.y) << 8 | pack(v.z);
}

// A fast path: writes `count` vertices from `dest` to `destTerm` (asserting it stops there) from
// `source`, by `matrices` when its triple transforms.
typedef void (*IGrFvfConvertProc)(uint8_t* dest, uint8_t* destTerm, const uint8_t* source, uint32_t count,
                                  const GrMatrix* matrices);

// The fast path registered for the triple (destination, source, transform 0 or 1), or null.
IGrFvfConvertProc IGrFvfFindFastPath(uint32_t destFormat, uint32_t sourceFormat, uint32_t transform);

// Cloth vertex writers: the fixed routines, registered before the program starts, that write
// cloth vertices (position, normal and 1 to 4 texture-coordinate pairs) for the front side and,
// with the normal negated, the back side of double-sided cloth. The cloth simulation looks them up
// by its output format.
#pragma once

#include <cstdint>

#include "base/rtl/hash.h"
#include "engine/gr/grmatrix.h"

// Writes `count` packed vertices of position, normal and `texCoordCount` texture pairs (24 + 8 x
// count bytes each) from arrays of 3 floats (positions, normals) and of pairs per vertex.
typedef void (*GrClothWriteProc)(void* dest, const GrVec3* positions, const GrVec3* normals,
                                 const float* texCoords, uint32_t count);

struct GrClothKey {
    using Arg = const GrClothKey&;
    uint32_t texCoordCount;
    uint32_t backSide;

    static uint32_t Hash(const GrClothKey& key) { return key.texCoordCount << (key.backSide ? 1 : 0); }
    bool Equals(const GrClothKey& key) const {
        return texCoordCount == key.texCoordCount && backSide == key.backSide;
    }
};

// A registered writer; the key comes first, where the registry looks for it.
struct GrClothWriter {
    GrClothKey key;
    GrClothWriteProc write;
    THashLink<GrClothWriter> link;
};

// The writer for `texCoordCount` sets (1 to 4) of the front or back side, or null.
const GrClothWriter* IGrClothFindWriter(uint32_t texCoordCount, uint32_t backSide);

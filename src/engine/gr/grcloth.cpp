// The cloth vertex writers of grcloth.h.
#include "engine/gr/grcloth.h"

#include "base/rtl/mem.h"

namespace {

using ClothRegistry = THashTable<GrClothWriter, GrClothKey>;

// The registry is a function-local static, so it is constructed on first use, whichever static
// initialiser asks first. It is given the offset of the link inside GrClothWriter because entries
// are chained through themselves.
ClothRegistry& Writers() {
    static ClothRegistry s_clothWriters(int32_t(offsetof(GrClothWriter, link)));
    return s_clothWriters;
}

template <uint32_t TexCoords, bool BackSide>
void Write(void* dest, const GrVec3* positions, const GrVec3* normals, const float* texCoords, uint32_t count) {
    float* out = static_cast<float*>(dest);
    for (uint32_t i = 0; i < count; ++i) {
        MemCopy(out, &positions[i], sizeof(GrVec3));
        GrVec3 normal = normals[i];
        if (BackSide)
            normal = {0 - normal.x, 0 - normal.y, 0 - normal.z};
        MemCopy(out + 3, &normal, sizeof(GrVec3));
        // Vertex i's pairs start at float i * 2 * TexCoords: with 2 sets, vertex 3 reads from
        // float 12, and out then advances 10 floats.
        MemCopy(out + 6, texCoords + size_t(i) * 2 * TexCoords, 2 * TexCoords * sizeof(float));
        out += 6 + 2 * TexCoords;
    }
}

#define GR_CLOTH_WRITER(texCoords, backSide) {{texCoords, backSide}, Write<texCoords, backSide>, {}}

struct ClothRegistrar {
    GrClothWriter writers[8] = {
        GR_CLOTH_WRITER(1, 0), GR_CLOTH_WRITER(2, 0), GR_CLOTH_WRITER(3, 0), GR_CLOTH_WRITER(4, 0),
        GR_CLOTH_WRITER(1, 1), GR_CLOTH_WRITER(2, 1), GR_CLOTH_WRITER(3, 1), GR_CLOTH_WRITER(4, 1),
    };

    ClothRegistrar() {
        for (GrClothWriter& writer : writers)
            Writers().Add(&writer, GrClothKey::Hash(writer.key));
    }
    // The registrar's constructor made the registry, so the registry is destroyed after it and can
    // still be used here.
    ~ClothRegistrar() {
        for (GrClothWriter& writer : writers)
            Writers().Remove(&writer);
    }
} s_clothRegistrar;

#undef GR_CLOTH_WRITER

}  // namespace

// The key is compared exactly, so backSide must be 0 or 1; another nonzero value finds nothing.
const GrClothWriter* IGrClothFindWriter(uint32_t texCoordCount, uint32_t backSide) {
    return Writers().Find({texCoordCount, backSide});
}

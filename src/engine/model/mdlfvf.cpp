/*
 * Works with vertices as packed bytes whose parts are switched on by format bits. MdlFvfMake
 * builds a model word and sizes it through MdlFvfToGrFvf, while MdlFvfInterleave and
 * MdlFvfTexcoordsMatch take the converted graphics word, so a model word must be converted before
 * it reaches them. Both find a part's offset by asking GrFvfGetVertexSize for the size of the
 * format bits that precede it in the vertex. MdlCylinderDistance stands apart and reads just the
 * skeleton's first cylinder.
 */
#include "engine/model/mdlfvf.h"

#include <cmath>
#include <cstring>

#include "base/rtl/assertion.h"
#include "engine/gr/grfvf.h"
#include "engine/model/mdlrecord.h"

uint32_t MdlFvfToGrFvf(uint32_t modelFormat) {
    // For example 0x1015 (position, normal, one set, tangent) gives 0x5 | 0x100 | 0x10 = 0x115.
    uint32_t result = (modelFormat & 0xF) | ((modelFormat & 0xFF0) << 4) | ((modelFormat & 0x3000) >> 8);
    return result & 0xFFFF;
}

uint32_t MdlFvfMake(bool hasNormal, bool hasTangent, bool hasBitangent, bool forceGroup, uint32_t texCoordSets,
                    uint32_t groupCount, uint32_t* modelFormat, uint32_t* vertexSize) {
    // A ninth set would spill into the tangent bit, 0x1000.
    ASSERT(texCoordSets <= MDL_FVF_MAX_TEXCOORDS);
    // Two sets give (4 - 1) << 4 = 0x30, and 0x31 with the position.
    uint32_t format = (((1u << texCoordSets) - 1) << 4) | MDL_FVF_POSITION;
    if (hasNormal)
        format |= MDL_FVF_NORMAL;
    if (hasTangent)
        format |= MDL_FVF_TANGENT;
    if (hasBitangent)
        format |= MDL_FVF_BITANGENT;
    if (forceGroup || groupCount > 1)
        format |= MDL_FVF_GROUP;
    uint32_t size = GrFvfGetVertexSize(MdlFvfToGrFvf(format));
    if (modelFormat)
        *modelFormat = format;
    if (vertexSize)
        *vertexSize = size;
    return size;
}

namespace {

void WriteStream(uint8_t* dest, uint32_t stride, uint32_t vertexCount, uint32_t offset, const void* source,
                 uint32_t size) {
    // A stream that overran the stride would write into the next vertex, or past the buffer at the
    // last one.
    ASSERT_MSG(offset + size <= stride, "destOffset + sourceSize <= destStride");
    const uint8_t* from = static_cast<const uint8_t*>(source);
    for (uint32_t i = 0; i < vertexCount; ++i)
        std::memcpy(dest + size_t(i) * stride + offset, from + size_t(i) * size, size);
}

}  // namespace

void MdlFvfInterleave(void* dest, uint32_t grFormat, uint32_t stride, uint32_t vertexCount, const float* positions,
                      const float* normals, const float* tangents, const float* bitangents,
                      const float* const* texCoords, uint32_t groupCount, const uint32_t* groupVertices) {
    uint8_t* out = static_cast<uint8_t*>(dest);
    if (grFormat & GR_FVF_POSITION)
        WriteStream(out, stride, vertexCount, 0, positions, 12);
    if (grFormat & GR_FVF_NORMAL)
        WriteStream(out, stride, vertexCount, GrFvfGetVertexSize(grFormat & 3), normals, 12);
    uint32_t texOffset = GrFvfGetVertexSize(grFormat & 0xFF);
    // Stops at the first absent set, so sets must be numbered from 0 without gaps.
    for (uint32_t set = 0; set < MDL_FVF_MAX_TEXCOORDS && (grFormat & (0x100u << set)); ++set)
        WriteStream(out, stride, vertexCount, texOffset + 8 * set, texCoords[set], 8);
    if (grFormat & GR_FVF_TANGENT)
        WriteStream(out, stride, vertexCount, GrFvfGetVertexSize(grFormat & 0xF), tangents, 12);
    if (grFormat & GR_FVF_BITANGENT)
        WriteStream(out, stride, vertexCount, GrFvfGetVertexSize(grFormat & 0x1F), bitangents, 12);
    if (grFormat & GR_FVF_GROUP) {
        uint32_t offset = GrFvfGetVertexSize(grFormat & 1);
        ASSERT_MSG(offset + 4 <= stride, "destOffset + sourceSize <= destStride");
        // Runs on across groups: counts {2, 3} give vertices 0-1 group 0 and 2-4 group 1. Vertices
        // past the sum keep whatever their group bytes held.
        uint32_t index = 0;
        for (uint32_t g = 0; g < groupCount; ++g) {
            for (uint32_t n = 0; n < groupVertices[g]; ++n, ++index) {
                ASSERT_MSG(index < vertexCount, "index < vertexCount");
                std::memcpy(out + size_t(index) * stride + offset, &g, 4);
            }
        }
    }
}

bool MdlFvfTexcoordsMatch(uint32_t grFormat, uint32_t stride, const void* vertexA, const void* vertexB) {
    ASSERT_MSG(GR_FVF_TEXCOORDS(8) & grFormat, "GR_FVF_TEXCOORDS(8) & grFvf");
    const uint8_t* a = static_cast<const uint8_t*>(vertexA);
    const uint8_t* b = static_cast<const uint8_t*>(vertexB);
    // Texture coordinates end the vertex, so 8-byte steps up to the stride visit each set.
    for (uint32_t offset = GrFvfGetVertexSize(grFormat & 0xFF); offset + 8 <= stride; offset += 8) {
        float ua, va, ub, vb;
        std::memcpy(&ua, a + offset, 4);
        std::memcpy(&va, a + offset + 4, 4);
        std::memcpy(&ub, b + offset, 4);
        std::memcpy(&vb, b + offset + 4, 4);
        // The negated comparisons make a NaN coordinate count as a mismatch.
        if (!(std::fabs(ua - ub) <= MDL_FVF_TEXCOORD_TOLERANCE) || !(std::fabs(va - vb) <= MDL_FVF_TEXCOORD_TOLERANCE))
            return false;
    }
    return true;
}

float MdlCylinderDistance(const CMdlSkel* skel) {
    float radius = skel->m_cylinders[0][0];
    float height = skel->m_cylinders[0][1];
    float size = 2.0f * radius > height ? 2.0f * radius : height;
    float distance = size * 5.2083335f / 0.767327f;
    // Written negated so that a NaN also answers 3000. A size of 1000 scales to about 6788 and
    // passes both limits.
    if (!(distance >= 3000.0f))
        return 3000.0f;
    if (distance > 16000.0f)
        return 16000.0f;
    return distance;
}

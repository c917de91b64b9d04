// Vertex formats and ConvertFvf of grfvf.h; the fast paths registered at start-up are in grfvffast.cpp.
#include "engine/gr/grfvf.h"

#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/gr/grfvfint.h"

namespace {

// Converts runs of packed vertices between formats and works on positions and texture coordinates
// inside them. ConvertFvf first tries a plain copy, then a registered fast path, and last
// ConvertVertices, which walks one source and one destination pointer through each vertex. Both
// pointers rely on the elements lying in one fixed order: position, group, normal, diffuse,
// tangent, bitangent, packed frame, texture coordinates. EffectiveTransform settles whether
// matrices apply before a path is chosen, so the fast and general paths work from the same
// decision.
const uint32_t GR_FVF_TEXCOORD_SETS = 8;

// Element accesses go through std::memcpy, which the compiler turns into plain loads and stores.
inline GrVec3 Read3(const uint8_t* p) {
    GrVec3 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline void Write3(uint8_t* p, const GrVec3& v) {
    std::memcpy(p, &v, sizeof(v));
}

inline uint32_t Read4(const uint8_t* p) {
    uint32_t value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

inline void Write4(uint8_t* p, uint32_t value) {
    std::memcpy(p, &value, sizeof(value));
}

// One direction element (normal, tangent, bitangent): copied, transformed, or zero when the source
// lacks it; the source pointer moves past it when the source has it. Answers the direction.
GrVec3 Direction(uint32_t destFormat, uint32_t sourceFormat, uint32_t transform, uint32_t bit, uint8_t** d,
                 const uint8_t** s, const GrMatrix* m) {
    // A direction the source lacks stays zero and never meets the matrix, so m may be null when
    // transform is 0.
    GrVec3 v = {0, 0, 0};
    if (sourceFormat & bit) {
        v = Read3(*s);
        if (transform)
            v = GrMatrixTransformVector(*m, v);
        *s += 12;
    }
    if (destFormat & bit) {
        Write3(*d, v);
        *d += 12;
    }
    // The direction is returned even when the destination has no such element, because the caller
    // may still pack it into a tangent frame.
    return v;
}

// The general path: converts `count` vertices element by element in layout order, with the
// scalar arithmetic that defines the results.
void ConvertVertices(uint32_t destFormat, uint32_t sourceFormat, uint32_t transform, uint8_t* d, const uint8_t* s,
                     uint32_t count, const GrMatrix* matrices) {
    const uint32_t frameSource = GR_FVF_NORMAL | GR_FVF_TANGENT | GR_FVF_BITANGENT;
    for (uint32_t i = 0; i < count; ++i) {
        // Without a transform m stays null and matrices is never touched, so callers may pass null
        // then.
        const GrMatrix* m = transform ? matrices : nullptr;
        GrVec3 position = {0, 0, 0};
        if (sourceFormat & GR_FVF_POSITION) {
            position = Read3(s);
            s += 12;
        }
        uint32_t group = 0;
        if (sourceFormat & GR_FVF_GROUP) {
            group = Read4(s);
            s += 4;
            // Only the low byte picks the matrix: group 0x302 uses matrices[2]. The untransformed
            // path below writes the whole word instead.
            if (transform)
                m = matrices + (group & 0xFF);
        }
        if (destFormat & GR_FVF_POSITION) {
            // A position the source lacks is written as zero; without the second test it would
            // pick up the matrix's translation.
            bool moves = transform && (sourceFormat & GR_FVF_POSITION);
            Write3(d, moves ? GrMatrixTransformPoint(*m, position) : position);
            d += 12;
        }
        if (destFormat & GR_FVF_GROUP) {
            // Both callers take transform from EffectiveTransform, which asserts the same rule
            // first and forces a transform only when the destination has no groups.
            ASSERT_MSG(!transform, "!(destFvf & GR_FVF_GROUP)");
            Write4(d, group);
            d += 4;
        }
        GrVec3 normal = Direction(destFormat, sourceFormat, transform, GR_FVF_NORMAL, &d, &s, m);
        uint32_t diffuse = 0;
        if (sourceFormat & GR_FVF_DIFFUSE) {
            diffuse = Read4(s);
            s += 4;
        }
        if (destFormat & GR_FVF_DIFFUSE) {
            Write4(d, diffuse);
            d += 4;
        }
        GrVec3 tangent = Direction(destFormat, sourceFormat, transform, GR_FVF_TANGENT, &d, &s, m);
        GrVec3 bitangent = Direction(destFormat, sourceFormat, transform, GR_FVF_BITANGENT, &d, &s, m);
        // The frame comes from a packed source frame or from all three directions, already
        // transformed; with only some of them it is zero. Normal (0, 0, 1) packs to 0x008080FF.
        if (destFormat & GR_FVF_TANGENT_FRAME) {
            if (sourceFormat & GR_FVF_TANGENT_FRAME) {
                std::memcpy(d, s, 12);
            } else if ((sourceFormat & frameSource) == frameSource) {
                Write4(d, IGrFvfPackVector(normal));
                Write4(d + 4, IGrFvfPackVector(tangent));
                Write4(d + 8, IGrFvfPackVector(bitangent));
            } else {
                std::memset(d, 0, 12);
            }
            d += 12;
        }
        // The source moves past its frame even when the destination has none, or the texture
        // coordinates would be read 12 bytes too early.
        if (sourceFormat & GR_FVF_TANGENT_FRAME)
            s += 12;
        // Each set is tested by its own bit, so gaps are allowed. From 0x135 to 0x341, set 0 is
        // copied and set 1, missing in the source, becomes zero.
        for (uint32_t set = 0; set < GR_FVF_TEXCOORD_SETS; ++set) {
            uint32_t bit = 0x100u << set;
            if (destFormat & bit) {
                if (sourceFormat & bit)
                    std::memcpy(d, s, 8);
                else
                    std::memset(d, 0, 8);
                d += 8;
            }
            if (sourceFormat & bit)
                s += 8;
        }
    }
}

// Gives exactly 0 or 1, as the result is also part of the fast path lookup. Source 0x7 into 0x5
// gives 1 even when transform is false.
uint32_t EffectiveTransform(uint32_t destFormat, uint32_t sourceFormat, bool transform) {
    ASSERT_MSG(!transform || !(destFormat & GR_FVF_GROUP), "!transform || !(destFvf & GR_FVF_GROUP)");
    // Grouped vertices lose their groups only by going into one common space.
    return transform || ((sourceFormat & GR_FVF_GROUP) && !(destFormat & GR_FVF_GROUP));
}

}  // namespace

uint32_t GR_FVF_TEXCOORD_COUNT(uint32_t format) {
    uint32_t sets = format & GR_FVF_TEXCOORD_MASK;
    // Bit 8 is set 0, so the highest bit less 7 is the count: 0x305 has bit 9 highest and gives 2,
    // while 0x8001 gives 8 with a single set present. Zero has no highest bit and is answered
    // apart.
    return sets ? MathHighBitPos(sets) - 7 : 0;
}

uint32_t GrFvfGetVertexSize(uint32_t format) {
    return IGrFvfSize(format);
}

uint32_t GrFvfMake(uint32_t normal, uint32_t texCoordSets, uint32_t groupCount, uint32_t* vertexSize) {
    uint32_t format = GR_FVF_POSITION | GR_FVF_TEXCOORDS(texCoordSets);
    if (normal)
        format |= GR_FVF_NORMAL;
    // One group needs no index in the vertex, since ungrouped vertices use matrix 0.
    if (groupCount > 1)
        format |= GR_FVF_GROUP;
    if (vertexSize)
        *vertexSize = GrFvfGetVertexSize(format);
    return format;
}

uint32_t GrFvfGetTexCoordOffset(uint32_t format, uint32_t texCoord) {
    // Texture coordinates come last, 8 bytes a set, so set 1 of 0x305 lies at 24 + 8 = 32. The sum
    // counts every lower set as present, so the format must have no gap below texCoord.
    return GrFvfGetVertexSize(format & ~GR_FVF_TEXCOORD_MASK) + 8 * texCoord;
}

uint32_t GrFvfPackVector(const GrVec3& v) {
    return IGrFvfPackVector(v);
}

void ConvertFvf(void* dest, uint32_t destFirst, uint32_t destFormat, const void* source, uint32_t sourceFormat,
                uint32_t count, const GrMatrix* matrices, bool transform) {
    uint32_t size = GrFvfGetVertexSize(destFormat);
    // Widening to size_t before multiplying keeps large runs from wrapping at 32 bits.
    uint8_t* start = static_cast<uint8_t*>(dest) + size_t(destFirst) * size;
    uint8_t* term = start + size_t(count) * size;
    // Equal formats cannot lose their groups, so returning before EffectiveTransform skips no
    // forced transform.
    if (!transform && destFormat == sourceFormat) {
        MemCopy(start, source, size_t(count) * size);
        return;
    }
    uint32_t effective = EffectiveTransform(destFormat, sourceFormat, transform);
    // The lookup takes the effective transform, not the requested one: 0x5 from 0x7 is registered
    // only with 1.
    IGrFvfConvertProc fast = IGrFvfFindFastPath(destFormat, sourceFormat, effective);
    if (fast) {
        fast(start, term, static_cast<const uint8_t*>(source), count, matrices);
        return;
    }
    ConvertVertices(destFormat, sourceFormat, effective, start, static_cast<const uint8_t*>(source), count, matrices);
}

// The matrices are still needed when a grouped source goes into an ungrouped format, which
// transforms regardless of the false passed here.
void DdiConvertFvf(void* dest, uint32_t destFormat, const void* source, uint32_t sourceFormat, uint32_t count,
                   const GrMatrix* matrices) {
    ConvertFvf(dest, 0, destFormat, source, sourceFormat, count, matrices, false);
}

void GrFvfCalcVertexDepths(float* depths, const void* vertices, uint32_t format, uint32_t count,
                           const float* planes) {
    uint32_t size = GrFvfGetVertexSize(format);
    const uint8_t* vertex = static_cast<const uint8_t*>(vertices);
    for (uint32_t i = 0; i < count; ++i, vertex += size) {
        // Position is read at offset 0 and the group at offset 12, so the format must contain a
        // position.
        GrVec3 p = Read3(vertex);
        // planes must reach the highest group value used, as nothing is masked: group 257 reads
        // the four floats from index 1028.
        const float* plane = (format & GR_FVF_GROUP) ? planes + 4 * size_t(Read4(vertex + 12)) : planes;
        depths[i] = plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3];
    }
}

void GrFvfTransformTexCoords(void* vertices, uint32_t first, uint32_t format, uint32_t texCoord, uint32_t count,
                             const GrMatrix& matrix) {
    ASSERT_MSG(texCoord < GR_FVF_TEXCOORD_COUNT(format), "texCoord < GR_FVF_TEXCOORD_COUNT(destFvf)");
    const float(*m)[4] = matrix.m;
    // Zero flags mean the matrix holds at most a translation, so only column 3 is looked at.
    if (!matrix.flags && !m[0][3] && !m[1][3])
        return;
    uint32_t size = GrFvfGetVertexSize(format);
    uint8_t* vertex = static_cast<uint8_t*>(vertices) + size_t(first) * size + GrFvfGetTexCoordOffset(format, texCoord);
    for (uint32_t i = 0; i < count; ++i, vertex += size) {
        float uv[2];
        MemCopy(uv, vertex, sizeof(uv));
        // Both inputs are kept aside because uv[0] is overwritten before the general case computes
        // uv[1] from u.
        float u = uv[0];
        float v = uv[1];
        if (!matrix.flags) {
            uv[0] = u + m[0][3];
            uv[1] = v + m[1][3];
        } else if (matrix.flags == GR_MATRIX_SCALE) {
            // With scale 2 and translation 0.5, u = 0.5 becomes 1.5.
            uv[0] = m[0][0] * u + m[0][3];
            uv[1] = m[1][1] * v + m[1][3];
        } else {
            // Column 2 takes no part, as a texture coordinate has no third component.
            uv[0] = m[0][0] * u + m[0][1] * v + m[0][3];
            uv[1] = m[1][0] * u + m[1][1] * v + m[1][3];
        }
        MemCopy(vertex, uv, sizeof(uv));
    }
}

// Equal formats also go element by element here, since the plain copy belongs to ConvertFvf; the
// transform decision is shared with it.
void GrFvfTestConvertGeneral(void* dest, uint32_t destFormat, const void* source, uint32_t sourceFormat,
                             uint32_t count, const GrMatrix* matrices, bool transform) {
    uint32_t effective = EffectiveTransform(destFormat, sourceFormat, transform);
    ConvertVertices(destFormat, sourceFormat, effective, static_cast<uint8_t*>(dest),
                    static_cast<const uint8_t*>(source), count, matrices);
}

// The transform is looked up as given, so a caller must pass 1 for a pair that drops groups.
bool GrFvfTestHasFastPath(uint32_t destFormat, uint32_t sourceFormat, uint32_t transform) {
    return IGrFvfFindFastPath(destFormat, sourceFormat, transform) != nullptr;
}

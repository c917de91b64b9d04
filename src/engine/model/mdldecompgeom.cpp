// Implements the codes of the downloaded stage and the geometry expansion of mdldecomp.h.
#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/gr/grfvf.h"
#include "engine/model/mdldecomp.h"
#include "engine/model/mdldecompcloth.h"
#include "engine/model/mdldecompint.h"
#include "engine/model/mdlfvf.h"
#include "engine/model/mdlrecord.h"
#include "engine/services/meshreduce/meshreduce.h"

namespace {

// Geometry section flags (header offset 8).
const uint32_t GEO_LIGHTS = 0x2;
// Bit values do not follow stream order: IMdlDecompGeometry reads lights, light animations,
// materials, cloth, lightning, geosets, collision, block 0x400, streaks, visibility tracks, then
// clouds. Bit 0x1 has no constant here; it is passed to each geoset as forceGroup.
const uint32_t GEO_CLOUDS = 0x4;
const uint32_t GEO_GEOSETS = 0x8;
const uint32_t GEO_COLLISION = 0x10;
const uint32_t GEO_CLOTH = 0x20;
const uint32_t GEO_LIGHT_ANIMS = 0x40;
const uint32_t GEO_LIGHTNING = 0x80;
const uint32_t GEO_VIS_TRACKS = 0x100;
const uint32_t GEO_STREAKS = 0x200;
const uint32_t GEO_BLOCK_400 = 0x400;

// Geoset flags of the downloaded record.
const uint32_t GEOSET_NO_LOD1 = 0x2;
const uint32_t GEOSET_NO_LOD2 = 0x4;
const uint32_t GEOSET_TANGENTS = 0x8;
const uint32_t GEOSET_BITANGENTS = 0x10;
const uint32_t GEOSET_FLAG_20 = 0x20;

// Reduced index lists must stay below this many indices.
const uint32_t MDLEXP_GEOSET_MAX_TRIS = 65535;
// Indices are 16 bits wide, so at this limit the highest vertex number is 65534.
const uint32_t MAX_VERTICES = 65535;
// Each vertex group names between one and this many transforms.
const uint32_t MAX_BLEND = 4;

const float WELD_DISTANCE = 0.1f;
const float BORDER_WEIGHT = 100.0f;
const float SEAM_WEIGHT = 100.0f;

// Rejects NaN as well as both infinities. `count` is in floats, not vertices, and a count of zero
// passes.
bool Finite(const float* values, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
        if (!std::isfinite(values[i]))
            return false;
    }
    return true;
}

// Texture coordinates of `coords` entries from the fractions and the integer-part runs.
bool DecodeTexCoords(uint32_t coords, uint32_t runCount, const uint8_t* lengths, const uint8_t* ints,
                     const uint8_t* fractions, uint32_t component, float* out) {
    // Each run gives one signed integer part to a stretch of successive coordinates. Lengths 3 and
    // 2 with integers 0 and -1 give coordinates 0 to 2 the whole part 0 and coordinates 3 and 4
    // the whole part -1.
    uint32_t run = 0;
    uint32_t left = runCount ? MdlGet<uint16_t>(lengths) : 0;
    for (uint32_t i = 0; i < coords; ++i) {
        // A loop rather than a single test, so that runs of length zero are stepped over.
        while (!left) {
            // Stops before reading past the run table. With no runs at all the first coordinate
            // already fails here, while runs left over after the last coordinate are ignored.
            if (++run >= runCount)
                return false;
            left = MdlGet<uint16_t>(lengths + 2 * run);
        }
        --left;
        double whole = double(MdlGet<int16_t>(ints + 2 * run));
        // Fractions lie as interleaved u, v pairs of 16 bits, four bytes per coordinate, whereas
        // the runs are separate for u and v.
        double fraction = double(MdlGet<uint16_t>(fractions + 4 * size_t(i) + 2 * component));
        // The factor is 1/65535 to within double precision, since 65535 × 65537 is 2^32 - 1.
        // Fraction 32768 with whole part -2 gives about -1.49999, and fraction 65535 rounds to a
        // full 1.0 once narrowed to float.
        out[2 * size_t(i) + component] = float(fraction * (65537.0 / 4294967296.0) + whole);
    }
    return true;
}

// Both levels are reduced from level 0, not from each other. A level that is not kept takes the
// count of the level before it, and IMdlDecompGeoset relies on that equality to leave its index
// list out.
void IndexLods(float errorBound1, float errorBound2, uint32_t vertexCount, uint32_t grFormat, uint32_t vertexSize,
               const uint8_t* vertices, uint32_t indexCount, const uint16_t* indices, TArray<uint16_t>* level1,
               TArray<uint16_t>* level2, uint32_t* count1, uint32_t* count2, uint32_t seamCount, const uint8_t* seams) {
    *count1 = *count2 = indexCount;
    // A bound of zero means no reduction for that level; when both are zero, building the
    // adjacency is skipped too.
    if (errorBound1 == 0.0f && errorBound2 == 0.0f)
        return;
    MeshReduceAdjacency adjacency;
    MeshReduceBuildAdjacency(vertexSize, vertexCount, vertices, indexCount, indices, WELD_DISTANCE, &adjacency);
    // Seam vertices are handed to the reducer as locks. The caller has checked each seam's 32-bit
    // vertex number against vertexCount, which is at most 65535, so reading 16 bits of it loses
    // nothing.
    TArray<uint16_t> locks;
    for (uint32_t i = 0; i < seamCount; ++i)
        locks.Add(MdlGet<uint16_t>(seams + size_t(MDL_SEAM_BYTES) * i));
    uint64_t keepBelow = uint64_t(indexCount) * 9;  // a level is kept with fewer than 0.9 × level 0's indices
    if (errorBound1 != 0.0f) {
        MeshReduceByError(grFormat, vertexCount, vertices, indexCount, indices, locks.Count(), locks.Ptr(), &adjacency,
                          errorBound1, BORDER_WEIGHT, SEAM_WEIGHT, level1);
        ASSERT_MSG(level1->Count() < MDLEXP_GEOSET_MAX_TRIS, "ib1->Count()<MDLEXP_GEOSET_MAX_TRIS");
        // For 3000 level 0 indices keepBelow is 27000: a reduced list of 2700 gives exactly 27000
        // and is dropped, one of 2697 gives 26970 and is kept.
        if (uint64_t(level1->Count()) * 10 < keepBelow)
            *count1 = level1->Count();
    }
    *count2 = *count1;
    // Level 2 is also measured against level 0, so it can be kept even when level 1 was rejected.
    if (errorBound2 != 0.0f) {
        MeshReduceByError(grFormat, vertexCount, vertices, indexCount, indices, locks.Count(), locks.Ptr(), &adjacency,
                          errorBound2, BORDER_WEIGHT, SEAM_WEIGHT, level2);
        ASSERT_MSG(level2->Count() < MDLEXP_GEOSET_MAX_TRIS, "ib2->Count()<MDLEXP_GEOSET_MAX_TRIS");
        if (uint64_t(level2->Count()) * 10 < keepBelow)
            *count2 = level2->Count();
    }
}

// Copies `bytes` from the reader to the output; false when they are not there.
bool Copy(MdlReader* in, uint64_t bytes, TArray<uint8_t>* out) {
    const uint8_t* block = in->Take(bytes);
    // Nothing is appended for this block on failure, but whatever earlier calls appended stays in
    // the output.
    if (!block)
        return false;
    MdlAppend(out, block, bytes);
    return true;
}

}  // namespace

// Each byte is mixed in and the value then shifted left by one, with the top bit dropped, so the
// order of the bytes matters. A first byte of 0x01 mixes in 5, turning the start value into
// 0xA20B56F0 and then 0x4416ADE0. Zero bytes return the start value.
uint32_t MdlChunkChecksum(const void* data, uint32_t bytes) {
    const uint8_t* at = static_cast<const uint8_t*>(data);
    uint32_t value = 0xA20B56F5;
    for (uint32_t i = 0; i < bytes; ++i) {
        uint32_t b = at[i];
        value = (value ^ (b ^ (b << 2))) << 1;
    }
    return value;
}

// Decodes one 16-bit value stored as a signed difference from `base` in one to three bytes: 6, 7
// and 3 magnitude bits, lowest first. With base 1000, bytes C5 02 mean subtract 5 + (2 << 6) =
// 133, giving 867. The result wraps at 16 bits, so base 2 minus 5 is 65533. The cursor and the
// output change only on success.
bool ExpandSignedDeltaVLEToWord(const uint8_t** cursor, const uint8_t* end, uint16_t* out, uint16_t base) {
    const uint8_t* at = *cursor;
    // Used only for the log: 0 is empty input, 1 and 2 a missing second or third byte, 3 a third
    // byte with too many bits.
    int level = 0;
    // The variables below live in their own braces because C++ forbids a goto past an initialised
    // variable that is still in scope at the label.
    if (at >= end)
        goto fail;
    {
        uint8_t b0 = *at++;
        uint32_t magnitude = b0 & 0x3F;
        bool subtract = (b0 & 0x40) != 0;
        if (b0 & 0x80) {
            level = 1;
            if (at >= end)
                goto fail;
            uint8_t b1 = *at++;
            magnitude |= uint32_t(b1 & 0x7F) << 6;
            if (b1 & 0x80) {
                level = 2;
                if (at >= end)
                    goto fail;
                uint8_t b2 = *at++;
                level = 3;
                // Only three bits are left to fill after 6 + 7, so anything above 7 would overflow
                // the 16-bit magnitude.
                if (b2 & 0xF8)
                    goto fail;
                magnitude |= uint32_t(b2) << 13;
            }
        }
        *out = uint16_t(subtract ? base - magnitude : base + magnitude);
        *cursor = at;
        return true;
    }
fail:
    LogMsg(2, "ExpandSignedDeltaVLEToWord() parse error lvl(%d)", level);
    return false;
}

// Decodes a non-decreasing series in which each entry stores only its deviation from a
// straight-line prediction. The values 10, 20, 30, 35 are predicted as 0, 20, 30, 40 and so store
// +10, 0, 0 and -5, one byte each. The caller provides room for `count` dwords. On failure both
// pointers stay put, though some values may already have been written.
bool ExpandUnsignedDeltaDeltaVLEToDword(uint32_t** out, const uint8_t** cursor, const uint8_t* end, uint32_t count) {
    const uint8_t* at = *cursor;
    uint32_t* dest = *out;
    uint32_t last1 = 0;
    uint32_t last2 = 0;
    for (uint32_t n = 0; n < count; ++n) {
        if (at >= end)
            return false;
        uint8_t b0 = *at++;
        uint32_t magnitude = b0 & 0x3F;
        // The sign bit is the reverse of the one in ExpandSignedDeltaVLEToWord: here a set 0x40
        // adds, there it subtracts.
        bool add = (b0 & 0x40) != 0;
        bool more = (b0 & 0x80) != 0;
        // Shifts for the second to fourth bytes, which carry seven bits each. With the six bits of
        // the first byte they fill bits 0 to 26.
        static const uint32_t s_shift[3] = {6, 13, 20};
        for (int level = 0; more && level < 4; ++level) {
            if (at >= end) {
                LogMsg(2, "ExpandUnsignedDeltaDeltaVLEToDword() parse error lvl(%d)", level);
                return false;
            }
            uint8_t b = *at++;
            if (level == 3) {
                // The fifth byte supplies bits 27 to 31, so it has room for five bits and cannot
                // announce another byte.
                if (b >= 32) {
                    LogMsg(2, "ExpandUnsignedDeltaDeltaVLEToDword() parse error lvl(%d)", 4);
                    return false;
                }
                magnitude |= uint32_t(b) << 27;
                more = false;
            } else {
                magnitude |= uint32_t(b & 0x7F) << s_shift[level];
                more = (b & 0x80) != 0;
            }
        }
        // Both predecessors start at zero, so the first value is stored outright and the second is
        // predicted as twice the first.
        uint32_t predicted = 2 * last1 - last2;
        uint32_t value = add ? predicted + magnitude : predicted - magnitude;
        // Equal neighbours are accepted; a value below its predecessor means the data is damaged.
        if (value < last1) {
            LogMsg(2, "ExpandUnsignedDeltaDeltaVLEToDword() decomp error %u %u %u %u", value, last1, last2, magnitude);
            LogMsg(2, "ExpandUnsignedDeltaDeltaVLEToDword() parse error lvl(%d)", 5);
            return false;
        }
        last2 = last1;
        last1 = value;
        ASSERT_MSG(last1 >= last2, "last1>=last2");
        *dest++ = value;
    }
    *cursor = at;
    *out = dest;
    return true;
}

// Rebuilds unit vectors from two words: x in 16 bits, y in the low 15 bits of the second word, and
// the sign of z in its top bit. IMdlDecompGeoset uses it for tangents and bitangents as well.
// `out` needs three floats per vector.
void IMdlDecompNormals(uint32_t count, const uint16_t* packed, float* out) {
    for (uint32_t i = 0; i < count; ++i) {
        uint16_t w0 = packed[2 * size_t(i)];
        uint16_t w1 = packed[2 * size_t(i) + 1];
        // The factors are 2/65535 and 2/32767, mapping the full range of each field onto -1 to 1.
        // Words 52428 and 0x3FFF give x near 0.6, y near 0 and z near 0.8; with 0xBFFF as the
        // second word z becomes -0.8.
        float x = float(w0) * 3.0518044e-5f - 1.0f;
        float y = float(w1 & 0x7FFF) * 6.103702e-5f - 1.0f;
        float s = x * x + y * y;
        // Rounding can lift the sum slightly above 1, and the square root below would then yield
        // NaN.
        if (s > 1.0f)
            s = 1.0f;
        float z = std::sqrt(1.0f - s);
        if (w1 & 0x8000)
            z = -z;
        ASSERT_MSG(std::fabs(z * z + s - 1.0f) < 0.14f, "fabs(magXyzSq - 1.0f) < 0.14f");
        out[3 * size_t(i)] = x;
        out[3 * size_t(i) + 1] = y;
        out[3 * size_t(i) + 2] = z;
    }
}

// Computes matrix = matrix × by for row-major 3×3 matrices.
void IMdlMatrixMul3(float matrix[9], const float by[9]) {
    // The product is gathered separately because every element of a row is still needed while that
    // row's results are formed.
    float result[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            result[3 * r + c] = matrix[3 * r] * by[c] + matrix[3 * r + 1] * by[3 + c] + matrix[3 * r + 2] * by[6 + c];
    for (int i = 0; i < 9; ++i)
        matrix[i] = result[i];
}

// Solves first for a quaternion component that is sure to be large and divides by it to get the
// others, which keeps the division away from zero. The identity has trace 3, so s is 2, w is 1 and
// the rest are 0. The order of the differences, such as m12 - m21, matches the sine signs in
// IMdlDecompRotationKeys; swapping them would invert the rotation.
void IMdlMatrixToQuat(const float m[9], float* x, float* y, float* z, float* w) {
    float m00 = m[0], m01 = m[1], m02 = m[2];
    float m10 = m[3], m11 = m[4], m12 = m[5];
    float m20 = m[6], m21 = m[7], m22 = m[8];
    float t = m00 + m11 + m22;
    float s, f;
    if (t > 0.0f) {
        s = std::sqrt(t + 1.0f);
        f = s != 0.0f ? 0.5f / s : 0.0f;
        *w = 0.5f * s;
        *x = f * (m12 - m21);
        *y = f * (m20 - m02);
        *z = f * (m01 - m10);
    } else if (m11 < m00 && m00 > m22) {
        // With a trace of zero or less w may vanish, so the largest diagonal element picks x, y or
        // z instead. A half turn about x has the diagonal 1, -1, -1, giving s = 2 and x = 1.
        s = std::sqrt(m00 - m11 - m22 + 1.0f);
        f = s != 0.0f ? 0.5f / s : 0.0f;
        *x = 0.5f * s;
        *w = f * (m12 - m21);
        *y = f * (m10 + m01);
        *z = f * (m20 + m02);
    } else if (m11 > m22) {
        s = std::sqrt(m11 - m00 - m22 + 1.0f);
        f = s != 0.0f ? 0.5f / s : 0.0f;
        *y = 0.5f * s;
        *w = f * (m20 - m02);
        *z = f * (m21 + m12);
        *x = f * (m10 + m01);
    } else {
        s = std::sqrt(m22 - m00 - m11 + 1.0f);
        f = s != 0.0f ? 0.5f / s : 0.0f;
        *z = 0.5f * s;
        *w = f * (m01 - m10);
        *x = f * (m20 + m02);
        *y = f * (m21 + m12);
    }
}

// Writes all `count` key times first, then `count` quaternions as x, y, z, w floats, so the output
// needs 20 bytes per key. `out` moves only on success, but the cursor may have advanced when this
// returns false.
bool IMdlDecompRotationKeys(uint32_t** out, const uint8_t** cursor, const uint8_t* end, uint32_t count) {
    uint32_t* times = *out;
    uint32_t* timesEnd = times;
    if (!ExpandUnsignedDeltaDeltaVLEToDword(&timesEnd, cursor, end, count))
        return false;
    float* quats = reinterpret_cast<float*>(timesEnd);
    // Each axis is coded as differences from its own previous key, starting from word 0.
    uint16_t previous[3] = {0, 0, 0};
    float last[4] = {0, 0, 0, 0};
    for (uint32_t k = 0; k < count; ++k) {
        float angles[3];
        for (int c = 0; c < 3; ++c) {
            uint16_t word;
            if (!ExpandSignedDeltaVLEToWord(cursor, end, &word, previous[c]))
                return false;
            previous[c] = word;
            // The factor is 2π/65535, so word 0 is -π and word 65535 is π. Because the decoder
            // wraps at 16 bits, an angle crossing from π to -π still needs only a small
            // difference.
            angles[c] = float(word) * 9.5875264e-5f - 3.1415927f;
        }
        float cx = std::cos(angles[0]), sx = std::sin(angles[0]);
        float cy = std::cos(angles[1]), sy = std::sin(angles[1]);
        float cz = std::cos(angles[2]), sz = std::sin(angles[2]);
        const float rx[9] = {1, 0, 0, 0, cx, sx, 0, -sx, cx};
        const float ry[9] = {cy, 0, -sy, 0, 1, 0, sy, 0, cy};
        const float rz[9] = {cz, sz, 0, -sz, cz, 0, 0, 0, 1};
        float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        // The rotations are combined as x, then y, then z; matrix products do not commute, so
        // another order gives another orientation.
        IMdlMatrixMul3(m, rx);
        IMdlMatrixMul3(m, ry);
        IMdlMatrixMul3(m, rz);
        float q[4];
        IMdlMatrixToQuat(m, &q[0], &q[1], &q[2], &q[3]);
        float magSq = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
        ASSERT_MSG(std::fabs(1.0f - magSq) <= 0.1f, "fabs(1.0f-magSq) <= 0.1f");
        // q and -q are the same rotation. The first key is chosen with w not negative, and each
        // later key is flipped when its dot product with the stored previous key is negative, so
        // neighbouring keys interpolate along the shorter arc. After (0, 0, 0, 1), a key (0, 0,
        // -0.1, -0.99) is stored as (0, 0, 0.1, 0.99).
        bool negate = k == 0 ? q[3] < 0.0f : q[0] * last[0] + q[1] * last[1] + q[2] * last[2] + q[3] * last[3] < 0.0f;
        for (int c = 0; c < 4; ++c) {
            last[c] = negate ? -q[c] : q[c];
            quats[4 * size_t(k) + c] = last[c];
        }
    }
    *out = reinterpret_cast<uint32_t*>(quats + 4 * size_t(count));
    return true;
}

// Expands one geoset and appends it to `out`. All checks that can return false come before the
// first append, so a rejected geoset leaves both the output and the cursor as they were.
bool IMdlDecompGeoset(const uint8_t** cursor, const uint8_t* end, TArray<uint8_t>* out, bool forceGroup,
                      float errorBound1, float errorBound2) {
    MdlReader in{*cursor, end};
    const uint8_t* header = in.Take(32);
    if (!header)
        return MdlExpandFail("geoset header cut short");
    uint32_t flags = MdlGet<uint32_t>(header);
    uint32_t material = MdlGet<uint16_t>(header + 4);
    uint32_t indexCount = MdlGet<uint32_t>(header + 8);
    uint32_t vertexCount = MdlGet<uint32_t>(header + 12);
    uint32_t setCount = MdlGet<uint32_t>(header + 16);
    uint32_t groupCount = MdlGet<uint32_t>(header + 20);
    uint32_t transformCount = MdlGet<uint32_t>(header + 24);
    uint32_t seamCount = MdlGet<uint32_t>(header + 28);
    // The limit counts indices, despite the constant's name, and indices must form whole
    // triangles.
    if (!indexCount || indexCount % 3 || indexCount > MDLEXP_GEOSET_MAX_TRIS)
        return MdlExpandFail("geoset index count");
    if (!vertexCount || vertexCount > MAX_VERTICES)
        return MdlExpandFail("geoset vertex count");
    // A ninth set would spill into the tangent bit of the vertex format.
    if (setCount > MDL_FVF_MAX_TEXCOORDS)
        return MdlExpandFail("geoset texture-coordinate set count");
    if (!groupCount || groupCount > vertexCount || !transformCount || transformCount > MAX_BLEND * uint64_t(groupCount))
        return MdlExpandFail("geoset group or transform count");
    if (seamCount > vertexCount)
        return MdlExpandFail("geoset seam count");

    // The order of these calls is the order of the arrays in the stream, so they cannot be
    // rearranged. The pointers lead into the input and are not checked until the whole batch is
    // taken.
    const uint16_t* indexData = reinterpret_cast<const uint16_t*>(in.Take(2ull * indexCount));
    const uint8_t* positionData = in.Take(12ull * vertexCount);
    const uint8_t* normalData = in.Take(4ull * vertexCount);
    const uint8_t* tangentData = (flags & GEOSET_TANGENTS) ? in.Take(4ull * vertexCount) : nullptr;
    const uint8_t* bitangentData = (flags & GEOSET_BITANGENTS) ? in.Take(4ull * vertexCount) : nullptr;
    if (!indexData || !positionData || !normalData || ((flags & GEOSET_TANGENTS) && !tangentData) ||
        ((flags & GEOSET_BITANGENTS) && !bitangentData))
        return MdlExpandFail("geoset data cut short");
    uint16_t uRuns, vRuns;
    if (!in.Read(&uRuns) || !in.Read(&vRuns))
        return MdlExpandFail("geoset texture runs cut short");
    // Run lengths for u and v come first, then the integer parts for u and v.
    const uint8_t* uLengths = in.Take(2ull * uRuns);
    const uint8_t* vLengths = in.Take(2ull * vRuns);
    const uint8_t* uInts = in.Take(2ull * uRuns);
    const uint8_t* vInts = in.Take(2ull * vRuns);
    const uint8_t* fractions = in.Take(4ull * setCount * vertexCount);
    const uint8_t* groupVertexData = in.Take(2ull * groupCount);
    const uint8_t* groupTransformData = in.Take(groupCount);
    const uint8_t* transformData = in.Take(transformCount);
    const uint8_t* seams = in.Take(uint64_t(MDL_SEAM_BYTES) * seamCount);
    // A null pointer counts as an error only where the matching count is non-zero.
    if ((uRuns && !uLengths) || (vRuns && !vLengths) || (uRuns && !uInts) || (vRuns && !vInts) ||
        (setCount && !fractions) || !groupVertexData || !groupTransformData || !transformData || (seamCount && !seams))
        return MdlExpandFail("geoset data cut short");

    // Checks of what the file says against what the data holds.
    for (uint32_t i = 0; i < indexCount; ++i) {
        // The array can begin at an odd address, since byte-sized transform lists may precede it.
        // It is therefore read through MdlGet here and copied with memcpy later, not dereferenced
        // as 16-bit words.
        if (MdlGet<uint16_t>(reinterpret_cast<const uint8_t*>(indexData + i)) >= vertexCount)
            return MdlExpandFail("geoset index beyond the vertices");
    }
    TArray<float> positions;
    positions.SetCount(3 * vertexCount);
    std::memcpy(positions.Ptr(), positionData, 12ull * vertexCount);
    if (!Finite(positions.Ptr(), 3ull * vertexCount))
        return MdlExpandFail("geoset position not finite");
    TArray<uint32_t> groupVertices;
    groupVertices.SetCount(groupCount);
    uint64_t vertexSum = 0;
    uint64_t transformSum = 0;
    for (uint32_t g = 0; g < groupCount; ++g) {
        groupVertices[g] = MdlGet<uint16_t>(groupVertexData + 2 * size_t(g));
        vertexSum += groupVertices[g];
        uint32_t blend = groupTransformData[g];
        if (blend < 1 || blend > MAX_BLEND)
            return MdlExpandFail("geoset group transform count");
        transformSum += blend;
    }
    // The groups must account for every vertex and every transform entry. Groups of 3 and 5
    // vertices with 1 and 4 transforms need a vertex count of 8 and a transform count of 5.
    if (vertexSum != vertexCount || transformSum != transformCount)
        return MdlExpandFail("geoset group sums");
    for (uint32_t i = 0; i < seamCount; ++i) {
        uint32_t vertex = MdlGet<uint32_t>(seams + size_t(MDL_SEAM_BYTES) * i);
        // Strictly rising order rules out duplicate seam vertices by comparing neighbours alone.
        if (vertex >= vertexCount || (i && vertex <= MdlGet<uint32_t>(seams + size_t(MDL_SEAM_BYTES) * (i - 1))))
            return MdlExpandFail("geoset seams");
    }

    uint32_t modelFormat, vertexSize;
    // Two descriptions of the same layout are kept: modelFormat goes into the output record, while
    // its converted form grFormat serves the interleaving and the mesh reducer.
    MdlFvfMake(true, (flags & GEOSET_TANGENTS) != 0, (flags & GEOSET_BITANGENTS) != 0, forceGroup, setCount, groupCount,
               &modelFormat, &vertexSize);
    uint32_t grFormat = MdlFvfToGrFvf(modelFormat);
    // Position and normal take 24 bytes. Two texture sets, tangents and a group field add 16, 12
    // and 4, for a stride of 56. The assertion checks this count against the size from MdlFvfMake.
    uint32_t stride = 24 + 8 * setCount + ((flags & GEOSET_TANGENTS) ? 12 : 0) +
                      ((flags & GEOSET_BITANGENTS) ? 12 : 0) + ((modelFormat & MDL_FVF_GROUP) ? 4 : 0);
    ASSERT_MSG(stride == vertexSize, "mdlVertexStride==grVertexStride");

    // One scratch buffer serves all three vector streams in turn, giving IMdlDecompNormals
    // properly aligned words.
    TArray<uint16_t> packed;
    packed.SetCount(2 * vertexCount);
    TArray<float> normals, tangents, bitangents;
    std::memcpy(packed.Ptr(), normalData, 4ull * vertexCount);
    normals.SetCount(3 * vertexCount);
    IMdlDecompNormals(vertexCount, packed.Ptr(), normals.Ptr());
    if (tangentData) {
        std::memcpy(packed.Ptr(), tangentData, 4ull * vertexCount);
        tangents.SetCount(3 * vertexCount);
        IMdlDecompNormals(vertexCount, packed.Ptr(), tangents.Ptr());
    }
    if (bitangentData) {
        std::memcpy(packed.Ptr(), bitangentData, 4ull * vertexCount);
        bitangents.SetCount(3 * vertexCount);
        IMdlDecompNormals(vertexCount, packed.Ptr(), bitangents.Ptr());
    }
    // The integer-part runs walk all coordinates, set after set; runs that end before the last
    // coordinate leave it without an integer part.
    uint32_t coords = setCount * vertexCount;
    TArray<float> texCoords;
    texCoords.SetCount(2 * coords);
    // The u and v passes fill alternate floats of the same array. One run may cross from the end
    // of one set into the next, so the sets cannot be decoded separately.
    if (coords && (!DecodeTexCoords(coords, uRuns, uLengths, uInts, fractions, 0, texCoords.Ptr()) ||
                   !DecodeTexCoords(coords, vRuns, vLengths, vInts, fractions, 1, texCoords.Ptr())))
        return MdlExpandFail("geoset texture-coordinate runs shorter than the coordinates");
    // Entries from setCount upwards stay null.
    const float* sets[MDL_FVF_MAX_TEXCOORDS] = {};
    for (uint32_t set = 0; set < setCount; ++set)
        sets[set] = texCoords.Ptr() + 2 * size_t(set) * vertexCount;

    TArray<uint8_t> vertices;
    vertices.SetCount(vertexCount * vertexSize);
    // Gives a defined value to any byte the interleaving leaves untouched.
    MemZero(vertices.Ptr(), vertices.Bytes());
    MdlFvfInterleave(vertices.Ptr(), grFormat, vertexSize, vertexCount, positions.Ptr(), normals.Ptr(), tangents.Ptr(),
                     bitangents.Ptr(), sets, groupCount, groupVertices.Ptr());

    TArray<uint16_t> indices;
    indices.SetCount(indexCount);
    std::memcpy(indices.Ptr(), indexData, 2ull * indexCount);
    TArray<uint16_t> level1, level2;
    uint32_t count1, count2;
    // The two NO_LOD flags work by replacing the error bound with zero, which IndexLods takes as
    // no reduction.
    IndexLods((flags & GEOSET_NO_LOD1) ? 0.0f : errorBound1, (flags & GEOSET_NO_LOD2) ? 0.0f : errorBound2, vertexCount,
              grFormat, vertexSize, vertices.Ptr(), indexCount, indices.Ptr(), &level1, &level2, &count1, &count2,
              seamCount, seams);

    // The material number keeps the low 16 bits and flag 0x20 moves to bit 16, so material 5 with
    // the flag set becomes 0x10005.
    uint32_t hdr[9] = {material | ((flags & GEOSET_FLAG_20) ? 0x10000u : 0u),
                       indexCount,
                       count1,
                       count2,
                       vertexCount,
                       modelFormat,
                       groupCount,
                       transformCount,
                       seamCount};
    MdlAppend(out, hdr, sizeof(hdr));
    MdlAppend(out, indices.Ptr(), 2ull * indexCount);
    // Equal counts tell a reader that a level shares the list of the level before. With counts
    // 3000, 3000 and 1200 only the lists of level 0 and level 2 are written.
    if (count1 != indexCount)
        MdlAppend(out, level1.Ptr(), 2ull * count1);
    if (count2 != count1)
        MdlAppend(out, level2.Ptr(), 2ull * count2);
    MdlAppend(out, vertices.Ptr(), vertices.Bytes());
    // Group transform counts and transform numbers are single bytes in the input and are widened
    // to 32 bits here.
    for (uint32_t g = 0; g < groupCount; ++g)
        MdlAppendValue<uint32_t>(out, groupTransformData[g]);
    for (uint32_t t = 0; t < transformCount; ++t)
        MdlAppendValue<uint32_t>(out, transformData[t]);
    MdlAppend(out, seams, uint64_t(MDL_SEAM_BYTES) * seamCount);
    *cursor = in.at;
    return true;
}

// Expands a whole geometry chunk. A chunk of four bytes or less is an empty geometry: it succeeds,
// appends nothing and reports zero class flags. On failure `out` may hold a partial result, and
// classFlags may already be set.
bool IMdlDecompGeometry(const uint8_t* chunk, const uint8_t* end, TArray<uint8_t>* out, uint32_t* classFlags) {
    *classFlags = 0;
    if (end - chunk <= 4)
        return true;
    MdlReader in{chunk, end};
    const uint8_t* header = in.Take(48);
    if (!header)
        return MdlExpandFail("geometry header cut short");
    *classFlags = MdlGet<uint32_t>(header + 36);
    uint32_t base = out->Count();
    // The expanded header is the 48 input bytes followed by 36 zero bytes. Sections that are
    // present fill in their counts there afterwards, so an absent section reads as zero.
    MdlAppend(out, header, 48);
    for (int i = 0; i < 36; ++i)
        out->Add(0);
    // Appending can move the buffer, so the address is worked out afresh at each use; a pointer
    // from here must not be kept across an append.
    auto hdr = [&](uint32_t offset) { return out->Ptr() + base + offset; };
    uint32_t sections = MdlGet<uint32_t>(header + 8);
    uint32_t u32;

    if (sections & GEO_LIGHTS) {
        if (!in.Read(&u32) || u32 > 4 || !Copy(&in, uint64_t(MDL_LIGHT_BYTES) * u32, out))
            return MdlExpandFail("lights");
        *hdr(48) = uint8_t(u32);
    }
    if (sections & GEO_LIGHT_ANIMS) {
        if (!in.Read(&u32) || u32 > 0xFFFF)
            return MdlExpandFail("light animations");
        for (uint32_t i = 0; i < u32; ++i) {
            const uint8_t* record = in.Take(24);
            if (!record)
                return MdlExpandFail("light animations");
            // Size of the keys after the record: 7 bytes for each one counted at offset 8 and 8
            // bytes for those counted at 12, 16 and 20. Counts of 2, 1, 1 and 0 give 14 + 16 = 30
            // bytes. The sum is 64-bit so that large counts cannot wrap to a small size.
            uint64_t keys = 7ull * MdlGet<uint32_t>(record + 8) +
                            8ull * (uint64_t(MdlGet<uint32_t>(record + 12)) + MdlGet<uint32_t>(record + 16) +
                                    MdlGet<uint32_t>(record + 20));
            MdlAppend(out, record, 24);
            if (!Copy(&in, keys, out))
                return MdlExpandFail("light animations");
        }
        MdlPut<uint16_t>(hdr(80), uint16_t(u32));
    }
    // The material blocks have no section bit. Their counts sit in the header, and zero counts
    // make them empty.
    uint32_t mtlCount = header[24];
    uint32_t layerCount = header[28];
    uint32_t texTypeFlag = MdlGet<uint32_t>(header + 32);
    if (mtlCount == 255 || layerCount > 127 || texTypeFlag > 7)
        return MdlExpandFail("layered material counts");
    // A non-zero texTypeFlag makes each layer one byte longer, and likewise each texture entry of
    // the binary materials below.
    if (!Copy(&in, 8ull * mtlCount + (texTypeFlag ? 10ull : 9ull) * layerCount, out))
        return MdlExpandFail("layered materials");
    uint32_t binCount = header[25];
    uint32_t constCount = MdlGet<uint16_t>(header + 26);
    uint32_t binTexCount = header[29];
    uint32_t uvCount = MdlGet<uint16_t>(header + 30);
    if (binCount == 255 || constCount > 255 || uvCount > 255)
        return MdlExpandFail("binary material counts");
    if (!Copy(&in, 9ull * binCount + (texTypeFlag ? 4ull : 3ull) * binTexCount + 8ull * constCount, out))
        return MdlExpandFail("binary materials");
    // Names are zero-terminated and of free length, so each is scanned within the input and copied
    // with its terminator. A name that reaches the end of the input unterminated is an error.
    for (uint32_t i = 0; i < constCount; ++i) {
        const uint8_t* name = in.at;
        while (in.at < in.end && *in.at)
            ++in.at;
        if (in.at >= in.end)
            return MdlExpandFail("binary material constant names");
        ++in.at;
        MdlAppend(out, name, uint64_t(in.at - name));
    }
    if (!Copy(&in, 8ull * uvCount, out))
        return MdlExpandFail("binary material UV animations");

    if (sections & GEO_CLOTH) {
        uint32_t cloth[2];
        if (!in.Read(&cloth[0]) || !in.Read(&cloth[1]) || !cloth[1])
            return MdlExpandFail("cloth header");
        const uint8_t* records = in.Take(cloth[0]);
        if (!records)
            return MdlExpandFail("cloth records cut short");
        // Remembered as an offset because the cloth expansion grows the buffer. The first dword,
        // the byte size of the packed records, is then overwritten with the size after expansion,
        // leaving out the 8 header bytes.
        uint32_t at = out->Count();
        MdlAppend(out, cloth, 8);
        if (!MdlDecompCloths(cloth, records, out))
            return MdlExpandFail("cloth records");
        MdlPut<uint32_t>(out->Ptr() + at, out->Count() - at - 8);
    }
    if (sections & GEO_LIGHTNING) {
        uint32_t counts[3];
        if (!in.Read(&counts[0]) || !in.Read(&counts[1]) || !in.Read(&counts[2]) || !counts[0] || !counts[1] ||
            !counts[2] || counts[0] > 0xFFFF)
            return MdlExpandFail("lightning counts");
        const uint8_t* systems = in.Take(uint64_t(MDL_LIGHTNING_SYSTEM_BYTES) * counts[0]);
        if (!systems)
            return MdlExpandFail("lightning systems");
        // The loader sizes the sources and targets by the systems' sums: they must be the counts.
        uint64_t sources = 0, targets = 0;
        // The sums are 64-bit, so oversized counts cannot wrap round to match the 32-bit totals.
        for (uint32_t i = 0; i < counts[0]; ++i) {
            sources += MdlGet<uint32_t>(systems + size_t(MDL_LIGHTNING_SYSTEM_BYTES) * i + 40);
            targets += MdlGet<uint32_t>(systems + size_t(MDL_LIGHTNING_SYSTEM_BYTES) * i + 44);
        }
        if (sources != counts[1] || targets != counts[2])
            return MdlExpandFail("lightning counts differ from the systems' sums");
        MdlAppend(out, systems, uint64_t(MDL_LIGHTNING_SYSTEM_BYTES) * counts[0]);
        if (!Copy(&in,
                  uint64_t(MDL_LIGHTNING_SOURCE_BYTES) * counts[1] + uint64_t(MDL_LIGHTNING_TARGET_BYTES) * counts[2],
                  out))
            return MdlExpandFail("lightning sources and targets");
        MdlPut<uint16_t>(hdr(82), uint16_t(counts[0]));
    }
    if (sections & GEO_GEOSETS) {
        if (!in.Read(&u32) || u32 > 254)
            return MdlExpandFail("geoset count");
        float bound1 = MdlGet<float>(header + 40);
        float bound2 = MdlGet<float>(header + 44);
        // A NaN compares unequal to zero, so IndexLods would take it for a real bound.
        if (!std::isfinite(bound1) || !std::isfinite(bound2))
            return MdlExpandFail("error bounds");
        for (uint32_t i = 0; i < u32; ++i) {
            // The geoset works directly on this reader's position, so the next read continues
            // right after it.
            if (!IMdlDecompGeoset(&in.at, in.end, out, (sections & 1) != 0, bound1, bound2))
                return MdlExpandFail("geoset");
            // Tested after each geoset, so the output stops growing at the first one that crosses
            // the limit.
            if (out->Count() > MDL_MAX_CHUNK_BYTES)
                return MdlExpandFail("geometry too large");
        }
        MdlPut<uint32_t>(hdr(68), u32);
    }
    if (sections & GEO_COLLISION) {
        if (!in.Read(&u32) || u32 > 0xFFFF)
            return MdlExpandFail("collision layer count");
        for (uint32_t i = 0; i < u32; ++i) {
            uint32_t ic, vc;
            // Each layer holds `ic` two-byte entries followed by `vc` twelve-byte ones, and
            // neither list may be empty.
            if (!in.Read(&ic) || !in.Read(&vc) || !ic || !vc)
                return MdlExpandFail("collision layer");
            MdlAppendValue(out, ic);
            MdlAppendValue(out, vc);
            if (!Copy(&in, 2ull * ic + 12ull * vc, out))
                return MdlExpandFail("collision layer");
        }
        MdlPut<uint16_t>(hdr(76), uint16_t(u32));
    }
    if (sections & GEO_BLOCK_400) {
        if (!in.Read(&u32) || u32 > 0xFFFF)
            return MdlExpandFail("block 0x400 count");
        for (uint32_t i = 0; i < u32; ++i) {
            uint32_t words[3];
            // The first word is passed on unchecked; the other two are the counts of two-byte and
            // twelve-byte entries and must not be zero.
            if (!in.Read(&words[0]) || !in.Read(&words[1]) || !in.Read(&words[2]) || !words[1] || !words[2])
                return MdlExpandFail("block 0x400 record");
            MdlAppend(out, words, 12);
            if (!Copy(&in, 2ull * words[1] + 12ull * words[2], out))
                return MdlExpandFail("block 0x400 record");
        }
        MdlPut<uint16_t>(hdr(78), uint16_t(u32));
    }
    if (sections & GEO_STREAKS) {
        uint32_t systems, streaks;
        if (!in.Read(&systems) || !in.Read(&streaks) || systems < 1 || systems > 32 || streaks < 1 || streaks > 255)
            return MdlExpandFail("streak counts");
        if (!Copy(&in, uint64_t(MDL_STREAK_SYSTEM_BYTES) * systems + uint64_t(MDL_STREAK_BYTES) * streaks, out))
            return MdlExpandFail("streaks");
        *hdr(49) = uint8_t(systems);
        *hdr(50) = uint8_t(streaks);
    }
    if (sections & GEO_VIS_TRACKS) {
        if (!in.Read(&u32))
            return MdlExpandFail("visibility tracks");
        // The track count has no limit of its own, but every pass consumes at least four bytes, so
        // an inflated count ends in a failed read.
        for (uint32_t i = 0; i < u32; ++i) {
            uint32_t k;
            if (!in.Read(&k))
                return MdlExpandFail("visibility tracks");
            MdlAppendValue(out, k);
            if (!Copy(&in, 8ull * k, out))
                return MdlExpandFail("visibility tracks");
        }
        MdlPut<uint32_t>(hdr(72), u32);
    }
    if (sections & GEO_CLOUDS) {
        // Unlike the other sections, the four words go into header offsets 52 to 67 and not into
        // the data. The first is the byte size of the block that follows.
        uint32_t words[4];
        for (uint32_t& word : words) {
            if (!in.Read(&word))
                return MdlExpandFail("cloud header");
        }
        if (!words[1] || !words[2])
            return MdlExpandFail("cloud counts");
        if (!Copy(&in, words[0], out))
            return MdlExpandFail("clouds");
        for (int i = 0; i < 4; ++i)
            MdlPut<uint32_t>(hdr(52 + 4 * i), words[i]);
    }
    // The sections must use up the chunk exactly; a remainder means that some count or flag
    // disagrees with the data.
    if (in.at != in.end)
        return MdlExpandFail("bytes left after the geometry");
    return true;
}

// Matrix and plane arithmetic of the graphics core: the 3x4 GrMatrix with its flags word, which
// the transform slots, view snapshots, models, cloth, clouds and lightning share, and the plane
// through three points. Pure functions on caller-owned records; any thread may call them.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"

// A 3x4 transform: rows are the output components, column 3 the translation; an implied fourth
// row is 0 0 0 1. The flags describe the 3x3 part and are or-ed when matrices multiply.
struct GrMatrix {
    float m[3][4];
    uint32_t flags;
};

const uint32_t GR_MATRIX_ROTATE = 0x1;
const uint32_t GR_MATRIX_SCALE = 0x2;
const uint32_t GR_MATRIX_NON_UNIFORM_SCALE = 0x4;
const uint32_t GR_MATRIX_SHEAR = 0x8;
const uint32_t GR_MATRIX_ORTHOGRAPHIC = 0x10;

// What GrMatrixStrip removes.
const uint32_t GR_STRIP_TRANSLATION = 1;
const uint32_t GR_STRIP_ROTATION = 2;
const uint32_t GR_STRIP_SCALE = 4;

using GrVec3 = Vec3;
using GrVec2 = Vec2;

// One row of a matrix: three factors and the offset.
struct GrAxis {
    float x;
    float y;
    float z;
    float offset;
};

// A 2-D texture axis: two factors and the offset.
struct GrTexAxis {
    float x;
    float y;
    float offset;
};

// A plane (nx, ny, nz, d): n·p + d is the signed distance of p, n of about unit length.
using GrPlane = MathPlane;

// The w of the near plane in clip space: the projections map the near plane to it and depth keys
// start from it.
const float GR_NEAR_W = 1.0f / 1024.0f;

inline float GrVec3Dot(const GrVec3& a, const GrVec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline GrVec3 GrVec3Cross(const GrVec3& a, const GrVec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline GrVec3 GrVec3Sub(const GrVec3& a, const GrVec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline GrVec3 GrVec3Add(const GrVec3& a, const GrVec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

inline GrVec3 GrVec3Scale(const GrVec3& v, float k) {
    return {v.x * k, v.y * k, v.z * k};
}

// The products every transform change and bone runs through, inline so that the slots' and the
// bone pass's loops keep their operands in registers.

// `p` (with the translation) and `v` (without) mapped by `matrix`.
inline GrVec3 GrMatrixTransformVector(const GrMatrix& matrix, const GrVec3& v) {
    const float(*m)[4] = matrix.m;
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

inline GrVec3 GrMatrixTransformPoint(const GrMatrix& matrix, const GrVec3& p) {
    GrVec3 v = GrMatrixTransformVector(matrix, p);
    return {v.x + matrix.m[0][3], v.y + matrix.m[1][3], v.z + matrix.m[2][3]};
}

// `dest` = `source` · R, R having rows `rows[0..2]`; flags = source's or `flags`. `dest` and
// `source` must be distinct.
inline void GrMatrixPostMultiply(GrMatrix* dest, const GrMatrix& source, const GrAxis rows[3], uint32_t flags) {
    const float* r[3] = {&rows[0].x, &rows[1].x, &rows[2].x};
    for (uint32_t i = 0; i < 3; ++i) {
        const float* s = source.m[i];
        for (uint32_t j = 0; j < 4; ++j)
            dest->m[i][j] = s[0] * r[0][j] + s[1] * r[1][j] + s[2] * r[2][j] + (j == 3 ? s[3] : 0.0f);
    }
    dest->flags = source.flags | flags;
}

// `dest` = `source` · T(p); may work in place.
inline void GrMatrixPostTranslate(GrMatrix* dest, const GrMatrix& source, const GrVec3& p) {
    GrVec3 moved = GrMatrixTransformPoint(source, p);
    if (dest != &source)
        *dest = source;
    dest->m[0][3] = moved.x;
    dest->m[1][3] = moved.y;
    dest->m[2][3] = moved.z;
}

// Sets `dest` to the identity with flags 0.
void GrMatrixIdentity(GrMatrix* dest);

// `dest` = R · `source`, flags as above; distinct records.
void GrMatrixPreMultiply(GrMatrix* dest, const GrAxis rows[3], uint32_t flags, const GrMatrix& source);
// `dest` = `a` · `b`, flags or-ed; `dest` distinct from both.
void GrMatrixMultiply(GrMatrix* dest, const GrMatrix& a, const GrMatrix& b);
// `dest` = T(p) · `source` (p added to the translation); may work in place.
void GrMatrixPreTranslate(GrMatrix* dest, const GrVec3& p, const GrMatrix& source);

// Inverts `matrix` in place. A matrix whose determinant is singular in magnitude becomes all zeros
// (flags kept); a mirroring matrix gets its inverse.
void GrMatrixInvert(GrMatrix* matrix);
// Inverts a rotation with uniform scale in place; a matrix flagged with non-uniform scale or shear
// is a fatal assertion.
void GrMatrixInvertOrthogonal(GrMatrix* matrix);
// Removes translation, rotation or scale (GR_STRIP_*) from `matrix` in place.
void GrMatrixStrip(GrMatrix* matrix, uint32_t what);
// The flags of a scale by per-axis factors `s`: non-uniform unless they are about equal.
uint32_t GrMatrixScaleFlags(const GrVec3& s);
// The largest row length (row 0 alone unless the scale is non-uniform); 1 without GR_MATRIX_SCALE.
float GrMatrixGetScale(const GrMatrix& matrix);

// A camera-style matrix at `p` looking along unit `forward` with `up`, flags GR_MATRIX_ROTATE.
void GrMatrixLookAlong(GrMatrix* dest, const GrVec3& p, const GrVec3& forward, const GrVec3& up);
// `rows` copied with their flags deduced (rotation and scale, never shear).
void GrMatrixFromRows(GrMatrix* dest, const GrAxis rows[3]);
// The 2-D texture matrix of axes `a` and `b`, flags deduced.
void GrMatrixFromTexAxes(GrMatrix* dest, const GrTexAxis& a, const GrTexAxis& b);

// `p` mapped back through the matrix: the transpose for a rotation with uniform scale, the general
// inverse for non-uniform scale or shear.
GrVec3 GrMatrixInvTransformPoint(const GrMatrix& matrix, const GrVec3& p);
GrVec3 GrMatrixInvTransformVector(const GrMatrix& matrix, const GrVec3& v);

// The plane with normal normalise((c - b) × (a - b)) through `a`.
GrPlane GrPlaneFromPoints(const GrVec3& a, const GrVec3& b, const GrVec3& c);
// n·p + d.
float GrPlaneDistance(const GrPlane& plane, const GrVec3& p);

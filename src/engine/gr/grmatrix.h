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

inline float GrVec3Dot(const GrVec3& a, const GrVec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline GrVec3 GrVec3Cross(const GrVec3& a, const GrVec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

inline GrVec3 GrVec3Sub(const GrVec3& a, const GrVec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Sets `dest` to the identity with flags 0.
void GrMatrixIdentity(GrMatrix* dest);

// `dest` = `source` · R, R having rows `rows[0..2]`; flags = source's or `flags`. `dest` and
// `source` must be distinct.
void GrMatrixPostMultiply(GrMatrix* dest, const GrMatrix& source, const GrAxis rows[3], uint32_t flags);
// `dest` = R · `source`, flags as above; distinct records.
void GrMatrixPreMultiply(GrMatrix* dest, const GrAxis rows[3], uint32_t flags, const GrMatrix& source);
// `dest` = `a` · `b`, flags or-ed; `dest` distinct from both.
void GrMatrixMultiply(GrMatrix* dest, const GrMatrix& a, const GrMatrix& b);
// `dest` = T(p) · `source` (p added to the translation); may work in place.
void GrMatrixPreTranslate(GrMatrix* dest, const GrVec3& p, const GrMatrix& source);
// `dest` = `source` · T(p); may work in place.
void GrMatrixPostTranslate(GrMatrix* dest, const GrMatrix& source, const GrVec3& p);

// Inverts `matrix` in place. A matrix whose determinant is singular in magnitude becomes all zeros
// (flags kept); a mirroring matrix gets its inverse.
void GrMatrixInvert(GrMatrix* matrix);
// Inverts a rotation with uniform scale in place; a matrix flagged with non-uniform scale or shear
// is a fatal assertion.
void GrMatrixInvertOrthogonal(GrMatrix* matrix);
// Removes translation, rotation or scale (GR_STRIP_*) from `matrix` in place.
void GrMatrixStrip(GrMatrix* matrix, uint32_t what);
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

// `p` (with the translation) and `v` (without) mapped by `matrix`.
GrVec3 GrMatrixTransformPoint(const GrMatrix& matrix, const GrVec3& p);
GrVec3 GrMatrixTransformVector(const GrMatrix& matrix, const GrVec3& v);

// The plane with normal normalise((c - b) × (a - b)) through `a`.
GrPlane GrPlaneFromPoints(const GrVec3& a, const GrVec3& b, const GrVec3& c);
// n·p + d.
float GrPlaneDistance(const GrPlane& plane, const GrVec3& p);

// Matrix and plane arithmetic of grmatrix.h.
#include "engine/gr/grmatrix.h"

#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/math.h"

namespace {

// Below this magnitude a determinant counts as singular.
const float GR_SINGULAR_DET = 1e-8f;
// Squared row lengths this close to 1 (or to each other) count as unit (or equal).
const float GR_FLAG_TOLERANCE = 0.01f;

// Takes a full-precision root where other functions here use MathRsqrtFast. `v` must not be zero,
// as its length is divided by.
GrVec3 NormaliseExact(const GrVec3& v) {
    float k = 1.0f / std::sqrt(GrVec3Dot(v, v));
    return {v.x * k, v.y * k, v.z * k};
}

// Leaves out column 3, the translation. The result is squared: a row scaled by 2 gives 4.
float RowLengthSq(const GrMatrix& matrix, uint32_t row) {
    const float* r = matrix.m[row];
    return r[0] * r[0] + r[1] * r[1] + r[2] * r[2];
}

// The translation column of an inverse whose 3x3 part is already in `dest`.
void InvertTranslation(GrMatrix* dest, const float t[3]) {
    // For a matrix with 3x3 part A and translation t, the inverse translation is -(inverse of
    // A)·t. With a scale of 2 and t.x = 6, the inverse factor is 0.5 and the new x offset -3.
    for (uint32_t r = 0; r < 3; ++r)
        dest->m[r][3] = -(dest->m[r][0] * t[0] + dest->m[r][1] * t[1] + dest->m[r][2] * t[2]);
}

// Takes squared row lengths. Lengths 2, 2, 2 arrive as 4, 4, 4 and give scale alone; 1, 1, 2
// arrive as 1, 1, 4 and add the non-uniform flag, which is never set without the scale flag.
uint32_t ScaleFlags(float l0, float l1, float l2) {
    uint32_t flags = 0;
    if (std::fabs(l0 - 1.0f) > GR_FLAG_TOLERANCE || std::fabs(l1 - 1.0f) > GR_FLAG_TOLERANCE ||
        std::fabs(l2 - 1.0f) > GR_FLAG_TOLERANCE) {
        flags |= GR_MATRIX_SCALE;
        if (std::fabs(l0 - l1) > GR_FLAG_TOLERANCE || std::fabs(l0 - l2) > GR_FLAG_TOLERANCE)
            flags |= GR_MATRIX_NON_UNIFORM_SCALE;
    }
    return flags;
}

// What a product with the transpose must be divided by to act as the inverse. A rotation scaled by
// s has a transpose that also scales by s, while the inverse scales by 1/s, so the divisor is s
// squared: 4 for a scale of 2. Trusts the flags, so they must match the contents.
float InvScaleDivisor(const GrMatrix& matrix) {
    if (!(matrix.flags & GR_MATRIX_SCALE))
        return 1.0f;
    ASSERT(!(matrix.flags & GR_MATRIX_NON_UNIFORM_SCALE));
    return matrix.m[0][0] * matrix.m[0][0] + matrix.m[1][0] * matrix.m[1][0] + matrix.m[2][0] * matrix.m[2][0];
}

}  // namespace

void GrMatrixIdentity(GrMatrix* dest) {
    *dest = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, 0};
}

void GrMatrixPreMultiply(GrMatrix* dest, const GrAxis rows[3], uint32_t flags, const GrMatrix& source) {
    for (uint32_t i = 0; i < 3; ++i) {
        // Reads x, y, z and offset as four consecutive floats, so GrAxis must keep this layout.
        // GrMatrixMultiply depends on it as well when it views matrix rows as GrAxis.
        const float* r = &rows[i].x;
        for (uint32_t j = 0; j < 4; ++j) {
            // Column 3 also gets the row's own offset, from the implied fourth row 0 0 0 1 of
            // `source`. Writing while reading is why the two records must differ.
            dest->m[i][j] = r[0] * source.m[0][j] + r[1] * source.m[1][j] + r[2] * source.m[2][j] +
                            (j == 3 ? r[3] : 0.0f);
        }
    }
    dest->flags = source.flags | flags;
}

void GrMatrixMultiply(GrMatrix* dest, const GrMatrix& a, const GrMatrix& b) {
    const GrAxis* rows = reinterpret_cast<const GrAxis*>(b.m);
    GrMatrixPostMultiply(dest, a, rows, b.flags);
}

void GrMatrixPreTranslate(GrMatrix* dest, const GrVec3& p, const GrMatrix& source) {
    *dest = source;
    // `p` is already in output space, so it adds directly; GrMatrixPostTranslate has to map it
    // through the matrix first. The flags do not describe translation and stay as copied.
    dest->m[0][3] += p.x;
    dest->m[1][3] += p.y;
    dest->m[2][3] += p.z;
}

void GrMatrixInvert(GrMatrix* matrix) {
    const float(*m)[4] = matrix->m;
    // Cofactor expansion along column 2.
    float det = m[2][2] * (m[0][0] * m[1][1] - m[0][1] * m[1][0]) - m[1][2] * (m[0][0] * m[2][1] - m[0][1] * m[2][0]) +
                m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // The magnitude decides: a mirroring matrix has a negative determinant and a fine inverse.
    if (!(std::fabs(det) > GR_SINGULAR_DET)) {
        // The negated test also brings a NaN determinant here. The determinant goes with the cube
        // of a uniform scale, so a scale of 0.002, at about 8e-9, already counts as singular.
        for (float(&row)[4] : matrix->m)
            row[0] = row[1] = row[2] = row[3] = 0.0f;
        return;
    }
    float k = 1.0f / det;
    // Built in a separate record because `m` points into `matrix`, and every element still needs
    // the original values. The 3x3 part is the transposed cofactors divided by the determinant.
    GrMatrix inverse;
    inverse.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * k;
    inverse.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k;
    inverse.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k;
    inverse.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) * k;
    inverse.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k;
    inverse.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k;
    inverse.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * k;
    inverse.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k;
    inverse.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k;
    float t[3] = {m[0][3], m[1][3], m[2][3]};
    InvertTranslation(&inverse, t);
    inverse.flags = matrix->flags;
    *matrix = inverse;
}

void GrMatrixInvertOrthogonal(GrMatrix* matrix) {
    ASSERT(!(matrix->flags & (GR_MATRIX_NON_UNIFORM_SCALE | GR_MATRIX_SHEAR)));
    // The transpose of a rotation scaled by s becomes the inverse when divided by s squared. For a
    // scale of 2, k is 0.25 and an entry of 2 becomes 0.5. Row 0 can stand for all rows because
    // the scale is uniform; it must not be zero.
    float k = 1.0f / RowLengthSq(*matrix, 0);
    GrMatrix inverse;
    for (uint32_t r = 0; r < 3; ++r) {
        for (uint32_t c = 0; c < 3; ++c)
            inverse.m[r][c] = matrix->m[c][r] * k;
    }
    float t[3] = {matrix->m[0][3], matrix->m[1][3], matrix->m[2][3]};
    InvertTranslation(&inverse, t);
    inverse.flags = matrix->flags;
    *matrix = inverse;
}

void GrMatrixStrip(GrMatrix* matrix, uint32_t what) {
    if (what & GR_STRIP_ROTATION) {
        for (uint32_t r = 0; r < 3; ++r) {
            // When scale is to stay, each row's length moves onto the diagonal: a row 0 of (0, -2,
            // 0) becomes (2, 0, 0), so signs are lost along with the rotation. When both go, the
            // 3x3 part becomes the identity.
            float length = (what & GR_STRIP_SCALE) ? 1.0f : MathSqrt(RowLengthSq(*matrix, r));
            for (uint32_t c = 0; c < 3; ++c)
                matrix->m[r][c] = r == c ? length : 0.0f;
        }
    } else if (what & GR_STRIP_SCALE) {
        for (uint32_t r = 0; r < 3; ++r) {
            float k = MathRsqrtFast(RowLengthSq(*matrix, r));
            for (uint32_t c = 0; c < 3; ++c)
                matrix->m[r][c] *= k;
        }
    }
    if (what & GR_STRIP_TRANSLATION) {
        for (uint32_t r = 0; r < 3; ++r)
            matrix->m[r][3] = 0.0f;
    }
    // Only the flags of what was removed are cleared; shear and orthographic survive, and
    // translation has no flag.
    if (what & GR_STRIP_SCALE)
        matrix->flags &= ~(GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE);
    if (what & GR_STRIP_ROTATION)
        matrix->flags &= ~GR_MATRIX_ROTATE;
}

// Always reports scale, even for factors of 1. The factors are compared unsquared: (2, 2, 2.005)
// gives 0.000025 and counts as uniform, (2, 2, 2.02) gives 0.0004 and does not.
uint32_t GrMatrixScaleFlags(const GrVec3& s) {
    float dxy = s.x - s.y;
    float dyz = s.y - s.z;
    return dxy * dxy + dyz * dyz < 0.0001f ? GR_MATRIX_SCALE : GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE;
}

float GrMatrixGetScale(const GrMatrix& matrix) {
    if (!(matrix.flags & GR_MATRIX_SCALE))
        return 1.0f;
    // Squared lengths order the same way as lengths, so one root at the end is enough.
    float largest = RowLengthSq(matrix, 0);
    if (matrix.flags & GR_MATRIX_NON_UNIFORM_SCALE) {
        for (uint32_t r = 1; r < 3; ++r) {
            float length = RowLengthSq(matrix, r);
            largest = length > largest ? length : largest;
        }
    }
    return MathSqrt(largest);
}

void GrMatrixLookAlong(GrMatrix* dest, const GrVec3& p, const GrVec3& forward, const GrVec3& up) {
    // `up` must not be parallel to `forward`, or the cross product is zero and cannot be
    // normalised. `forward` is used as given for row 2, so it must already be unit length.
    GrVec3 s = NormaliseExact(GrVec3Cross(up, forward));
    GrVec3 u = NormaliseExact(GrVec3Cross(forward, s));
    const GrVec3* axes[3] = {&s, &u, &forward};
    for (uint32_t r = 0; r < 3; ++r) {
        dest->m[r][0] = axes[r]->x;
        dest->m[r][1] = axes[r]->y;
        dest->m[r][2] = axes[r]->z;
        // Makes `p` map to the origin: with p = (0, 0, 5) and forward = (0, 0, 1), row 2 gets the
        // offset -5, and depth counts from the camera.
        dest->m[r][3] = -GrVec3Dot(*axes[r], p);
    }
    dest->flags = GR_MATRIX_ROTATE;
}

void GrMatrixFromRows(GrMatrix* dest, const GrAxis rows[3]) {
    for (uint32_t r = 0; r < 3; ++r) {
        dest->m[r][0] = rows[r].x;
        dest->m[r][1] = rows[r].y;
        dest->m[r][2] = rows[r].z;
        dest->m[r][3] = rows[r].offset;
    }
    const float(*m)[4] = dest->m;
    uint32_t flags = 0;
    // An exact test, unlike the scale test: even a tiny off-diagonal value sets the rotation flag.
    if (m[0][1] != 0.0f || m[0][2] != 0.0f || m[1][0] != 0.0f || m[1][2] != 0.0f || m[2][0] != 0.0f || m[2][1] != 0.0f)
        flags |= GR_MATRIX_ROTATE;
    dest->flags = flags | ScaleFlags(RowLengthSq(*dest, 0), RowLengthSq(*dest, 1), RowLengthSq(*dest, 2));
}

void GrMatrixFromTexAxes(GrMatrix* dest, const GrTexAxis& a, const GrTexAxis& b) {
    *dest = {{{a.x, a.y, 0, a.offset}, {b.x, b.y, 0, b.offset}, {0, 0, 1, 0}}, 0};
    uint32_t flags = (a.y != 0.0f || b.x != 0.0f) ? GR_MATRIX_ROTATE : 0;
    float la = a.x * a.x + a.y * a.y;
    float lb = b.x * b.x + b.y * b.y;
    // Only the two texture axes are judged, not the fixed third row. Both axes scaled by 2 give 4
    // and 4, hence uniform scale, where ScaleFlags would see 4, 4, 1 and call it non-uniform.
    if (std::fabs(la - 1.0f) > GR_FLAG_TOLERANCE || std::fabs(lb - 1.0f) > GR_FLAG_TOLERANCE) {
        flags |= GR_MATRIX_SCALE;
        if (std::fabs(la - lb) > GR_FLAG_TOLERANCE)
            flags |= GR_MATRIX_NON_UNIFORM_SCALE;
    }
    dest->flags = flags;
}

GrVec3 GrMatrixInvTransformPoint(const GrMatrix& matrix, const GrVec3& p) {
    // The forward mapping adds the translation last, so it is taken off first, before the 3x3 part
    // is undone.
    GrVec3 v = {p.x - matrix.m[0][3], p.y - matrix.m[1][3], p.z - matrix.m[2][3]};
    return GrMatrixInvTransformVector(matrix, v);
}

GrVec3 GrMatrixInvTransformVector(const GrMatrix& matrix, const GrVec3& v) {
    // Bones scaled unevenly by a model file's tracks reach here too.
    if (matrix.flags & (GR_MATRIX_NON_UNIFORM_SCALE | GR_MATRIX_SHEAR)) {
        // Works on a copy, so the caller's matrix is untouched. A singular matrix inverts to
        // zeros, and the result is then the zero vector.
        GrMatrix inverse = matrix;
        GrMatrixInvert(&inverse);
        return GrMatrixTransformVector(inverse, v);
    }
    float k = 1.0f / InvScaleDivisor(matrix);
    const float(*m)[4] = matrix.m;
    // Reads `m` by columns, which multiplies by the transpose. For a scale of 2 and v.x = 4, the
    // sum is 8 and k is 0.25, giving 2.
    return {(m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z) * k, (m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z) * k,
            (m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z) * k};
}

GrPlane GrPlaneFromPoints(const GrVec3& a, const GrVec3& b, const GrVec3& c) {
    // The order of the points picks the side: a = (1, 0, 0), b = origin, c = (0, 1, 0) gives (0,
    // 0, -1), and swapping a and c flips it. Points on one line give a zero normal and define no
    // plane.
    GrVec3 n = GrVec3Cross(GrVec3Sub(c, b), GrVec3Sub(a, b));
    float k = MathRsqrtFast(GrVec3Dot(n, n));
    n = {n.x * k, n.y * k, n.z * k};
    // `d` is computed from the already scaled normal, so the plane passes through `a` even though
    // the fast root leaves the length only about 1.
    return {n.x, n.y, n.z, -GrVec3Dot(n, a)};
}

float GrPlaneDistance(const GrPlane& plane, const GrVec3& p) {
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.d;
}

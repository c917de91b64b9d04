// The column form of a GrMatrix in SSE registers, for loops that chain many products on one matrix
// (the bone pass composes every bone onto its parent this way). Lane i of each column computes
// what grmatrix.h's row products compute for row i, term by term in the same order, so results
// match them bit for bit. SSE2 is present on both targets (i686 is built with -msse2).
#pragma once

#include <xmmintrin.h>

#include <cmath>

#include "engine/gr/grmatrix.h"

// The three columns and the translation of a GrMatrix; lane i holds row i, lane 3 is zero. The
// flags travel beside it, so that copies move whole registers.
struct GrMatrixCols {
    __m128 c[4];
};

inline GrMatrixCols GrMatrixColsFrom(const GrMatrix& matrix) {
    __m128 c0 = _mm_loadu_ps(matrix.m[0]);
    __m128 c1 = _mm_loadu_ps(matrix.m[1]);
    __m128 c2 = _mm_loadu_ps(matrix.m[2]);
    __m128 c3 = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    return {{c0, c1, c2, c3}};
}

inline void GrMatrixColsStore(const GrMatrixCols& cols, uint32_t flags, GrMatrix* dest) {
    __m128 r0 = cols.c[0], r1 = cols.c[1], r2 = cols.c[2], r3 = cols.c[3];
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    _mm_storeu_ps(dest->m[0], r0);
    _mm_storeu_ps(dest->m[1], r1);
    _mm_storeu_ps(dest->m[2], r2);
    dest->flags = flags;
}

// Translations as far as this or farther are beyond any world a model is drawn in.
const float GR_MATRIX_COLS_FAR = 1000000.0f;

// Whether `cols` may be stored as a world matrix: every row of finite length and every translation
// nearer than GR_MATRIX_COLS_FAR. NaN passes. Lane r of the columns being row r, both are checked
// in lanes.
inline bool GrMatrixColsSound(const GrMatrixCols& cols) {
    __m128 squares = _mm_add_ps(_mm_mul_ps(cols.c[0], cols.c[0]), _mm_mul_ps(cols.c[1], cols.c[1]));
    squares = _mm_add_ps(squares, _mm_mul_ps(cols.c[2], cols.c[2]));
    __m128 offsets = _mm_andnot_ps(_mm_set1_ps(-0.0f), cols.c[3]);
    __m128 badLanes = _mm_or_ps(_mm_cmpeq_ps(squares, _mm_set1_ps(INFINITY)),
                                _mm_cmpge_ps(offsets, _mm_set1_ps(GR_MATRIX_COLS_FAR)));
    return (_mm_movemask_ps(badLanes) & 7) == 0;
}

// Column j of `source` · R from R's column j, each element in every lane: the terms of
// GrMatrixPostMultiply, `last` standing for its final addend (the translation, or 0 for a rotation
// column: kept, as it turns -0 into +0).
inline __m128 IGrMatrixColsProductColumn(const GrMatrixCols& source, __m128 r0, __m128 r1, __m128 r2, __m128 last) {
    __m128 sum = _mm_add_ps(_mm_mul_ps(source.c[0], r0), _mm_mul_ps(source.c[1], r1));
    sum = _mm_add_ps(sum, _mm_mul_ps(source.c[2], r2));
    return _mm_add_ps(sum, last);
}

// `cols` = `cols` · R, element (r, j) of R in every lane of `rows[r][j]` (GrMatrixPostMultiply; the
// caller ors the flags). Chains that hold their factors in lanes take this form.
inline void GrMatrixColsPostMultiplySplat(GrMatrixCols* cols, const __m128 rows[3][4]) {
    const GrMatrixCols source = *cols;
    const __m128 zero = _mm_setzero_ps();
#pragma GCC unroll 3
    for (int j = 0; j < 3; ++j)
        cols->c[j] = IGrMatrixColsProductColumn(source, rows[0][j], rows[1][j], rows[2][j], zero);
    cols->c[3] = IGrMatrixColsProductColumn(source, rows[0][3], rows[1][3], rows[2][3], source.c[3]);
}

// `cols` = `cols` · R, R having rows `rows[0..2]` (GrMatrixPostMultiply; the caller ors the flags).
inline void GrMatrixColsPostMultiply(GrMatrixCols* cols, const GrAxis rows[3]) {
    __m128 splat[3][4];
#pragma GCC unroll 3
    for (int r = 0; r < 3; ++r) {
        splat[r][0] = _mm_set1_ps(rows[r].x);
        splat[r][1] = _mm_set1_ps(rows[r].y);
        splat[r][2] = _mm_set1_ps(rows[r].z);
        splat[r][3] = _mm_set1_ps(rows[r].offset);
    }
    GrMatrixColsPostMultiplySplat(cols, splat);
}

// `cols` = `cols` · T(p), p's components in every lane of `x`, `y` and `z` (GrMatrixPostTranslate).
inline void GrMatrixColsPostTranslateSplat(GrMatrixCols* cols, __m128 x, __m128 y, __m128 z) {
    cols->c[3] = IGrMatrixColsProductColumn(*cols, x, y, z, cols->c[3]);
}

// `cols` = `cols` · T(p) (GrMatrixPostTranslate).
inline void GrMatrixColsPostTranslate(GrMatrixCols* cols, const GrVec3& p) {
    GrMatrixColsPostTranslateSplat(cols, _mm_set1_ps(p.x), _mm_set1_ps(p.y), _mm_set1_ps(p.z));
}

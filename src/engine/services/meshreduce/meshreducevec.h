// The reducer's vector arithmetic on points of four floats, the fourth zero or unused: a point is
// one load and a cross product a few instructions. Each lane takes the operations of the scalar
// forms written out (a.x * b.x + a.y * b.y + a.z * b.z, say) in the same order, so every result is
// rounded exactly as the scalar one and the reducer chooses the same collapses either way.
#pragma once

#include <emmintrin.h>

struct MeshPoint {
    float x, y, z, w;
};

inline __m128 MeshLoad(const MeshPoint& p) {
    return _mm_loadu_ps(&p.x);
}

// (a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x) in the first three lanes.
inline __m128 MeshCross(__m128 a, __m128 b) {
    __m128 aYzx = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1));
    __m128 aZxy = _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 1, 0, 2));
    __m128 bYzx = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 0, 2, 1));
    __m128 bZxy = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 1, 0, 2));
    return _mm_sub_ps(_mm_mul_ps(aYzx, bZxy), _mm_mul_ps(aZxy, bYzx));
}

// The normal of the triangle a, b, c: (b - a) x (c - a).
inline __m128 MeshNormal(__m128 a, __m128 b, __m128 c) {
    return MeshCross(_mm_sub_ps(b, a), _mm_sub_ps(c, a));
}

// a.x * b.x + a.y * b.y + a.z * b.z, the fourth lanes left out.
inline float MeshDot(__m128 a, __m128 b) {
    __m128 m = _mm_mul_ps(a, b);
    __m128 xy = _mm_add_ss(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 1, 1, 1)));
    return _mm_cvtss_f32(_mm_add_ss(xy, _mm_movehl_ps(m, m)));
}

// Implements Mp3GetSynthKernelsAvx of mp3int.h: the synthesis kernels eight floats at a time,
// compiled for AVX alone and chosen only on processors that have it.
#include <immintrin.h>

#include "sound/mp3/mp3int.h"

namespace {

#define MP3_AVX __attribute__((target("avx")))

// The loops over the sums are unrolled so that the sums stay in registers, as in the SSE2 set.

// The long transform with one subband per lane, all eight lanes in one register; the sums and
// their order are those of the SSE2 set.
MP3_AVX void Mp3ImdctLongAvx(const float (*lines)[MP3_LANES], const Mp3LongCosines& cosines, const float* window,
                             float (*result)[MP3_LANES]) {
#pragma GCC unroll 2
    for (int half = 0; half < 2; ++half) {
        const int first = 9 * half;
        __m256 sum[9];
        __m256 x = _mm256_loadu_ps(lines[0]);
#pragma GCC unroll 9
        for (int d = 0; d < 9; ++d)
            sum[d] = _mm256_mul_ps(x, _mm256_broadcast_ss(cosines[0][first + d]));
        for (int k = 1; k < 18; ++k) {
            x = _mm256_loadu_ps(lines[k]);
#pragma GCC unroll 9
            for (int d = 0; d < 9; ++d)
                sum[d] = _mm256_add_ps(sum[d], _mm256_mul_ps(x, _mm256_broadcast_ss(cosines[k][first + d])));
        }
#pragma GCC unroll 9
        for (int d = 0; d < 9; ++d) {
            int output = 18 * half + d;
            int mirror = 18 * half + 17 - d;
            _mm256_storeu_ps(result[output], _mm256_mul_ps(sum[d], _mm256_broadcast_ss(window + output)));
            _mm256_storeu_ps(result[mirror], _mm256_mul_ps(sum[d], _mm256_broadcast_ss(window + mirror)));
        }
    }
}

// Three slots at a time, sharing each row of cosines.
MP3_AVX void Mp3Dct32Avx(const float (*slots)[32], uint32_t bands, const float (*dct32)[32], float (*x)[32]) {
    for (int t = 0; t < 18; t += 3) {
        __m256 sum[3][4];
#pragma GCC unroll 9
        for (int s = 0; s < 3; ++s) {
            __m256 sample = _mm256_broadcast_ss(slots[t + s]);
#pragma GCC unroll 9
            for (int v = 0; v < 4; ++v)
                sum[s][v] = _mm256_mul_ps(sample, _mm256_loadu_ps(dct32[0] + 8 * v));
        }
        for (uint32_t k = 1; k < bands; ++k) {
#pragma GCC unroll 9
            for (int s = 0; s < 3; ++s) {
                __m256 sample = _mm256_broadcast_ss(slots[t + s] + k);
#pragma GCC unroll 9
                for (int v = 0; v < 4; ++v)
                    sum[s][v] = _mm256_add_ps(sum[s][v], _mm256_mul_ps(sample, _mm256_loadu_ps(dct32[k] + 8 * v)));
            }
        }
#pragma GCC unroll 9
        for (int s = 0; s < 3; ++s)
#pragma GCC unroll 9
            for (int v = 0; v < 4; ++v)
                _mm256_storeu_ps(x[t + s] + 8 * v, sum[s][v]);
    }
}

// All 32 sums at once, so that their chains of additions interleave.
MP3_AVX void Mp3WindowAvx(const float* ring, uint32_t slot, const float* window, float* sums) {
    __m256 sum[4];
#pragma GCC unroll 4
    for (int v = 0; v < 4; ++v)
        sum[v] = _mm256_setzero_ps();
    for (int p = 0; p < 8; ++p) {
        const float* even = ring + ((slot + 2 * p) & 15) * 64;
        const float* odd = ring + ((slot + 2 * p + 1) & 15) * 64 + 32;
        const float* w = window + 64 * p;
#pragma GCC unroll 4
        for (int v = 0; v < 4; ++v)
            sum[v] = _mm256_add_ps(sum[v], _mm256_mul_ps(_mm256_loadu_ps(even + 8 * v), _mm256_loadu_ps(w + 8 * v)));
#pragma GCC unroll 4
        for (int v = 0; v < 4; ++v)
            sum[v] =
                _mm256_add_ps(sum[v], _mm256_mul_ps(_mm256_loadu_ps(odd + 8 * v), _mm256_loadu_ps(w + 32 + 8 * v)));
    }
#pragma GCC unroll 4
    for (int v = 0; v < 4; ++v)
        _mm256_storeu_ps(sums + 8 * v, sum[v]);
}

const Mp3SynthKernels MP3_KERNELS_AVX = {Mp3ImdctLongAvx, Mp3ImdctShortSse2, Mp3Dct32Avx, Mp3WindowAvx};

}  // namespace

const Mp3SynthKernels* Mp3GetSynthKernelsAvx() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") ? &MP3_KERNELS_AVX : nullptr;
}

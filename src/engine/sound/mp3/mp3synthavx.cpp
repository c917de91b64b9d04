// Implements Mp3GetSynthKernelsAvx of mp3int.h: the synthesis kernels eight floats at a time,
// compiled for AVX alone and chosen only on processors that have it.
#include <immintrin.h>

#include "engine/sound/mp3/mp3int.h"

namespace {

// Enables AVX for single functions, so the rest of the file can still run on processors without
// it.
#define MP3_AVX __attribute__((target("avx")))

// The 36 outputs are four vectors of eight and a tail of four. Lanes add the same products in the
// same order as in the SSE2 kernel.
MP3_AVX void Mp3Imdct36Avx(const float* in, const float (*cos36)[36], const float* window, float* result) {
    __m256 sum[4];
    for (int v = 0; v < 4; ++v)
        sum[v] = _mm256_setzero_ps();
    __m128 tail = _mm_setzero_ps();
    for (int k = 0; k < 18; ++k) {
        // A zero line adds nothing to the sums, so skipping it saves work without changing the
        // result.
        if (in[k] == 0)
            continue;
        __m256 line = _mm256_set1_ps(in[k]);
        const float* c = cos36[k];
        for (int v = 0; v < 4; ++v)
            sum[v] = _mm256_add_ps(sum[v], _mm256_mul_ps(line, _mm256_loadu_ps(c + 8 * v)));
        tail = _mm_add_ps(tail, _mm_mul_ps(_mm256_castps256_ps128(line), _mm_loadu_ps(c + 32)));
    }
    for (int v = 0; v < 4; ++v)
        _mm256_storeu_ps(result + 8 * v, _mm256_mul_ps(sum[v], _mm256_loadu_ps(window + 8 * v)));
    _mm_storeu_ps(result + 32, _mm_mul_ps(tail, _mm_loadu_ps(window + 32)));
}

// `stride` steps from one subband to the next: the caller passes 18 to gather one time slot from
// samples[32][18].
MP3_AVX void Mp3Dct32Avx(const float* samples, uint32_t stride, const float (*dct32)[32], float* x) {
    __m256 x8[4];
    for (int v = 0; v < 4; ++v)
        x8[v] = _mm256_setzero_ps();
    for (int k = 0; k < 32; ++k) {
        float sample = samples[k * stride];
        if (sample == 0)
            continue;
        __m256 broadcast = _mm256_set1_ps(sample);
        const float* c = dct32[k];
        for (int v = 0; v < 4; ++v)
            x8[v] = _mm256_add_ps(x8[v], _mm256_mul_ps(broadcast, _mm256_loadu_ps(c + 8 * v)));
    }
    for (int v = 0; v < 4; ++v)
        _mm256_storeu_ps(x + 8 * v, x8[v]);
}

// `slot` is the newest of 16 vectors, and the mask wraps the older ones: from slot 14, p = 1 reads
// vectors 0 and 1. Even steps use a vector's first 32 values, odd steps its last 32.
MP3_AVX void Mp3WindowAvx(const float* ring, uint32_t slot, const float* window, float* sums) {
    for (int j = 0; j < 32; j += 8) {
        __m256 sum = _mm256_setzero_ps();
        for (int p = 0; p < 8; ++p) {
            const float* even = ring + ((slot + 2 * p) & 15) * 64;
            const float* odd = ring + ((slot + 2 * p + 1) & 15) * 64;
            sum = _mm256_add_ps(sum, _mm256_mul_ps(_mm256_loadu_ps(even + j), _mm256_loadu_ps(window + 64 * p + j)));
            sum = _mm256_add_ps(sum,
                                _mm256_mul_ps(_mm256_loadu_ps(odd + 32 + j), _mm256_loadu_ps(window + 64 * p + 32 + j)));
        }
        _mm256_storeu_ps(sums + j, sum);
    }
}

const Mp3SynthKernels MP3_KERNELS_AVX = {Mp3Imdct36Avx, Mp3Dct32Avx, Mp3WindowAvx};

}  // namespace

// Null makes the caller keep the SSE2 kernels. The init call must come before the support check in
// case this runs ahead of the static constructors.
const Mp3SynthKernels* Mp3GetSynthKernelsAvx() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") ? &MP3_KERNELS_AVX : nullptr;
}

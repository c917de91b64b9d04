// Implements aud_pitch_fft.h with SSE2 butterflies, two at a time, whose products and sums are
// those of the scalar rotation lane for lane.
#include "External/Src/Aud/src/aud_pitch_fft.h"

#include <emmintrin.h>

namespace {

// b x w for two complex values b, with w's real part in (r, r) pairs and its imaginary part in
// (-i, i) pairs: (br r - bi i, bi r + br i) in the same order of operations as one at a time.
inline __m128 FftProduct(__m128 b, __m128 real, __m128 imaginary) {
    __m128 swapped = _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_add_ps(_mm_mul_ps(b, real), _mm_mul_ps(swapped, imaginary));
}

}  // namespace

void CAudPitchFft::Plan(int32_t size, const CAudCosineTable& cosine) {
    m_size = size;
    m_swapCount = 0;
    for (int32_t i = 1, j = 0; i < size; i++) {
        int32_t bit = size >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j |= bit;
        if (i < j) {
            m_swaps[m_swapCount++] = uint16_t(i);
            m_swaps[m_swapCount++] = uint16_t(j);
        }
    }
    for (int32_t length = 4; length <= size; length <<= 1) {
        float wr = cosine.Cos(1.0f / float(length));
        float sine = cosine.Sin(1.0f / float(length));
        Rotate(&m_forward, wr, -sine, length / 2);
        Rotate(&m_inverse, wr, sine, length / 2);
    }
}

void CAudPitchFft::Rotate(Twiddles* twiddles, float wr, float wi, int32_t half) {
    // Stages of half length 2, 4, 8... follow one another: the stage of `half` starts at half - 2.
    float* real = twiddles->real + 2 * (half - 2);
    float* imaginary = twiddles->imaginary + 2 * (half - 2);
    float ur = 1.0f, ui = 0.0f;
    for (int32_t j = 0; j < half; j++) {
        real[2 * j] = real[2 * j + 1] = ur;
        imaginary[2 * j] = -ui;
        imaginary[2 * j + 1] = ui;
        float next = ur * wr - ui * wi;
        ui = ur * wi + ui * wr;
        ur = next;
    }
}

void CAudPitchFft::Transform(float* data, const Twiddles& twiddles) const {
    for (int32_t s = 0; s < m_swapCount; s += 2) {
        float* a = data + 2 * m_swaps[s];
        float* b = data + 2 * m_swaps[s + 1];
        __m128i pair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(a), _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(b), pair);
    }
    const int32_t n = m_size;
    // The first stage's only twiddle is the rotation's start, (1, 0): two blocks of one
    // butterfly at a time.
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 zero = _mm_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f);
    for (int32_t i = 0; i < n; i += 4) {
        __m128 x = _mm_loadu_ps(data + 2 * i);
        __m128 y = _mm_loadu_ps(data + 2 * i + 4);
        __m128 a = _mm_movelh_ps(x, y);
        __m128 t = FftProduct(_mm_movehl_ps(y, x), one, zero);
        __m128 sum = _mm_add_ps(a, t);
        __m128 difference = _mm_sub_ps(a, t);
        _mm_storeu_ps(data + 2 * i, _mm_movelh_ps(sum, difference));
        _mm_storeu_ps(data + 2 * i + 4, _mm_movehl_ps(difference, sum));
    }
    for (int32_t half = 2; half < n; half <<= 1) {
        const float* real = twiddles.real + 2 * (half - 2);
        const float* imaginary = twiddles.imaginary + 2 * (half - 2);
        for (int32_t start = 0; start < n; start += 2 * half) {
            for (int32_t j = 0; j < half; j += 2) {
                float* a = data + 2 * (start + j);
                float* b = a + 2 * half;
                __m128 t = FftProduct(_mm_loadu_ps(b), _mm_loadu_ps(real + 2 * j), _mm_loadu_ps(imaginary + 2 * j));
                __m128 value = _mm_loadu_ps(a);
                _mm_storeu_ps(b, _mm_sub_ps(value, t));
                _mm_storeu_ps(a, _mm_add_ps(value, t));
            }
        }
    }
}

// The pitch shifter's transform: an in-place radix-2 complex FFT on interleaved real and imaginary
// pairs. Each stage's twiddle factors start at 1 and are rotated by the cosine lookup's cosine and
// sine of one stage step, in float; the plan keeps those rotations, made once per size, so a
// frame repeats exactly the products the rotation gives without redoing it or touching the table.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud_dsp_effect.h"

const int32_t AUD_PITCH_FFT_MAX = 4096;

class CAudPitchFft {
public:
    // Plans transforms of `size` pairs (a power of two, 4..AUD_PITCH_FFT_MAX) with the rotations of
    // `cosine`.
    void Plan(int32_t size, const CAudCosineTable& cosine);
    // Transforms the `size` pairs of `data` in place: forward with the sine negated, inverse
    // without; neither scales.
    void Forward(float* data) const { Transform(data, m_forward); }
    void Inverse(float* data) const { Transform(data, m_inverse); }

private:
    // The twiddles of every stage of half length 2 and more, laid out for two butterflies at a
    // time: `real` holds (r0, r0, r1, r1) and `imaginary` (-i0, i0, -i1, i1).
    struct Twiddles {
        float real[2 * AUD_PITCH_FFT_MAX];
        float imaginary[2 * AUD_PITCH_FFT_MAX];
    };

    // Writes the twiddles of the stage of half length `half` that rotates by (wr, wi).
    static void Rotate(Twiddles* twiddles, float wr, float wi, int32_t half);
    void Transform(float* data, const Twiddles& twiddles) const;

    int32_t m_size = 0;
    int32_t m_swapCount = 0;
    uint16_t m_swaps[AUD_PITCH_FFT_MAX];  // pairs of bit-reversed indices, lower first
    Twiddles m_forward;
    Twiddles m_inverse;
};

// Implements aud_spectrum.h with an in-place radix-2 transform whose results come out in
// bit-reversed order.
#include "External/Src/Aud/src/aud_spectrum.h"

#include <cmath>

#include "External/Src/Aud/src/aud_dsp_effect.h"
#include "External/Src/Aud/src/aud_memory.h"

namespace {

struct Complex {
    float re;
    float im;
};

// Mirrors the lowest `bits` bits and drops those above: with 3 bits, 1 (001) gives 4 (100) and 3
// (011) gives 6 (110).
uint32_t BitReverse(uint32_t value, int32_t bits) {
    uint32_t result = 0;
    for (int32_t b = 0; b < bits; b++) {
        result = (result << 1) | (value & 1);
        value >>= 1;
    }
    return result;
}

// Divides by n rather than n - 1, so the curve is periodic over the block: the Hann window is 0 at
// i = 0 and reaches 1 at i = n / 2.
float Window(int32_t window, int32_t i, int32_t n) {
    double p = 2.0 * AUD_PI * i / n;
    switch (window) {
        case AUD_WINDOW_TRIANGLE:
            return float(1.0 - fabs(2.0 * i / n - 1.0));
        case AUD_WINDOW_HAMMING:
            return float(0.54 - 0.46 * cos(p));
        case AUD_WINDOW_HANN:
            return float(0.5 * (1.0 - cos(p)));
        case AUD_WINDOW_BLACKMAN:
            return float(0.42 - 0.5 * cos(p) + 0.08 * cos(2.0 * p));
        case AUD_WINDOW_BLACKMAN_HARRIS:
            return float(0.35875 - 0.48829 * cos(p) + 0.14128 * cos(2.0 * p) - 0.01168 * cos(3.0 * p));
        default:
            return 1.0f;
    }
}

// Built on the first request and shared by later ones; the language guarantees a single
// construction even when two threads arrive together.
const CAudCosineTable& Cosines() {
    static const CAudCosineTable s_table;
    return s_table;
}

int32_t Log2(int32_t n) {
    int32_t bits = 0;
    while ((1 << bits) < n)
        bits++;
    return bits;
}

}  // namespace

AudResult AudSpectrumAnalyse(const float* history, uint32_t start, uint32_t historyLength, float* values, int32_t n,
                             int32_t channel, int32_t channels, int32_t window) {
    if (!history || !values || n < AUD_SPECTRUM_MIN || n > AUD_SPECTRUM_MAX || (n & (n - 1)) || !historyLength ||
        channel < 0 || channel >= channels)
        return AudResInvalidParam;
    // Each request has its own work buffer: requests come from any system's API thread.
    Complex* work = static_cast<Complex*>(AudMemAlloc(sizeof(Complex) * size_t(n), __FILE__, __LINE__, 0));
    if (!work)
        return AudResNoMemory;
    uint32_t frame = start % historyLength;
    for (int32_t i = 0; i < n; i++) {
        float s = history[size_t(frame) * channels + channel];
        // Dividing by n here keeps the results independent of the block size, so nothing is
        // rescaled after the transform.
        work[i] = {s * Window(window, i, n) / float(n), 1e-8f};
        if (++frame >= historyLength)
            frame = 0;
    }
    const CAudCosineTable& cosines = Cosines();
    int32_t bits = Log2(n);
    for (int32_t stage = 0; stage < bits; stage++) {
        // Each stage halves the distance between the paired values: for n = 128 it runs from 64 in
        // a single group down to 1 in 64 groups.
        int32_t half = n >> (stage + 1);
        for (int32_t group = 0; group < (1 << stage); group++) {
            // The twiddle of a group reverses n - 1 bits: its index runs below n / 2, and reversing
            // n bits halved every angle, so a bin-5 sine of 128 samples peaked in bin 3.
            float phase = float(BitReverse(uint32_t(group), bits - 1)) / float(n);
            float c = cosines.Cos(phase);
            float d = cosines.Sin(phase);
            Complex* a = work + size_t(group) * 2 * half;
            Complex* b = a + half;
            for (int32_t i = 0; i < half; i++) {
                // r and t are b multiplied by (c - i d); the pair then becomes the sum and the
                // difference with a.
                float r = c * b[i].re + d * b[i].im;
                float t = c * b[i].im - d * b[i].re;
                // The old value is kept because a[i] is overwritten before b[i] is computed from
                // it.
                Complex old = a[i];
                a[i] = {old.re + r, old.im + t};
                b[i] = {old.re - r, old.im - t};
            }
        }
    }
    for (int32_t i = 0; i < n / 2; i++) {
        // Bin i lies at its mirrored index, so bin 1 of 128 is read from work[64]. The upper half
        // mirrors the lower for real input and is left out.
        const Complex& v = work[BitReverse(uint32_t(i), bits)];
        // A sine of amplitude 0.8 centred on a bin gives 0.4 with the rectangular window, which
        // the gain turns into 1; louder ones are clamped.
        float magnitude = 2.5f * sqrtf(v.re * v.re + v.im * v.im);
        values[i] = magnitude < 1.0f ? magnitude : 1.0f;
    }
    AudMemFree(work, __FILE__, __LINE__, 0);
    return AudResOk;
}

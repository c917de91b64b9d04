// Implements the cubic resampler of imgscale.h.
#include "engine/gr/img/imgscale.h"

#include "base/rtl/assertion.h"
#include "base/rtl/math.h"

namespace {

// The four weights add up to 1 for every t and s, so flat areas keep their value. At t = 0 they
// are 0, 1, 0, 0; at t = 0.5 and s = 1 they are -0.125, 0.625, 0.625, -0.125.
float B0(float t, float s) { return -s * t * t * t + 2 * s * t * t - s * t; }
float B1(float t, float s) { return (2 - s) * t * t * t + (s - 3) * t * t + 1; }
float B2(float t, float s) { return (s - 2) * t * t * t + (3 - 2 * s) * t * t + s * t; }
float B3(float t, float s) { return s * t * t * t - s * t * t; }

void Weights(float t, float s, float w[4]) {
    w[0] = B0(t, s);
    w[1] = B1(t, s);
    w[2] = B2(t, s);
    w[3] = B3(t, s);
}

// Negative weights can push a sum below 0 or above 255, which would spill into neighbouring
// channels when packed.
float Clamp255(float v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// One output pixel from 4x4 taps: `rows` are the four source rows, `columns` the four columns.
uint32_t FilterPixel(const uint32_t* const rows[4], const uint32_t columns[4], const float wy[4], const float wx[4]) {
    float alpha = 0, plain[3] = {0, 0, 0}, weighted[3] = {0, 0, 0};
    for (uint32_t r = 0; r < 4; ++r) {
        for (uint32_t c = 0; c < 4; ++c) {
            uint32_t p = rows[r][columns[c]];
            float w = wy[r] * wx[c];
            float a = float(p >> 24);
            alpha += w * a;
            for (uint32_t k = 0; k < 3; ++k) {
                float v = float((p >> (8 * k)) & 0xFF);
                plain[k] += w * v;
                weighted[k] += w * a * v;
            }
        }
    }
    float clamped = Clamp255(alpha);
    uint32_t outAlpha = MathRoundToUnsigned(clamped);
    // Dividing by alpha undoes the weighting: taps of alpha 204, colour 200 and of clear black at
    // 0.5 each give 20400 / 102 = 200. At a rounded alpha of 0 the divisor could be 0, so the
    // plain sum is used.
    bool partial = outAlpha != 0 && outAlpha != 255;
    uint32_t result = outAlpha << 24;
    for (uint32_t k = 0; k < 3; ++k) {
        float v = partial ? weighted[k] / clamped : plain[k];
        result |= MathRoundToUnsigned(Clamp255(v)) << (8 * k);
    }
    return result;
}

// The remainder keeps the sign of `v`, so -1 with n = 4 gives -1 and then 3, the last row or
// column.
uint32_t Wrap(int32_t v, uint32_t n) {
    int32_t m = v % int32_t(n);
    return uint32_t(m < 0 ? m + int32_t(n) : m);
}

}  // namespace

void ImgScaleCubic(uint32_t* dest, const Coord2u& destDims, const uint32_t* source, const Coord2u& sourceDims,
                   float sharpness) {
    float scaleX = float(sourceDims.x) * (1.0f / float(destDims.x));
    float scaleY = float(sourceDims.y) * (1.0f / float(destDims.y));
    for (uint32_t i = 0; i < destDims.y; ++i) {
        // Pixel centres are aligned. From 4 rows to 8, row 0 lies at -0.25; flooring gives -1 and
        // t = 0.75, where truncation would make t negative.
        float y = (float(i) + 0.5f) * scaleY - 0.5f;
        int32_t fy = MathFloorToInt(y);
        float wy[4];
        Weights(y - float(fy), sharpness, wy);
        const uint32_t* rows[4];
        for (int32_t r = 0; r < 4; ++r)
            rows[r] = source + size_t(Wrap(fy - 1 + r, sourceDims.y)) * sourceDims.x;
        for (uint32_t j = 0; j < destDims.x; ++j) {
            float x = (float(j) + 0.5f) * scaleX - 0.5f;
            int32_t fx = MathFloorToInt(x);
            float wx[4];
            Weights(x - float(fx), sharpness, wx);
            uint32_t columns[4];
            for (int32_t c = 0; c < 4; ++c)
                columns[c] = Wrap(fx - 1 + c, sourceDims.x);
            *dest++ = FilterPixel(rows, columns, wy, wx);
        }
    }
}

// Halving puts every output pixel at t = 0.5, so one symmetric set of weights serves both axes.
void ImgScaleHalve(uint32_t* dest, const uint32_t* source, const Coord2u& sourceDims, float sharpness) {
    float b03 = B0(0.5f, sharpness), b12 = B1(0.5f, sharpness);
    ASSERT(b12 == B2(0.5f, sharpness));
    ASSERT(b03 == B3(0.5f, sharpness));
    const float w[4] = {b03, b12, b12, b03};
    // Masking wraps only for power-of-two sides. The unsigned -1 of the first tap becomes the last
    // row or column.
    uint32_t maskX = sourceDims.x - 1, maskY = sourceDims.y - 1;
    for (uint32_t y = 0; y < sourceDims.y / 2; ++y) {
        const uint32_t* rows[4];
        for (uint32_t r = 0; r < 4; ++r)
            rows[r] = source + size_t((2 * y + r - 1) & maskY) * sourceDims.x;
        for (uint32_t x = 0; x < sourceDims.x / 2; ++x) {
            uint32_t columns[4];
            for (uint32_t c = 0; c < 4; ++c)
                columns[c] = (2 * x + c - 1) & maskX;
            *dest++ = FilterPixel(rows, columns, w, w);
        }
    }
}

void ImgScale(uint32_t* dest, const Coord2u& destDims, const uint32_t* source, const Coord2u& sourceDims,
              float sharpness) {
    if (MathIsPow2(destDims.x) && MathIsPow2(destDims.y) && sourceDims.x == 2 * destDims.x &&
        sourceDims.y == 2 * destDims.y)
        ImgScaleHalve(dest, source, sourceDims, sharpness);
    else
        ImgScaleCubic(dest, destDims, source, sourceDims, sharpness);
}

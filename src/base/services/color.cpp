#include "base/services/color.h"

#include <algorithm>

#include "base/rtl/assertion.h"

namespace {

// Six-digit constants rather than exact thirds: the game's colour tables were made with these, and
// the channels must come out as they expect, bit for bit.
const float ONE_THIRD = 0.333333f;
const float TWO_THIRDS = 0.666666f;

float HueToChannel(float p, float q, float t) {
    if (t < 0)
        t += 1;
    else if (t > 1)
        t -= 1;
    float channel;
    if (6 * t < 1)
        channel = p + (q - p) * 6 * t;
    else if (2 * t < 1)
        channel = q;
    else if (3 * t < 2)
        channel = p + (q - p) * (TWO_THIRDS - t) * 6;
    else
        channel = p;
    return std::clamp(channel, 0.0f, 1.0f);
}

}  // namespace

void ColorAverage(uint32_t count, const uint8_t* triples, uint8_t* out) {
    ASSERT(count);
    for (uint32_t channel = 0; channel < 3; ++channel) {
        // The mean of the distances from 255, rounded down, is the mean rounded up.
        uint64_t sum = 0;
        for (uint32_t n = 0; n < count; ++n)
            sum += 255 - triples[3 * n + channel];
        out[channel] = uint8_t(255 - sum / count);
    }
}

void ColorHslToRgb(float h, float s, float l, float* r, float* g, float* b) {
    if (s == 0) {
        *r = *g = *b = l;
        return;
    }
    float q = l < 0.5f ? l * (1 + s) : l + s - l * s;
    float p = 2 * l - q;
    *r = HueToChannel(p, q, h + ONE_THIRD);
    *g = HueToChannel(p, q, h);
    *b = HueToChannel(p, q, h - ONE_THIRD);
}

void ColorRgbToHsl(float r, float g, float b, float* h, float* s, float* l) {
    float max = std::max({r, g, b});
    float min = std::min({r, g, b});
    float d = max - min;
    *l = (max + min) / 2;
    if (d == 0) {
        *h = *s = 0;
        return;
    }
    *s = *l < 0.5f ? d / (max + min) : d / (2 - max - min);
    float dr = (d / 2 + (max - r) / 6) / d;
    float dg = (d / 2 + (max - g) / 6) / d;
    float db = (d / 2 + (max - b) / 6) / d;
    float hue;
    if (r == max)
        hue = db - dg;
    else if (g == max)
        hue = ONE_THIRD + dr - db;
    else
        hue = TWO_THIRDS + dg - dr;
    if (hue < 0)
        hue += 1;
    else if (hue > 1)
        hue -= 1;
    *h = hue;
}

// The bar machinery of uictlprogress.h.
#include "ui/uictlprogress.h"

#include <cmath>

float UiCtlProgressFillFraction(float value, float maximum) {
    // The negated comparison also catches a NaN maximum; the same form below turns the NaN of inf
    // / inf into an empty bar.
    if (!(maximum > 0))
        return 0;
    float fraction = value / maximum;
    if (!(fraction > 0))
        return 0;
    return fraction < 1 ? fraction : 1;
}

float UiCtlProgressFillPosition(float left, float right, float fraction, float a, float b) {
    return std::round(left + fraction * ((right - left) - (b - a)));
}

float UiCtlEase(float a, float b) {
    if (b <= 0)
        return 1;
    // Eases only for a within 0..b: at a = 2b, s is -1 and the cubic gives 5, which clamps to 1,
    // not 0.
    float s = 1 - a / b;
    float ease = s * s * (3 - 2 * s);
    return ease < 0 ? 0 : (ease > 1 ? 1 : ease);
}

uint32_t UiCtlColorBlendGet(const UiCtlColorBlend& blend) {
    if (blend.remaining <= 0)
        return blend.target;
    if (blend.remaining >= UI_CTL_PROGRESS_BLEND_SECONDS)
        return blend.source;
    float w = UiCtlEase(blend.remaining, UI_CTL_PROGRESS_BLEND_SECONDS);
    uint32_t color = 0;
    for (uint32_t shift = 0; shift < 32; shift += 8) {
        float from = float((blend.source >> shift) & 0xFF);
        float to = float((blend.target >> shift) & 0xFF);
        color |= uint32_t(std::floor(from + w * (to - from))) << shift;
    }
    return color;
}

void UiCtlColorBlendStart(UiCtlColorBlend* blend, uint32_t color) {
    // Must come first: the colour shown now depends on the old target and remaining time, which
    // the next lines overwrite.
    blend->source = UiCtlColorBlendGet(*blend);
    blend->target = color;
    blend->remaining = UI_CTL_PROGRESS_BLEND_SECONDS;
}

bool UiCtlColorBlendStep(UiCtlColorBlend* blend, float elapsed) {
    if (blend->remaining <= 0)
        return false;
    blend->remaining = blend->remaining > elapsed ? blend->remaining - elapsed : 0;
    // The step that reaches 0 still returns true, so a caller can draw the final colour.
    return true;
}

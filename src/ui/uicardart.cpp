// The card geometry and glow of uicardart.h.
#include "ui/uicardart.h"

#include <cmath>

#include "base/rtl/assertion.h"

namespace {

// The face lies just in front of the frame, the border ring in front of the face.
const float CARD_FACE_DEPTH = -0.005f;
const float CARD_RING_DEPTH = -0.015f;
const float CARD_RING_WIDTH = 0.0234375f;
// The grey level at the very centre, out of 255.
const float CARD_GLOW_PEAK = 200;

}  // namespace

const uint16_t UI_CARD_FACE_INDEX_LIST[UI_CARD_FACE_INDICES] = {0, 1, 2, 2, 1, 3};
// Vertices 0 to 4 are the outer edge and 5 to 9 the inner one. Side k is the quad k, k + 1, k + 6,
// k + 5, split into two triangles.
const uint16_t UI_CARD_RING_INDEX_LIST[UI_CARD_RING_INDICES] = {0, 1, 6, 0, 6, 5, 6, 1, 2, 6, 2, 7,
                                                                8, 7, 2, 8, 2, 3, 4, 9, 8, 4, 8, 3};

// Here y grows upwards and v downwards, so `rect.y1` is paired with `texture.y2`.
void UiCardFaceVertices(const MathRect& rect, const MathRect& texture, UiCardVertex (&out)[UI_CARD_FACE_VERTICES]) {
    out[0] = {rect.x1, rect.y1, CARD_FACE_DEPTH, texture.x1, texture.y2};
    out[1] = {rect.x1, rect.y2, CARD_FACE_DEPTH, texture.x1, texture.y1};
    out[2] = {rect.x2, rect.y1, CARD_FACE_DEPTH, texture.x2, texture.y2};
    out[3] = {rect.x2, rect.y2, CARD_FACE_DEPTH, texture.x2, texture.y1};
}

void UiCardRingVertices(const MathRect& rect, uint32_t ring, UiCardVertex (&out)[UI_CARD_RING_VERTICES]) {
    ASSERT(ring < 2);
    const float outerV = ring ? 0.0f : 0.5f;
    const float innerV = outerV + 0.5f;
    // Round the corners and back to the first, so that the texture closes on itself.
    const float cornerX[] = {rect.x1, rect.x2, rect.x2, rect.x1, rect.x1};
    const float cornerY[] = {rect.y1, rect.y1, rect.y2, rect.y2, rect.y1};
    // The signs point each corner towards the middle of the rectangle, and the fifth entry repeats
    // the first.
    const float insetX[] = {CARD_RING_WIDTH, -CARD_RING_WIDTH, -CARD_RING_WIDTH, CARD_RING_WIDTH, CARD_RING_WIDTH};
    const float insetY[] = {CARD_RING_WIDTH, CARD_RING_WIDTH, -CARD_RING_WIDTH, -CARD_RING_WIDTH, CARD_RING_WIDTH};
    for (uint32_t k = 0; k < 5; ++k) {
        // Each side takes a quarter of the texture, whatever its length.
        float u = 0.25f * float(k);
        out[k] = {cornerX[k], cornerY[k], CARD_RING_DEPTH, u, outerV};
        out[5 + k] = {cornerX[k] + insetX[k], cornerY[k] + insetY[k], CARD_RING_DEPTH, u, innerV};
    }
}

void UiCardGlowTexels(uint32_t (&out)[UI_CARD_GLOW_SIZE * UI_CARD_GLOW_SIZE]) {
    for (uint32_t j = 0; j < UI_CARD_GLOW_SIZE; ++j) {
        for (uint32_t i = 0; i < UI_CARD_GLOW_SIZE; ++i) {
            // Maps 0 to -1 and 16 to 0, so the peak falls on texel 16 and the last texel reaches
            // only 0.9375.
            double x = (double(i) / UI_CARD_GLOW_SIZE - 0.5) * 2;
            double y = (double(j) / UI_CARD_GLOW_SIZE - 0.5) * 2;
            double falloff = 1 - std::sqrt(x * x + y * y);
            // Needed before squaring: at texel (0, 0) the falloff is about -0.41, whose square
            // would light the corner.
            if (falloff < 0)
                falloff = 0;
            // At i = 24, j = 16 the falloff is 0.5, giving 0.25 * 200 = 50 and the texel
            // 0xFF323232.
            uint32_t grey = uint32_t(std::floor(falloff * falloff * CARD_GLOW_PEAK));
            out[j * UI_CARD_GLOW_SIZE + i] = 0xFF000000u | grey << 16 | grey << 8 | grey;
        }
    }
}

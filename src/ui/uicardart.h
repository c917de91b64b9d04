// The geometry and generated art of one carousel card: its face quad, the two rings of its
// selection border and the soft glow that lights the card frame.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"

// A vertex with position and one texture coordinate.
struct UiCardVertex {
    float x, y, z, u, v;
};

const uint32_t UI_CARD_FACE_VERTICES = 4;
const uint32_t UI_CARD_FACE_INDICES = 6;
extern const uint16_t UI_CARD_FACE_INDEX_LIST[UI_CARD_FACE_INDICES];

// The face over `rect` showing the texture from (u0, v0) to (u1, v1), upright.
void UiCardFaceVertices(const MathRect& rect, const MathRect& texture, UiCardVertex (&out)[UI_CARD_FACE_VERTICES]);

const uint32_t UI_CARD_RING_VERTICES = 10;
const uint32_t UI_CARD_RING_INDICES = 24;
extern const uint16_t UI_CARD_RING_INDEX_LIST[UI_CARD_RING_INDICES];

// Ring `ring` (0 or 1) of the border along `rect`: five vertices round its edge, then five a
// little inside, the texture running once round; the two rings take the two halves of the art.
void UiCardRingVertices(const MathRect& rect, uint32_t ring, UiCardVertex (&out)[UI_CARD_RING_VERTICES]);

const uint32_t UI_CARD_GLOW_SIZE = 32;

// The glow texture, ARGB by rows: opaque grey, brightest in the middle and fading to black at the
// inscribed circle.
void UiCardGlowTexels(uint32_t (&out)[UI_CARD_GLOW_SIZE * UI_CARD_GLOW_SIZE]);

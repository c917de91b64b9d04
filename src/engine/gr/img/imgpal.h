// Palettes of P 8 images: the inverse table that maps every RGB 565 colour to its nearest opaque
// palette entry (built once per conversion into a paletted image), and whether a palette has any
// entry that is not opaque.
#pragma once

#include <cstdint>

const uint32_t IMG_PAL_INVERSE_BYTES = 65537;
// Byte of the inverse table naming the entry used for transparent pixels.
const uint32_t IMG_PAL_INVERSE_TRANSPARENT = 65536;

// The inverse table of the 256-entry `palette`: for each RGB 565 value the index of the nearest
// entry of alpha 128 or more, then the lowest index of the smallest alpha. The caller frees it
// with ImgPalFreeInverse.
uint8_t* ImgPalBuildInverse(const uint32_t* palette);
void ImgPalFreeInverse(uint8_t* inverse);
// 1 when any of the 256 entries has alpha other than 255, else 0.
int ImgPalHasAlpha(const uint32_t* palette);

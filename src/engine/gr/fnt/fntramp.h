// Colour ramps of the text rasteriser: per pixel format, colour and the font's four coverage
// levels, the 4352 precomputed text pixels a band's coverage is converted through (coverage to the
// text pixel, then 16 rows of that pixel over black shadows of growing alpha). Ramps are shared by
// every text of the same key, kept while used and freed after 6000 frames without use.
#pragma once

#include <cstdint>

// Entries of a ramp.
const uint32_t FONT_RAMP_NORMAL = 0;
const uint32_t FONT_RAMP_BLENDED_BLACK = 256;
const uint32_t FONT_RAMP_ENTRIES = 4352;

// The coverage levels of a font: at or below alphaLow text is transparent, from alphaHigh it has
// its colour's full alpha, at colorLevel exactly its colour, from brightLevel its bright colour.
struct FontRampLevels {
    uint8_t alphaLow;
    uint8_t alphaHigh;
    uint8_t colorLevel;
    uint8_t brightLevel;
};

// Turns an ARGB 8888 value into a pixel of the ramp's format.
typedef uint32_t (*FontPixelConverter)(uint32_t argb);

// The converter that ramps built from now on use.
void FontRampSetPixelConverter(FontPixelConverter converter);
// The ramp of `format`, `color` (0xAARRGGBB) and `levels`, built with the current converter on
// first use; it stays valid until the next FontRampSweep. colorLevel must not be 0.
const uint32_t* FontRampGet(uint32_t format, uint32_t color, const FontRampLevels& levels);
// Ages every ramp by a frame and frees those unused for 6000 frames; with `all`, frees them all.
void FontRampSweep(uint32_t all);
// The number of ramps held, for tests.
uint32_t FontRampTestCount();

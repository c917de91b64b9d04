// Colour conversions for dye colours and item tints: the average of 8-bit RGB colours, and RGB
// to and from hue, saturation and lightness as floats from 0 to 1.
#pragma once

#include <cstdint>

// Writes to `out` (3 bytes) the red, green and blue means of `count` (at least 1) RGB triples at
// `triples` (3 × count bytes), each rounded up.
void ColorAverage(uint32_t count, const uint8_t* triples, uint8_t* out);

// The RGB colour of hue, saturation and lightness `h`, `s`, `l`; each channel from 0 to 1.
void ColorHslToRgb(float h, float s, float l, float* r, float* g, float* b);

// The hue, saturation and lightness of the RGB colour `r`, `g`, `b`; each from 0 to 1.
void ColorRgbToHsl(float r, float g, float b, float* h, float* s, float* l);

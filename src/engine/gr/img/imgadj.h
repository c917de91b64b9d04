// Colour adjustment of images in place: brightness and contrast, per-channel scaling and hue,
// saturation and value, composed into one 3x4 colour matrix and applied to every level through
// an operation registered for the pixel format. Block formats are adjusted through their end
// points without decoding where they can be. The graphics core recolours modifiable textures so.
#pragma once

#include <cstdint>

#include "engine/gr/img/imgmem.h"

// Rows compute blue, green and red (the byte order of an ARGB 8888 value from its low byte); in
// each row three factors of the input blue, green and red and a constant in 8-bit units.
struct ImgAdjMatrix {
    float m[3][4];
};

// Adjusts every level of the image whose level table is `levels` (level 0 `dims`, `levelCount`
// levels) by `matrix`. Formats without colour or luminance, paletted ones and R 32F are fatal.
void ImgAdjust(ImgLevels levels, uint32_t format, const Coord2u& dims, uint32_t levelCount, const ImgAdjMatrix* matrix);

// Sets `matrix` to the identity.
void ImgAdjMatrixIdentity(ImgAdjMatrix* matrix);
// `b` becomes `a` applied after `b`.
void ImgAdjMatrixCompose(const ImgAdjMatrix* a, ImgAdjMatrix* b);
// Composes onto `matrix` a brightness per row and a contrast `c`: x becomes c x + 256 brightness
// + 128 (1 - c).
void ImgAdjMatrixBrightnessRgb(float blue, float green, float red, float contrast, ImgAdjMatrix* matrix);
void ImgAdjMatrixBrightness(float brightness, float contrast, ImgAdjMatrix* matrix);
// Composes onto `matrix` a scale of each channel.
void ImgAdjMatrixScaleRgb(float blue, float green, float red, ImgAdjMatrix* matrix);
// Composes onto `matrix` a rotation of the chroma by `hue` radians, a scale of the chroma by
// `saturation` and of the grey by `value`.
void ImgAdjMatrixHsv(float hue, float saturation, float value, ImgAdjMatrix* matrix);

// Colour adjustment of images in place, composed into one 3x4 colour matrix. Interim: brightness
// and contrast compose as they will; hue, saturation and value are left out, and the matrix is
// applied to ARGB 8888 and XRGB 8888 images only.
#pragma once

#include <cstdint>

#include "engine/gr/img/imgmem.h"

// Rows compute blue, green and red; three factors of the input blue, green and red and a constant
// in 8-bit units.
struct ImgAdjMatrix {
    float m[3][4];
};

// Adjusts every level of the image by `matrix`. Interim: other formats are left as they are.
void ImgAdjust(ImgLevels levels, uint32_t format, const Coord2u& dims, uint32_t levelCount, const ImgAdjMatrix* matrix);
// Sets `matrix` to the identity.
void ImgAdjMatrixIdentity(ImgAdjMatrix* matrix);
// Composes onto `matrix` a brightness and a contrast `c`: x becomes c x + 256 brightness + 128 (1 - c).
void ImgAdjMatrixBrightness(float brightness, float contrast, ImgAdjMatrix* matrix);
// Composes onto `matrix` a hue rotation and chroma and grey scales. Interim: leaves it unchanged.
void ImgAdjMatrixHsv(float hue, float saturation, float value, ImgAdjMatrix* matrix);

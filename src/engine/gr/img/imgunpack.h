// Unpacking of two masks kept in one alpha channel. Interim: ARGB 8888 only; other formats are left
// as they are.
#pragma once

#include <cstdint>

#include "engine/gr/img/imgmem.h"

// Key 1 keeps the lower half (alpha a becomes 2a, at most 255); key 0 the upper half (2(a - 128),
// at least 0).
const uint32_t IMG_UNPACK_UPPER = 0;
const uint32_t IMG_UNPACK_LOWER = 1;

// Rewrites the alpha of every level of the image.
void ImgUnpack(ImgLevels levels, uint32_t format, const Coord2u& dims, uint32_t levelCount, uint32_t key);

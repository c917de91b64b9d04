// Sampling: the alpha of a DXT5 level at a texture coordinate, read from its blocks without
// decoding the level (the graphics core's alpha sampling of textures in system memory).
#pragma once

#include <cstdint>

#include "engine/gr/img/imgfmt.h"

struct ImgUv {
    float x, y;
};

// The alpha (0 to 255) at `uv` (both in 0..1) of the DXT5 level `bits` of `dims`.
uint32_t ImgSampleDxt5(const uint8_t* bits, uint32_t format, const Coord2u& dims, const ImgUv& uv);

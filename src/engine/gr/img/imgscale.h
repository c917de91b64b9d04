// Resampling of ARGB 8888 images with a separable four-tap cubic filter whose shape is set by a
// sharpness value. Images tile: taps past an edge wrap to the opposite edge. Colour is weighted by
// alpha wherever the filtered alpha is partial. The graphics core resizes images with it and the
// texture expander builds mip levels with it.
#pragma once

#include <cstdint>

#include "engine/gr/img/imgfmt.h"

// Fills `dest` (dims `destDims`, rows unpadded) from `source`; exact halving of power-of-two
// sides takes the fast path.
void ImgScale(uint32_t* dest, const Coord2u& destDims, const uint32_t* source, const Coord2u& sourceDims,
              float sharpness);
// The fast exact halving of a power-of-two `source`.
void ImgScaleHalve(uint32_t* dest, const uint32_t* source, const Coord2u& sourceDims, float sharpness);
// The general resampler.
void ImgScaleCubic(uint32_t* dest, const Coord2u& destDims, const uint32_t* source, const Coord2u& sourceDims,
                   float sharpness);

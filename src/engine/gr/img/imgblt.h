// Conversion of whole levels, and copies of rectangles over levels, between pixel formats.
// Interim: the converters and their registry come with the blitters; until then ImgBlt converts
// only between ARGB 8888 and the block formats, between ARGB 8888 and XRGB 8888 and between equal
// formats, which is what the flips, the texture expander and the graphics core's textures need,
// and ImgBltRect copies only between equal formats and between ARGB 8888 and XRGB 8888.
#pragma once

#include <cstdint>

#include "engine/gr/img/imgmem.h"

const uint32_t MAX_LEVEL_COUNT = 13;

struct ImgRect {
    uint32_t x0;
    uint32_t y0;
    uint32_t x1;
    uint32_t y1;
};

// Converts `levels` whole levels (below MAX_LEVEL_COUNT) of `sourceBits` into `destBits`, level 0
// of each being `dims`. Pitches are null or one row pitch per level (of blocks for block formats;
// null or 0 the natural pitch); palettes are not used. Another pair of formats is a fatal assertion.
void ImgBlt(ImgLevels destBits, uint32_t* destPalette, uint32_t destFormat, const uint32_t* destPitches,
            const ImgLevels sourceBits, const uint32_t* sourcePalette, uint32_t sourceFormat,
            const uint32_t* sourcePitches, const Coord2u& dims, uint32_t levels, uint32_t flags, void* last);

// Copies `sourceRect` of `sourceBits` (level 0 `sourceDims`) to `destPos` of `destBits` (level 0
// `destDims`) over `levels` levels, the rectangle and the position halving level by level and
// clipped to the destination; pitches as for ImgBlt. `*passes` (when given) becomes 1. Another pair
// of formats is a fatal assertion.
void ImgBltRect(ImgLevels destBits, uint32_t* destPalette, uint32_t destFormat, const Coord2u& destPos,
                const Coord2u& destDims, const uint32_t* destPitches, const ImgLevels sourceBits,
                const uint32_t* sourcePalette, uint32_t sourceFormat, const ImgRect& sourceRect,
                const Coord2u& sourceDims, const uint32_t* sourcePitches, uint32_t levels, uint32_t bltFlags,
                uint32_t* passes);

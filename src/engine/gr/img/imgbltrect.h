// Rectangle blts over mip levels. Interim: the rectangle blitter comes with the blitters; until
// then ImgBltRect copies between equal formats, block by block, level by level.
#pragma once

#include <cstdint>

#include "engine/gr/img/imgmem.h"

struct ImgRect {
    uint32_t x0;
    uint32_t y0;
    uint32_t x1;
    uint32_t y1;
};

// Copies `sourceRect` of `sourceBits` (level 0 `sourceDims`) to `destPos` of `destBits` (level 0
// `destDims`) over `levels` levels, the rectangle and position halving level by level. Interim:
// another pair of formats leaves the destination as it was; `*passes` (when given) becomes 1.
void ImgBltRect(ImgLevels destBits, uint32_t* destPalette, uint32_t destFormat, const Coord2u& destPos,
                const Coord2u& destDims, const uint32_t* destPitches, const ImgLevels sourceBits,
                const uint32_t* sourcePalette, uint32_t sourceFormat, const ImgRect& sourceRect,
                const Coord2u& sourceDims, const uint32_t* sourcePitches, uint32_t levels, uint32_t bltFlags,
                uint32_t* passes);

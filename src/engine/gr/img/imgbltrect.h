// Rectangle blts over mip levels: a rectangle of one image copied into another at a position,
// converted through the blitter registry (imgblt.h), with every mip level of the destination kept
// consistent: copied directly while the shrunken rectangle still covers whole blocks in register
// with the source, rebuilt from the level above by the format's mip filter elsewhere. The
// graphics core's image glue and texture updates call it.
#pragma once

#include <cstdint>

#include "engine/gr/img/imgblt.h"

// A half-open rectangle: x0 and y0 inside, x1 and y1 not.
struct ImgRect {
    uint32_t x0;
    uint32_t y0;
    uint32_t x1;
    uint32_t y1;
};

// Copies `sourceRect` of `sourceBits` (level 0 `sourceDims`) to `destPos` of `destBits` (level 0
// `destDims`) over `levels` levels, cut at the destination's edges; all dims powers of two and whole
// blocks, the rectangle's corners on whole blocks of both sides and inside the source. Pitch tables
// may be null. Stores 1 or 2 (passes) in `*passes` when given. Bad arguments are fatal.
void ImgBltRect(ImgLevels destBits, const uint32_t* destPalette, uint32_t destFormat, const Coord2u& destPos,
                const Coord2u& destDims, const uint32_t* destPitches, const ImgLevels sourceBits,
                const uint32_t* sourcePalette, uint32_t sourceFormat, const ImgRect& sourceRect,
                const Coord2u& sourceDims, const uint32_t* sourcePitches, uint32_t levels, uint32_t bltFlags,
                uint32_t* passes);
// Rebuilds `rect` (in blocks of level `level`, at least 1) of the destination from the level above
// with the format's mip filter; `blockSize` and `bytesPerBlock` are the format's.
void ImgBltRefillRect(ImgLevels destBits, uint32_t destFormat, const Coord2u& destDims, const uint32_t* pitches,
                      const Coord2u& blockSize, uint32_t bytesPerBlock, const ImgRect& rect, uint32_t level);

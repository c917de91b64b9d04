// Conversion of whole levels between pixel formats. Interim: the converters and their registry
// come with the blitters; until then ImgBlt copies equal formats and converts between ARGB 8888 and
// XRGB 8888, which is what the textures and the back-buffer read-back need.
#pragma once

#include <cstdint>

#include "engine/gr/img/imgmem.h"

const uint32_t MAX_LEVEL_COUNT = 12;

// Converts `levels` whole levels of `sourceBits` into `destBits`, level 0 of each being `dims`;
// pitches (null: natural) give the bytes between rows of each level. Interim: another pair of
// formats leaves the destination as it was.
void ImgBlt(ImgLevels destBits, uint32_t* destPalette, uint32_t destFormat, const uint32_t* destPitches,
            const ImgLevels sourceBits, const uint32_t* sourcePalette, uint32_t sourceFormat,
            const uint32_t* sourcePitches, const Coord2u& dims, uint32_t levels, uint32_t flags, void* last);

// Conversion of whole levels between pixel formats. Interim: the converters and their registry
// come with the blitters; until then ImgBlt converts only between ARGB 8888 and the block formats
// and between equal formats, which is what the flips and the texture expander need.
#pragma once

#include <cstdint>

#include "engine/gr/img/imgmem.h"

const uint32_t MAX_LEVEL_COUNT = 12;

// Converts `levels` whole levels (below MAX_LEVEL_COUNT) of `sourceBits` into `destBits`, level 0
// of each being `dims`. Pitches must be null (natural pitches) and palettes are not used.
void ImgBlt(ImgLevels destBits, uint32_t* destPalette, uint32_t destFormat, const uint32_t* destPitches,
            const ImgLevels sourceBits, const uint32_t* sourcePalette, uint32_t sourceFormat,
            const uint32_t* sourcePitches, const Coord2u& dims, uint32_t levels, uint32_t flags, void* last);

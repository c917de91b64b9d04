// Image glue of the graphics core: images loaded from file bytes recognised by content. Interim:
// the full glue (every reader, conversion, scaling) comes later; until then it reads the texture
// files, DDS and "ATEX"/"ATTX", through the image library.
#pragma once

#include <cstdint>

#include "engine/gr/img/imgmem.h"

// Recognises and decodes the image file of `bytes` bytes at `data`: 1 with the image in `*bits`
// (when asked for; freed with MemFree), its format, dims and the levels the file holds; 0 with
// the outputs reset (no bits, format none, dims 0, no levels) for anything else.
uint32_t GrImageLoad(uint32_t bytes, const void* data, ImgLevels* bits, uint32_t** palette, uint32_t* format,
                     Coord2u* dims, uint32_t* levels);

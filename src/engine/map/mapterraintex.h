// Terrain texture files made from downloaded tile images: the plain texture as ATTX, then a chunk
// container with the terrain's derived forms of it, then a 12-byte trailer {texture length, 0,
// "XTTA"}. The content-download client calls it; no map needs to be current.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

// Writes the terrain texture file of the image file of `size` bytes at `data` into `out` (emptied
// first). False when the image does not decode as a 256 x 256 DXT3 image or cannot be written.
bool MapMakeTerrainTexture(uint32_t size, const void* data, TArray<uint8_t>* out);

// DirectDraw Surface files read by content. Interim: the image library's readers are being
// built; this one reads plain files of 32-bit colour with alpha (ARGB 8888) and of the DXT1, DXT3
// and DXT5 block formats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/gr/img/imgmem.h"

// Kinds of texture a DDS file holds.
const uint32_t IMG_DDS_PLAIN = 0;
const uint32_t IMG_DDS_VOLUME = 1;
const uint32_t IMG_DDS_CUBE = 2;

// Recognises a DDS file: its format, dims, the levels it holds and its kind. False when the data
// is not a DDS file this reader reads.
bool ImgDdsRead(const void* data, size_t bytes, uint32_t* format, Coord2u* dims, uint32_t* levels, uint32_t* kind);
// Copies levels 0 to `levels` - 1 of a recognised plain file into `image`, allocated for `format`
// and `dims`. `palette` must be null.
void ImgDdsDecode(const void* data, size_t bytes, uint32_t format, const Coord2u& dims, uint32_t levels,
                  ImgLevels image, uint32_t* palette);

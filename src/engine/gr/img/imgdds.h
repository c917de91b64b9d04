// DirectDraw Surface files: read by content (the graphics core's loader and cube loader) and
// written for the extension "dds". They carry the block formats by four-character code, VU 88 and
// the packed colour and luminance formats by channel masks, with a mip chain and cube faces.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/rtl/array.h"
#include "engine/gr/img/imgmem.h"

// Kinds of texture a DDS file holds.
const uint32_t IMG_DDS_PLAIN = 0;
const uint32_t IMG_DDS_VOLUME = 1;
const uint32_t IMG_DDS_CUBE = 2;

// Recognises a DDS file: its format, dims, the levels it holds (within the file and the full
// chain) and its kind. False when the data is not a DDS file this library reads.
bool ImgDdsRead(const void* data, size_t bytes, uint32_t* format, Coord2u* dims, uint32_t* levels, uint32_t* kind);
// Copies levels 0 to `levels` - 1 of a recognised plain (or volume) file into `image`, allocated
// for `format` and `dims`. `palette` must be null.
void ImgDdsDecode(const void* data, size_t bytes, uint32_t format, const Coord2u& dims, uint32_t levels,
                  ImgLevels image, uint32_t* palette);
// Copies the six faces of a recognised cube file into the cube image whose face table is `faces`.
void ImgDdsReadCube(const void* data, size_t bytes, uint32_t format, const Coord2u& dims, uint32_t levels,
                    ImgLevels* faces);
// Appends `levels` levels of `image` as a DDS file to `out`; false, writing nothing, for a
// paletted format.
bool ImgDdsWrite(const ImgLevels image, const uint32_t* palette, uint32_t format, const Coord2u& dims,
                 uint32_t levels, TArray<uint8_t>* out);
// The bytes of levels 0 to `levels` - 1, summed in 64 bits.
uint64_t ImgDdsCalcDataSize(uint32_t bitCount, const Coord2u& blockSize, const Coord2u& dims, uint32_t levels);

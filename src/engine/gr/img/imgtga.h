// Truevision TGA files: colour-mapped, true-colour and grey images, raw or run-length encoded, in
// any corner orientation, read by content; written bottom-up for the extension "tga", encoded
// when that is smaller. One level only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/rtl/array.h"
#include "engine/gr/img/imgmem.h"

// Recognises a TGA file; `*levels` is 1. False when the data is not a TGA file this library reads.
bool ImgTgaRead(const void* data, size_t bytes, uint32_t* format, Coord2u* dims, uint32_t* levels);
// Decodes a recognised file into level 0 of `image`; with `palette` (P 8) the colour map fills it.
void ImgTgaDecode(const void* data, size_t bytes, uint32_t format, const Coord2u& dims, uint32_t levels,
                  ImgLevels image, uint32_t* palette);
// Fills the 256 entries of `palette` from `count` colour-map entries of `depth` bits (15, 16, 24
// or 32) starting at entry `first`; the others become opaque black.
void ImgTgaReadPalette(uint32_t* palette, const uint8_t* map, uint32_t first, uint32_t count, uint32_t depth);
// Appends level 0 of `image` as a TGA file to `out`; false for several levels or a format other
// than ARGB 8888, ARGB 1555, RGB 888, RGB 555, L 8, A 8 and P 8.
bool ImgTgaWrite(const ImgLevels image, const uint32_t* palette, uint32_t format, const Coord2u& dims,
                 uint32_t levels, TArray<uint8_t>* out);
// Run-length encodes the `dims` pixels of `pixelBytes` bytes that start at `first` (its bottom
// row; each following row lies above it in memory) into [outStart, outEnd); returns the bytes
// written, stopping at `outEnd`.
size_t ImgTgaEncodeRle(uint8_t* outStart, uint8_t* outEnd, const uint8_t* first, uint32_t pixelBytes,
                       const Coord2u& dims);

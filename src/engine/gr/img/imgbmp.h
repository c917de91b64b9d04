// Windows BMP files: 8-bit paletted (raw or RLE8), 16, 24 and 32-bit, with or without channel
// masks, read by content; written uncompressed for "bmp" and as RLE8 when smaller for "rle".
// One level only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/rtl/array.h"
#include "engine/gr/img/imgmem.h"

// Recognises a BMP file; `*levels` is 1. False when the data is not a BMP file this library reads.
bool ImgBmpRead(const void* data, size_t bytes, uint32_t* format, Coord2u* dims, uint32_t* levels);
// Decodes a recognised file into level 0 of `image`, and its palette into `palette` when given.
void ImgBmpDecode(const void* data, size_t bytes, uint32_t format, const Coord2u& dims, uint32_t levels,
                  ImgLevels image, uint32_t* palette);
// Decodes RLE8 data in [sourceStart, sourceEnd) into the 8-bit `dims` image at `dest` (its first
// row is the top of the picture); pixels the data leaves out become 255, delta gaps 0.
void ImgBmpDecodeRle8(uint8_t* dest, const uint8_t* sourceStart, const uint8_t* sourceEnd, const Coord2u& dims);
// The writers of "bmp" and "rle": level 0 appended to `out`; false for several levels or a
// format other than RGB 888, RGB 555, XRGB 8888, RGB 565 and P 8.
bool ImgBmpWrite(const ImgLevels image, const uint32_t* palette, uint32_t format, const Coord2u& dims,
                 uint32_t levels, TArray<uint8_t>* out);
bool ImgBmpWriteRle(const ImgLevels image, const uint32_t* palette, uint32_t format, const Coord2u& dims,
                    uint32_t levels, TArray<uint8_t>* out);
bool ImgBmpWriteFile(const ImgLevels image, const uint32_t* palette, uint32_t format, const Coord2u& dims,
                     uint32_t levels, bool runLength, TArray<uint8_t>* out);
// RLE8-encodes the `dims` 8-bit image whose bottom row starts at `first` (each following row lies
// above it in memory) into [outStart, outEnd); returns the bytes written.
size_t ImgBmpEncodeRle8(uint8_t* outStart, uint8_t* outEnd, const uint8_t* first, const Coord2u& dims);

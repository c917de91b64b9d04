// Photoshop PSD files: the flattened image of 8-bit grayscale, indexed and RGB files, raw or
// PackBits-compressed, read by content and written uncompressed for "psd"; and "raw", level 0 as
// bare pixel bytes, written only. One level only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/rtl/array.h"
#include "engine/gr/img/imgmem.h"

// Recognises a PSD file whose image this library can decode; `*levels` is 1.
bool ImgPsdRead(const void* data, size_t bytes, uint32_t* format, Coord2u* dims, uint32_t* levels);
// Decodes a recognised file into level 0 of `image`; an indexed file's colours fill `palette`.
void ImgPsdDecode(const void* data, size_t bytes, uint32_t format, const Coord2u& dims, uint32_t levels,
                  ImgLevels image, uint32_t* palette);
// Appends level 0 as an uncompressed PSD to `out`; false for several levels or a format other than
// ARGB 8888, RGB 888, L 8 and P 8.
bool ImgPsdWrite(const ImgLevels image, const uint32_t* palette, uint32_t format, const Coord2u& dims,
                 uint32_t levels, TArray<uint8_t>* out);
// Appends the bytes of level 0 to `out`; false for several levels or a paletted format.
bool ImgRawWrite(const ImgLevels image, const uint32_t* palette, uint32_t format, const Coord2u& dims,
                 uint32_t levels, TArray<uint8_t>* out);

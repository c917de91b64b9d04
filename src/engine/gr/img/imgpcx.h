// ZSoft PCX images (version 5, run-length encoded, 8 bits a plane: paletted, grey or three-plane
// colour) and DCX files, whose pages here form a mip chain. Read by content (DCX before PCX) and
// written for the extensions "pcx" and "dcx".
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/rtl/array.h"
#include "engine/gr/img/imgmem.h"

const uint32_t IMG_DCX_MAX_PAGES = 1024;

// Recognises a PCX file; `*levels` is 1.
bool ImgPcxRead(const void* data, size_t bytes, uint32_t* format, Coord2u* dims, uint32_t* levels);
// Decodes a recognised file into level 0 of `image`; a P 8 file's palette fills `palette`.
void ImgPcxDecode(const void* data, size_t bytes, uint32_t format, const Coord2u& dims, uint32_t levels,
                  ImgLevels image, uint32_t* palette);
// Appends level 0 as a PCX file to `out`; false for several levels or a format other than RGB 888,
// L 8 and P 8.
bool ImgPcxWrite(const ImgLevels image, const uint32_t* palette, uint32_t format, const Coord2u& dims,
                 uint32_t levels, TArray<uint8_t>* out);
// Recognises a DCX file whose pages form a mip chain; `*levels` is the page count.
bool ImgDcxRead(const void* data, size_t bytes, uint32_t* format, Coord2u* dims, uint32_t* levels);
// Decodes page n into level n; the last page's palette is the one kept.
void ImgDcxDecode(const void* data, size_t bytes, uint32_t format, const Coord2u& dims, uint32_t levels,
                  ImgLevels image, uint32_t* palette);
// Appends each level as one PCX page of a DCX file; false for 0 or more than 1024 levels or a
// page that cannot be written (the output is then partly written).
bool ImgDcxWrite(const ImgLevels image, const uint32_t* palette, uint32_t format, const Coord2u& dims,
                 uint32_t levels, TArray<uint8_t>* out);

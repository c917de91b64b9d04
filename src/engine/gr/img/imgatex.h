// The program's own texture files, "ATEX" and "ATTX": the mip levels of a block-compressed image,
// each level stored as its DXT blocks with transparent, constant-alpha and one-colour blocks coded
// as runs in a bit stream. "ATTX" is the terrain variant, whose 256x256 DXT2/DXT3 level 0 leaves
// out the tile-edge blocks and rebuilds them by mirroring. The graphics core's image loader and
// writer and the content expander call these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/rtl/array.h"
#include "engine/gr/img/imgmem.h"

const uint32_t ATEX_FILE_ATEX = 0x58455441;  // "ATEX"
const uint32_t ATEX_FILE_ATTX = 0x58545441;  // "ATTX"

// Codings of a level record's flags.
const uint32_t ATEX_LEVEL_TRANSPARENT = 0x01;
const uint32_t ATEX_LEVEL_ALPHA4 = 0x02;
const uint32_t ATEX_LEVEL_ALPHA8 = 0x04;
const uint32_t ATEX_LEVEL_SOLID_COLOR = 0x08;
const uint32_t ATEX_LEVEL_TERRAIN_BORDERS = 0x10;

// Recognises an "ATEX" or "ATTX" file of `bytes` bytes at `data`: its pixel format, level-0 dims
// and the number of level records it holds (at most the full chain). False when the data is not
// such a file or is malformed (logged); the outputs may then hold partial values.
bool ImgAtexRead(const void* data, size_t bytes, uint32_t* format, Coord2u* dims, uint32_t* levels);
// Fills levels 0 to `levels` - 1 of `image`, allocated for `format` and `dims`, from a file that
// ImgAtexRead recognised with these values. `palette` must be null.
void ImgAtexDecode(const void* data, size_t bytes, uint32_t format, const Coord2u& dims, uint32_t levels,
                   ImgLevels image, uint32_t* palette);

// Appends to `out` the file of `fileCode` (ATEX_FILE_ATEX or ATEX_FILE_ATTX) holding the first
// `levelCount` levels of `image`. False, with `out` unchanged, for a format that is not block
// compressed, a side of 0 or 65536 or more, no levels, or a file too large to hold in memory.
bool ImgAtexWrite(const ImgLevels image, uint32_t format, const Coord2u& dims, uint32_t levelCount,
                  uint32_t fileCode, TArray<uint8_t>* out);
// The writers of the extensions "atex" and "attx"; the palette is not used.
bool ImgAtexWriteAtex(const ImgLevels image, const uint32_t* palette, uint32_t format, const Coord2u& dims,
                      uint32_t levelCount, TArray<uint8_t>* out);
bool ImgAtexWriteAttx(const ImgLevels image, const uint32_t* palette, uint32_t format, const Coord2u& dims,
                      uint32_t levelCount, TArray<uint8_t>* out);

// Completes a downloaded "ATEX" texture with all its mip levels and writes the new file to `out`.
// With `state` null the whole job runs in this call and the result is 1 on success, 0 when the
// data cannot be read or written. Otherwise `*state` (null before the first call) keeps the job
// between calls: each call does one step and returns 1 while work remains; the last call frees
// the state, sets `*state` to null and returns the result, as does a failure to read the data.
int ImgAtexBloat(size_t bytes, const void* data, TArray<uint8_t>* out, void** state);

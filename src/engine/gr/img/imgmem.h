// Image memory: every image lives in one heap block that begins with a null-terminated table of
// pointers to its mip levels, then an optional 1024-byte palette, then the levels smallest first.
// The image is the address of the block, which is also the address of its level table; it is
// released with MemFree. A cube image is a table of six face pointers and six such face blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/gr/img/imgfmt.h"

const uint32_t IMG_PALETTE_ENTRIES = 256;
const uint32_t IMG_PALETTE_BYTES = 4 * IMG_PALETTE_ENTRIES;
const uint32_t IMG_CUBE_FACES = 6;

// A level table: entry i is the first byte of mip level i, null after the last level.
typedef uint8_t** ImgLevels;

// Allocates an image of `format` and `dims` with `levels` levels (0 or more than the full chain:
// the full chain). With `palette` given for P 8 a palette is reserved and its address stored
// there; otherwise `*palette` (when given) becomes null. Pixels and palette are not cleared.
ImgLevels ImgAlloc(uint32_t format, const Coord2u& dims, uint32_t levels, uint32_t** palette);
// ImgAlloc by bit count and block size (powers of two).
ImgLevels ImgAllocBits(uint32_t bitCount, const Coord2u& blockSize, const Coord2u& dims, uint32_t levels,
                       uint32_t** palette);
// Allocates a cube image of six faces; returns its face table. Paletted formats are refused by
// assertion.
ImgLevels* ImgAllocCube(uint32_t format, const Coord2u& dims, uint32_t levels);
ImgLevels* ImgAllocCubeBits(uint32_t bitCount, const Coord2u& blockSize, const Coord2u& dims, uint32_t levels);

// The layout arithmetic: table bytes for `levelSlots` slots, palette bytes (1024 or 0) and the
// summed level sizes, each rounded up to 4 bytes.
void ImgCalcLayout(uint32_t bitCount, const Coord2u& blockSize, const Coord2u& dims, uint32_t levels,
                   uint32_t levelSlots, bool withPalette, size_t* tableBytes, size_t* paletteBytes,
                   size_t* dataBytes);
// Writes the level pointers of `block`, smallest level first from `firstOffset`, and clears the
// slots from `levels` to `levelSlots` - 1.
void ImgFillLevelTable(void* block, uint32_t bitCount, const Coord2u& blockSize, const Coord2u& dims,
                       uint32_t levels, uint32_t levelSlots, size_t firstOffset);

// Gives the image `block` the level count of `dims` and `levels` (level 0 dims `dims`): levels
// are added or dropped at the top of the chain and the kept ones keep their pixels. Returns the
// block, which may have moved (the old one is then freed). Added top levels are not filled.
ImgLevels ImgResizeLevels(ImgLevels block, uint32_t bitCount, const Coord2u& blockSize, const Coord2u& dims,
                          uint32_t levels);
// ImgResizeLevels for a non-paletted `format`.
ImgLevels ImgFmtResizeLevels(ImgLevels block, uint32_t format, const Coord2u& dims, uint32_t levels);

// 1 when `block` is a well-formed image block for the arguments, else 0.
int ImgValidate(const void* block, uint32_t format, const Coord2u& dims, uint32_t levels, bool withPalette);
// 1 when `block` is a well-formed cube image block, else 0.
int ImgValidateCubeBits(const void* block, uint32_t bitCount, const Coord2u& blockSize, const Coord2u& dims,
                        uint32_t levels);
int ImgValidateCube(const void* block, uint32_t format, const Coord2u& dims, uint32_t levels);

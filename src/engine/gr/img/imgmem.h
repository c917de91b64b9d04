// Image memory: every image lives in one heap block that begins with a null-terminated table of
// pointers to its mip levels, then the levels. The image is the address of the block, released
// with MemFree. Interim: the image library is being built; no palettes.
#pragma once

#include <cstdint>

#include "engine/gr/img/imgfmt.h"

// A level table: entry i is the first byte of mip level i, null after the last level.
typedef uint8_t** ImgLevels;

// Allocates an image of `format` and `dims` with `levels` levels (0 or more than the full chain:
// the full chain); `*palette` (when given) becomes null. Pixels are not cleared.
ImgLevels ImgAlloc(uint32_t format, const Coord2u& dims, uint32_t levels, uint32_t** palette);
// Gives the image the level count of `dims` and `levels` (level 0 dims `dims`), keeping the
// smaller levels it had; answers the block, which may have moved.
ImgLevels ImgFmtResizeLevels(ImgLevels block, uint32_t format, const Coord2u& dims, uint32_t levels);
// 1 when `block` is a well-formed image block for the arguments, else 0.
int ImgValidate(const void* block, uint32_t format, const Coord2u& dims, uint32_t levels, bool withPalette);

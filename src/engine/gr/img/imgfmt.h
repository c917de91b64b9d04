// Pixel formats of the image library and of the graphics core above it: the 23 formats, their class
// flags, bit counts and block sizes, and the mip level arithmetic. Interim: the image library is
// being built; this is the part of its format table the graphics core's textures use.
#pragma once

#include <cstdint>

enum GrFormat : uint32_t {
    GR_FORMAT_ARGB8888,
    GR_FORMAT_XRGB8888,
    GR_FORMAT_ARGB4444,
    GR_FORMAT_ARGB1555,
    GR_FORMAT_RGB888,
    GR_FORMAT_RGB565,
    GR_FORMAT_RGB555,
    GR_FORMAT_R32F,
    GR_FORMAT_AL88,
    GR_FORMAT_AL44,
    GR_FORMAT_AL8,
    GR_FORMAT_L8,
    GR_FORMAT_A8,
    GR_FORMAT_P8,
    GR_FORMAT_VU88,
    GR_FORMAT_DXT1,
    GR_FORMAT_DXT2,
    GR_FORMAT_DXT3,
    GR_FORMAT_DXT4,
    GR_FORMAT_DXT5,
    GR_FORMAT_DXTA,
    GR_FORMAT_DXTL,
    GR_FORMAT_DXTN,
    GR_FORMATS  // the count, and "no format" where a format is optional
};

// Class flags answered by ImgFmtClassify.
const uint32_t IMG_FMT_COMPRESSED = 0x001;
const uint32_t IMG_FMT_PACKED_COLOR = 0x002;
const uint32_t IMG_FMT_PACKED_LUMINANCE = 0x004;
const uint32_t IMG_FMT_PALETTED = 0x008;
const uint32_t IMG_FMT_COLOR = 0x010;
const uint32_t IMG_FMT_ALPHA = 0x020;
const uint32_t IMG_FMT_ALPHA_1BIT = 0x040;
const uint32_t IMG_FMT_ALPHA_FULL = 0x080;
const uint32_t IMG_FMT_LUMINANCE = 0x100;
const uint32_t IMG_FMT_RED_IN_ALPHA = 0x200;
const uint32_t IMG_FMT_BUMP_DUDV = 0x400;

// Image dims and block sizes.
struct Coord2u {
    uint32_t x = 0;
    uint32_t y = 0;
    Coord2u() = default;
    Coord2u(uint32_t ax, uint32_t ay) : x(ax), y(ay) {}
    bool operator==(const Coord2u& other) const { return x == other.x && y == other.y; }
    bool operator!=(const Coord2u& other) const { return !(*this == other); }
};

// The class flags (IMG_FMT_*) of `format`; a format at or above GR_FORMATS is a fatal assertion.
uint32_t ImgFmtClassify(uint32_t format);
// Bits per pixel.
uint32_t ImgFmtGetBitCount(uint32_t format);
// {4, 4} for block formats, else {1, 1}.
Coord2u ImgFmtGetBlockSize(uint32_t format);
// The number of mip levels of an image of `dims` (both sides non-zero). Interim: for power-of-two
// sides, which is all the graphics core makes.
uint32_t ImgCalcLevelCount(const Coord2u& dims);
// Bytes of mip level `level` of an image whose level 0 is `dims`, whole blocks of `blockSize`.
uint32_t ImgCalcLevelSize(uint32_t bitCount, const Coord2u& blockSize, const Coord2u& dims, uint32_t level);
// ImgCalcLevelSize with the bit count and block size of `format`.
uint32_t ImgFmtCalcLevelSize(uint32_t format, const Coord2u& dims, uint32_t level);
// The dims of mip level `level`: each side shifted down, never below 1.
Coord2u ImgCalcLevelDims(const Coord2u& dims, uint32_t level);

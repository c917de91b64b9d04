// Pixel formats of the image library and of the graphics core above it: the 23 formats, their
// class flags, bit counts, channel masks, block sizes and display names, the conversion of one
// packed pixel between formats, and the mip level arithmetic. Every other part of the image
// library names formats by these values.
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

const uint32_t DXT_BLOCK_CX = 4;
const uint32_t DXT_BLOCK_CY = 4;

// Image dims and block sizes.
struct Coord2u {
    uint32_t x = 0;
    uint32_t y = 0;
    Coord2u() = default;
    Coord2u(uint32_t ax, uint32_t ay) : x(ax), y(ay) {}
    bool operator==(const Coord2u& other) const { return x == other.x && y == other.y; }
    bool operator!=(const Coord2u& other) const { return !(*this == other); }
};

// Four channel masks, in the order blue, green, red, alpha.
struct ImgChannelMasks {
    uint32_t mask[4];
};

// --- Format queries; a format at or above GR_FORMATS is a fatal assertion ---

// The class flags (IMG_FMT_*) of `format`.
uint32_t ImgFmtClassify(uint32_t format);
// Bits per pixel.
uint32_t ImgFmtGetBitCount(uint32_t format);
// Bits of alpha (XRGB 8888 reports 8, P 8 reports 1).
uint32_t ImgFmtGetAlphaBits(uint32_t format);
// {4, 4} for block formats, else {1, 1}.
Coord2u ImgFmtGetBlockSize(uint32_t format);
// The display name, a constant string.
const wchar_t* ImgFmtGetName(uint32_t format);
// Fills and returns `masks` with the channel masks of `format`; formats without packed channels
// (paletted, block, R 32F) have four zero masks.
ImgChannelMasks* ImgFmtGetMasks(uint32_t format, ImgChannelMasks* masks);
// The first packed colour format (packed luminance when `luminance`) whose masks equal `masks`,
// or GR_FORMATS when none does.
uint32_t ImgFmtFromMasks(const ImgChannelMasks& masks, bool luminance);
// `value`, a pixel of `sourceFormat`, as a pixel of `destFormat`. Both must be packed colour or
// packed luminance formats (fatal assertion otherwise).
uint32_t ImgFmtConvertPixel(uint32_t destFormat, uint32_t sourceFormat, uint32_t value);

// --- Level arithmetic ---

// The number of mip levels of an image of `dims` (both sides non-zero): the longer side rounded
// to the nearest power of two, halves rounding up, counted down to 1.
uint32_t ImgCalcLevelCount(const Coord2u& dims);
// Bytes of mip level `level` of an image whose level 0 is `dims`, whole blocks of `blockSize`
// (powers of two), rows unpadded. Callers keep the result within 32 bits.
uint32_t ImgCalcLevelSize(uint32_t bitCount, const Coord2u& blockSize, const Coord2u& dims, uint32_t level);
// The same in 64 bits, for sizes taken from files before they are checked.
uint64_t ImgCalcLevelSize64(uint32_t bitCount, const Coord2u& blockSize, const Coord2u& dims, uint32_t level);
// ImgCalcLevelSize with the bit count and block size of `format`.
uint32_t ImgFmtCalcLevelSize(uint32_t format, const Coord2u& dims, uint32_t level);
// The dims of mip level `level`: each side shifted down, never below 1.
Coord2u ImgCalcLevelDims(const Coord2u& dims, uint32_t level);

// --- Limits on images described by files ---

// The longest side, and the most bytes of a full mip chain, an image read from a file may have.
const uint32_t IMG_MAX_SIDE = 16384;
const uint64_t IMG_MAX_IMAGE_BYTES = 256u << 20;

// Whether an image of `format` and `dims` read from a file may be allocated: both sides 1 to
// IMG_MAX_SIDE and its full chain (as ARGB 8888 when paletted, which loaders may convert it to)
// at most IMG_MAX_IMAGE_BYTES. A refusal is logged as a warning naming `reader`.
bool ImgCheckFileDims(const char* reader, uint32_t format, const Coord2u& dims);

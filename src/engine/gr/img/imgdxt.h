// DXT block coding: the 4x4 blocks of the eight block formats (DXT1 to DXT5, DXTA, DXTL, DXTN)
// encoded from and decoded to 16 ARGB 8888 pixels (blue in the low byte, row-major inside the
// block). The converters, mip filters, colour adjustment, samplers, texture files and the graphics
// core's solid textures all code blocks through here.
#pragma once

#include <cstdint>

// Alpha encodings.
enum DxtAlphaEnc : uint32_t {
    DXT_ALPHA_NONE,      // every pixel opaque, no alpha block
    DXT_ALPHA_1BIT,      // DXT1 transparency through the colour block
    DXT_ALPHA_EXPLICIT,  // 4-bit alphas
    DXT_ALPHA_INTERP,    // interpolated alpha block
};

// Colour modes.
enum DxtColorMode : uint32_t {
    DXT_COLOR_PLAIN,          // colours stored as they are
    DXT_COLOR_PREMULTIPLIED,  // colours stored multiplied by alpha / 255
    DXT_COLOR_SCALED,         // alpha holds the largest channel, colours stored divided by it
    DXT_COLOR_NONE,           // no colour block
};

const uint32_t DXT_BLOCK_PIXELS = 16;

// Encodes `pixels` (16, used as scratch and changed) into one block: writes 2 or 4 words to
// `dest` in storage order, alpha words first, and their number to `*count`.
void ImgDxtEncodeBlock(uint32_t* dest, uint32_t* count, uint32_t* pixels, uint32_t alphaEnc, uint32_t colorMode);
// Decodes one block (`block`, in storage order) into 16 pixels. `alphaEnc` must be 1, 2 or 3
// (fatal assertion otherwise); DXT1 blocks are decoded with DXT_ALPHA_1BIT.
void ImgDxtDecodeBlock(uint32_t* pixels, const void* block, uint32_t alphaEnc, uint32_t colorMode);

// The colour block of `pixels`: end points c0 | c1 << 16 into `*endpoints` and the index word into
// `*indices`. Pixels whose alpha is below `alphaThreshold` are transparent (index 3, c0 < c1).
void ImgDxtEncodeColor(uint32_t* endpoints, uint32_t* indices, const uint32_t* pixels, uint32_t alphaThreshold);
// The first two end points (RGB 565) of the opaque pixels in `mask` (`count` of them) from their
// Y, Cb, Cr values (`ycc[channel][pixel]`, all 16 pixels) and the ranges of the three; ordered
// c0 < c1 exactly when count < 16.
void ImgDxtFitEndpoints(uint16_t endpoints[2], uint32_t mask, uint32_t count, const uint32_t ycc[3][16],
                        const uint32_t minYcc[3], const uint32_t maxYcc[3]);
// The four palette colours of `endpoints` in ARGB 8888 (alpha 0) and in Y, Cb, Cr.
void ImgDxtBuildPalette(const uint16_t endpoints[2], uint32_t palette[4], uint32_t paletteYcc[4][3],
                        bool transparent);
// Chooses the nearest palette entry for each pixel of `mask` (index 3 for the others) into
// `*indices`; fills the per-channel (blue, green, red) sums of pixel minus chosen colour; returns
// the summed error. `ycc` is as for ImgDxtFitEndpoints; pixels outside `mask` are read, not counted.
uint32_t ImgDxtAssignIndices(uint32_t mask, uint32_t count, const uint32_t* pixels, const uint32_t ycc[3][16],
                             const uint32_t palette[4], const uint32_t paletteYcc[4][3], uint32_t* indices,
                             int32_t errorSums[3]);
// The encoder's colour space: Y, Cb, Cr of 8-bit channels and back (blue in the low byte).
void ImgDxtRgbToYcc(uint32_t pixel, uint32_t ycc[3]);
uint32_t ImgDxtYccToRgb(uint32_t y, uint32_t cb, uint32_t cr);

// Alpha blocks: two words from the alphas of 16 pixels, and back into the pixels' alpha bytes
// (their colour kept).
void ImgDxtEncodeAlphaExplicit(uint32_t block[2], const uint32_t* pixels);
void ImgDxtEncodeAlphaInterp(uint32_t block[2], const uint32_t* pixels);
inline void ImgDxtEncodeAlphaBlock(uint32_t block[2], const uint32_t* pixels) { ImgDxtEncodeAlphaInterp(block, pixels); }
void ImgDxtDecodeAlphaExplicit(uint32_t* pixels, const void* block);
void ImgDxtDecodeAlphaInterp(uint32_t* pixels, const void* block);
inline void ImgDxtDecodeAlphaBlock(uint32_t* pixels, const void* block) { ImgDxtDecodeAlphaInterp(pixels, block); }
// The eight alpha values of an interpolated alpha block with end points `a0` and `a1`.
void ImgDxtAlphaPalette(uint32_t a0, uint32_t a1, uint32_t values[8]);
// The four colours of a colour block with end points `c0` and `c1`, widened to 8 bits. A c0 <= c1
// block has three colours, its fourth repeating the third, in every format. With DXT_ALPHA_1BIT
// the fourth has alpha 0 and the others 255; beside an alpha block all have alpha 0.
void ImgDxtColorPalette(uint32_t c0, uint32_t c1, uint32_t alphaEnc, uint32_t palette[4]);

// Single blocks of one value: an alpha block (alpha at most 255) and a colour block of the ARGB
// `color`, three-colour mode allowed when `allowThreeColor`.
void ImgDxtAlphaBlockSolid(uint32_t block[2], uint32_t alpha);
void ImgDxtColorBlockSolid(uint32_t block[2], uint32_t color, bool allowThreeColor);

// `pixel` with its colour divided back by its alpha (truncating, at most 255); alpha 0 unchanged.
uint32_t ImgUnpremultiplyPixel(uint32_t pixel);

// Bytes of one block of a block format (8 or 16).
uint32_t ImgDxtBlockBytes(uint32_t format);
// The alpha encoding and colour mode a block format converts to and from ARGB 8888 with.
void ImgDxtGetEncoding(uint32_t format, uint32_t* alphaEnc, uint32_t* colorMode);

// Conversion of pixels between the 23 pixel formats: one registry of blitters, each converting a
// rectangle of one source format into one destination format under one combination of blt flags,
// filled once at start-up and only read afterwards. Its two dispatchers: ImgBlt converts whole mip
// chains, directly or in two passes through ARGB 8888; ImgBltRect copies a rectangle of one image
// into another and keeps every mip level of the destination consistent (copied directly while the
// shrunken rectangle still covers whole blocks in register with the source, rebuilt from the level
// above by the format's mip filter elsewhere). The graphics core's image glue, textures and
// read-back, the flips and the texture expander call them.
#pragma once

#include <cstdint>

#include "engine/gr/img/imgint.h"
#include "engine/gr/img/imgmem.h"

// Blt flags; the two preserve flags never occur together.
const uint32_t GR_BLT_ALPHA_BLEND = 1;          // blend the source over the destination by its alpha
const uint32_t GR_BLT_PRESERVE_DEST_ALPHA = 2;  // write colour only
const uint32_t GR_BLT_PRESERVE_DEST_RGB = 4;    // write alpha only

// One more than the most levels a dispatcher converts.
const uint32_t MAX_LEVEL_COUNT = 13;

// The conversion of one registered blitter: dims.y rows of dims.x pixels (for block formats rows
// of blocks, dims rounded up to whole blocks), pitches in bytes. Palettes and the destination's
// inverse table are read only by the P 8 conversions.
typedef void (*ImgBltProc)(uint8_t* dest, const uint32_t* destPalette, const uint8_t* destInverse,
                           uint32_t destPitch, const uint8_t* source, const uint32_t* sourcePalette,
                           uint32_t sourcePitch, const Coord2u& dims);

// A registered conversion.
struct CImgBlitter {
    uint32_t destFormat;
    uint32_t sourceFormat;
    uint32_t bltFlags;
    ImgBltProc proc;
    TImgRegNode<CImgBlitter> node;

    void Blt(uint8_t* dest, const uint32_t* destPalette, const uint8_t* destInverse, uint32_t destPitch,
             const uint8_t* source, const uint32_t* sourcePalette, uint32_t sourcePitch, const Coord2u& dims) const {
        proc(dest, destPalette, destInverse, destPitch, source, sourcePalette, sourcePitch, dims);
    }
};

// The blitter registered for exactly these three values, or null.
const CImgBlitter* ImgBltFind(uint32_t destFormat, uint32_t sourceFormat, uint32_t bltFlags);
// Whether ImgBltFindPasses finds the blitters of this conversion, directly or in two passes; never
// fatal, so that callers holding formats they did not choose can leave out a conversion that
// nobody serves instead of stopping on it.
bool ImgBltCanConvert(uint32_t destFormat, uint32_t sourceFormat, uint32_t bltFlags, bool palettesEqual);
// The blitters of a conversion: one in `*passOne` (and null in `*passTwo`), or two through
// ARGB 8888. A conversion neither can serve is the fatal assertion "*passOne" or "*passTwo".
void ImgBltFindPasses(uint32_t destFormat, uint32_t sourceFormat, uint32_t bltFlags, bool palettesEqual,
                      const CImgBlitter** passOne, const CImgBlitter** passTwo);
// Fills `pitches` with the bytes between rows of blocks of each of `levels` levels whose level 0 is
// `width` pixels wide.
void ImgCalcLevelPitches(uint32_t format, uint32_t width, uint32_t levels, uint32_t* pitches);

// Converts `levels` (below MAX_LEVEL_COUNT) whole levels of `sourceBits` into `destBits`, level 0
// of both being `dims`; pitch tables may be null (natural pitches); palettes are used only for
// P 8. Stores 1 or 2 (the passes taken) in `*passes` when given. Bad arguments are fatal.
void ImgBlt(ImgLevels destBits, const uint32_t* destPalette, uint32_t destFormat, const uint32_t* destPitches,
            const ImgLevels sourceBits, const uint32_t* sourcePalette, uint32_t sourceFormat,
            const uint32_t* sourcePitches, const Coord2u& dims, uint32_t levels, uint32_t bltFlags,
            uint32_t* passes);

// A half-open rectangle: x0 and y0 inside, x1 and y1 not.
struct ImgRect {
    uint32_t x0;
    uint32_t y0;
    uint32_t x1;
    uint32_t y1;
};

// Copies `sourceRect` of `sourceBits` (level 0 `sourceDims`) to `destPos` of `destBits` (level 0
// `destDims`) over `levels` levels, cut at the destination's edges; all dims powers of two and whole
// blocks, the rectangle's corners on whole blocks of both sides and inside the source. Pitch tables
// may be null. Stores 1 or 2 (passes) in `*passes` when given. Bad arguments are fatal.
void ImgBltRect(ImgLevels destBits, const uint32_t* destPalette, uint32_t destFormat, const Coord2u& destPos,
                const Coord2u& destDims, const uint32_t* destPitches, const ImgLevels sourceBits,
                const uint32_t* sourcePalette, uint32_t sourceFormat, const ImgRect& sourceRect,
                const Coord2u& sourceDims, const uint32_t* sourcePitches, uint32_t levels, uint32_t bltFlags,
                uint32_t* passes);
// Rebuilds `rect` (in blocks of level `level`, at least 1) of the destination from the level above
// with the format's mip filter; `blockSize` and `bytesPerBlock` are the format's.
void ImgBltRefillRect(ImgLevels destBits, uint32_t destFormat, const Coord2u& destDims, const uint32_t* pitches,
                      const Coord2u& blockSize, uint32_t bytesPerBlock, const ImgRect& rect, uint32_t level);

// The blend tables: [alpha level 0..15][channel] and the four-bit alphas widened into the top byte.
extern const uint32_t g_alphaBlendTable[16][256];
extern const uint32_t g_alphaExpandTable[16];
// Checks both tables against their rules; a mismatch is a fatal assertion. Run once at start-up.
void ImgAlphaCheckTables();

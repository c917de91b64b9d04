// Conversion of pixels between the 23 pixel formats: one registry of blitters, each converting a
// rectangle of one source format into one destination format under one combination of blt flags,
// filled once at start-up and only read afterwards. ImgBlt converts whole mip chains through it,
// directly or in two passes through ARGB 8888; ImgBltRect (imgbltrect.h) copies rectangles. The
// graphics core's image glue, textures and read-back, the flips and the texture expander call it.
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

// The blend tables: [alpha level 0..15][channel] and the four-bit alphas widened into the top byte.
extern const uint32_t g_alphaBlendTable[16][256];
extern const uint32_t g_alphaExpandTable[16];
// Checks both tables against their rules; a mismatch is a fatal assertion. Run once at start-up.
void ImgAlphaCheckTables();

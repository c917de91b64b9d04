// Implements ImgBltRect and ImgBltRefillRect of imgblt.h: rectangle blts over mip levels.
#include "engine/gr/img/imgblt.h"

#include "base/rtl/assertion.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "engine/gr/img/imgbltint.h"
#include "engine/gr/img/imgmip.h"
#include "engine/gr/img/imgpal.h"

namespace {

// A block coordinate and the fraction of a block it lies past it, n / d.
struct Start {
    uint32_t c;
    // Stays below `d`, so `c` is the start rounded down; a whole block is 0 / 1.
    uint32_t n;
    uint32_t d;
};

// Rounds a start up to a whole block; `*rest` is the distance rounded over in 1 / d blocks.
uint32_t RoundUp(const Start& s, uint32_t* rest) {
    *rest = s.n ? s.d - s.n : 0;
    return s.c + (s.n ? 1 : 0);
}

// Divides c + n / d by two exactly. An odd `c` leaves half a block over, which joins the fraction
// as (n + d) / 2d: 3 becomes 1 + 1/2, then 0 + 3/4. A whole even start keeps its denominator, so
// `d` grows only while there is a fraction to hold.
void Halve(Start* s) {
    if (s->c & 1) {
        s->n += s->d;
        s->d *= 2;
    } else if (s->n) {
        s->d *= 2;
    }
    s->c >>= 1;
}

// Moves the side with the narrower block on by what keeps both in register after rounding.
void Register(uint32_t* destRounded, uint32_t* sourceRounded, const Start& dest, const Start& source,
              uint32_t destRest, uint32_t sourceRest, uint32_t destShift, uint32_t sourceShift) {
    // Each rest is measured in blocks of the narrower side, and the difference is the step. A
    // destination with 4-pixel blocks at 0 + 1/2 against a source with 1-pixel blocks at 0 gives
    // (1 * 1 << 2) - 0 = 4, over 2, so the source moves on 2 pixels. The division is exact once
    // OutOfRegister has returned false. Equal shifts need no step, as equal fractions round over
    // equal distances.
    int64_t denominator = int64_t(source.d) * dest.d;
    if (sourceShift < destShift) {
        int64_t num = (int64_t(destRest) * source.d << (destShift - sourceShift)) - int64_t(sourceRest) * dest.d;
        *sourceRounded += uint32_t(num / denominator);
    } else if (destShift < sourceShift) {
        int64_t num = (int64_t(sourceRest) * dest.d << (sourceShift - destShift)) - int64_t(destRest) * source.d;
        *destRounded += uint32_t(num / denominator);
    }
}

// Whether the two starts of one axis no longer fall on the same pixel fraction.
bool OutOfRegister(const Start& dest, const Start& source, uint32_t destShift, uint32_t sourceShift) {
    // Cross-multiplying by the other side's `d` compares the fractions in integers. With 1-pixel
    // blocks, destination 1/2 against source 0 gives 1 against 0 modulo 2, so they differ.
    uint64_t denominator = uint64_t(source.d) * dest.d;
    if (((uint64_t(dest.n) << destShift) * source.d) % denominator !=
        ((uint64_t(source.n) << sourceShift) * dest.d) % denominator)
        return true;
    if (!destShift && !sourceShift)
        return false;
    // With larger blocks an equal pixel fraction is not enough: the starts must also lie equally
    // far into the narrower block, or Register would have to move by part of a block.
    uint64_t a = (uint64_t(source.d) * dest.n) << (sourceShift < destShift ? destShift - sourceShift : 0);
    uint64_t b = (uint64_t(source.n) * dest.d) << (destShift < sourceShift ? sourceShift - destShift : 0);
    return a % denominator != b % denominator;
}

uint32_t Log2(uint32_t v) { return MathLowBitPos(v); }

}  // namespace

// Hands ImgMipGenerate a two-level image whose first level is the matching part of the level
// above. That level must already be finished, since it is the only input.
void ImgBltRefillRect(ImgLevels destBits, uint32_t destFormat, const Coord2u& destDims, const uint32_t* pitches,
                      const Coord2u& blockSize, uint32_t bytesPerBlock, const ImgRect& rect, uint32_t level) {
    ASSERT(MathIsPow2(destDims.x));
    ASSERT(MathIsPow2(destDims.y));
    ASSERT(rect.x1 > rect.x0);
    ASSERT(rect.y1 > rect.y0);
    ASSERT(level);
    uint8_t* table[3];
    // A block here covers two by two blocks above, so the offset into that level is doubled on
    // both axes.
    table[0] = destBits[level - 1] + (size_t(pitches[level - 1]) * rect.y0 + size_t(bytesPerBlock) * rect.x0) * 2;
    table[1] = destBits[level] + size_t(pitches[level]) * rect.y0 + size_t(bytesPerBlock) * rect.x0;
    table[2] = nullptr;
    Coord2u above = ImgCalcLevelDims(destDims, level - 1);
    Coord2u region((rect.x1 - rect.x0) * blockSize.x * 2, (rect.y1 - rect.y0) * blockSize.y * 2);
    // Near the end of the chain the level above can be smaller than two blocks. In an 8 x 8 image
    // with 4 x 4 blocks, one block of level 2 asks for 8 x 8 pixels, but level 1 has 4 x 4.
    if (region.x > above.x)
        region.x = above.x;
    if (region.y > above.y)
        region.y = above.y;
    ImgMipGenerate(table, destFormat, region, pitches + level - 1, 1, 2);
}

void ImgBltRect(ImgLevels destBits, const uint32_t* destPalette, uint32_t destFormat, const Coord2u& destPos,
                const Coord2u& destDims, const uint32_t* destPitches, const ImgLevels sourceBits,
                const uint32_t* sourcePalette, uint32_t sourceFormat, const ImgRect& sourceRect,
                const Coord2u& sourceDims, const uint32_t* sourcePitches, uint32_t levels, uint32_t bltFlags,
                uint32_t* passes) {
    destPalette = IImgBltPalette(destFormat, destPalette, true);
    sourcePalette = IImgBltPalette(sourceFormat, sourcePalette, false);

    const Coord2u destBlock = ImgFmtGetBlockSize(destFormat), sourceBlock = ImgFmtGetBlockSize(sourceFormat);
    const uint32_t destBlockMaskX = destBlock.x - 1, destBlockMaskY = destBlock.y - 1;
    const uint32_t sourceBlockMaskX = sourceBlock.x - 1, sourceBlockMaskY = sourceBlock.y - 1;
    const uint32_t destShiftX = Log2(destBlock.x), destShiftY = Log2(destBlock.y);
    const uint32_t sourceShiftX = Log2(sourceBlock.x), sourceShiftY = Log2(sourceBlock.y);
    const uint32_t destBlockBytes = (ImgFmtGetBitCount(destFormat) << (destShiftX + destShiftY)) / 8;
    const uint32_t sourceBlockBytes = (ImgFmtGetBitCount(sourceFormat) << (sourceShiftX + sourceShiftY)) / 8;

    ASSERT(MathIsPow2(destDims.x));
    ASSERT(MathIsPow2(destDims.y));
    ASSERT(MathIsPow2(sourceDims.x));
    ASSERT(MathIsPow2(sourceDims.y));
    ASSERT(destPos.x <= destDims.x);
    ASSERT(destPos.y <= destDims.y);
    ASSERT(sourceRect.x0 <= sourceDims.x);
    ASSERT(sourceRect.y0 <= sourceDims.y);
    ASSERT(sourceRect.x1 >= sourceRect.x0);
    ASSERT(sourceRect.y1 >= sourceRect.y0);
    // The far corner too: nothing past the source image is ever read.
    ASSERT(sourceRect.x1 <= sourceDims.x);
    ASSERT(sourceRect.y1 <= sourceDims.y);
    ASSERT(!(bltFlags & GR_BLT_PRESERVE_DEST_RGB) || !(bltFlags & GR_BLT_PRESERVE_DEST_ALPHA));
    ASSERT(!(bltFlags & GR_BLT_PRESERVE_DEST_RGB) || (ImgFmtClassify(destFormat) & IMG_FMT_COLOR));
    ASSERT(!(bltFlags & GR_BLT_PRESERVE_DEST_ALPHA) || (ImgFmtClassify(destFormat) & IMG_FMT_ALPHA));
    ASSERT(!(destDims.x & destBlockMaskX));
    ASSERT(!(destDims.y & destBlockMaskY));
    ASSERT(!(sourceDims.x & sourceBlockMaskX));
    ASSERT(!(sourceDims.y & sourceBlockMaskY));

    uint32_t width = sourceRect.x1 - sourceRect.x0, height = sourceRect.y1 - sourceRect.y0;
    // The asserts on `destPos` keep this subtraction from wrapping. The cut takes off the right
    // and bottom only, so the source start stays as given.
    if (width > destDims.x - destPos.x)
        width = destDims.x - destPos.x;
    if (height > destDims.y - destPos.y)
        height = destDims.y - destPos.y;
    const ImgRect destRect = {destPos.x, destPos.y, destPos.x + width, destPos.y + height};

    ASSERT(levels);
    ASSERT(!(destRect.x0 & destBlockMaskX));
    ASSERT(!(destRect.y0 & destBlockMaskY));
    ASSERT(!(destRect.x1 & destBlockMaskX));
    ASSERT(!(destRect.y1 & destBlockMaskY));
    ASSERT(!(sourceRect.x0 & sourceBlockMaskX));
    ASSERT(!(sourceRect.y0 & sourceBlockMaskY));
    ASSERT(!(sourceRect.x1 & sourceBlockMaskX));
    ASSERT(!(sourceRect.y1 & sourceBlockMaskY));

    const CImgBlitter *passOne, *passTwo;
    ImgBltFindPasses(destFormat, sourceFormat, bltFlags, destPalette == sourcePalette, &passOne, &passTwo);
    uint8_t* buffer = nullptr;
    // Sized once for level 0 at 4 bytes a pixel; later levels copy smaller areas and reuse it.
    if (passTwo && width && height)
        buffer = static_cast<uint8_t*>(MemAlloc(size_t(width) * height * 4, 0, __FILE__, __LINE__));
    ASSERT(levels < MAX_LEVEL_COUNT);
    uint32_t destPitchTable[MAX_LEVEL_COUNT], sourcePitchTable[MAX_LEVEL_COUNT];
    if (!destPitches) {
        ImgCalcLevelPitches(destFormat, destDims.x, levels, destPitchTable);
        destPitches = destPitchTable;
    }
    if (!sourcePitches) {
        ImgCalcLevelPitches(sourceFormat, sourceDims.x, levels, sourcePitchTable);
        sourcePitches = sourcePitchTable;
    }
    uint8_t* inverse = destPalette ? ImgPalBuildInverse(destPalette) : nullptr;

    Start dx = {destRect.x0 >> destShiftX, 0, 1}, dy = {destRect.y0 >> destShiftY, 0, 1};
    Start sx = {sourceRect.x0 >> sourceShiftX, 0, 1}, sy = {sourceRect.y0 >> sourceShiftY, 0, 1};
    // `ex` and `ey` halve rounding down, to the end of the whole blocks; `cx` and `cy` halve
    // rounding up, to take in partly covered ones. From 3, the next level has ex = 1 and cx = 2.
    uint32_t ex = destRect.x1 >> destShiftX, ey = destRect.y1 >> destShiftY, cx = ex, cy = ey;

    uint32_t level = 0;
    for (;;) {
        uint32_t rdx, rdy, rsx, rsy;
        uint32_t dx1 = RoundUp(dx, &rdx), dy1 = RoundUp(dy, &rdy);
        uint32_t sx1 = RoundUp(sx, &rsx), sy1 = RoundUp(sy, &rsy);
        Register(&dx1, &sx1, dx, sx, rdx, rsx, destShiftX, sourceShiftX);
        Register(&dy1, &sy1, dy, sy, rdy, rsy, destShiftY, sourceShiftY);
        if (dx1 >= ex || dy1 >= ey) {
            // Level 0 starts on whole blocks, so only an empty rectangle fails here, and that is
            // fatal. At a later level it means that no whole block is left to copy, and the last
            // loop rebuilds the level.
            ASSERT(level);
            break;
        }

        ASSERT(destBits[level]);
        ASSERT(sourceBits[level]);
        uint8_t* dest = destBits[level] + size_t(dx1) * destBlockBytes + size_t(dy1) * destPitches[level];
        const uint8_t* source =
            sourceBits[level] + size_t(sy1) * sourcePitches[level] + size_t(sx1) * sourceBlockBytes;
        Coord2u d((ex - dx1) * destBlock.x, (ey - dy1) * destBlock.y);
        IImgBltRun(passOne, passTwo, buffer, dest, destPalette, inverse, destPitches[level], source, sourcePalette,
                   sourcePitches[level], d);

        // Blocks only partly covered by the shrunken rectangle follow the level above.
        const ImgRect borders[4] = {{dx.c, dy.c, cx, dy1}, {dx.c, ey, cx, cy}, {dx.c, dy1, dx1, ey}, {ex, dy1, cx, ey}};
        // The top and bottom strips take the full width and the side strips just the rows between
        // them, so no block is rebuilt twice. At level 0 all four are empty, which keeps the
        // refill from needing a level above it.
        const bool present[4] = {dy.c < dy1, ey < cy, dx.c < dx1 && dy1 < ey, ex < cx && dy1 < ey};
        for (uint32_t i = 0; i < 4; ++i)
            if (present[i])
                ImgBltRefillRect(destBits, destFormat, destDims, destPitches, destBlock, destBlockBytes, borders[i],
                                 level);

        if (++level == levels)
            break;
        Halve(&dx);
        Halve(&dy);
        Halve(&sx);
        Halve(&sy);
        ex >>= 1;
        ey >>= 1;
        cx = (cx + 1) >> 1;
        cy = (cy + 1) >> 1;
        // A copy from (0, 0) to (8, 8) in 1-pixel blocks arrives at level 4 with the destination
        // at 0 + 1/2 and the source at 0, so copying stops there.
        if (ex <= dx.c || ey <= dy.c || OutOfRegister(dx, sx, destShiftX, sourceShiftX) ||
            OutOfRegister(dy, sy, destShiftY, sourceShiftY))
            break;
    }

    // Every level from there on follows the one above over the whole rectangle.
    uint32_t x0 = dx.c, y0 = dy.c;
    // After an early break `level` is the first one not yet written; after a full run it equals
    // `levels` and nothing is left. The rectangle keeps rounding outwards: an end of 3 becomes 2,
    // then 1.
    for (; level < levels; ++level) {
        ImgBltRefillRect(destBits, destFormat, destDims, destPitches, destBlock, destBlockBytes, {x0, y0, cx, cy}, level);
        x0 >>= 1;
        y0 >>= 1;
        cx = (cx + 1) >> 1;
        cy = (cy + 1) >> 1;
    }

    if (inverse)
        ImgPalFreeInverse(inverse);
    MemFree(buffer);
    if (passes)
        *passes = passTwo ? 2 : 1;
}

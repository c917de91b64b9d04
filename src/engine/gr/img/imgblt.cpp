// Implements the interim level conversion of imgblt.h.
#include "engine/gr/img/imgblt.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/gr/img/imgdxt.h"

namespace {

void EncodeLevel(uint8_t* dest, uint32_t format, const uint32_t* source, const Coord2u& d) {
    uint32_t alphaEnc, colorMode;
    ImgDxtGetEncoding(format, &alphaEnc, &colorMode);
    uint32_t blocksX = (d.x + 3) / 4, blocksY = (d.y + 3) / 4;
    for (uint32_t by = 0; by < blocksY; ++by) {
        for (uint32_t bx = 0; bx < blocksX; ++bx) {
            uint32_t pixels[16], words[4], count;
            for (uint32_t i = 0; i < 16; ++i) {
                // Texels past the edge of a small level repeat the last row and column.
                uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                x = x < d.x ? x : d.x - 1;
                y = y < d.y ? y : d.y - 1;
                uint32_t p = source[size_t(y) * d.x + x];
                if (format == GR_FORMAT_DXTN)  // red travels in the alpha block
                    p = (p & 0xFFFF) | 0x800000 | (p & 0xFF0000) << 8;
                pixels[i] = p;
            }
            ImgDxtEncodeBlock(words, &count, pixels, alphaEnc, colorMode);
            MemCopy(dest, words, 4 * count);
            dest += 4 * count;
        }
    }
}

void DecodeLevel(uint32_t* dest, uint32_t format, const uint8_t* source, const Coord2u& d) {
    uint32_t alphaEnc, colorMode;
    ImgDxtGetEncoding(format, &alphaEnc, &colorMode);
    uint32_t blocksX = (d.x + 3) / 4, blocksY = (d.y + 3) / 4, blockBytes = ImgDxtBlockBytes(format);
    for (uint32_t by = 0; by < blocksY; ++by) {
        for (uint32_t bx = 0; bx < blocksX; ++bx, source += blockBytes) {
            uint32_t pixels[16];
            ImgDxtDecodeBlock(pixels, source, alphaEnc, colorMode);
            for (uint32_t i = 0; i < 16; ++i) {
                uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                if (x >= d.x || y >= d.y)
                    continue;
                uint32_t p = pixels[i];
                if (format == GR_FORMAT_DXTN)
                    p = (p & 0xFFFF) | (p >> 24) << 16 | 0xFF000000;
                dest[size_t(y) * d.x + x] = p;
            }
        }
    }
}

}  // namespace

void ImgBlt(ImgLevels destBits, uint32_t* destPalette, uint32_t destFormat, const uint32_t* destPitches,
            const ImgLevels sourceBits, const uint32_t* sourcePalette, uint32_t sourceFormat,
            const uint32_t* sourcePitches, const Coord2u& dims, uint32_t levels, uint32_t, void*) {
    ASSERT(levels < MAX_LEVEL_COUNT);
    ASSERT(!destPitches && !sourcePitches && !destPalette && !sourcePalette);
    bool destBlocks = ImgFmtClassify(destFormat) & IMG_FMT_COMPRESSED;
    bool sourceBlocks = ImgFmtClassify(sourceFormat) & IMG_FMT_COMPRESSED;
    for (uint32_t level = 0; level < levels; ++level) {
        ASSERT(destBits[level]);
        ASSERT(sourceBits[level]);
        Coord2u d = ImgCalcLevelDims(dims, level);
        if (destFormat == sourceFormat) {
            MemCopy(destBits[level], sourceBits[level], ImgFmtCalcLevelSize(destFormat, dims, level));
        } else if (destBlocks && sourceFormat == GR_FORMAT_ARGB8888) {
            EncodeLevel(destBits[level], destFormat, reinterpret_cast<const uint32_t*>(sourceBits[level]), d);
        } else if (sourceBlocks && destFormat == GR_FORMAT_ARGB8888) {
            DecodeLevel(reinterpret_cast<uint32_t*>(destBits[level]), sourceFormat, sourceBits[level], d);
        } else {
            ASSERT_FAIL("Not implemented");
        }
    }
}

// Implements the interim level conversion and rectangle copy of imgblt.h.
#include "engine/gr/img/imgblt.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/gr/img/imgdxt.h"

namespace {

// Rows of blocks (of pixels for 1x1 formats) of a level, and their natural bytes.
struct LevelShape {
    uint32_t rows;
    uint32_t blocksAcross;
    uint32_t blockBytes;
    uint32_t rowBytes;
};

LevelShape ShapeOf(uint32_t format, const Coord2u& dims, uint32_t level) {
    Coord2u block = ImgFmtGetBlockSize(format);
    Coord2u d = ImgCalcLevelDims(dims, level);
    LevelShape shape;
    shape.blocksAcross = (d.x + block.x - 1) / block.x;
    shape.rows = (d.y + block.y - 1) / block.y;
    shape.blockBytes = block.x * block.y * ImgFmtGetBitCount(format) / 8;
    shape.rowBytes = shape.blocksAcross * shape.blockBytes;
    return shape;
}

uint32_t PitchOf(const uint32_t* pitches, uint32_t level, const LevelShape& shape) {
    return pitches && pitches[level] ? pitches[level] : shape.rowBytes;
}

bool IsArgbPair(uint32_t a, uint32_t b) {
    return (a == GR_FORMAT_ARGB8888 || a == GR_FORMAT_XRGB8888) && (b == GR_FORMAT_ARGB8888 || b == GR_FORMAT_XRGB8888);
}

// Copies `bytes` of one row, making alpha opaque when ARGB 8888 comes from XRGB 8888.
void CopyRow(uint8_t* dest, uint32_t destFormat, const uint8_t* source, uint32_t sourceFormat, uint32_t bytes) {
    MemCopy(dest, source, bytes);
    if (destFormat == GR_FORMAT_ARGB8888 && sourceFormat == GR_FORMAT_XRGB8888) {
        for (uint32_t at = 3; at < bytes; at += 4)
            dest[at] = 0xFF;
    }
}

uint32_t LoadPixel(const uint8_t* row, uint32_t x) {
    uint32_t p;
    MemCopy(&p, row + 4 * size_t(x), sizeof(p));
    return p;
}

void EncodeLevel(uint8_t* dest, uint32_t destPitch, uint32_t format, const uint8_t* source, uint32_t sourcePitch,
                 const Coord2u& d) {
    uint32_t alphaEnc, colorMode;
    ImgDxtGetEncoding(format, &alphaEnc, &colorMode);
    uint32_t blocksX = (d.x + 3) / 4, blocksY = (d.y + 3) / 4;
    for (uint32_t by = 0; by < blocksY; ++by) {
        uint8_t* out = dest + size_t(by) * destPitch;
        for (uint32_t bx = 0; bx < blocksX; ++bx) {
            uint32_t pixels[16], words[4], count;
            for (uint32_t i = 0; i < 16; ++i) {
                // Texels past the edge of a small level repeat the last row and column.
                uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                x = x < d.x ? x : d.x - 1;
                y = y < d.y ? y : d.y - 1;
                uint32_t p = LoadPixel(source + size_t(y) * sourcePitch, x);
                if (format == GR_FORMAT_DXTN)  // red travels in the alpha block
                    p = (p & 0xFFFF) | 0x800000 | (p & 0xFF0000) << 8;
                pixels[i] = p;
            }
            ImgDxtEncodeBlock(words, &count, pixels, alphaEnc, colorMode);
            MemCopy(out, words, 4 * count);
            out += 4 * count;
        }
    }
}

void DecodeLevel(uint8_t* dest, uint32_t destPitch, uint32_t format, const uint8_t* source, uint32_t sourcePitch,
                 const Coord2u& d) {
    uint32_t alphaEnc, colorMode;
    ImgDxtGetEncoding(format, &alphaEnc, &colorMode);
    uint32_t blocksX = (d.x + 3) / 4, blocksY = (d.y + 3) / 4, blockBytes = ImgDxtBlockBytes(format);
    for (uint32_t by = 0; by < blocksY; ++by) {
        const uint8_t* in = source + size_t(by) * sourcePitch;
        for (uint32_t bx = 0; bx < blocksX; ++bx, in += blockBytes) {
            uint32_t pixels[16];
            ImgDxtDecodeBlock(pixels, in, alphaEnc, colorMode);
            for (uint32_t i = 0; i < 16; ++i) {
                uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                if (x >= d.x || y >= d.y)
                    continue;
                uint32_t p = pixels[i];
                if (format == GR_FORMAT_DXTN)
                    p = (p & 0xFFFF) | (p >> 24) << 16 | 0xFF000000;
                MemCopy(dest + size_t(y) * destPitch + 4 * size_t(x), &p, sizeof(p));
            }
        }
    }
}

}  // namespace

void ImgBlt(ImgLevels destBits, uint32_t* destPalette, uint32_t destFormat, const uint32_t* destPitches,
            const ImgLevels sourceBits, const uint32_t* sourcePalette, uint32_t sourceFormat,
            const uint32_t* sourcePitches, const Coord2u& dims, uint32_t levels, uint32_t, void*) {
    ASSERT(levels < MAX_LEVEL_COUNT);
    ASSERT(!destPalette && !sourcePalette);
    bool destBlocks = ImgFmtClassify(destFormat) & IMG_FMT_COMPRESSED;
    bool sourceBlocks = ImgFmtClassify(sourceFormat) & IMG_FMT_COMPRESSED;
    for (uint32_t level = 0; level < levels; ++level) {
        ASSERT(destBits[level]);
        ASSERT(sourceBits[level]);
        Coord2u d = ImgCalcLevelDims(dims, level);
        LevelShape destShape = ShapeOf(destFormat, dims, level);
        LevelShape sourceShape = ShapeOf(sourceFormat, dims, level);
        uint32_t destPitch = PitchOf(destPitches, level, destShape);
        uint32_t sourcePitch = PitchOf(sourcePitches, level, sourceShape);
        if (destFormat == sourceFormat || IsArgbPair(destFormat, sourceFormat)) {
            for (uint32_t row = 0; row < destShape.rows; ++row) {
                CopyRow(destBits[level] + size_t(row) * destPitch, destFormat,
                        sourceBits[level] + size_t(row) * sourcePitch, sourceFormat, destShape.rowBytes);
            }
        } else if (destBlocks && sourceFormat == GR_FORMAT_ARGB8888) {
            EncodeLevel(destBits[level], destPitch, destFormat, sourceBits[level], sourcePitch, d);
        } else if (sourceBlocks && destFormat == GR_FORMAT_ARGB8888) {
            DecodeLevel(destBits[level], destPitch, sourceFormat, sourceBits[level], sourcePitch, d);
        } else {
            ASSERT_FAIL("Not implemented");
        }
    }
}

void ImgBltRect(ImgLevels destBits, uint32_t* destPalette, uint32_t destFormat, const Coord2u& destPos,
                const Coord2u& destDims, const uint32_t* destPitches, const ImgLevels sourceBits,
                const uint32_t* sourcePalette, uint32_t sourceFormat, const ImgRect& sourceRect,
                const Coord2u& sourceDims, const uint32_t* sourcePitches, uint32_t levels, uint32_t, uint32_t* passes) {
    ASSERT(levels < MAX_LEVEL_COUNT);
    ASSERT(!destPalette && !sourcePalette);
    if (passes)
        *passes = 1;
    if (destFormat != sourceFormat && !IsArgbPair(destFormat, sourceFormat)) {
        ASSERT_FAIL("Not implemented");
        return;
    }
    Coord2u block = ImgFmtGetBlockSize(destFormat);
    for (uint32_t level = 0; level < levels; ++level) {
        uint32_t x0 = (sourceRect.x0 >> level) / block.x;
        uint32_t y0 = (sourceRect.y0 >> level) / block.y;
        uint32_t x1 = ((sourceRect.x1 >> level) + block.x - 1) / block.x;
        uint32_t y1 = ((sourceRect.y1 >> level) + block.y - 1) / block.y;
        if (x1 <= x0 || y1 <= y0)
            break;
        LevelShape destShape = ShapeOf(destFormat, destDims, level);
        LevelShape sourceShape = ShapeOf(sourceFormat, sourceDims, level);
        uint32_t px = (destPos.x >> level) / block.x;
        uint32_t py = (destPos.y >> level) / block.y;
        uint32_t across = std::min(x1 - x0, destShape.blocksAcross - std::min(px, destShape.blocksAcross));
        uint32_t rows = std::min(y1 - y0, destShape.rows - std::min(py, destShape.rows));
        for (uint32_t row = 0; row < rows; ++row) {
            uint8_t* dest = destBits[level] + size_t(py + row) * PitchOf(destPitches, level, destShape) +
                            size_t(px) * destShape.blockBytes;
            const uint8_t* source = sourceBits[level] + size_t(y0 + row) * PitchOf(sourcePitches, level, sourceShape) +
                                    size_t(x0) * sourceShape.blockBytes;
            CopyRow(dest, destFormat, source, sourceFormat, across * destShape.blockBytes);
        }
    }
}

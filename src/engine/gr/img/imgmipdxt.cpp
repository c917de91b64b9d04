// Implements the mip filters of the block formats, IImgMipBlockFilter of imgmipint.h.
#include "engine/gr/img/imgmipint.h"

#include "base/rtl/mem.h"
#include "engine/gr/img/imgdxt.h"

// Settles every per-format choice once, so that Shrink needs no format tests. The base constructor
// registers the object before these fields are set, so it must not be used until construction
// ends.
IImgMipBlockFilter::IImgMipBlockFilter(uint32_t format) : ImgMipFilter(format), m_format(format) {
    ImgDxtGetEncoding(format, &m_encodeAlpha, &m_encodeColor);
    m_decodeAlpha = m_encodeAlpha;
    // Sources are decoded as stored: premultiplied colours are divided back here, truncating,
    // and DXTL keeps its colour scale in alpha through the averaging and the encoding.
    m_decodeColor = m_encodeColor == DXT_COLOR_NONE ? DXT_COLOR_NONE : DXT_COLOR_PLAIN;
    m_unpremultiply = m_encodeColor == DXT_COLOR_PREMULTIPLIED;
    if (format == GR_FORMAT_DXTL)
        m_encodeColor = DXT_COLOR_PLAIN;
    // DXT1 alpha is on or off, hence the one-bit rule. DXTA and DXTL must not be weighted: in DXTL
    // the alpha channel holds a colour scale, not opacity, so each channel is averaged on its own.
    m_mode = format == GR_FORMAT_DXT1                               ? IMG_MIP_ONE_BIT
             : (format == GR_FORMAT_DXTA || format == GR_FORMAT_DXTL) ? IMG_MIP_PLAIN
                                                                      : IMG_MIP_WEIGHTED;
    m_blockBytes = ImgDxtBlockBytes(format);
}

// Yields the 16 texels row by row, as blue, green, red, alpha. Premultiplied colours are divided
// by alpha first because the weighted average multiplies by alpha itself and would otherwise count
// it twice.
void IImgMipBlockFilter::DecodeSource(const uint8_t* block, uint32_t channels[16][4]) const {
    uint32_t pixels[16];
    ImgDxtDecodeBlock(pixels, block, m_decodeAlpha, m_decodeColor);
    for (uint32_t i = 0; i < 16; ++i) {
        uint32_t p = m_unpremultiply ? ImgUnpremultiplyPixel(pixels[i]) : pixels[i];
        for (uint32_t c = 0; c < 4; ++c)
            channels[i][c] = (p >> (8 * c)) & 0xFF;
    }
}

// Builds each destination block from decoded source texels, averages them and encodes the 16
// results again. Pitches count bytes between rows of blocks, not rows of pixels.
void IImgMipBlockFilter::Shrink(uint8_t* dest, uint32_t destPitch, const Coord2u& destDims, const uint8_t* source,
                                uint32_t sourcePitch, bool halveX, bool halveY) const {
    // Rounds up, so a 2x2 or 1x1 level still occupies one block.
    uint32_t destBlocksX = (destDims.x + 3) / 4, destBlocksY = (destDims.y + 3) / 4;
    uint32_t sourceWidth = halveX ? 2 * destDims.x : destDims.x;
    if (!destPitch)
        destPitch = destBlocksX * m_blockBytes;
    if (!sourcePitch)
        sourcePitch = (sourceWidth + 3) / 4 * m_blockBytes;
    // Quadrants of a destination block: 2x2 texels from each of 2x2 source blocks, or 4x2 / 2x4
    // texels from two source blocks when one side keeps its size.
    uint32_t quadX = halveX ? 2 : 1, quadY = halveY ? 2 : 1;
    uint32_t quadW = 4 / quadX, quadH = 4 / quadY;
    // Kept outside the loops so that a quadrant past the edge can reuse it. The first quadrant of
    // a destination block is always inside the level, so what is reused comes from the same
    // destination block. For a 2x2 destination the three other quadrants repeat the first.
    uint32_t channels[16][4] = {};
    for (uint32_t by = 0; by < destBlocksY; ++by) {
        uint8_t* out = dest;
        for (uint32_t bx = 0; bx < destBlocksX; ++bx) {
            uint32_t pixels[16];
            for (uint32_t qy = 0; qy < quadY; ++qy) {
                for (uint32_t qx = 0; qx < quadX; ++qx) {
                    // A quadrant past the destination's edge repeats the block decoded last.
                    if (quadW * qx + 4 * bx < destDims.x && quadH * qy + 4 * by < destDims.y) {
                        // With both sides halved, destination block 1 takes source blocks 2 and 3
                        // from each of two block rows. The bounds test above keeps this from
                        // addressing blocks beyond the level.
                        const uint8_t* block =
                            source + size_t(qy) * sourcePitch + size_t(quadX * bx + qx) * m_blockBytes;
                        DecodeSource(block, channels);
                    }
                    for (uint32_t gy = 0; gy < quadH; ++gy) {
                        for (uint32_t gx = 0; gx < quadW; ++gx) {
                            // A halved side steps two texels at a time, at most to 2, so the
                            // neighbour at + 1 stays inside the decoded 4x4 block.
                            uint32_t sx = halveX ? 2 * gx : gx, sy = halveY ? 2 * gy : gy;
                            uint32_t taken[4][4], n = 0;
                            auto take = [&](uint32_t x, uint32_t y) {
                                for (uint32_t c = 0; c < 4; ++c)
                                    taken[n][c] = channels[y * 4 + x][c];
                                ++n;
                            };
                            take(sx, sy);
                            if (halveX)
                                take(sx + 1, sy);
                            if (halveY) {
                                take(sx, sy + 1);
                                if (halveX)
                                    take(sx + 1, sy + 1);
                            }
                            uint32_t avg[4];
                            // Decoded channels are full bytes, so a solid DXT1 texel has alpha
                            // 255.
                            IImgMipAverage(taken, n, m_mode, 255, avg);
                            // Row-major place in the block: with 2x2 quadrants, qy = 1, gy = 1, qx
                            // = 1, gx = 0 gives 3 * 4 + 2 = 14. The quadrants together set all 16
                            // entries, even outside the level, so the encoder gets no unset texel.
                            pixels[(quadH * qy + gy) * 4 + quadW * qx + gx] =
                                avg[0] | avg[1] << 8 | avg[2] << 16 | avg[3] << 24;
                        }
                    }
                }
            }
            uint32_t words[4], count;
            // `count` receives the number of 32-bit words in the block, for instance 2 for DXT1,
            // and sets how far `out` moves.
            ImgDxtEncodeBlock(words, &count, pixels, m_encodeAlpha, m_encodeColor);
            MemCopy(out, words, 4 * count);
            out += 4 * count;
        }
        dest += destPitch;
        // Two rows of source blocks are used up when the height halves, else one. Shrinking 8x16
        // to 4x8, the second destination row starts at the third source row.
        source += quadY * sourcePitch;
    }
}

void IImgMipBlockFilter::ShrinkXY(uint8_t* dest, uint32_t destPitch, const Coord2u& destDims, const uint8_t* source,
                                  uint32_t sourcePitch) const {
    Shrink(dest, destPitch, destDims, source, sourcePitch, true, true);
}

// Source and destination have equally many block rows here; each destination block joins two
// neighbours side by side.
void IImgMipBlockFilter::ShrinkX(uint8_t* dest, uint32_t destPitch, const Coord2u& destDims, const uint8_t* source,
                                 uint32_t sourcePitch) const {
    Shrink(dest, destPitch, destDims, source, sourcePitch, true, false);
}

// Each destination block stacks two source blocks from the same column, each giving 4x2 texels.
void IImgMipBlockFilter::ShrinkY(uint8_t* dest, uint32_t destPitch, const Coord2u& destDims, const uint8_t* source,
                                 uint32_t sourcePitch) const {
    Shrink(dest, destPitch, destDims, source, sourcePitch, false, true);
}

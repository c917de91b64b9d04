// Implements the blitters of imgblt.h that read block formats: decoding into ARGB 8888 and a few
// packed formats, the transcodes between block formats that avoid a decode and re-encode, and the
// merges that replace only the alpha of destination blocks.
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/gr/img/imgbltint.h"
#include "engine/gr/img/imgdxt.h"

// Everything here works on 4x4-pixel blocks and is reached through the table at the end, which
// pairs a destination and a source format with a blit function. Decoding rows expand each block to
// 16 ARGB pixels and write those through the destination's pixel writer. The other rows hand
// IImgBltBlocks a per-block function with the block sizes of both sides. These functions work on
// the stored endpoints and indices where they can, and two of them fall back to decoding and
// re-encoding when a block's alpha has no shortcut.
uint32_t IImgBlockBytes(uint32_t format) { return ImgDxtBlockBytes(format); }

void IImgDecodeBlock(uint32_t pixels[16], const uint8_t* block, uint32_t format) {
    if (format == GR_FORMAT_DXTA) {
        // Alpha-only blocks decode as white with their alpha.
        for (uint32_t i = 0; i < 16; ++i)
            pixels[i] = 0xFFFFFF;
        ImgDxtDecodeAlphaInterp(pixels, block);
        return;
    }
    uint32_t alphaEnc, colorMode;
    ImgDxtGetEncoding(format, &alphaEnc, &colorMode);
    ImgDxtDecodeBlock(pixels, block, alphaEnc, colorMode);
    // The stored alpha moves into red and the result is made opaque, so a decoded 0x80FF4020
    // becomes 0xFF804020.
    if (format == GR_FORMAT_DXTN) {
        // Two-channel data: red travels in the alpha block.
        for (uint32_t i = 0; i < 16; ++i)
            pixels[i] = 0xFF000000 | IImgA(pixels[i]) << 16 | (pixels[i] & 0xFFFF);
    }
}

// The caller's pixels are scratch space: for GR_FORMAT_DXTN they are rewritten in place, red going
// to alpha and the red field to a constant 0x80. This mirrors the swap in IImgDecodeBlock, so
// 0xFF804020 is encoded as 0x80804020.
void IImgEncodeBlock(uint8_t* dest, uint32_t pixels[16], uint32_t format) {
    if (format == GR_FORMAT_DXTN) {
        for (uint32_t i = 0; i < 16; ++i)
            pixels[i] = IImgR(pixels[i]) << 24 | 0x800000 | (pixels[i] & 0xFFFF);
    }
    uint32_t alphaEnc, colorMode, words[4], count = 0;
    ImgDxtGetEncoding(format, &alphaEnc, &colorMode);
    ImgDxtEncodeBlock(words, &count, pixels, alphaEnc, colorMode);
    // The encoder reports how many words it produced, so dest needs room for four bytes per word,
    // at most 16.
    for (uint32_t i = 0; i < count; ++i)
        IImgStore32(dest + 4 * i, words[i]);
}

void IImgAlphaInterpValues(const uint8_t* alphaBlock, uint32_t alphas[16]) {
    uint32_t palette[8];
    ImgDxtAlphaPalette(alphaBlock[0], alphaBlock[1], palette);
    // Each field holds eight 3-bit indices, lowest pixel first. Pixel 10, for example, is in
    // fields[1], shifted down by 6.
    uint32_t fields[2] = {IImgAlphaIndices0(alphaBlock), IImgAlphaIndices1(alphaBlock)};
    for (uint32_t i = 0; i < 16; ++i)
        alphas[i] = palette[(fields[i / 8] >> (3 * (i % 8))) & 7];
}

namespace {

// Decodes every block and writes the pixels inside dims, narrowed to the destination format.
template <uint32_t D, uint32_t S>
void BltDecode(uint8_t* dest, const uint32_t* destPalette, const uint8_t* destInverse, uint32_t destPitch,
               const uint8_t* source, const uint32_t*, uint32_t sourcePitch, const Coord2u& dims) {
    const IImgPixelIo out = {destPalette, destInverse};
    const uint32_t blockBytes = ImgDxtBlockBytes(S);
    // Rounding up includes partly covered edge blocks: a width of 5 gives two blocks. A zero
    // dimension gives none.
    uint32_t blocksX = (dims.x + 3) / 4, blocksY = (dims.y + 3) / 4;
    // One step covers a row of blocks, so dest moves four pixel rows while sourcePitch is the
    // distance between block rows.
    for (uint32_t by = 0; by < blocksY; ++by, dest += 4 * destPitch, source += sourcePitch) {
        for (uint32_t bx = 0; bx < blocksX; ++bx) {
            uint32_t pixels[16];
            IImgDecodeBlock(pixels, source + bx * blockBytes, S);
            // Both bounds clip the edge blocks, so nothing is written outside dims. At width 5 the
            // second block supplies only column 4.
            for (uint32_t j = 0; j < 4 && 4 * by + j < dims.y; ++j)
                for (uint32_t i = 0; i < 4 && 4 * bx + i < dims.x; ++i)
                    TImgPixel<D>::Write(dest + j * destPitch + (4 * bx + i) * TImgPixel<D>::BYTES, pixels[4 * j + i],
                                        out);
        }
    }
}

// The four-bit alphas of 16 eight-bit alphas, as an explicit alpha block.
void StoreExplicitAlpha(uint8_t* dest, const uint32_t alphas[16]) {
    // Each row is one 16-bit word with its leftmost pixel in the lowest four bits.
    for (uint32_t row = 0; row < 4; ++row) {
        uint32_t word = 0;
        for (uint32_t i = 0; i < 4; ++i)
            word |= IImgBlendLevel(alphas[4 * row + i]) << (4 * i);
        IImgStore16(dest + 2 * row, word);
    }
}

// Equal endpoints count as three-colour, where index 3 means transparent.
bool IsFourColor(const uint8_t* colorBlock) { return IImgColorC1(colorBlock) < IImgColorC0(colorBlock); }

// --- Transcodes ---

void Dxt3FromDxt1(uint8_t* dest, const uint8_t* source) {
    MemCopy(dest + 8, source, 8);
    if (IsFourColor(source)) {
        MemSet(dest, 0xFF, 8);
        return;
    }
    uint32_t indices = IImgColorIndices(source);
    // Index 3 leaves its four bits at zero and the others get 15. A row with indices 0, 3, 1, 3
    // gives 0x0F0F.
    for (uint32_t row = 0; row < 4; ++row) {
        uint32_t word = 0;
        for (uint32_t i = 0; i < 4; ++i)
            if (((indices >> (2 * (4 * row + i))) & 3) != 3)
                word |= 15u << (4 * i);
        IImgStore16(dest + 2 * row, word);
    }
}

void Dxt5FromDxt1(uint8_t* dest, const uint8_t* source) {
    MemCopy(dest + 8, source, 8);
    if (IsFourColor(source)) {
        // Endpoints of 255 and 255 select the palette whose last entry is 255, and all-ones
        // indices pick that entry, so every pixel is opaque.
        MemSet(dest, 0xFF, 8);
        return;
    }
    uint32_t indices = IImgColorIndices(source), pixels[16], block[2];
    for (uint32_t i = 0; i < 16; ++i)
        pixels[i] = ((indices >> (2 * i)) & 3) == 3 ? 0 : 0xFF000000;
    ImgDxtEncodeAlphaBlock(block, pixels);
    IImgStore32(dest, block[0]);
    IImgStore32(dest + 4, block[1]);
}

void Dxt1FromDxt3(uint8_t* dest, const uint8_t* source) {
    uint32_t alpha0 = IImgLoad32(source), alpha1 = IImgLoad32(source + 4);
    if (alpha0 == 0xFFFFFFFF && alpha1 == 0xFFFFFFFF) {
        MemCopy(dest, source + 8, 8);
        return;
    }
    // Two equal endpoints force three-colour mode, and all-ones indices then make every pixel
    // transparent.
    if (!alpha0 && !alpha1) {
        uint32_t c0 = IImgColorC0(source + 8);
        IImgStore32(dest, c0 | c0 << 16);
        IImgStore32(dest + 4, 0xFFFFFFFF);
        return;
    }
    // Mixed or partial alpha has to be reduced to one bit, which can change the indices and
    // endpoints, so the block is encoded anew.
    uint32_t pixels[16], words[4], resultCount = 0;
    IImgDecodeBlock(pixels, source, GR_FORMAT_DXT3);
    ImgDxtEncodeBlock(words, &resultCount, pixels, DXT_ALPHA_1BIT, DXT_COLOR_PLAIN);
    ASSERT(resultCount == 2);
    IImgStore32(dest, words[0]);
    IImgStore32(dest + 4, words[1]);
}

// Only the alpha half is converted, losing precision to four bits; the colour half is copied bit
// for bit.
void Dxt3FromDxt5(uint8_t* dest, const uint8_t* source) {
    uint32_t alphas[16];
    IImgAlphaInterpValues(source, alphas);
    StoreExplicitAlpha(dest, alphas);
    MemCopy(dest + 8, source + 8, 8);
}

void Dxt1FromDxtl(uint8_t* dest, const uint8_t* source) {
    uint32_t a0 = source[0], a1 = source[1];
    uint32_t i0 = IImgAlphaIndices0(source), i1 = IImgAlphaIndices1(source);
    // 0x249249 is index 1 repeated eight times, and 0xFFFFFF is index 7 repeated eight times.
    bool allFirst = !i0 && !i1, allSecond = i0 == 0x249249 && i1 == 0x249249;
    bool allLast = i0 == 0xFFFFFF && i1 == 0xFFFFFF;
    // Uniform alpha of 255 leaves the colour unchanged. Index 7 means 255 only when a0 <= a1;
    // otherwise it is an interpolated value.
    if ((a0 == 255 && allFirst) || (a0 <= a1 && allLast)) {
        MemCopy(dest, source + 8, 8);
        return;
    }
    // With zero alpha throughout, the result is opaque black: endpoints 1 and 0 keep four-colour
    // mode, and 0x55555555 picks the second endpoint, 0, for every pixel.
    if ((a1 == 0 && allSecond) || (a0 == 0 && allFirst)) {
        IImgStore32(dest, 1);
        IImgStore32(dest + 4, 0x55555555);
        return;
    }
    uint32_t pixels[16], words[4], resultCount = 0;
    ImgDxtDecodeBlock(pixels, source, DXT_ALPHA_INTERP, DXT_COLOR_PLAIN);
    ImgDxtEncodeBlock(words, &resultCount, pixels, DXT_ALPHA_NONE, DXT_COLOR_PREMULTIPLIED);
    ASSERT(resultCount == 2);
    IImgStore32(dest, words[0]);
    IImgStore32(dest + 4, words[1]);
}

void Dxt5FromDxta(uint8_t* dest, const uint8_t* source) {
    MemCopy(dest, source, 8);
    // The endpoints are 0xFFFF and 0xFFFE, in four-colour order, and zero indices pick the first,
    // giving white as IImgDecodeBlock does for this format.
    IImgStore32(dest + 8, 0xFFFEFFFF);
    IImgStore32(dest + 12, 0);
}

// --- Alpha merges (the destination keeps its colour) ---

void AlphaHalfFromSame(uint8_t* dest, const uint8_t* source) { MemCopy(dest, source, 8); }

void Dxt3AlphaFromDxta(uint8_t* dest, const uint8_t* source) {
    uint32_t alphas[16];
    IImgAlphaInterpValues(source, alphas);
    StoreExplicitAlpha(dest, alphas);
}

bool IsFullyTransparentDxt1(const uint8_t* block) {
    return IImgColorC0(block) < IImgColorC1(block) && IImgColorIndices(block) == 0xFFFFFFFF;
}

// Only the source's transparency is taken: every visible destination pixel shows the smaller end
// colour of a three-colour block.
void Dxt1AlphaFromDxt1(uint8_t* dest, const uint8_t* source) {
    if (IsFullyTransparentDxt1(dest) && IsFullyTransparentDxt1(source) &&
        IImgColorIndices(dest) == IImgColorIndices(source))
        return;
    // Neither block has transparent pixels, so the destination can keep its full colour detail.
    if (IsFourColor(dest) && IsFourColor(source))
        return;
    uint32_t c0 = IImgColorC0(dest), c1 = IImgColorC1(dest);
    // Ordering the endpoints so that c0 <= c1 selects three-colour mode, without which index 3
    // would be a visible colour.
    if (c0 > c1) {
        uint32_t t = c0;
        c0 = c1;
        c1 = t;
    }
    uint32_t indices = 0, sourceIndices = IImgColorIndices(source);
    // A four-colour source has no transparency, so its index 3 must not be copied and all indices
    // stay 0. Otherwise, a source with only pixel 2 transparent gives 0x30.
    if (!IsFourColor(source))
        for (uint32_t i = 0; i < 16; ++i)
            if (((sourceIndices >> (2 * i)) & 3) == 3)
                indices |= 3u << (2 * i);
    IImgStore32(dest, c0 | c1 << 16);
    IImgStore32(dest + 4, indices);
}


#define DECODE(d, s) {d, s, 0, BltDecode<d, s>, {}}

// Each row gives destination, source, flags and function. DXT5 from DXTA appears twice, and only
// the flag separates replacing the whole block from merging its alpha. The numbers given to
// IImgBltBlocks are destination then source block bytes and must match the formats of the row.
CImgBlitter s_dxtBlitters[] = {
    DECODE(ARGB, GR_FORMAT_DXT1),
    DECODE(ARGB, GR_FORMAT_DXT2),
    DECODE(ARGB, GR_FORMAT_DXT3),
    DECODE(ARGB, GR_FORMAT_DXT4),
    DECODE(ARGB, GR_FORMAT_DXT5),
    DECODE(ARGB, GR_FORMAT_DXTA),
    DECODE(ARGB, GR_FORMAT_DXTL),
    DECODE(ARGB, GR_FORMAT_DXTN),
    DECODE(GR_FORMAT_ARGB1555, GR_FORMAT_DXT1),
    DECODE(GR_FORMAT_RGB565, GR_FORMAT_DXT1),
    DECODE(GR_FORMAT_L8, GR_FORMAT_DXT1),
    DECODE(GR_FORMAT_A8, GR_FORMAT_DXT1),
    DECODE(GR_FORMAT_ARGB4444, GR_FORMAT_DXT2),
    DECODE(GR_FORMAT_ARGB4444, GR_FORMAT_DXT3),
    DECODE(GR_FORMAT_ARGB4444, GR_FORMAT_DXT4),
    DECODE(GR_FORMAT_ARGB4444, GR_FORMAT_DXT5),
    DECODE(GR_FORMAT_ARGB4444, GR_FORMAT_DXTA),
    DECODE(GR_FORMAT_RGB565, GR_FORMAT_DXTL),
    {DXT3, DXT1, 0, IImgBltBlocks<Dxt3FromDxt1, 16, 8>, {}},
    {DXT5, DXT1, 0, IImgBltBlocks<Dxt5FromDxt1, 16, 8>, {}},
    {DXT1, DXT3, 0, IImgBltBlocks<Dxt1FromDxt3, 8, 16>, {}},
    {DXT3, DXT5, 0, IImgBltBlocks<Dxt3FromDxt5, 16, 16>, {}},
    {DXT1, GR_FORMAT_DXTL, 0, IImgBltBlocks<Dxt1FromDxtl, 8, 16>, {}},
    {DXT5, DXTA, 0, IImgBltBlocks<Dxt5FromDxta, 16, 8>, {}},
    {DXT3, DXT3, GR_BLT_PRESERVE_DEST_RGB, IImgBltBlocks<AlphaHalfFromSame, 16, 16>, {}},
    {DXT5, DXT5, GR_BLT_PRESERVE_DEST_RGB, IImgBltBlocks<AlphaHalfFromSame, 16, 16>, {}},
    {DXT5, DXTA, GR_BLT_PRESERVE_DEST_RGB, IImgBltBlocks<AlphaHalfFromSame, 16, 8>, {}},
    {DXT3, DXTA, GR_BLT_PRESERVE_DEST_RGB, IImgBltBlocks<Dxt3AlphaFromDxta, 16, 8>, {}},
    {DXT1, DXT1, GR_BLT_PRESERVE_DEST_RGB, IImgBltBlocks<Dxt1AlphaFromDxt1, 8, 8>, {}},
};

#undef DECODE

}  // namespace

// The count follows from the array size, so new rows are picked up without further changes.
IImgBltList IImgBltListBlockDecode() {
    return {s_dxtBlitters, uint32_t(sizeof(s_dxtBlitters) / sizeof(s_dxtBlitters[0]))};
}

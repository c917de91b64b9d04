// Implements the blitters of imgblt.h that write block formats through the block encoder: encoding
// from ARGB 8888 (and ARGB 4444 into DXT5), the encodings that keep the destination's colour or
// alpha, and alpha blending onto block formats from pixels and between block formats.
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/gr/img/imgbltint.h"
#include "engine/gr/img/imgdxt.h"

namespace {

const uint32_t BLEND = GR_BLT_ALPHA_BLEND, KEEP_ALPHA = GR_BLT_PRESERVE_DEST_ALPHA,
               KEEP_RGB = GR_BLT_PRESERVE_DEST_RGB;

// The 16 pixels of the block at column `bx` of the pixel rows at `source`. A position outside
// dims repeats the pixel read last before it, so the edge pixels fill the block.
template <uint32_t S>
void Gather(uint32_t pixels[16], const uint8_t* source, uint32_t sourcePitch, uint32_t bx, uint32_t by,
            const Coord2u& dims) {
    const IImgPixelIo in = {nullptr, nullptr};
    uint32_t last = 0;
    for (uint32_t j = 0; j < 4; ++j) {
        for (uint32_t i = 0; i < 4; ++i) {
            uint32_t x = 4 * bx + i, y = 4 * by + j;
            if (x < dims.x && y < dims.y)
                last = TImgPixel<S>::Read(source + j * sourcePitch + x * TImgPixel<S>::BYTES, in);
            pixels[4 * j + i] = last;
        }
    }
}

// Whether position k of block (bx, by) lies inside dims.
bool Inside(uint32_t k, uint32_t bx, uint32_t by, const Coord2u& dims) {
    return 4 * bx + k % 4 < dims.x && 4 * by + k / 4 < dims.y;
}

// Walks the destination blocks of a conversion from pixels; `P` makes one block.
template <uint32_t D, uint32_t S, void (*P)(uint8_t*, const uint8_t*, uint32_t, uint32_t, uint32_t, const Coord2u&)>
void BltFromPixels(uint8_t* dest, const uint32_t*, const uint8_t*, uint32_t destPitch, const uint8_t* source,
                   const uint32_t*, uint32_t sourcePitch, const Coord2u& dims) {
    const uint32_t blockBytes = ImgDxtBlockBytes(D);
    uint32_t blocksX = (dims.x + 3) / 4, blocksY = (dims.y + 3) / 4;
    for (uint32_t by = 0; by < blocksY; ++by, dest += destPitch, source += 4 * sourcePitch)
        for (uint32_t bx = 0; bx < blocksX; ++bx)
            P(dest + bx * blockBytes, source, sourcePitch, bx, by, dims);
}

template <uint32_t D, uint32_t S>
void EncodeBlock(uint8_t* dest, const uint8_t* source, uint32_t sourcePitch, uint32_t bx, uint32_t by,
                 const Coord2u& dims) {
    uint32_t pixels[16];
    Gather<S>(pixels, source, sourcePitch, bx, by, dims);
    IImgEncodeBlock(dest, pixels, D);
}

// Only the alpha half of the encoded block is stored.
template <uint32_t D>
void EncodeAlphaHalf(uint8_t* dest, const uint8_t* source, uint32_t sourcePitch, uint32_t bx, uint32_t by,
                     const Coord2u& dims) {
    uint32_t pixels[16], words[4], alphaEnc, colorMode, resultCount = 0;
    Gather<ARGB>(pixels, source, sourcePitch, bx, by, dims);
    ImgDxtGetEncoding(D, &alphaEnc, &colorMode);
    ImgDxtEncodeBlock(words, &resultCount, pixels, alphaEnc, colorMode);
    ASSERT(resultCount == 4);
    IImgStore32(dest, words[0]);
    IImgStore32(dest + 4, words[1]);
}

// DXT1 with the destination's colour and the source's alpha (KEEP_RGB), or the other way round.
template <uint32_t FLAGS>
void EncodeDxt1Keeping(uint8_t* dest, const uint8_t* source, uint32_t sourcePitch, uint32_t bx, uint32_t by,
                       const Coord2u& dims) {
    uint32_t decoded[16], pixels[16], words[4], resultCount = 0, last = 0;
    ImgDxtDecodeBlock(decoded, dest, DXT_ALPHA_1BIT, DXT_COLOR_PLAIN);
    const IImgPixelIo in = {nullptr, nullptr};
    for (uint32_t k = 0; k < 16; ++k) {
        if (Inside(k, bx, by, dims)) {
            uint32_t s = TImgPixel<ARGB>::Read(source + (k / 4) * sourcePitch + 4 * (4 * bx + k % 4), in);
            last = FLAGS == KEEP_RGB ? (decoded[k] & 0xFFFFFF) | (s & 0xFF000000)
                                     : (s & 0xFFFFFF) | (decoded[k] & 0xFF000000);
        }
        pixels[k] = last;
    }
    ImgDxtEncodeBlock(words, &resultCount, pixels, DXT_ALPHA_1BIT, DXT_COLOR_PLAIN);
    ASSERT(resultCount == 2);
    IImgStore32(dest, words[0]);
    IImgStore32(dest + 4, words[1]);
}

// Blends pixels over the decoded destination block and encodes the result.
template <uint32_t D, uint32_t S, uint32_t FLAGS>
void BlendOntoBlock(uint8_t* dest, const uint8_t* source, uint32_t sourcePitch, uint32_t bx, uint32_t by,
                    const Coord2u& dims) {
    uint32_t pixels[16], alphaEnc, colorMode;
    ImgDxtGetEncoding(D, &alphaEnc, &colorMode);
    ImgDxtDecodeBlock(pixels, dest, alphaEnc, colorMode);
    const IImgPixelIo in = {nullptr, nullptr};
    for (uint32_t k = 0; k < 16; ++k) {
        if (!Inside(k, bx, by, dims))
            continue;
        uint32_t s = TImgPixel<S>::Read(source + (k / 4) * sourcePitch + (4 * bx + k % 4) * TImgPixel<S>::BYTES, in);
        uint32_t alpha = FLAGS & KEEP_ALPHA ? IImgA(pixels[k]) : IImgMax(IImgA(s), IImgA(pixels[k]));
        pixels[k] = IImgBlendRgb(IImgBlendLevel(IImgA(s)), s, pixels[k]) | alpha << 24;
    }
    IImgEncodeBlock(dest, pixels, D);
}

// --- Blends between block formats ---

uint32_t SaturatingSum(uint32_t a, uint32_t b) {
    ASSERT(!(a & ~0xffffff));
    ASSERT(!(b & ~0xffffff));
    uint32_t r = IImgR(a) + IImgR(b), g = IImgG(a) + IImgG(b), bl = IImgB(a) + IImgB(b);
    return IImgArgb(0, r > 255 ? 255 : r, g > 255 ? 255 : g, bl > 255 ? 255 : bl);
}

// The raw-field tests of a source block: fully opaque, fully transparent.
template <uint32_t S>
bool SourceOpaque(const uint8_t* block) {
    if (S == DXT1)
        return IImgColorC1(block) < IImgColorC0(block);
    if (S == DXT2 || S == DXT3)
        return IImgLoad32(block) == 0xFFFFFFFF && IImgLoad32(block + 4) == 0xFFFFFFFF;
    uint32_t i0 = IImgAlphaIndices0(block), i1 = IImgAlphaIndices1(block);
    return (block[0] == 255 && !i0 && !i1) || (block[0] <= block[1] && i0 == 0xFFFFFF && i1 == 0xFFFFFF);
}
template <uint32_t S>
bool SourceTransparent(const uint8_t* block) {
    if (S == DXT1)
        return IImgColorC0(block) <= IImgColorC1(block) && IImgColorIndices(block) == 0xFFFFFFFF;
    if (S == DXT2 || S == DXT3)
        return !IImgLoad32(block) && !IImgLoad32(block + 4);
    uint32_t i0 = IImgAlphaIndices0(block), i1 = IImgAlphaIndices1(block);
    return (block[1] == 0 && i0 == 0x249249 && i1 == 0x249249) || (block[0] == 0 && !i0 && !i1);
}

// The shortcut for a fully opaque source block; false when the pair has none here.
template <uint32_t D, uint32_t S, uint32_t FLAGS>
bool OpaqueShortcut(uint8_t* dest, const uint8_t* source) {
    const uint32_t sourceColor = S == DXT1 ? 0 : 8;
    if (D == DXT1) {
        if (S == DXT1 && FLAGS == BLEND) {
            MemCopy(dest, source, 8);
            return true;
        }
        if (S == DXT5 && !(IImgColorC1(dest) < IImgColorC0(dest)))
            return false;
        if (S == DXT1)
            return false;
        MemCopy(dest, source + sourceColor, 8);
        return true;
    }
    if (FLAGS & KEEP_RGB) {
        MemCopy(dest, source, 8);
    } else if (FLAGS & KEEP_ALPHA) {
        MemCopy(dest + 8, source + 8, 8);
    } else if (D == S) {
        MemCopy(dest, source, 16);
    } else {
        MemSet(dest, 0xFF, 8);
        MemCopy(dest + 8, source + 8, 8);
    }
    return true;
}

template <uint32_t D, uint32_t S, uint32_t FLAGS>
void BlendBlocks(uint8_t* dest, const uint8_t* source) {
    if (SourceTransparent<S>(source))
        return;
    if (SourceOpaque<S>(source) && OpaqueShortcut<D, S, FLAGS>(dest, source))
        return;
    uint32_t s[16], d[16], sourceEnc, sourceMode, destEnc, destMode;
    ImgDxtGetEncoding(S, &sourceEnc, &sourceMode);
    ImgDxtGetEncoding(D, &destEnc, &destMode);
    // The source as its palette gives it; a premultiplied destination divided by its alpha.
    ImgDxtDecodeBlock(s, source, sourceEnc, DXT_COLOR_PLAIN);
    ImgDxtDecodeBlock(d, dest, destEnc, destMode);
    const bool premultipliedSource = S == DXT2 || S == DXT4;
    for (uint32_t k = 0; k < 16; ++k) {
        uint32_t sa = IImgA(s[k]), da = IImgA(d[k]), q = IImgBlendLevel(sa), color, alpha;
        if (S == DXT1 && D == DXT1) {
            color = (sa ? s[k] : d[k]) & 0xFFFFFF;
            alpha = FLAGS & KEEP_ALPHA ? da : sa ? sa : da;
        } else {
            if (FLAGS & KEEP_RGB)
                color = d[k] & 0xFFFFFF;
            else if (premultipliedSource)
                color = SaturatingSum(s[k] & 0xFFFFFF, IImgBlendRgb(q, 0, d[k]));
            else
                color = IImgBlendRgb(q, s[k], d[k]);
            if (FLAGS & KEEP_ALPHA)
                alpha = da;
            else if (D == DXT1)
                alpha = 17 * q | da;
            else
                alpha = IImgMax(sa, da);
        }
        d[k] = color | alpha << 24;
    }
    IImgEncodeBlock(dest, d, D);
}

#define ENCODE(d, s) {d, s, 0, BltFromPixels<d, s, EncodeBlock<d, s>>, {}}
#define BLEND_PIXELS(d, s, flags) {d, s, flags, BltFromPixels<d, s, BlendOntoBlock<d, s, flags>>, {}}
#define BLEND_BLOCKS(d, s, flags) \
    {d, s, flags, IImgBltBlocks<BlendBlocks<d, s, flags>, d == DXT1 ? 8 : 16, s == DXT1 ? 8 : 16>, {}}

CImgBlitter s_encodeBlitters[] = {
    ENCODE(DXT1, ARGB),
    ENCODE(DXT2, ARGB),
    ENCODE(DXT3, ARGB),
    ENCODE(DXT4, ARGB),
    ENCODE(DXT5, ARGB),
    ENCODE(DXTA, ARGB),
    ENCODE(DXTL, ARGB),
    ENCODE(DXTN, ARGB),
    ENCODE(DXT5, ARGB4444),
    {DXT3, ARGB, KEEP_RGB, BltFromPixels<DXT3, ARGB, EncodeAlphaHalf<DXT3>>, {}},
    {DXT5, ARGB, KEEP_RGB, BltFromPixels<DXT5, ARGB, EncodeAlphaHalf<DXT5>>, {}},
    {DXT1, ARGB, KEEP_RGB, BltFromPixels<DXT1, ARGB, EncodeDxt1Keeping<KEEP_RGB>>, {}},
    {DXT1, ARGB, KEEP_ALPHA, BltFromPixels<DXT1, ARGB, EncodeDxt1Keeping<KEEP_ALPHA>>, {}},
    BLEND_PIXELS(DXT1, ARGB, BLEND),
    BLEND_PIXELS(DXT2, ARGB, BLEND),
    BLEND_PIXELS(DXT3, ARGB, BLEND),
    BLEND_PIXELS(DXT4, ARGB, BLEND),
    BLEND_PIXELS(DXT5, ARGB, BLEND),
    BLEND_PIXELS(DXTA, ARGB, BLEND),
    BLEND_PIXELS(DXTL, ARGB, BLEND),
    BLEND_PIXELS(DXT5, ARGB4444, BLEND),
    BLEND_PIXELS(DXT1, ARGB, BLEND | KEEP_ALPHA),
    BLEND_PIXELS(DXT2, ARGB, BLEND | KEEP_ALPHA),
    BLEND_PIXELS(DXT3, ARGB, BLEND | KEEP_ALPHA),
    BLEND_PIXELS(DXT4, ARGB, BLEND | KEEP_ALPHA),
    BLEND_PIXELS(DXT5, ARGB, BLEND | KEEP_ALPHA),
    BLEND_PIXELS(DXTA, ARGB, BLEND | KEEP_ALPHA),
    BLEND_PIXELS(DXTL, ARGB, BLEND | KEEP_ALPHA),
    BLEND_BLOCKS(DXT1, DXT1, BLEND),
    BLEND_BLOCKS(DXT1, DXT2, BLEND),
    BLEND_BLOCKS(DXT1, DXT3, BLEND),
    BLEND_BLOCKS(DXT2, DXT2, BLEND),
    BLEND_BLOCKS(DXT3, DXT2, BLEND),
    BLEND_BLOCKS(DXT3, DXT3, BLEND),
    BLEND_BLOCKS(DXT4, DXT4, BLEND),
    BLEND_BLOCKS(DXT5, DXT5, BLEND),
    BLEND_BLOCKS(DXT1, DXT1, BLEND | KEEP_ALPHA),
    BLEND_BLOCKS(DXT1, DXT5, BLEND | KEEP_ALPHA),
    BLEND_BLOCKS(DXT2, DXT2, BLEND | KEEP_ALPHA),
    BLEND_BLOCKS(DXT3, DXT2, BLEND | KEEP_ALPHA),
    BLEND_BLOCKS(DXT3, DXT3, BLEND | KEEP_ALPHA),
    BLEND_BLOCKS(DXT4, DXT4, BLEND | KEEP_ALPHA),
    BLEND_BLOCKS(DXT5, DXT5, BLEND | KEEP_ALPHA),
    BLEND_BLOCKS(DXT5, DXT5, BLEND | KEEP_RGB),
};

#undef ENCODE
#undef BLEND_PIXELS
#undef BLEND_BLOCKS

}  // namespace

IImgBltList IImgBltListBlockEncode() {
    return {s_encodeBlitters, uint32_t(sizeof(s_encodeBlitters) / sizeof(s_encodeBlitters[0]))};
}

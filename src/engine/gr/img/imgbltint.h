// The blitters' internal layer: the pixel readers and writers of the uncompressed formats, the
// blend step, and the registration lists of the three conversion files, which the registry links
// in on first use.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/rtl/math.h"
#include "engine/gr/img/imgblt.h"
#include "engine/gr/img/imgprec.h"

// Short names of the formats, for the conversion files' blitter tables.
const uint32_t ARGB = GR_FORMAT_ARGB8888, ARGB4444 = GR_FORMAT_ARGB4444;
const uint32_t DXT1 = GR_FORMAT_DXT1, DXT2 = GR_FORMAT_DXT2, DXT3 = GR_FORMAT_DXT3, DXT4 = GR_FORMAT_DXT4,
               DXT5 = GR_FORMAT_DXT5, DXTA = GR_FORMAT_DXTA, DXTL = GR_FORMAT_DXTL, DXTN = GR_FORMAT_DXTN;

// --- ARGB 8888 channels (blue in the low byte) ---

inline uint32_t IImgA(uint32_t p) { return p >> 24; }
inline uint32_t IImgR(uint32_t p) { return (p >> 16) & 0xFF; }
inline uint32_t IImgG(uint32_t p) { return (p >> 8) & 0xFF; }
inline uint32_t IImgB(uint32_t p) { return p & 0xFF; }
inline uint32_t IImgArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// The luminance of a colour; a grey gives its own value.
inline uint32_t IImgLuminance(uint32_t p) { return (14443 * IImgR(p) + 46649 * IImgG(p) + 4701 * IImgB(p)) >> 16; }

// The blend level of an eight-bit alpha.
inline uint32_t IImgBlendLevel(uint32_t alpha) { return (15 * alpha + 128) / 255; }
// The colour of `source` over `dest` at blend level `q`, each channel; the alpha byte is 0.
inline uint32_t IImgBlendRgb(uint32_t q, uint32_t source, uint32_t dest) {
    const uint32_t* s = g_alphaBlendTable[q];
    const uint32_t* d = g_alphaBlendTable[15 - q];
    return IImgArgb(0, s[IImgR(source)] + d[IImgR(dest)], s[IImgG(source)] + d[IImgG(dest)],
                    s[IImgB(source)] + d[IImgB(dest)]);
}
inline uint32_t IImgMax(uint32_t a, uint32_t b) { return a > b ? a : b; }
// The source over the destination: colour blended by the source alpha, alpha the larger one.
inline uint32_t IImgBlendPixel(uint32_t source, uint32_t dest) {
    return IImgBlendRgb(IImgBlendLevel(IImgA(source)), source, dest) | IImgMax(IImgA(source), IImgA(dest)) << 24;
}

// --- Pixels of the uncompressed formats, read as ARGB 8888 and written from it ---

// Reading context: the palette of a P 8 side.
struct IImgPixelIo {
    const uint32_t* palette;
    const uint8_t* inverse;
};

template <uint32_t F>
struct TImgPixel;

template <>
struct TImgPixel<GR_FORMAT_ARGB8888> {
    static const uint32_t BYTES = 4;
    static uint32_t Read(const uint8_t* p, const IImgPixelIo&) { return IImgLoad32(p); }
    static void Write(uint8_t* p, uint32_t v, const IImgPixelIo&) { IImgStore32(p, v); }
};
template <>
struct TImgPixel<GR_FORMAT_XRGB8888> {
    static const uint32_t BYTES = 4;
    static uint32_t Read(const uint8_t* p, const IImgPixelIo&) { return IImgLoad32(p) | 0xFF000000; }
    // The blends read the top byte as it stands: it serves as the pixel's alpha there.
    static uint32_t ReadRaw(const uint8_t* p) { return IImgLoad32(p); }
    static void Write(uint8_t* p, uint32_t v, const IImgPixelIo&) { IImgStore32(p, v); }
};
template <>
struct TImgPixel<GR_FORMAT_ARGB4444> {
    static const uint32_t BYTES = 2;
    static uint32_t Read(const uint8_t* p, const IImgPixelIo&) {
        uint32_t v = IImgLoad16(p);
        return IImgArgb(ImgPrec4To8(v >> 12), ImgPrec4To8((v >> 8) & 15), ImgPrec4To8((v >> 4) & 15),
                        ImgPrec4To8(v & 15));
    }
    static void Write(uint8_t* p, uint32_t v, const IImgPixelIo&) {
        IImgStore16(p, ImgPrec8To4(IImgA(v)) << 12 | ImgPrec8To4(IImgR(v)) << 8 | ImgPrec8To4(IImgG(v)) << 4 |
                           ImgPrec8To4(IImgB(v)));
    }
};
template <>
struct TImgPixel<GR_FORMAT_ARGB1555> {
    static const uint32_t BYTES = 2;
    static uint32_t Read(const uint8_t* p, const IImgPixelIo&) {
        uint32_t v = IImgLoad16(p);
        return IImgArgb(v & 0x8000 ? 255 : 0, ImgPrec5To8((v >> 10) & 31), ImgPrec5To8((v >> 5) & 31),
                        ImgPrec5To8(v & 31));
    }
    static void Write(uint8_t* p, uint32_t v, const IImgPixelIo&) {
        IImgStore16(p, (IImgA(v) >> 7) << 15 | ImgPrec8To5(IImgR(v)) << 10 | ImgPrec8To5(IImgG(v)) << 5 |
                           ImgPrec8To5(IImgB(v)));
    }
};
template <>
struct TImgPixel<GR_FORMAT_RGB888> {
    static const uint32_t BYTES = 3;
    static uint32_t Read(const uint8_t* p, const IImgPixelIo&) { return IImgArgb(255, p[2], p[1], p[0]); }
    static void Write(uint8_t* p, uint32_t v, const IImgPixelIo&) {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
    }
};
template <>
struct TImgPixel<GR_FORMAT_RGB565> {
    static const uint32_t BYTES = 2;
    static uint32_t Read(const uint8_t* p, const IImgPixelIo&) {
        uint32_t v = IImgLoad16(p);
        return IImgArgb(255, ImgPrec5To8(v >> 11), ImgPrec6To8((v >> 5) & 63), ImgPrec5To8(v & 31));
    }
    static void Write(uint8_t* p, uint32_t v, const IImgPixelIo&) {
        IImgStore16(p, ImgPrec8To5(IImgR(v)) << 11 | ImgPrec8To6(IImgG(v)) << 5 | ImgPrec8To5(IImgB(v)));
    }
};
template <>
struct TImgPixel<GR_FORMAT_RGB555> {
    static const uint32_t BYTES = 2;
    static uint32_t Read(const uint8_t* p, const IImgPixelIo&) {
        uint32_t v = IImgLoad16(p);
        return IImgArgb(255, ImgPrec5To8((v >> 10) & 31), ImgPrec5To8((v >> 5) & 31), ImgPrec5To8(v & 31));
    }
    static void Write(uint8_t* p, uint32_t v, const IImgPixelIo&) {
        IImgStore16(p, ImgPrec8To5(IImgR(v)) << 10 | ImgPrec8To5(IImgG(v)) << 5 | ImgPrec8To5(IImgB(v)));
    }
};
template <>
struct TImgPixel<GR_FORMAT_R32F> {
    static const uint32_t BYTES = 4;
    // Values outside 0..1 come from files and render targets: they are clamped rather than
    // reaching the floor routine's range assertion or wrapping to their low bits.
    static uint32_t Read(const uint8_t* p, const IImgPixelIo&) {
        uint32_t bits = IImgLoad32(p);
        float f;
        static_assert(sizeof(f) == 4, "R 32F is a 32-bit float");
        std::memcpy(&f, &bits, 4);
        uint32_t v = !(f > 0.0f) ? 0 : f >= 1.0f ? 255 : MathFloorToUnsigned(f * 255.0f);
        return IImgArgb(255, v, v, v);
    }
};
template <>
struct TImgPixel<GR_FORMAT_AL88> {
    static const uint32_t BYTES = 2;
    static uint32_t Read(const uint8_t* p, const IImgPixelIo&) { return IImgArgb(p[1], p[0], p[0], p[0]); }
    static void Write(uint8_t* p, uint32_t v, const IImgPixelIo&) {
        p[0] = uint8_t(IImgLuminance(v));
        p[1] = uint8_t(IImgA(v));
    }
};
template <>
struct TImgPixel<GR_FORMAT_AL44> {
    static const uint32_t BYTES = 1;
    static uint32_t Read(const uint8_t* p, const IImgPixelIo&) {
        uint32_t l = ImgPrec4To8(p[0] & 15);
        return IImgArgb(ImgPrec4To8(p[0] >> 4), l, l, l);
    }
    static void Write(uint8_t* p, uint32_t v, const IImgPixelIo&) {
        p[0] = uint8_t(ImgPrec8To4(IImgA(v)) << 4 | ImgPrec8To4(IImgLuminance(v)));
    }
};
template <>
struct TImgPixel<GR_FORMAT_AL8> {
    static const uint32_t BYTES = 1;
    static uint32_t Read(const uint8_t* p, const IImgPixelIo&) { return p[0] * 0x01010101u; }
    static void Write(uint8_t* p, uint32_t v, const IImgPixelIo&) { p[0] = uint8_t(IImgLuminance(v)); }
};
template <>
struct TImgPixel<GR_FORMAT_L8> {
    static const uint32_t BYTES = 1;
    static uint32_t Read(const uint8_t* p, const IImgPixelIo&) { return 0xFF000000 | p[0] * 0x010101u; }
    static void Write(uint8_t* p, uint32_t v, const IImgPixelIo&) { p[0] = uint8_t(IImgLuminance(v)); }
};
template <>
struct TImgPixel<GR_FORMAT_A8> {
    static const uint32_t BYTES = 1;
    static uint32_t Read(const uint8_t* p, const IImgPixelIo&) { return uint32_t(p[0]) << 24 | 0xFFFFFF; }
    static void Write(uint8_t* p, uint32_t v, const IImgPixelIo&) { p[0] = uint8_t(IImgA(v)); }
};
template <>
struct TImgPixel<GR_FORMAT_P8> {
    static const uint32_t BYTES = 1;
    static uint32_t Read(const uint8_t* p, const IImgPixelIo& io) { return io.palette[p[0]]; }
    static void Write(uint8_t* p, uint32_t v, const IImgPixelIo& io) { p[0] = IImgPaletteIndex(v, io.inverse); }
    // The palette index of a colour through the destination's inverse table.
    static uint8_t IImgPaletteIndex(uint32_t v, const uint8_t* inverse) {
        if (IImgA(v) < 128)
            return inverse[65536];
        return inverse[ImgPrec8To5(IImgR(v)) << 11 | ImgPrec8To6(IImgG(v)) << 5 | ImgPrec8To5(IImgB(v))];
    }
};
template <>
struct TImgPixel<GR_FORMAT_VU88> {
    static const uint32_t BYTES = 2;
    static uint32_t Read(const uint8_t* p, const IImgPixelIo&) {
        return IImgArgb(255, p[0] ^ 0x80u, p[1] ^ 0x80u, 255);
    }
    static void Write(uint8_t* p, uint32_t v, const IImgPixelIo&) {
        p[0] = uint8_t(IImgR(v) - 128);
        p[1] = uint8_t(IImgG(v) - 128);
    }
};

// --- Registration lists of the conversion files ---

struct IImgBltList {
    CImgBlitter* blitters;
    uint32_t count;
};
// The uncompressed conversions and every plain copy (imgbltpix.cpp).
IImgBltList IImgBltListPixels();
// Block decoding, transcoding and alpha merges (imgbltdxt.cpp).
IImgBltList IImgBltListBlockDecode();
// Block encoding and blending (imgbltenc.cpp).
IImgBltList IImgBltListBlockEncode();

// --- The dispatchers' shared steps ---

// The palette of a side: null for a format without one; a paletted side without one is fatal.
const uint32_t* IImgBltPalette(uint32_t format, const uint32_t* palette, bool dest);
// Converts one rectangle of `dims`: with `passOne` alone, or through `buffer` (ARGB 8888, rows
// dims.x * 4 bytes apart) and `passTwo`.
void IImgBltRun(const CImgBlitter* passOne, const CImgBlitter* passTwo, uint8_t* buffer, uint8_t* dest,
                const uint32_t* destPalette, const uint8_t* destInverse, uint32_t destPitch, const uint8_t* source,
                const uint32_t* sourcePalette, uint32_t sourcePitch, const Coord2u& dims);

// --- Block helpers shared by the block conversion files ---

// Bytes per block of a block format.
uint32_t IImgBlockBytes(uint32_t format);
// The 16 pixels of the block at `block` of `format` as ARGB 8888, as the blitters decode them
// (DXTA white with its alpha, DXTN red from the alpha block).
void IImgDecodeBlock(uint32_t pixels[16], const uint8_t* block, uint32_t format);
// Encodes 16 pixels (changed) into the block at `dest` with the kind and mode of `format`.
void IImgEncodeBlock(uint8_t* dest, uint32_t pixels[16], uint32_t format);

// Runs `P`(dest block, source block) over the (dims.x + 3) / 4 by (dims.y + 3) / 4 blocks of a
// conversion between two block formats of `DEST_BYTES` and `SOURCE_BYTES` per block.
typedef void (*IImgBlockPairProc)(uint8_t* dest, const uint8_t* source);
template <IImgBlockPairProc P, uint32_t DEST_BYTES, uint32_t SOURCE_BYTES>
void IImgBltBlocks(uint8_t* dest, const uint32_t*, const uint8_t*, uint32_t destPitch, const uint8_t* source,
                   const uint32_t*, uint32_t sourcePitch, const Coord2u& dims) {
    uint32_t blocksX = (dims.x + 3) / 4, blocksY = (dims.y + 3) / 4;
    for (uint32_t by = 0; by < blocksY; ++by, dest += destPitch, source += sourcePitch)
        for (uint32_t bx = 0; bx < blocksX; ++bx)
            P(dest + bx * DEST_BYTES, source + bx * SOURCE_BYTES);
}

// Raw fields of blocks.
inline uint32_t IImgColorC0(const uint8_t* colorBlock) { return IImgLoad16(colorBlock); }
inline uint32_t IImgColorC1(const uint8_t* colorBlock) { return IImgLoad16(colorBlock + 2); }
inline uint32_t IImgColorIndices(const uint8_t* colorBlock) { return IImgLoad32(colorBlock + 4); }
// The two 24-bit index fields of an interpolated alpha block.
inline uint32_t IImgAlphaIndices0(const uint8_t* alphaBlock) { return IImgLoad32(alphaBlock + 2) & 0xFFFFFF; }
inline uint32_t IImgAlphaIndices1(const uint8_t* alphaBlock) { return IImgLoad32(alphaBlock + 4) >> 8; }
// The 16 eight-bit alphas of an interpolated alpha block.
void IImgAlphaInterpValues(const uint8_t* alphaBlock, uint32_t alphas[16]);

// Implements the blitters of imgblt.h between uncompressed formats: plain copies (block formats
// included, whole blocks), widening into ARGB 8888, narrowing from it, the direct pairs and the
// alpha blends.
#include "base/rtl/mem.h"
#include "engine/gr/img/imgbltint.h"

namespace {

void CopyRows(uint8_t* dest, uint32_t destPitch, const uint8_t* source, uint32_t sourcePitch, uint32_t rowBytes,
              uint32_t rows) {
    if (destPitch == rowBytes && sourcePitch == rowBytes) {
        MemCopy(dest, source, size_t(rowBytes) * rows);
        return;
    }
    for (uint32_t y = 0; y < rows; ++y, dest += destPitch, source += sourcePitch)
        MemCopy(dest, source, rowBytes);
}

template <uint32_t BYTES>
void BltCopy(uint8_t* dest, const uint32_t*, const uint8_t*, uint32_t destPitch, const uint8_t* source,
             const uint32_t*, uint32_t sourcePitch, const Coord2u& dims) {
    CopyRows(dest, destPitch, source, sourcePitch, dims.x * BYTES, dims.y);
}

template <uint32_t BLOCK_BYTES>
void BltCopyBlocks(uint8_t* dest, const uint32_t*, const uint8_t*, uint32_t destPitch, const uint8_t* source,
                   const uint32_t*, uint32_t sourcePitch, const Coord2u& dims) {
    CopyRows(dest, destPitch, source, sourcePitch, (dims.x + 3) / 4 * BLOCK_BYTES, (dims.y + 3) / 4);
}

template <uint32_t D, uint32_t S>
void BltConvert(uint8_t* dest, const uint32_t* destPalette, const uint8_t* destInverse, uint32_t destPitch,
                const uint8_t* source, const uint32_t* sourcePalette, uint32_t sourcePitch, const Coord2u& dims) {
    const IImgPixelIo in = {sourcePalette, nullptr};
    const IImgPixelIo out = {destPalette, destInverse};
    for (uint32_t y = 0; y < dims.y; ++y, dest += destPitch, source += sourcePitch) {
        uint8_t* d = dest;
        const uint8_t* s = source;
        for (uint32_t x = 0; x < dims.x; ++x, d += TImgPixel<D>::BYTES, s += TImgPixel<S>::BYTES)
            TImgPixel<D>::Write(d, TImgPixel<S>::Read(s, in), out);
    }
}

// A pixel as a blend sees it: XRGB 8888 keeps its top byte, which serves as its alpha.
template <uint32_t F>
uint32_t ReadForBlend(const uint8_t* p, const IImgPixelIo& io) {
    return TImgPixel<F>::Read(p, io);
}
template <>
uint32_t ReadForBlend<GR_FORMAT_XRGB8888>(const uint8_t* p, const IImgPixelIo&) {
    return TImgPixel<GR_FORMAT_XRGB8888>::ReadRaw(p);
}

// The destination is widened, the source blended over it by its alpha (the alpha becoming the
// larger of the two), and the result narrowed back.
template <uint32_t D, uint32_t S>
void BltBlend(uint8_t* dest, const uint32_t* destPalette, const uint8_t* destInverse, uint32_t destPitch,
              const uint8_t* source, const uint32_t* sourcePalette, uint32_t sourcePitch, const Coord2u& dims) {
    const IImgPixelIo in = {sourcePalette, nullptr};
    const IImgPixelIo out = {destPalette, destInverse};
    for (uint32_t y = 0; y < dims.y; ++y, dest += destPitch, source += sourcePitch) {
        uint8_t* d = dest;
        const uint8_t* s = source;
        for (uint32_t x = 0; x < dims.x; ++x, d += TImgPixel<D>::BYTES, s += TImgPixel<S>::BYTES) {
            uint32_t blended = IImgBlendPixel(ReadForBlend<S>(s, in), ReadForBlend<D>(d, out));
            TImgPixel<D>::Write(d, blended, out);
        }
    }
}

// One-bit alpha has no levels to blend: a set source bit replaces the pixel.
void BltBlend1555(uint8_t* dest, const uint32_t*, const uint8_t*, uint32_t destPitch, const uint8_t* source,
                  const uint32_t*, uint32_t sourcePitch, const Coord2u& dims) {
    for (uint32_t y = 0; y < dims.y; ++y, dest += destPitch, source += sourcePitch)
        for (uint32_t x = 0; x < dims.x; ++x)
            if (IImgLoad16(source + 2 * x) & 0x8000)
                IImgStore16(dest + 2 * x, IImgLoad16(source + 2 * x));
}

// A source colour of alpha 128 or more is taken, else the destination's; either is mapped back
// through the destination's inverse palette.
void BltBlendP8(uint8_t* dest, const uint32_t* destPalette, const uint8_t* destInverse, uint32_t destPitch,
                const uint8_t* source, const uint32_t* sourcePalette, uint32_t sourcePitch, const Coord2u& dims) {
    for (uint32_t y = 0; y < dims.y; ++y, dest += destPitch, source += sourcePitch) {
        for (uint32_t x = 0; x < dims.x; ++x) {
            uint32_t color = sourcePalette[source[x]];
            if (IImgA(color) < 128)
                color = destPalette[dest[x]];
            dest[x] = TImgPixel<GR_FORMAT_P8>::IImgPaletteIndex(color, destInverse);
        }
    }
}


#define CONV(d, s) {d, s, 0, BltConvert<d, s>, {}}
#define BLEND(d, s) {d, s, GR_BLT_ALPHA_BLEND, BltBlend<d, s>, {}}
#define COPY(f, flags, bytes) {f, f, flags, BltCopy<bytes>, {}}
#define COPY_BLOCKS(f, flags, bytes) {f, f, flags, BltCopyBlocks<bytes>, {}}

CImgBlitter s_pixelBlitters[] = {
    // Widening into ARGB 8888.
    COPY(GR_FORMAT_ARGB8888, 0, 4),
    CONV(ARGB, GR_FORMAT_XRGB8888),
    CONV(ARGB, GR_FORMAT_ARGB4444),
    CONV(ARGB, GR_FORMAT_ARGB1555),
    CONV(ARGB, GR_FORMAT_RGB888),
    CONV(ARGB, GR_FORMAT_RGB565),
    CONV(ARGB, GR_FORMAT_RGB555),
    CONV(ARGB, GR_FORMAT_R32F),
    CONV(ARGB, GR_FORMAT_AL88),
    CONV(ARGB, GR_FORMAT_AL44),
    CONV(ARGB, GR_FORMAT_AL8),
    CONV(ARGB, GR_FORMAT_L8),
    CONV(ARGB, GR_FORMAT_A8),
    CONV(ARGB, GR_FORMAT_P8),
    CONV(ARGB, GR_FORMAT_VU88),
    // Narrowing from ARGB 8888, copies and direct pairs.
    CONV(GR_FORMAT_XRGB8888, ARGB),
    COPY(GR_FORMAT_XRGB8888, 0, 4),
    CONV(GR_FORMAT_ARGB4444, ARGB),
    COPY(GR_FORMAT_ARGB4444, 0, 2),
    CONV(GR_FORMAT_ARGB4444, GR_FORMAT_A8),
    CONV(GR_FORMAT_ARGB1555, ARGB),
    COPY(GR_FORMAT_ARGB1555, 0, 2),
    CONV(GR_FORMAT_RGB888, ARGB),
    COPY(GR_FORMAT_RGB888, 0, 3),
    CONV(GR_FORMAT_RGB888, GR_FORMAT_P8),
    CONV(GR_FORMAT_RGB565, ARGB),
    COPY(GR_FORMAT_RGB565, 0, 2),
    CONV(GR_FORMAT_RGB565, GR_FORMAT_L8),
    CONV(GR_FORMAT_RGB555, ARGB),
    COPY(GR_FORMAT_RGB555, 0, 2),
    COPY(GR_FORMAT_R32F, 0, 4),
    CONV(GR_FORMAT_AL88, ARGB),
    COPY(GR_FORMAT_AL88, 0, 2),
    CONV(GR_FORMAT_AL44, ARGB),
    COPY(GR_FORMAT_AL44, 0, 1),
    CONV(GR_FORMAT_AL8, ARGB),
    COPY(GR_FORMAT_AL8, 0, 1),
    CONV(GR_FORMAT_L8, ARGB),
    COPY(GR_FORMAT_L8, 0, 1),
    CONV(GR_FORMAT_A8, ARGB),
    COPY(GR_FORMAT_A8, 0, 1),
    CONV(GR_FORMAT_P8, ARGB),
    COPY(GR_FORMAT_P8, 0, 1),
    CONV(GR_FORMAT_VU88, ARGB),
    COPY(GR_FORMAT_VU88, 0, 2),
    COPY_BLOCKS(GR_FORMAT_DXT1, 0, 8),
    COPY_BLOCKS(GR_FORMAT_DXT2, 0, 16),
    COPY_BLOCKS(GR_FORMAT_DXT3, 0, 16),
    COPY_BLOCKS(GR_FORMAT_DXT4, 0, 16),
    COPY_BLOCKS(GR_FORMAT_DXT5, 0, 16),
    COPY_BLOCKS(GR_FORMAT_DXTA, 0, 8),
    COPY_BLOCKS(GR_FORMAT_DXTL, 0, 16),
    COPY_BLOCKS(GR_FORMAT_DXTN, 0, 16),
    // Blends; a source without alpha over its own format is the plain copy.
    BLEND(ARGB, ARGB),
    BLEND(GR_FORMAT_XRGB8888, ARGB),
    BLEND(GR_FORMAT_XRGB8888, GR_FORMAT_XRGB8888),
    BLEND(GR_FORMAT_ARGB4444, ARGB),
    BLEND(GR_FORMAT_ARGB4444, GR_FORMAT_ARGB4444),
    BLEND(GR_FORMAT_ARGB1555, ARGB),
    {GR_FORMAT_ARGB1555, GR_FORMAT_ARGB1555, GR_BLT_ALPHA_BLEND, BltBlend1555, {}},
    BLEND(GR_FORMAT_RGB888, ARGB),
    COPY(GR_FORMAT_RGB888, GR_BLT_ALPHA_BLEND, 3),
    BLEND(GR_FORMAT_RGB565, ARGB),
    COPY(GR_FORMAT_RGB565, GR_BLT_ALPHA_BLEND, 2),
    BLEND(GR_FORMAT_RGB555, ARGB),
    COPY(GR_FORMAT_RGB555, GR_BLT_ALPHA_BLEND, 2),
    BLEND(GR_FORMAT_AL88, ARGB),
    BLEND(GR_FORMAT_AL88, GR_FORMAT_AL88),
    BLEND(GR_FORMAT_AL44, ARGB),
    BLEND(GR_FORMAT_AL44, GR_FORMAT_AL44),
    BLEND(GR_FORMAT_AL8, ARGB),
    BLEND(GR_FORMAT_AL8, GR_FORMAT_AL8),
    BLEND(GR_FORMAT_L8, ARGB),
    COPY(GR_FORMAT_L8, GR_BLT_ALPHA_BLEND, 1),
    BLEND(GR_FORMAT_A8, ARGB),
    BLEND(GR_FORMAT_A8, GR_FORMAT_A8),
    BLEND(GR_FORMAT_P8, ARGB),
    {GR_FORMAT_P8, GR_FORMAT_P8, GR_BLT_ALPHA_BLEND, BltBlendP8, {}},
    COPY(GR_FORMAT_VU88, GR_BLT_ALPHA_BLEND, 2),
    COPY_BLOCKS(GR_FORMAT_DXTA, GR_BLT_ALPHA_BLEND, 8),
    COPY_BLOCKS(GR_FORMAT_DXTL, GR_BLT_ALPHA_BLEND, 16),
};

#undef CONV
#undef BLEND
#undef COPY
#undef COPY_BLOCKS

}  // namespace

IImgBltList IImgBltListPixels() { return {s_pixelBlitters, uint32_t(sizeof(s_pixelBlitters) / sizeof(s_pixelBlitters[0]))}; }

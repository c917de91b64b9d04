// What the mip filters of plain and block formats share: averaging pixels unpacked into channels.
#pragma once

#include <cstdint>

// How a filter averages: the alpha channel (index 3) and the colour channels (0 to 2).
enum ImgMipMode : uint32_t {
    IMG_MIP_PLAIN,     // every channel a rounded average, alpha included
    IMG_MIP_WEIGHTED,  // equal alphas: rounded average; else colour weighted by alpha, alpha summed down
    IMG_MIP_ONE_BIT,   // equal alphas: rounded average; else only the pixels with alpha count
};

// Averages `n` (2 or 4) pixels of unpacked channels into `out`; `opaque` is the alpha value that
// counts as set in IMG_MIP_ONE_BIT.
void IImgMipAverage(const uint32_t channels[][4], uint32_t n, uint32_t mode, uint32_t opaque, uint32_t out[4]);

#include "engine/gr/img/imgmip.h"

// The mip filter of a block format: decodes the source blocks that cover each destination block,
// averages their texels and encodes the result. Its objects live beside ImgMipGenerate, so that
// any program that generates mipmaps registers them.
class IImgMipBlockFilter : public ImgMipFilter {
public:
    explicit IImgMipBlockFilter(uint32_t format);

    void ShrinkXY(uint8_t* dest, uint32_t destPitch, const Coord2u& destDims, const uint8_t* source,
                  uint32_t sourcePitch) const override;
    void ShrinkX(uint8_t* dest, uint32_t destPitch, const Coord2u& destDims, const uint8_t* source,
                 uint32_t sourcePitch) const override;
    void ShrinkY(uint8_t* dest, uint32_t destPitch, const Coord2u& destDims, const uint8_t* source,
                 uint32_t sourcePitch) const override;

private:
    void Shrink(uint8_t* dest, uint32_t destPitch, const Coord2u& destDims, const uint8_t* source,
                uint32_t sourcePitch, bool halveX, bool halveY) const;
    void DecodeSource(const uint8_t* block, uint32_t channels[16][4]) const;

    uint32_t m_format;
    uint32_t m_decodeAlpha;    // how source blocks are decoded
    uint32_t m_decodeColor;
    uint32_t m_encodeAlpha;    // how destination blocks are encoded
    uint32_t m_encodeColor;
    uint32_t m_mode;           // ImgMipMode
    bool m_unpremultiply;
    uint32_t m_blockBytes;
};

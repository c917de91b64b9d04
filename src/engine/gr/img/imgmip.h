// Mipmap generation: the missing levels of an image computed in its own pixel format, each from
// the one above it, by the mip filter registered for the format. The graphics core calls it when
// a texture gains levels, the blitters to bring one level up to date over a rectangle.
#pragma once

#include <cstdint>

#include "engine/gr/img/imgint.h"
#include "engine/gr/img/imgmem.h"

// A mip filter: one static object per pixel format, linked into the registry by its constructor.
// Pitches are the bytes from one row (of pixels, or of blocks for block formats) to the next; 0
// means packed rows. `destDims` is the destination level's size in pixels.
class ImgMipFilter {
public:
    explicit ImgMipFilter(uint32_t format);
    virtual ~ImgMipFilter();
    ImgMipFilter(const ImgMipFilter&) = delete;
    ImgMipFilter& operator=(const ImgMipFilter&) = delete;

    // Both sides halve: each destination pixel averages a 2x2 square of the source.
    virtual void ShrinkXY(uint8_t* dest, uint32_t destPitch, const Coord2u& destDims, const uint8_t* source,
                          uint32_t sourcePitch) const = 0;
    // Only the width halves.
    virtual void ShrinkX(uint8_t* dest, uint32_t destPitch, const Coord2u& destDims, const uint8_t* source,
                         uint32_t sourcePitch) const = 0;
    // Only the height halves.
    virtual void ShrinkY(uint8_t* dest, uint32_t destPitch, const Coord2u& destDims, const uint8_t* source,
                         uint32_t sourcePitch) const = 0;

private:
    TImgRegNode<ImgMipFilter> m_node;
};

// Fills levels `levelsProvided` to `levelsRequested` - 1 of the image whose level table is
// `levels` (level 0 dims `dims`); `pitches` is null or one row pitch per level (0 = packed). Sides
// above 1 must halve exactly; a format without a filter is the fatal assertion "shrink".
void ImgMipGenerate(ImgLevels levels, uint32_t format, const Coord2u& dims, const uint32_t* pitches,
                    uint32_t levelsProvided, uint32_t levelsRequested);

// The averages of the 32-bit ARGB filter: colour weighted by alpha when the alphas differ.
uint32_t ImgMipAverage4(uint32_t p, uint32_t q, uint32_t r, uint32_t s);
uint32_t ImgMipAverage2(uint32_t p, uint32_t q);

// Flips of images in place, horizontally, vertically or both, every level: pixels are moved for
// plain formats, whole blocks moved and the indices inside them rearranged for block formats, and
// levels of block formats that are neither whole blocks nor one block go through ARGB 8888.
#pragma once

#include <cstdint>

#include "engine/gr/img/imgint.h"
#include "engine/gr/img/imgmem.h"

// Flips every level of the image whose level table is `levels` (level 0 `dims`). DXTN cannot be
// flipped (fatal assertion).
void ImgFlip(ImgLevels levels, uint32_t format, const Coord2u& dims, uint32_t levelCount, bool horizontal,
             bool vertical);

// A flip of one level, registered under its key (a bit count of a plain format, or a block kind:
// 0 DXT1, 1 DXT2 and DXT3, 2 DXT4, DXT5 and DXTL, 3 DXTA) and directions.
class ImgFlipOp {
public:
    ImgFlipOp(uint32_t key, bool horizontal, bool vertical);
    virtual ~ImgFlipOp();
    ImgFlipOp(const ImgFlipOp&) = delete;
    ImgFlipOp& operator=(const ImgFlipOp&) = delete;
    // Flips the level at `bits`; `pitch` is the bytes of a row of pixels or of blocks.
    virtual void Flip(uint8_t* bits, const Coord2u& dims, uint32_t pitch) const = 0;

private:
    TImgRegNode<ImgFlipOp> m_node;
};

// The operation registered for `key` and the directions, or null.
const ImgFlipOp* ImgFlipFind(uint32_t key, bool horizontal, bool vertical);

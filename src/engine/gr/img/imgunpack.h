// Unpacking of two masks kept in one alpha channel: one half of the alpha range, chosen by a key,
// is spread over the whole range in every level of an ARGB 8888 or DXT5 image.
#pragma once

#include <cstdint>

#include "engine/gr/img/imgint.h"
#include "engine/gr/img/imgmem.h"

// Key 1 keeps the lower half (alpha a becomes 2a, at most 255); key 0 the upper half (2(a - 128),
// at least 0).
const uint32_t IMG_UNPACK_UPPER = 0;
const uint32_t IMG_UNPACK_LOWER = 1;

// Whether an image of `format` can be unpacked with `key`: textures read from files may come in any
// format.
bool ImgUnpackHas(uint32_t format, uint32_t key);

// Rewrites the alpha of every level of the image whose level table is `levels`; a (format, key)
// without an operation is a fatal assertion.
void ImgUnpack(ImgLevels levels, uint32_t format, const Coord2u& dims, uint32_t levelCount, uint32_t key);

// An unpacking of one level, registered under its format and key.
class ImgUnpackOp {
public:
    ImgUnpackOp(uint32_t format, uint32_t key);
    virtual ~ImgUnpackOp();
    ImgUnpackOp(const ImgUnpackOp&) = delete;
    ImgUnpackOp& operator=(const ImgUnpackOp&) = delete;
    virtual void Unpack(uint8_t* bits, const Coord2u& dims) const = 0;

protected:
    uint32_t m_key;

private:
    TImgRegNode<ImgUnpackOp> m_node;
};

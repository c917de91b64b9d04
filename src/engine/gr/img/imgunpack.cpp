// Implements the alpha unpacking of imgunpack.h.
#include "engine/gr/img/imgunpack.h"

#include "base/rtl/assertion.h"
#include "engine/gr/img/imgdxt.h"

namespace {

// The key sits above the low eight bits, so pairs stay distinct while format numbers are below
// 256: format 3 with key 1 becomes 0x103.
uint32_t UnpackKey(uint32_t format, uint32_t key) { return format | key << 8; }

// Lower half: 100 becomes 200, 127 becomes 254, and 128 or more saturates at 255. Upper half: 127
// or less becomes 0, 200 becomes 144, and 255 becomes 254. A key other than IMG_UNPACK_LOWER takes
// the upper branch.
uint32_t UnpackAlpha(uint32_t a, uint32_t key) {
    if (key == IMG_UNPACK_LOWER)
        return a < 128 ? 2 * a : 255;
    return a >= 128 ? 2 * (a - 128) : 0;
}

class ArgbUnpackOp : public ImgUnpackOp {
public:
    explicit ArgbUnpackOp(uint32_t key) : ImgUnpackOp(GR_FORMAT_ARGB8888, key) {}
    void Unpack(uint8_t* bits, const Coord2u& dims) const override {
        for (size_t i = 0, n = size_t(dims.x) * dims.y; i < n; ++i)
            bits[4 * i + 3] = uint8_t(UnpackAlpha(bits[4 * i + 3], m_key));
    }
};

class Dxt5UnpackOp : public ImgUnpackOp {
public:
    explicit Dxt5UnpackOp(uint32_t key) : ImgUnpackOp(GR_FORMAT_DXT5, key) {}
    void Unpack(uint8_t* bits, const Coord2u& dims) const override {
        // Partial blocks count as whole ones: a 5 x 4 level has two blocks, a 1 x 1 level one.
        uint32_t blocks = ((dims.x + 3) / 4) * ((dims.y + 3) / 4);
        for (uint32_t b = 0; b < blocks; ++b, bits += 16) {
            if (!bits[0])
                continue;
            uint32_t pixels[16] = {}, words[2];
            ImgDxtDecodeAlphaBlock(pixels, bits);
            for (uint32_t& p : pixels)
                p = UnpackAlpha(p >> 24, m_key) << 24;
            // Only the block's first eight bytes, its alpha half, are encoded again and stored low
            // byte first; the colour half in bytes 8 to 15 stays as it was.
            ImgDxtEncodeAlphaBlock(words, pixels);
            for (uint32_t w = 0; w < 2; ++w)
                for (uint32_t i = 0; i < 4; ++i)
                    bits[4 * w + i] = uint8_t(words[w] >> (8 * i));
        }
    }
};

// Constructing these objects fills the registry, so a lookup made during another file's static
// initialisation may come too early to find them.
ArgbUnpackOp s_unpackArgbLower(IMG_UNPACK_LOWER);
ArgbUnpackOp s_unpackArgbUpper(IMG_UNPACK_UPPER);
Dxt5UnpackOp s_unpackDxt5Lower(IMG_UNPACK_LOWER);
Dxt5UnpackOp s_unpackDxt5Upper(IMG_UNPACK_UPPER);

}  // namespace

ImgUnpackOp::ImgUnpackOp(uint32_t format, uint32_t key) : m_key(key) {
    TImgRegistry<ImgUnpackOp>::Add(&m_node, UnpackKey(format, key), this);
}

// Unlinks the node so that the registry keeps no pointer to a destroyed operation.
ImgUnpackOp::~ImgUnpackOp() { TImgRegistry<ImgUnpackOp>::Remove(&m_node); }

bool ImgUnpackHas(uint32_t format, uint32_t key) {
    return TImgRegistry<ImgUnpackOp>::Find(UnpackKey(format, key)) != nullptr;
}

void ImgUnpack(ImgLevels levels, uint32_t format, const Coord2u& dims, uint32_t levelCount, uint32_t key) {
    const ImgUnpackOp* unpack = TImgRegistry<ImgUnpackOp>::Find(UnpackKey(format, key));
    ASSERT(unpack);
    for (uint32_t level = 0; level < levelCount; ++level)
        unpack->Unpack(levels[level], ImgCalcLevelDims(dims, level));
}

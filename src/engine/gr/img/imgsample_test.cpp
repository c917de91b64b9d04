/*
 * Checks the DXT5 alpha sampler against hand-built blocks, and the unpacking of one half of the
 * alpha range on ARGB 8888 and DXT5 levels. Sampler cases give a block known end points and a
 * single index, then compare with the interpolation worked out in the test. Unpack cases change a
 * level in place and check both the alpha that moves and the bytes that must stay. Formats that
 * are refused must fail an assertion.
 */
#include "engine/gr/img/imgsample.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/rtl/mem.h"
#include "engine/gr/img/imgdxt.h"
#include "engine/gr/img/imgunpack.h"
#include "testkit/death.h"

namespace {

// An interpolated alpha block whose texel `pixel` has index `index` (the others 0).
void AlphaBlock(uint8_t* block, uint32_t a0, uint32_t a1, uint32_t pixel, uint32_t index) {
    std::memset(block, 0, 16);
    block[0] = uint8_t(a0);
    block[1] = uint8_t(a1);
    uint64_t bits = uint64_t(index) << (3 * pixel);
    for (int i = 0; i < 6; ++i)
        block[2 + i] = uint8_t(bits >> (8 * i));
}

}  // namespace

TEST(ImgSample, ReadsTheAlphaOfOneTexel) {
    uint8_t level[32];
    AlphaBlock(level, 200, 10, 0, 2);
    // Texel 4 + 1 is row 1, column 1 of the block. Since 10 < 200, index 6 is the constant 0 here,
    // not a blend.
    AlphaBlock(level + 16, 10, 200, 4 + 1, 6);
    EXPECT_EQ((10u + 6 * 200 + 3) / 7, ImgSampleDxt5(level, GR_FORMAT_DXT5, Coord2u(2, 8), ImgUv{0, 0}));
    // y = floor(5 / 7 * 7) = 5: block 1, row 1; x = 1.
    EXPECT_EQ(0u, ImgSampleDxt5(level, GR_FORMAT_DXT5, Coord2u(2, 8), ImgUv{1, 5.0f / 7}));
    AlphaBlock(level + 16, 10, 200, 15, 7);
    EXPECT_EQ(255u, ImgSampleDxt5(level, GR_FORMAT_DXT5, Coord2u(4, 8), ImgUv{1, 1}));
    AlphaBlock(level, 10, 200, 0, 3);
    EXPECT_EQ((3u * 10 + 2 * 200 + 2) / 5, ImgSampleDxt5(level, GR_FORMAT_DXT5, Coord2u(4, 8), ImgUv{0, 0}));
}

TEST(ImgUnpack, SpreadsOneHalfOfTheAlpha) {
    ImgLevels image = ImgAlloc(GR_FORMAT_ARGB8888, Coord2u(4, 1), 1, nullptr);
    const uint32_t alphas[4] = {0, 127, 128, 255};
    for (uint32_t key : {IMG_UNPACK_LOWER, IMG_UNPACK_UPPER}) {
        // The level is refilled for each key because unpacking overwrites it.
        for (uint32_t i = 0; i < 4; ++i)
            reinterpret_cast<uint32_t*>(image[0])[i] = alphas[i] << 24 | 0x123456;
        ImgUnpack(image, GR_FORMAT_ARGB8888, Coord2u(4, 1), 1, key);
        const uint32_t* p = reinterpret_cast<uint32_t*>(image[0]);
        // The lower half doubles and saturates, so 127 gives 254 and 128 gives 255; the upper half
        // starts at 128, so 255 gives 254.
        const uint32_t lower[4] = {0, 254, 255, 255}, upper[4] = {0, 0, 0, 254};
        for (uint32_t i = 0; i < 4; ++i) {
            EXPECT_EQ((key == IMG_UNPACK_LOWER ? lower : upper)[i], p[i] >> 24);
            EXPECT_EQ(0x123456u, p[i] & 0xFFFFFF);
        }
    }
    MemFree(image);

    // DXT5: a block of alpha 0 stays; another is decoded, mapped and encoded again.
    uint8_t level[32];
    uint32_t solid[2];
    ImgDxtAlphaBlockSolid(solid, 0);
    // The 0x5A filler marks the colour halves, so a write outside the alpha half would show.
    std::memset(level, 0x5A, 32);
    std::memcpy(level, solid, 8);
    uint32_t pixels[16], words[2];
    for (uint32_t i = 0; i < 16; ++i)
        pixels[i] = uint32_t(i < 8 ? 20 : 100) << 24;
    ImgDxtEncodeAlphaBlock(words, pixels);
    std::memcpy(level + 16, words, 8);
    uint8_t* levels[2] = {level, nullptr};
    ImgUnpack(levels, GR_FORMAT_DXT5, Coord2u(8, 4), 1, IMG_UNPACK_LOWER);
    EXPECT_EQ(0, std::memcmp(level, solid, 8));
    EXPECT_EQ(0x5A, level[8]);
    ImgDxtDecodeAlphaBlock(pixels, level + 16);
    EXPECT_EQ(40u, pixels[0] >> 24);
    EXPECT_EQ(200u, pixels[15] >> 24);
}

TEST(ImgUnpackDeathTest, OnlyRegisteredPairsUnpack) {
    uint8_t level[16] = {};
    uint8_t* levels[2] = {level, nullptr};
    EXPECT_ASSERTION(ImgUnpack(levels, GR_FORMAT_DXT3, Coord2u(4, 4), 1, IMG_UNPACK_LOWER), "unpack");
    EXPECT_ASSERTION(ImgSampleDxt5(level, GR_FORMAT_DXT3, Coord2u(4, 4), ImgUv{0, 0}), "format == GR_FORMAT_DXT5");
}

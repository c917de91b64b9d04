#include "engine/gr/img/imgmip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/rtl/mem.h"
#include "engine/gr/img/imgdxt.h"
#include "engine/gr/img/imgref_test.h"
#include "testkit/death.h"

namespace {

// Runs `format`'s filter through ImgMipGenerate on a level of `source` pixels of `dims` and
// returns level 1.
template <class T>
std::vector<T> ShrinkOnce(uint32_t format, const Coord2u& dims, const std::vector<T>& source) {
    ImgLevels image = ImgAlloc(format, dims, 2, nullptr);
    std::memcpy(image[0], source.data(), source.size() * sizeof(T));
    ImgMipGenerate(image, format, dims, nullptr, 1, 2);
    Coord2u d = ImgCalcLevelDims(dims, 1);
    std::vector<T> out(ImgFmtCalcLevelSize(format, dims, 1) / sizeof(T));
    std::memcpy(out.data(), image[1], out.size() * sizeof(T));
    (void)d;
    MemFree(image);
    return out;
}

}  // namespace

TEST(ImgMip, ArgbAveragesWeightColourByAlpha) {
    EXPECT_EQ(0x7FFF0000u, ImgMipAverage4(0xFFFF0000, 0x00000000, 0xFFFF0000, 0x00000000));
    EXPECT_EQ(0x00020202u, ImgMipAverage4(0x00000000, 0x00010203, 0x00030201, 0x00040404));
    EXPECT_EQ(0x80808080u, ImgMipAverage2(0x80FF00FF, 0x8001FF01));
    EXPECT_EQ(0x7FFF0000u, ImgMipAverage2(0xFFFF0000, 0x00000000));
}

TEST(ImgMip, PlainFormatsAverageTheirOwnFields) {
    struct {
        uint32_t format;
        std::vector<uint16_t> source;  // a 2x2 level
        uint16_t expected;
    } cases[] = {
        // RGB 565: two white and two black give red 16, green 32, blue 16.
        {GR_FORMAT_RGB565, {0xFFFF, 0x0000, 0xFFFF, 0x0000}, uint16_t(16 << 11 | 32 << 5 | 16)},
        // ARGB 1555: one pixel with the alpha bit gives its colour, the bit clear.
        {GR_FORMAT_ARGB1555, {0x83E0, 0x001F, 0x001F, 0x001F}, 0x03E0},
        // Two with the bit: their average, the bit set.
        {GR_FORMAT_ARGB1555, {0x83E0, 0x801F, 0x0000, 0x0000}, uint16_t(0x8000 | 15 << 5 | 15)},
        // RGB 555 writes bit 15 as 0.
        {GR_FORMAT_RGB555, {0x8001, 0x8001, 0x8001, 0x8001}, 0x0001},
        // AL 88: luminance weighted by alpha.
        {GR_FORMAT_AL88, {0xFF80, 0x0010, 0xFF80, 0x0010}, 0x7F80},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ShrinkOnce<uint16_t>(c.format, Coord2u(2, 2), c.source)[0]) << c.format;
    EXPECT_EQ(std::vector<uint8_t>({2}), ShrinkOnce<uint8_t>(GR_FORMAT_L8, Coord2u(2, 2), {1, 2, 2, 3}));
}

TEST(ImgMip, ChainsHalveTheLongerSides) {
    // 256x64: ShrinkXY down to 4x1, then ShrinkX; each level of an opaque ramp stays a ramp.
    const Coord2u dims(256, 64);
    ImgLevels image = ImgAlloc(GR_FORMAT_ARGB8888, dims, 0, nullptr);
    uint32_t* top = reinterpret_cast<uint32_t*>(image[0]);
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 256; ++x)
            top[y * 256 + x] = 0xFF000000 | x;
    ImgMipGenerate(image, GR_FORMAT_ARGB8888, dims, nullptr, 1, 9);
    EXPECT_EQ(0xFF000080u, reinterpret_cast<uint32_t*>(image[8])[0]);
    EXPECT_EQ(0xFF000040u, reinterpret_cast<uint32_t*>(image[7])[0]);
    EXPECT_EQ(0xFF0000C0u, reinterpret_cast<uint32_t*>(image[7])[1]);
    MemFree(image);

    // 1x8: ShrinkY all the way down.
    ImgLevels tall = ImgAlloc(GR_FORMAT_L8, Coord2u(1, 8), 0, nullptr);
    const uint8_t column[8] = {0, 2, 4, 6, 8, 10, 12, 14};
    std::memcpy(tall[0], column, 8);
    ImgMipGenerate(tall, GR_FORMAT_L8, Coord2u(1, 8), nullptr, 1, 4);
    EXPECT_EQ(1, tall[1][0]);
    EXPECT_EQ(13, tall[1][3]);
    EXPECT_EQ(7, tall[3][0]);
    MemFree(tall);
}

TEST(ImgMip, BlockFiltersShrinkWithoutAFullCopy) {
    // 4x4 DXT5 to 2x2: one block whose other quadrants repeat the first.
    uint32_t pixels[16];
    for (uint32_t i = 0; i < 16; ++i)
        pixels[i] = 0xFF000000 | (i < 8 ? 0xFF0000 : 0x0000FF);
    uint32_t words[4], count;
    uint32_t scratch[16];
    std::memcpy(scratch, pixels, sizeof(scratch));
    ImgDxtEncodeBlock(words, &count, scratch, DXT_ALPHA_INTERP, DXT_COLOR_PLAIN);
    std::vector<uint32_t> level(words, words + 4);
    std::vector<uint32_t> shrunk = ShrinkOnce<uint32_t>(GR_FORMAT_DXT5, Coord2u(4, 4), level);
    uint32_t decoded[16];
    ImgDxtDecodeBlock(decoded, shrunk.data(), DXT_ALPHA_INTERP, DXT_COLOR_PLAIN);
    EXPECT_EQ(decoded[0], decoded[2]);   // the top-right quadrant repeats the top-left
    EXPECT_EQ(decoded[4], decoded[12]);
    EXPECT_GT((decoded[0] >> 16) & 0xFF, 0xF0u);

    // DXT1: one opaque texel among four gives a transparent texel of its colour; two give an
    // opaque average.
    for (uint32_t i = 0; i < 16; ++i)
        pixels[i] = (i == 0 || i == 2 || i == 6) ? 0xFFFF0000 : 0x00000000;
    std::memcpy(scratch, pixels, sizeof(scratch));
    ImgDxtEncodeBlock(words, &count, scratch, DXT_ALPHA_1BIT, DXT_COLOR_PLAIN);
    std::vector<uint32_t> dxt1(words, words + 2);
    std::vector<uint32_t> small = ShrinkOnce<uint32_t>(GR_FORMAT_DXT1, Coord2u(4, 4), dxt1);
    ImgDxtDecodeBlock(decoded, small.data(), DXT_ALPHA_1BIT, DXT_COLOR_PLAIN);
    EXPECT_EQ(0u, decoded[0] >> 24);
    EXPECT_EQ(0xFFu, decoded[1] >> 24);
    EXPECT_GT((decoded[1] >> 16) & 0xFF, 0xF0u);

    // DXTA stays alpha blocks of 8 bytes.
    EXPECT_EQ(2u, ShrinkOnce<uint32_t>(GR_FORMAT_DXTA, Coord2u(8, 8), std::vector<uint32_t>(8, 0x0000FFFF)).size());
}

TEST(ImgMip, BlockFiltersReadEachSourceRowOfBlocksOnce) {
    // 8x16 DXT1, each row of blocks one colour: the second row of shrunk blocks comes from the
    // third and fourth source rows, and nothing past the level is read (the heap guards it).
    const uint32_t colors[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    std::vector<uint32_t> level;
    for (uint32_t row = 0; row < 4; ++row) {
        uint32_t block[2];
        ImgDxtColorBlockSolid(block, colors[row], false);
        for (uint32_t column = 0; column < 2; ++column)
            level.insert(level.end(), block, block + 2);
    }
    MemTestUseGuardPages(true);
    std::vector<uint32_t> shrunk = ShrinkOnce<uint32_t>(GR_FORMAT_DXT1, Coord2u(8, 16), level);
    MemTestUseGuardPages(false);
    ASSERT_EQ(4u, shrunk.size());
    uint32_t decoded[16];
    ImgDxtDecodeBlock(decoded, shrunk.data() + 2, DXT_ALPHA_1BIT, DXT_COLOR_PLAIN);
    EXPECT_EQ(colors[2], decoded[0]);
    EXPECT_EQ(colors[3], decoded[15]);
}

TEST(ImgMip, BlockLevelsAverageTheirDecodedTexels) {
    // For the alpha-weighted block formats, shrinking a level equals decoding it, shrinking the
    // texels as ARGB 8888 and encoding the result.
    const Coord2u dims(16, 8);
    std::vector<uint32_t> picture = TestImgPicture(dims, 2, true);
    for (uint32_t format : {GR_FORMAT_DXT2, GR_FORMAT_DXT3, GR_FORMAT_DXT4, GR_FORMAT_DXT5}) {
        uint32_t alphaEnc, colorMode;
        ImgDxtGetEncoding(format, &alphaEnc, &colorMode);
        ImgLevels image = ImgAlloc(format, dims, 2, nullptr);
        ImgLevels argb = ImgAlloc(GR_FORMAT_ARGB8888, dims, 2, nullptr);
        for (uint32_t b = 0; b < 8; ++b) {
            uint32_t block[16], words[4], count, decoded[16];
            for (uint32_t i = 0; i < 16; ++i)
                block[i] = picture[((b / 4) * 4 + i / 4) * 16 + (b % 4) * 4 + i % 4];
            ImgDxtEncodeBlock(words, &count, block, alphaEnc, colorMode);
            std::memcpy(image[0] + b * 16, words, 16);
            ImgDxtDecodeBlock(decoded, words, alphaEnc, DXT_COLOR_PLAIN);
            for (uint32_t i = 0; i < 16; ++i) {
                uint32_t p = colorMode == DXT_COLOR_PREMULTIPLIED ? ImgUnpremultiplyPixel(decoded[i]) : decoded[i];
                reinterpret_cast<uint32_t*>(argb[0])[((b / 4) * 4 + i / 4) * 16 + (b % 4) * 4 + i % 4] = p;
            }
        }
        ImgMipGenerate(image, format, dims, nullptr, 1, 2);
        ImgMipGenerate(argb, GR_FORMAT_ARGB8888, dims, nullptr, 1, 2);
        for (uint32_t b = 0; b < 2; ++b) {
            uint32_t block[16], words[4], count;
            for (uint32_t i = 0; i < 16; ++i)
                block[i] = reinterpret_cast<uint32_t*>(argb[1])[(i / 4) * 8 + b * 4 + i % 4];
            ImgDxtEncodeBlock(words, &count, block, alphaEnc, colorMode);
            EXPECT_EQ(0, std::memcmp(words, image[1] + b * 16, 16)) << format << " block " << b;
        }
        MemFree(image);
        MemFree(argb);
    }
}

TEST(ImgMipDeathTest, ChainsThatDoNotHalveAreFatal) {
    ImgLevels odd = ImgAlloc(GR_FORMAT_ARGB8888, Coord2u(6, 6), 0, nullptr);
    EXPECT_ASSERTION(ImgMipGenerate(odd, GR_FORMAT_ARGB8888, Coord2u(6, 6), nullptr, 1, 3),
                     "(prevDims.x == 1) || !(prevDims.x & 1)");
    ImgLevels square = ImgAlloc(GR_FORMAT_ARGB8888, Coord2u(4, 4), 0, nullptr);
    EXPECT_ASSERTION(ImgMipGenerate(square, GR_FORMAT_ARGB8888, Coord2u(4, 4), nullptr, 1, 4),
                     "prevDims.y > nextDims.y");
    EXPECT_ASSERTION(ImgMipGenerate(square, GR_FORMAT_R32F, Coord2u(4, 4), nullptr, 1, 1), "shrink");
    MemFree(odd);
    MemFree(square);
}

/*
 * Runs small images through ImgAdjust and compares the stored bits with values worked out by hand.
 * One group of checks builds matrices and applies them to a single ARGB 8888 texel, another
 * applies the identity across the formats, and a third watches how DXT1 blocks keep their colour
 * mode when the transform reorders their end points. The last confirms which assertion stops each
 * unsupported format. Matrices start from the identity because the builders compose onto what is
 * already there.
 */
#include "engine/gr/img/imgadj.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/rtl/mem.h"
#include "engine/gr/img/imgdxt.h"
#include "testkit/death.h"

namespace {

// Adjusts a 1x1 image, so the result shows the matrix and the clamping alone. The top byte must
// come back unchanged.
uint32_t AdjustOne(uint32_t pixel, const ImgAdjMatrix& matrix) {
    ImgLevels image = ImgAlloc(GR_FORMAT_ARGB8888, Coord2u(1, 1), 1, nullptr);
    std::memcpy(image[0], &pixel, 4);
    ImgAdjust(image, GR_FORMAT_ARGB8888, Coord2u(1, 1), 1, &matrix);
    std::memcpy(&pixel, image[0], 4);
    MemFree(image);
    return pixel;
}

}  // namespace

TEST(ImgAdj, MatricesBrightenContrastAndTurn) {
    ImgAdjMatrix m;
    ImgAdjMatrixIdentity(&m);
    ImgAdjMatrixBrightness(0.5f, 1.0f, &m);
    // Brightness 0.5 adds 128: 0x40 becomes 0xC0, 0x20 becomes 0xA0, and 0xFF clamps.
    EXPECT_EQ(0x80FFC0A0u, AdjustOne(0x80FF4020, m));
    ImgAdjMatrixIdentity(&m);
    ImgAdjMatrixBrightness(0.0f, 0.0f, &m);
    // Contrast 0 drops the input and leaves the constant 128 in each channel.
    EXPECT_EQ(0x12808080u, AdjustOne(0x1234ABFF, m));
    ImgAdjMatrixIdentity(&m);
    ImgAdjMatrixBrightness(0.0f, 2.0f, &m);
    // Each channel becomes 2x - 128: 0x40 gives 0, 0xC0 gives 256 and clamps to 0xFF, 0x80 stays.
    EXPECT_EQ(0xFF00FF80u, AdjustOne(0xFF40C080, m));
    ImgAdjMatrixIdentity(&m);
    ImgAdjMatrixScaleRgb(0.5f, 1.0f, 2.0f, &m);
    // Red 0x90 doubles to 0x120 and clamps, while blue 0x20 halves to 0x10.
    EXPECT_EQ(0xFFFF4010u, AdjustOne(0xFF904020, m));
    // No turn and full saturation and value: close to the identity.
    ImgAdjMatrixIdentity(&m);
    ImgAdjMatrixHsv(0.0f, 1.0f, 1.0f, &m);
    uint32_t same = AdjustOne(0xFF305070, m);
    for (uint32_t shift : {0u, 8u, 16u})
        EXPECT_LE(std::abs(int((same >> shift) & 0xFF) - int((0xFF305070u >> shift) & 0xFF)), 1);
    // No saturation: the grey of the channel mean.
    ImgAdjMatrixIdentity(&m);
    ImgAdjMatrixHsv(0.0f, 0.0f, 1.0f, &m);
    uint32_t grey = AdjustOne(0xFF306090, m);
    for (uint32_t shift : {0u, 8u, 16u})
        EXPECT_LE(std::abs(int((grey >> shift) & 0xFF) - 0x60), 1);
}

TEST(ImgAdj, IdentityKeepsEveryFormat) {
    ImgAdjMatrix identity;
    ImgAdjMatrixIdentity(&identity);
    for (uint32_t format = 0; format < GR_FORMATS; ++format) {
        uint32_t flags = ImgFmtClassify(format);
        // R32F and DXTN are left out along with DXTL, whose blocks are encoded afresh and so need
        // not match byte for byte.
        if (!(flags & (IMG_FMT_COLOR | IMG_FMT_LUMINANCE)) || (flags & IMG_FMT_PALETTED) || format == GR_FORMAT_R32F ||
            format == GR_FORMAT_DXTN || format == GR_FORMAT_DXTL)
            continue;
        const Coord2u dims(8, 4);
        ImgLevels image = ImgAlloc(format, dims, 1, nullptr);
        uint32_t bytes = ImgFmtCalcLevelSize(format, dims, 0);
        for (uint32_t i = 0; i < bytes; ++i)
            image[0][i] = uint8_t(i * 37 + 11);
        if (flags & IMG_FMT_COMPRESSED) {  // four-colour blocks, as adjusted blocks come out
            uint32_t step = ImgDxtBlockBytes(format), at = format == GR_FORMAT_DXT1 ? 0 : 8;
            for (uint32_t b = 0; b < bytes; b += step) {
                // The low half, c0, is 0xF81F or a little more and c1 is 0x9000, so c0 > c1 holds
                // and the identity has no reason to swap ends or touch indices.
                uint32_t ends = 0x9000F81F + b;
                std::memcpy(image[0] + b + at, &ends, 4);
            }
        }
        std::vector<uint8_t> before(image[0], image[0] + bytes);
        ImgAdjust(image, format, dims, 1, &identity);
        if (format == GR_FORMAT_RGB555)
            for (uint32_t i = 1; i < bytes; i += 2)
                before[i] &= 0x7F;
        if (format == GR_FORMAT_AL88 || format == GR_FORMAT_AL44 || format == GR_FORMAT_AL8 || format == GR_FORMAT_L8) {
            for (uint32_t i = 0; i < bytes; ++i)  // luminance weights sum to just below 1
                EXPECT_LE(std::abs(int(image[0][i]) - int(before[i])), 17) << format;
        } else {
            EXPECT_EQ(0, std::memcmp(before.data(), image[0], bytes)) << format;
        }
        MemFree(image);
    }
}

TEST(ImgAdj, BlocksKeepTheirMode) {
    // Four colours whose transformed end points meet: one colour, every index 0.
    uint8_t block[8];
    // c0 = 0x0841 exceeds c1 = 0x0821, so the block has four colours, and 0xE4 in each row uses
    // all four indices. Brightness -1 adds -256, which takes both ends to 0.
    uint32_t words[2] = {0x0841 | 0x0821u << 16, 0xE4E4E4E4};
    std::memcpy(block, words, 8);
    uint8_t* levels[2] = {block, nullptr};
    ImgAdjMatrix m;
    ImgAdjMatrixIdentity(&m);
    ImgAdjMatrixBrightness(-1.0f, 1.0f, &m);
    ImgAdjust(levels, GR_FORMAT_DXT1, Coord2u(4, 4), 1, &m);
    std::memcpy(words, block, 8);
    EXPECT_EQ(0u, words[0]);
    EXPECT_EQ(0u, words[1]);
    // Three colours and transparency: still c0 <= c1 whatever the transform, transparent texels kept.
    words[0] = 0x1000 | 0xF800u << 16;
    words[1] = 0xFFFFFF00;
    std::memcpy(block, words, 8);
    ImgAdjMatrixIdentity(&m);
    ImgAdjMatrixScaleRgb(1.0f, 1.0f, -1.0f, &m);
    // Red becomes about 230 - x. The small red of c0 ends up large and the full red of c1 clamps
    // to 0, so the ends reverse and the swap path runs.
    ImgAdjMatrixBrightnessRgb(0.0f, 0.0f, 0.9f, 1.0f, &m);
    ImgAdjust(levels, GR_FORMAT_DXT1, Coord2u(4, 4), 1, &m);
    std::memcpy(words, block, 8);
    EXPECT_LE(words[0] & 0xFFFF, words[0] >> 16);
    uint32_t pixels[16];
    ImgDxtDecodeBlock(pixels, block, DXT_ALPHA_1BIT, DXT_COLOR_PLAIN);
    for (uint32_t i = 4; i < 16; ++i)
        EXPECT_EQ(0u, pixels[i] >> 24);
    EXPECT_EQ(0xFFu, pixels[0] >> 24);
}

TEST(ImgAdjDeathTest, FormatsWithoutAnOperationAreFatal) {
    ImgAdjMatrix m;
    ImgAdjMatrixIdentity(&m);
    uint8_t pixels[64] = {};
    uint8_t* levels[2] = {pixels, nullptr};
    // The expected text is the asserted expression itself, so rewording an assertion in ImgAdjust
    // breaks this test. P8 has to pass the first check to reach the second.
    EXPECT_ASSERTION(ImgAdjust(levels, GR_FORMAT_A8, Coord2u(4, 4), 1, &m),
                     "ImgFmtClassify(format) & (IMG_FMT_COLOR | IMG_FMT_LUMINANCE)");
    EXPECT_ASSERTION(ImgAdjust(levels, GR_FORMAT_R32F, Coord2u(4, 4), 1, &m), "adj");
    EXPECT_ASSERTION(ImgAdjust(levels, GR_FORMAT_P8, Coord2u(4, 4), 1, &m), "!(ImgFmtClassify(format) & IMG_FMT_PALETTED)");
}

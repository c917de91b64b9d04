/*
 * Pins the format table, pixel conversion, level arithmetic and 8-bit precision helpers with
 * literal expected values. The first test walks the whole table for rules that must hold between a
 * format's flags, masks and block size; the others run small case tables whose rows sit at
 * rounding or clamping edges. A failed expectation in a loop prints the format or dims, as the
 * loop index is otherwise not visible. The last test checks the assertion texts, so rewording an
 * assertion needs a change here too.
 */
#include "engine/gr/img/imgfmt.h"

#include <gtest/gtest.h>

#include "engine/gr/img/imgprec.h"
#include "testkit/death.h"

TEST(ImgFmt, TableKeepsItsInvariants) {
    for (uint32_t format = 0; format < GR_FORMATS; ++format) {
        uint32_t flags = ImgFmtClassify(format);
        // A format with alpha must carry exactly one of the two depth flags, not both and not
        // neither.
        if (flags & IMG_FMT_ALPHA) {
            EXPECT_EQ(1, !!(flags & IMG_FMT_ALPHA_1BIT) + !!(flags & IMG_FMT_ALPHA_FULL)) << format;
        }
        Coord2u block = ImgFmtGetBlockSize(format);
        EXPECT_EQ((flags & IMG_FMT_COMPRESSED) ? 4u : 1u, block.x) << format;
        if (flags & (IMG_FMT_PACKED_COLOR | IMG_FMT_PACKED_LUMINANCE)) {
            ImgChannelMasks masks;
            ImgFmtGetMasks(format, &masks);
            uint32_t all = 0;
            for (uint32_t mask : masks.mask)
                all |= mask;
            // No mask may reach past the pixel: RGB 565 has 0xFFFF, below 1 << 16. The sums are
            // made in 64 bits because the bound for 32-bit pixels, 2 to the power 32, does not fit
            // in 32.
            EXPECT_LT(all, format == GR_FORMAT_ARGB8888 || format == GR_FORMAT_XRGB8888
                               ? 0xFFFFFFFFu + uint64_t(1)
                               : uint64_t(1) << ImgFmtGetBitCount(format))
                << format;
        }
    }
    EXPECT_STREQ(L"DXTN", ImgFmtGetName(GR_FORMAT_DXTN));
    EXPECT_STREQ(L"AL 8", ImgFmtGetName(GR_FORMAT_AL8));
}

TEST(ImgFmt, MasksAndTheirReverse) {
    ImgChannelMasks masks;
    ImgFmtGetMasks(GR_FORMAT_RGB565, &masks);
    EXPECT_EQ(0x1Fu, masks.mask[0]);
    EXPECT_EQ(0x7E0u, masks.mask[1]);
    EXPECT_EQ(0xF800u, masks.mask[2]);
    EXPECT_EQ(0u, masks.mask[3]);
    ImgFmtGetMasks(GR_FORMAT_VU88, &masks);
    EXPECT_EQ(0xFF00u, masks.mask[1]);
    EXPECT_EQ(0xFFu, masks.mask[2]);
    ImgFmtGetMasks(GR_FORMAT_R32F, &masks);
    EXPECT_EQ(0u, masks.mask[0] | masks.mask[1] | masks.mask[2] | masks.mask[3]);

    // RGB 888 shares the masks of the first case, so that case also pins that the earlier enum
    // value wins. The last two have no match: the RGB 555 masks asked for as luminance, and
    // two-bit channels that no format has.
    struct {
        ImgChannelMasks masks;
        bool luminance;
        uint32_t format;
    } cases[] = {
        {{{0xFF, 0xFF00, 0xFF0000, 0}}, false, GR_FORMAT_XRGB8888},
        {{{0xFF, 0xFF00, 0xFF0000, 0xFF000000}}, false, GR_FORMAT_ARGB8888},
        {{{0, 0, 0xFF, 0xFF}}, true, GR_FORMAT_AL8},
        {{{0, 0, 0xFF, 0}}, true, GR_FORMAT_L8},
        {{{0, 0, 0, 0xFF}}, false, GR_FORMAT_A8},
        {{{0x1F, 0x3E0, 0x7C00, 0x8000}}, false, GR_FORMAT_ARGB1555},
        {{{0x1F, 0x3E0, 0x7C00, 0}}, true, GR_FORMATS},
        {{{0x3, 0xC, 0x30, 0}}, false, GR_FORMATS},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.format, ImgFmtFromMasks(c.masks, c.luminance));
}

// Covers the rules for absent channels and for crossing classes. 0xFF30C090 to L 8 takes the plain
// mean (0x30 + 0xC0 + 0x90) / 3 = 0x80; 0x7F0000FF to AL 88 gives 255 / 3 = 0x55 with alpha 0x7F
// on top. A source without alpha comes out opaque, and A 8 comes out white.
TEST(ImgFmt, ConvertPixelNarrowsWidensAndBridgesLuminance) {
    struct {
        uint32_t dest, source, value, expected;
    } cases[] = {
        {GR_FORMAT_RGB565, GR_FORMAT_ARGB8888, 0x80402010, (EQ_DN(5, 8, 0x40) << 11) | (EQ_DN(6, 8, 0x20) << 5) | EQ_DN(5, 8, 0x10)},
        {GR_FORMAT_ARGB1555, GR_FORMAT_ARGB8888, 0x80402010, 0x8000 | (EQ_DN(5, 8, 0x40) << 10) | (EQ_DN(5, 8, 0x20) << 5) | EQ_DN(5, 8, 0x10)},
        {GR_FORMAT_L8, GR_FORMAT_ARGB8888, 0xFF30C090, 0x80},
        {GR_FORMAT_ARGB8888, GR_FORMAT_L8, 0x80, 0xFF808080},
        {GR_FORMAT_ARGB8888, GR_FORMAT_AL8, 0x80, 0x80808080},
        {GR_FORMAT_ARGB8888, GR_FORMAT_XRGB8888, 0x00123456, 0xFF123456},
        {GR_FORMAT_ARGB8888, GR_FORMAT_RGB888, 0x123456, 0xFF123456},
        {GR_FORMAT_ARGB8888, GR_FORMAT_RGB565, 0xFFFF, 0xFFFFFFFF},
        {GR_FORMAT_ARGB8888, GR_FORMAT_A8, 0x40, 0x40FFFFFF},
        {GR_FORMAT_ARGB4444, GR_FORMAT_ARGB8888, 0xFFFFFFFF, 0xFFFF},
        {GR_FORMAT_AL88, GR_FORMAT_ARGB8888, 0x7F0000FF, 0x7F55},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ImgFmtConvertPixel(c.dest, c.source, c.value)) << c.dest << " " << c.source;
}

// The pairs sit on both sides of the rounding point: 5 counts as 4 and has 3 levels, 6 counts as 8
// and has 4. 65535 rounds up to 65536 and has 17.
TEST(ImgFmt, LevelCountRoundsTheLongerSide) {
    struct {
        uint32_t x, y, levels;
    } cases[] = {{1, 1, 1},     {2, 1, 2},     {3, 1, 3},     {4, 4, 3},     {5, 5, 3},      {6, 1, 4},
                 {7, 7, 4},     {95, 1, 7},    {96, 1, 8},    {100, 20, 8},  {256, 256, 9},  {256, 64, 9},
                 {384, 384, 10}, {1024, 512, 11}, {65535, 1, 17}};
    for (const auto& c : cases)
        EXPECT_EQ(c.levels, ImgCalcLevelCount(Coord2u(c.x, c.y))) << c.x << "x" << c.y;
}

// A block level is never smaller than one block: DXT1 at 256x256, level 8, is 1x1 and still takes
// 8 bytes. Plain formats have no row padding: 5x3 in RGB 888 is 15 * 3 = 45 bytes.
TEST(ImgFmt, LevelSizeCoversWholeBlocks) {
    struct {
        uint32_t format, x, y, level, bytes;
    } cases[] = {
        {GR_FORMAT_DXT1, 1, 1, 0, 8},      {GR_FORMAT_DXTA, 2, 2, 0, 8},     {GR_FORMAT_DXT5, 2, 2, 0, 16},
        {GR_FORMAT_DXTN, 1, 1, 0, 16},     {GR_FORMAT_DXT1, 6, 6, 0, 32},    {GR_FORMAT_DXT1, 256, 256, 8, 8},
        {GR_FORMAT_DXT5, 256, 256, 7, 16}, {GR_FORMAT_RGB888, 5, 3, 0, 45},  {GR_FORMAT_ARGB8888, 10, 3, 1, 20},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bytes, ImgFmtCalcLevelSize(c.format, Coord2u(c.x, c.y), c.level)) << c.format;
    // The largest sides a file can give stay exact in 64 bits.
    EXPECT_EQ(uint64_t(65536) * 65536, ImgCalcLevelSize64(8, Coord2u(4, 4), Coord2u(65535, 65535), 0));
}

TEST(ImgFmt, PrecisionTableRoundTripsEveryWidth) {
    ImgPrecTableCheck();
    // These values match repeating the top bits below the low ones: 4 becomes 32 + 1 = 33. They
    // are not the rounded quotient, since 3 * 255 / 31 is about 24.7 and yet 24 is expected.
    const uint32_t five[] = {0, 8, 16, 24, 33, 41};
    for (uint32_t a = 0; a < 6; ++a)
        EXPECT_EQ(five[a], ImgPrec5To8(a));
    EXPECT_EQ(255u, ImgPrec5To8(31));
    // Widening and then narrowing must return each value, or a picture taken through ARGB 8888 and
    // back would drift.
    for (uint32_t a = 0; a < 32; ++a)
        EXPECT_EQ(a, ImgPrec8To5(ImgPrec5To8(a)));
    for (uint32_t a = 0; a < 64; ++a)
        EXPECT_EQ(a, ImgPrec8To6(ImgPrec6To8(a)));
    for (uint32_t a = 0; a < 16; ++a)
        EXPECT_EQ(a, ImgPrec8To4(ImgPrec4To8(a)));
    // Narrowing picks the nearest widened value, with a tie going up: 4 lies halfway between 0 and
    // 8, the widened 0 and 1, and gives 1. The pairs 250 and 251 fix the step to the top value.
    EXPECT_EQ(1u, ImgPrec8To5(4));
    EXPECT_EQ(30u, ImgPrec8To5(250));
    EXPECT_EQ(31u, ImgPrec8To5(251));
    EXPECT_EQ(1u, ImgPrec8To4(24));
    EXPECT_EQ(15u, ImgPrec8To4(247));
    EXPECT_EQ(63u, ImgPrec8To6(253));
}

// GR_FORMATS is the first value past the table, and one zero side is fatal even when the longer
// side is valid.
TEST(ImgFmtDeathTest, BadArgumentsAreFatal) {
    EXPECT_ASSERTION(ImgFmtClassify(GR_FORMATS), "format < GR_FORMATS");
    EXPECT_ASSERTION(ImgFmtConvertPixel(GR_FORMAT_DXT1, GR_FORMAT_ARGB8888, 0),
                     "s_flags[destFormat] & (IMG_FMT_PACKED_COLOR | IMG_FMT_PACKED_LUMINANCE)");
    EXPECT_ASSERTION(ImgCalcLevelCount(Coord2u(0, 4)), "dims.x");
}

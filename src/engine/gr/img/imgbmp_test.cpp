/*
 * Checks the BMP reader and writers against ImageMagick and against fixed byte layouts. One small
 * picture, in a varied or a long-run form, goes through ImageMagick into files decoded here, and
 * through the writers here into files ImageMagick decodes; both sides are compared as RGBA bytes.
 * Further cases pin header offsets, RLE8 commands and refusals, and the last test feeds altered
 * sample files to the reader and decoder.
 */
#include "engine/gr/img/imgbmp.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/rtl/mem.h"
#include "engine/gr/img/imgint.h"
#include "engine/gr/img/imgref_test.h"

namespace {

// A width of 11 makes BMP row padding matter: 33 bytes of 24-bit pixels become 36 in the file, and
// 11 palette indices become 12.
const Coord2u s_dims(11, 6);

std::string Decoded(const std::string& file) { return TestImgDecodedRgba(file, ImgBmpRead, ImgBmpDecode); }

// With `runs` the colour changes after seven pixels, regardless of row ends, and cycles through
// three values: pixel 20 gets 0xFF80A0C0 and pixel 21 is back at 0xFF000000.
std::string Rgba(bool runs) {
    std::vector<uint32_t> picture = TestImgPicture(s_dims, 6, false);
    if (runs)  // few colours in long runs, for RLE8
        for (size_t i = 0; i < picture.size(); ++i)
            picture[i] = 0xFF000000 | ((i / 7) % 3) * 0x405060;
    return TestImgToRgba(picture.data(), picture.size());
}

}  // namespace

TEST(ImgBmp, ReadsImageMagickFiles) {
    struct {
        const char* options;
        int slack;
    } cases[] = {
        {"bmp3:-", 0},
        {"-define bmp:subtype=RGB555 bmp:-", 1},
        {"-define bmp:subtype=RGB565 bmp:-", 1},
        {"-type Palette -compress RLE bmp3:-", 0},
        {"-type Palette bmp3:-", 0},
        {"-type TrueColorAlpha -alpha off bmp:-", 0},
    };
    for (bool runs : {false, true}) {
        std::string rgba = Rgba(runs);
        for (const auto& c : cases) {
            // Three colours make ImageMagick write a 2-bit file, which is not read here.
            if (runs && !std::strcmp(c.options, "-type Palette bmp3:-"))
                continue;
            std::string file =
                TestImgRun({"imagemagick"}, std::string("convert -size 11x6 -depth 8 rgba:- ") + c.options, rgba);
            std::string ours = Decoded(file);
            EXPECT_LE(TestImgMaxDiff(TestImgMagickRgba(file, "bmp"), ours), c.slack) << c.options << " " << runs;
        }
    }
}

TEST(ImgBmp, WrittenFilesReadBackInImageMagick) {
    std::vector<uint32_t> pixels = TestImgFromRgba(Rgba(false));
    for (uint32_t format : {GR_FORMAT_RGB888, GR_FORMAT_RGB555, GR_FORMAT_XRGB8888, GR_FORMAT_RGB565, GR_FORMAT_P8}) {
        for (bool rle : {false, true}) {
            uint32_t* palette = nullptr;
            ImgLevels image = ImgAlloc(format, s_dims, 1, &palette);
            uint32_t bytes = ImgFmtGetBitCount(format) / 8;
            // Rows lie in memory without padding, and the copy takes the low `bytes` bytes of `v`,
            // which relies on a little-endian host. Palette indices come in runs of five, so RLE8
            // is worth using.
            for (size_t i = 0; i < pixels.size(); ++i) {
                uint32_t v = format == GR_FORMAT_P8 ? uint32_t((i / 5) % 7) : ImgFmtConvertPixel(format, GR_FORMAT_ARGB8888, pixels[i]);
                std::memcpy(image[0] + i * bytes, &v, bytes);
            }
            // `palette` stays null for the unpaletted formats, which ends the loop at once. From
            // entry 8 on the product spills over 24 bits, but only into the alpha byte, which is
            // already 255.
            for (uint32_t i = 0; palette && i < 256; ++i)
                palette[i] = 0xFF000000 | i * 0x203040;
            TArray<uint8_t> out(0x10000);
            ASSERT_TRUE(rle ? ImgBmpWriteRle(image, palette, format, s_dims, 1, &out)
                            : ImgBmpWrite(image, palette, format, s_dims, 1, &out));
            std::string file = TestImgBytes(out.Ptr(), out.Count());
            std::string ours = TestImgLevelToRgba(format, image[0], palette, s_dims);
            int slack = format == GR_FORMAT_RGB555 || format == GR_FORMAT_RGB565 ? 1 : 0;
            EXPECT_LE(TestImgMaxDiff(ours, TestImgMagickRgba(file, "bmp")), slack) << format << " " << rle;
            // No slack here, unlike the comparison with ImageMagick: reading a written file back
            // must give exactly the pixels that were stored, in the 16-bit formats too.
            EXPECT_EQ(ours, Decoded(file)) << format << " " << rle;
            // Offset 30 is the header's compression field: 1 for RLE8, 0 for raw rows.
            if (format == GR_FORMAT_P8) {
                EXPECT_EQ(rle ? 1u : 0u, IImgLoad32(out.Ptr() + 30));
            }
            MemFree(image);
        }
    }
}

TEST(ImgBmp, LayoutAndRunLengthCases) {
    ImgLevels one = ImgAlloc(GR_FORMAT_RGB888, Coord2u(1, 1), 1, nullptr);
    std::memset(one[0], 7, 3);
    TArray<uint8_t> out(0x10000);
    ASSERT_TRUE(ImgBmpWrite(one, nullptr, GR_FORMAT_RGB888, Coord2u(1, 1), 1, &out));
    // The 54 bytes of headers are padded to 56, and the single three-byte row to 4, which makes
    // 60.
    EXPECT_EQ(60u, out.Count());
    EXPECT_EQ(56u, IImgLoad32(out.Ptr() + 10));
    TArray<uint8_t> rle(0x10000);
    ASSERT_TRUE(ImgBmpWriteRle(one, nullptr, GR_FORMAT_RGB888, Coord2u(1, 1), 1, &rle));
    EXPECT_EQ(0, std::memcmp(out.Ptr(), rle.Ptr(), 60));
    MemFree(one);

    uint32_t* palette;
    ImgLevels wide = ImgAlloc(GR_FORMAT_P8, Coord2u(300, 2), 1, &palette);
    std::memset(wide[0], 9, 600);
    std::memset(palette, 0, 1024);
    // The writers append, so the array is emptied first; otherwise the offsets below would point
    // into the previous file.
    out.SetCount(0);
    ASSERT_TRUE(ImgBmpWriteRle(wide, palette, GR_FORMAT_P8, Coord2u(300, 2), 1, &out));
    // 14 + 40 bytes of headers and 256 four-byte palette entries put the pixels at 1078.
    EXPECT_EQ(1078u, IImgLoad32(out.Ptr() + 10));
    // A run holds at most 255 pixels, so a row of 300 is coded as 255 + 45. The first row closes
    // with end-of-line (0, 0), the last one directly with end-of-bitmap (0, 1).
    const uint8_t commands[] = {255, 9, 45, 9, 0, 0, 255, 9, 45, 9, 0, 1};
    ASSERT_EQ(1078u + sizeof(commands), out.Count());
    EXPECT_EQ(0, std::memcmp(out.Ptr() + 1078, commands, sizeof(commands)));
    EXPECT_FALSE(ImgBmpWrite(wide, palette, GR_FORMAT_ARGB8888, Coord2u(300, 2), 1, &out));
    MemFree(wide);

    // Deltas skip pixels to 0; data that stops early leaves 255.
    uint8_t image[4 * 3];
    // Two 5s start the bottom row, the delta moves one right and one up from x = 2 to x = 3 of the
    // middle row, and one 6 goes there. The two pixels passed below and the three passed in the
    // middle row become 0; the top row is never reached.
    const uint8_t delta[] = {2, 5, 0, 2, 1, 1, 1, 6};
    ImgBmpDecodeRle8(image, delta, delta + sizeof(delta), Coord2u(4, 3));
    const uint8_t expected[] = {255, 255, 255, 255, 0, 0, 0, 6, 5, 5, 0, 0};
    EXPECT_EQ(0, std::memcmp(image, expected, sizeof(image)));

    // One byte more than bfSize is refused.
    out.SetCount(0);
    ImgLevels small = ImgAlloc(GR_FORMAT_RGB888, Coord2u(2, 2), 1, nullptr);
    ImgBmpWrite(small, nullptr, GR_FORMAT_RGB888, Coord2u(2, 2), 1, &out);
    out.Add(0);
    uint32_t format, levels;
    Coord2u dims;
    EXPECT_FALSE(ImgBmpRead(out.Ptr(), out.Count(), &format, &dims, &levels));
    out.SetCount(out.Count() - 1);
    EXPECT_TRUE(ImgBmpRead(out.Ptr(), out.Count(), &format, &dims, &levels));
    // Offset 22 is the height; a negative one marks rows stored from the top down, which the
    // reader refuses.
    IImgStore32(out.Ptr() + 22, uint32_t(-2));  // top-down
    EXPECT_FALSE(ImgBmpRead(out.Ptr(), out.Count(), &format, &dims, &levels));
    MemFree(small);
}

TEST(ImgBmp, FuzzedFilesNeverCrash) {
    std::vector<std::string> samples;
    // The two samples differ in kind, one run-length coded and one with 16-bit channel masks, so
    // that altered files can reach both ways of decoding.
    samples.push_back(TestImgRun({"imagemagick"},
                                 "convert -size 11x6 -depth 8 rgba:- -type Palette -compress RLE bmp3:-", Rgba(true)));
    samples.push_back(TestImgRun({"imagemagick"}, "convert -size 11x6 -depth 8 rgba:- -define bmp:subtype=RGB565 bmp:-",
                                 Rgba(false)));
    TestImgFuzzReader(samples, 0xB3F, 18000, ImgBmpRead, ImgBmpDecode);
}

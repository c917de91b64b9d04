/*
 * Tests the TGA reader and writer against other programs and against headers built by hand. Files
 * made by ImageMagick and Pillow are decoded here and by ImageMagick, and the pixels must agree.
 * Files written here go the other way and are also read back by the reader itself. Small cases
 * then pin exact sizes, header bytes and palette entries, and a last test feeds altered files to
 * the reader and decoder. The comparisons pass pictures around as strings of RGBA bytes.
 */
#include "engine/gr/img/imgtga.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/rtl/mem.h"
#include "engine/gr/img/imgref_test.h"
#include "testkit/linux.h"

namespace {

const Coord2u s_dims(13, 7);

// Pixels 30 to 49 straddle rows 2 and 3 of the 13-pixel-wide picture, so the bottom-up writer
// meets them as stretches of 11 and 9.
std::string PictureRgba(bool alpha) {
    std::vector<uint32_t> picture = TestImgPicture(s_dims, 4, alpha);
    for (uint32_t i = 0; i < 20; ++i)  // a run for the encoders
        picture[30 + i] = picture[30];
    return TestImgToRgba(picture.data(), picture.size());
}

// Recognises and decodes with the library's own pair of functions, giving RGBA bytes that compare
// directly with ImageMagick's.
std::string Decoded(const std::string& file) { return TestImgDecodedRgba(file, ImgTgaRead, ImgTgaDecode); }

}  // namespace

// Raw and run-length files in all four corner orientations, from ImageMagick and Pillow.
TEST(ImgTga, ReadsFilesOfOtherWriters) {
    std::string rgba = PictureRgba(true);
    for (const char* orient : {"TopLeft", "BottomLeft", "TopRight", "BottomRight"}) {
        for (const char* compress : {"None", "RLE"}) {
            std::string file = TestImgRun({"imagemagick"},
                                          std::string("convert -size 13x7 -depth 8 rgba:- -orient ") + orient +
                                              " -compress " + compress + " tga:-",
                                          rgba);
            // The expected pixels come from ImageMagick reading the same file, not from the source
            // picture, so any change made while writing it does not count as a failure.
            EXPECT_EQ(TestImgMagickRgba(file, "tga"), Decoded(file)) << orient << " " << compress;
        }
    }
    // Grey and colour-mapped files from Pillow.
    std::string script =
        "import sys, io\nfrom PIL import Image\nim = Image.frombytes('RGBA', (13, 7), sys.stdin.buffer.read())\n"
        "out = io.BytesIO()\nim.convert(sys.argv[1]).save(out, 'TGA', compression=sys.argv[2])\n"
        "sys.stdout.buffer.write(out.getvalue())\n";
    // The modes give grey, colour-mapped and true-colour files, each raw and run-length encoded.
    for (const char* mode : {"L", "P", "RGB"}) {
        for (const char* compression : {"none", "tga_rle"}) {
            std::string file = TestImgRun({"python3", "python3-pil"},
                                          "python3 -c " + LinuxQuote(script) + " " + mode + " " + compression, rgba);
            EXPECT_EQ(TestImgMagickRgba(file, "tga"), Decoded(file)) << mode << " " << compression;
        }
    }
}

TEST(ImgTga, WrittenFilesReadBackInImageMagick) {
    std::string rgba = PictureRgba(true);
    std::vector<uint32_t> pixels = TestImgFromRgba(rgba);
    struct {
        uint32_t format;
        bool encoded;
    } cases[] = {{GR_FORMAT_ARGB8888, true}, {GR_FORMAT_RGB888, true}, {GR_FORMAT_ARGB1555, true},
                 {GR_FORMAT_RGB555, true},   {GR_FORMAT_L8, true},     {GR_FORMAT_P8, true}};
    for (const auto& c : cases) {
        uint32_t* palette = nullptr;
        ImgLevels image = ImgAlloc(c.format, s_dims, 1, &palette);
        uint32_t bytes = ImgFmtGetBitCount(c.format) / 8;
        for (size_t i = 0; i < pixels.size(); ++i) {
            // For P 8 the pixel is an index, 0 to 90 over the 91 pixels; the other formats get the
            // picture converted to their own layout.
            uint32_t v = c.format == GR_FORMAT_P8 ? uint32_t(i % 256) : ImgFmtConvertPixel(c.format, GR_FORMAT_ARGB8888, pixels[i]);
            std::memcpy(image[0] + i * bytes, &v, bytes);
        }
        // The channels of an entry differ, so swapped ones would show: entry 2 is 0xFF020406.
        for (uint32_t i = 0; palette && i < 256; ++i)
            palette[i] = 0xFF000000 | i * 0x010203;
        TArray<uint8_t> out(0x10000);
        ASSERT_TRUE(ImgTgaWrite(image, palette, c.format, s_dims, 1, &out));
        std::string file = TestImgBytes(out.Ptr(), out.Count());
        // Expected pixels are taken from the level after conversion, so precision lost in going to
        // 5 bits is not blamed on the file.
        std::string ours = TestImgLevelToRgba(c.format, image[0], palette, s_dims);
        // ImageMagick widens 5-bit channels by rounding where we replicate bits: at most 1 apart.
        int slack = c.format == GR_FORMAT_ARGB1555 || c.format == GR_FORMAT_RGB555 ? 1 : 0;
        EXPECT_LE(TestImgMaxDiff(ours, TestImgMagickRgba(file, "tga")), slack) << c.format;
        EXPECT_EQ(ours, Decoded(file)) << c.format;
        MemFree(image);
    }
}

TEST(ImgTga, EncodingAndHeaderCases) {
    // One colour in 4x4: a single run packet of 16.
    ImgLevels image = ImgAlloc(GR_FORMAT_ARGB8888, Coord2u(4, 4), 1, nullptr);
    for (uint32_t i = 0; i < 16; ++i)
        reinterpret_cast<uint32_t*>(image[0])[i] = 0x80402010;
    TArray<uint8_t> out(0x10000);
    ASSERT_TRUE(ImgTgaWrite(image, nullptr, GR_FORMAT_ARGB8888, Coord2u(4, 4), 1, &out));
    // Type 2 plus the run-length bit 8.
    EXPECT_EQ(10, out[2]);
    EXPECT_EQ(0x8F, out[18]);
    // Header, one packet of a header byte and a 4-byte pixel, footer: 49 bytes.
    EXPECT_EQ(18u + 5 + 26, out.Count());
    // All different: stored raw.
    for (uint32_t i = 0; i < 16; ++i)
        reinterpret_cast<uint32_t*>(image[0])[i] = i;
    // The writer appends, so the array is emptied before each case.
    out.SetCount(0);
    ASSERT_TRUE(ImgTgaWrite(image, nullptr, GR_FORMAT_ARGB8888, Coord2u(4, 4), 1, &out));
    EXPECT_EQ(2, out[2]);
    // One literal packet would take 65 bytes against 64 raw, so the raw form is kept.
    EXPECT_EQ(18u + 64 + 26, out.Count());
    out.SetCount(0);
    EXPECT_FALSE(ImgTgaWrite(image, nullptr, GR_FORMAT_RGB565, Coord2u(4, 4), 1, &out));
    EXPECT_FALSE(ImgTgaWrite(image, nullptr, GR_FORMAT_ARGB8888, Coord2u(4, 4), 2, &out));
    // A refused image must leave the output untouched.
    EXPECT_EQ(0u, out.Count());
    MemFree(image);

    // A colour map of 5 entries from entry 10; the others opaque black.
    std::string file(18, '\0');
    // Byte 1 announces a colour map; bytes 3, 5 and 7 give its first entry, length and depth,
    // bytes 12 and 14 the size in pixels, and byte 16 the pixel depth.
    file[1] = 1;
    file[2] = 1;
    file[3] = 10;
    file[5] = 5;
    file[7] = 24;
    file[12] = 2;
    file[14] = 1;
    file[16] = 8;
    // Entries are stored blue, green, red. The fifth, bytes 4, 4 and 104, becomes 0xFF680404 at
    // index 10 + 4 = 14.
    for (int i = 0; i < 5; ++i)
        file += std::string{char(i), char(i), char(100 + i)};
    // Two pixels, using the first and last entries of the map.
    file += std::string{char(10), char(14)};
    TestImgDecoded d;
    ASSERT_TRUE(TestImgDecode(file, ImgTgaRead, ImgTgaDecode, &d));
    EXPECT_EQ(GR_FORMAT_P8, d.format);
    EXPECT_EQ(0xFF640000u, d.palette[10]);
    EXPECT_EQ(0xFF680404u, d.palette[14]);
    EXPECT_EQ(0xFF000000u, d.palette[9]);
    EXPECT_EQ(0xFF000000u, d.palette[15]);

    // Attribute bits choose the 16-bit format; two of them on 24 bits are refused.
    std::string truecolor(18, '\0');
    truecolor[2] = 2;
    truecolor[12] = 1;
    truecolor[14] = 1;
    truecolor[16] = 16;
    // 18 + 2 bytes is exactly the minimum for one 16-bit pixel.
    truecolor += std::string(2, '\0');
    uint32_t format, levels;
    Coord2u dims;
    truecolor[17] = 1;
    ASSERT_TRUE(ImgTgaRead(truecolor.data(), truecolor.size(), &format, &dims, &levels));
    EXPECT_EQ(GR_FORMAT_ARGB1555, format);
    truecolor[17] = 0;
    ASSERT_TRUE(ImgTgaRead(truecolor.data(), truecolor.size(), &format, &dims, &levels));
    EXPECT_EQ(GR_FORMAT_RGB555, format);
    truecolor[16] = 24;
    truecolor[17] = 2;
    // The third pixel byte makes the file long enough for 24 bits, so only the attribute count can
    // cause the refusal.
    truecolor += '\0';
    EXPECT_FALSE(ImgTgaRead(truecolor.data(), truecolor.size(), &format, &dims, &levels));
}

TEST(ImgTga, FuzzedFilesNeverCrash) {
    // One sample is run-length encoded and one is raw, so altered files start from both decoding
    // paths.
    std::vector<std::string> samples;
    std::string rgba = PictureRgba(true);
    samples.push_back(TestImgRun({"imagemagick"}, "convert -size 13x7 -depth 8 rgba:- -compress RLE tga:-", rgba));
    samples.push_back(
        TestImgRun({"imagemagick"}, "convert -size 13x7 -depth 8 rgba:- -type Palette -compress None tga:-", rgba));
    TestImgFuzzReader(samples, 0x76A, 8000, ImgTgaRead, ImgTgaDecode);
}

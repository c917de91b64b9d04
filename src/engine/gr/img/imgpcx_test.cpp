/*
 * Checks the PCX and DCX code against other programs as well as against itself. Files made by
 * Pillow and ImageMagick are decoded here and compared with ImageMagick's own reading of them, and
 * files written here are read back both ways. Pictures pass between the steps as raw RGBA strings,
 * so images of different formats can be compared byte for byte. Further tests alter single header
 * or table fields to show that the readers refuse them, and the last one feeds mutated samples
 * through recognition, decoding and conversion.
 */
#include "engine/gr/img/imgpcx.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/rtl/mem.h"
#include "engine/gr/img/imgint.h"
#include "engine/gr/img/imgref_test.h"
#include "testkit/fuzz.h"
#include "testkit/linux.h"

namespace {

// The first third of the pixels share one grey. For 10x5 that is 16 pixels: the whole first line
// and 6 pixels of the second, so runs both fill a line and stop inside one.
std::string Rgba(const Coord2u& dims, uint32_t seed) {
    std::vector<uint32_t> picture = TestImgPicture(dims, seed, false);
    for (size_t i = 0; i < picture.size() / 3; ++i)
        picture[i] = 0xFFC8C8C8;  // runs, and bytes of 192 and more
    return TestImgToRgba(picture.data(), picture.size());
}

// Turns a decoded level into RGBA at that level's own size, the form in which ImageMagick's output
// arrives.
std::string DecodedLevel(const TestImgDecoded& d, uint32_t level) {
    return TestImgLevelToRgba(d.format, d.image[level], d.palette, ImgCalcLevelDims(d.dims, level));
}

// Takes the mode, width and height as arguments, reads raw RGBA from standard input and writes the
// PCX file to standard output.
const char s_pillowPcx[] =
    "import sys, io\nfrom PIL import Image\nim = Image.frombytes('RGBA', (int(sys.argv[2]), int(sys.argv[3])), "
    "sys.stdin.buffer.read()).convert(sys.argv[1])\nout = io.BytesIO()\nim.save(out, 'PCX')\n"
    "sys.stdout.buffer.write(out.getvalue())\n";

}  // namespace

TEST(ImgPcx, ReadsFilesOfOtherWriters) {
    // Both writers pad odd lines to an even length, which is refused here: an even width.
    const Coord2u dims(10, 5);
    std::string rgba = Rgba(dims, 1);
    for (const char* mode : {"RGB", "P", "L"}) {
        std::string file = TestImgRun({"python3", "python3-pil"},
                                      "python3 -c " + LinuxQuote(s_pillowPcx) + " " + mode + " 10 5", rgba);
        TestImgDecoded d;
        ASSERT_TRUE(TestImgDecode(file, ImgPcxRead, ImgPcxDecode, &d)) << mode;
        // The expected pixels come from the file rather than from `rgba`, because converting to a
        // palette or to grey has already changed the colours.
        EXPECT_EQ(TestImgMagickRgba(file, "pcx"), DecodedLevel(d, 0)) << mode;
    }
    // Alpha is switched off because the reader accepts only one or three planes.
    std::string file = TestImgRun({"imagemagick"}, "convert -size 10x5 -depth 8 rgba:- -alpha off pcx:-", rgba);
    TestImgDecoded d;
    ASSERT_TRUE(TestImgDecode(file, ImgPcxRead, ImgPcxDecode, &d));
    EXPECT_EQ(TestImgMagickRgba(file, "pcx"), DecodedLevel(d, 0));
}

TEST(ImgPcx, DcxPagesAreAMipChain) {
    // Three pages from ImageMagick, each half the one before.
    std::string a = Rgba(Coord2u(16, 8), 1), b = Rgba(Coord2u(8, 4), 2), c = Rgba(Coord2u(4, 2), 3);
    // The three pictures arrive joined on standard input and are cut apart by size: 16x8 takes 512
    // bytes, 8x4 takes 128 and 4x2 the last 32.
    std::string command = "cat > a && head -c " + std::to_string(a.size()) + " a > p0 && tail -c +" +
                          std::to_string(a.size() + 1) + " a | head -c " + std::to_string(b.size()) + " > p1 && tail -c " +
                          std::to_string(c.size()) + " a > p2 && convert -depth 8 -size 16x8 rgba:p0 -size 8x4 rgba:p1 "
                          "-size 4x2 rgba:p2 -alpha off dcx:- ";
    std::string file = TestImgRun({"coreutils", "imagemagick"}, command, a + b + c);
    TestImgDecoded d;
    ASSERT_TRUE(TestImgDecode(file, ImgDcxRead, ImgDcxDecode, &d));
    EXPECT_EQ(3u, d.levels);
    EXPECT_EQ(Coord2u(16, 8), d.dims);
    // ImageMagick writes the pages one after another, so the expected string is the levels joined
    // in order.
    std::string pages = TestImgRun({"imagemagick"}, "convert dcx:- -depth 8 rgba:-", file);
    EXPECT_EQ(pages, DecodedLevel(d, 0) + DecodedLevel(d, 1) + DecodedLevel(d, 2));

    // Our own DCX: a page of the wrong size is refused.
    TArray<uint8_t> out(0x10000);
    ASSERT_TRUE(ImgDcxWrite(d.image, d.palette, d.format, d.dims, 3, &out));
    TestImgDecoded back;
    ASSERT_TRUE(TestImgDecode(TestImgBytes(out.Ptr(), out.Count()), ImgDcxRead, ImgDcxDecode, &back));
    EXPECT_EQ(DecodedLevel(d, 2), DecodedLevel(back, 2));
    std::string broken = TestImgBytes(out.Ptr(), out.Count());
    // The second table entry, at 4 + 4 * 1 = 8, gives the start of the second page.
    uint32_t page1 = IImgLoad32(out.Ptr() + 8);
    // The maximum x goes from 7 to 8 and the bytes per line follow, so the page's own header stays
    // valid. Only the comparison with the expected level width of 8 can refuse it.
    broken[page1 + 8] = 8;  // second page 9 pixels wide
    broken[page1 + 66] = 9;
    uint32_t format, levels;
    Coord2u dims;
    EXPECT_FALSE(ImgDcxRead(broken.data(), broken.size(), &format, &dims, &levels));
    // The level count is refused before any level is touched, so an image with three levels is
    // enough here.
    EXPECT_FALSE(ImgDcxWrite(d.image, d.palette, d.format, d.dims, 1025, &out));
}

// A 12-byte DCX whose one page starts far past the file's end.
const char s_dcxPagePastEnd[] = "\xB1\x68\xDE\x3A\xF0\xFF\xFF\xFF\x00\x00\x00\x00";

TEST(ImgPcx, DcxPageOutsideTheFileIsRefused) {
    // Passing 0 levels asks for the full chain, here 2x2 and 1x1.
    ImgLevels grey = ImgAlloc(GR_FORMAT_L8, Coord2u(2, 2), 0, nullptr);
    std::memset(grey[0], 0x40, 4);
    std::memset(grey[1], 0x80, 1);
    TArray<uint8_t> out(0x1000);
    ASSERT_TRUE(ImgDcxWrite(grey, nullptr, GR_FORMAT_L8, Coord2u(2, 2), 2, &out));
    MemFree(grey);
    const std::string written = TestImgBytes(out.Ptr(), out.Count());
    uint32_t size = uint32_t(written.size());
    // The last page runs to the file's end, so only its offset says where it lies.
    const uint32_t lastPageOffsets[] = {0xFFFFFFF0, size + 1, size};
    for (uint32_t offset : lastPageOffsets) {
        std::string file = written;
        IImgStore32(reinterpret_cast<uint8_t*>(&file[8]), offset);
        uint32_t format, levels;
        Coord2u dims;
        EXPECT_FALSE(ImgDcxRead(file.data(), file.size(), &format, &dims, &levels)) << offset;
    }
    // The length is given because the data holds zero bytes, at which a plain string constructor
    // would stop.
    std::string tiny(s_dcxPagePastEnd, 12);
    uint32_t format, levels;
    Coord2u dims;
    EXPECT_FALSE(ImgDcxRead(tiny.data(), tiny.size(), &format, &dims, &levels));
}

TEST(ImgPcx, WrittenFilesReadBackInImageMagick) {
    const Coord2u dims(10, 3);
    std::vector<uint32_t> pixels = TestImgFromRgba(Rgba(dims, 5));
    for (uint32_t format : {GR_FORMAT_RGB888, GR_FORMAT_L8, GR_FORMAT_P8}) {
        uint32_t* palette = nullptr;
        ImgLevels image = ImgAlloc(format, dims, 1, &palette);
        uint32_t bytes = ImgFmtGetBitCount(format) / 8;
        for (size_t i = 0; i < pixels.size(); ++i) {
            // Steps of 37 spread the palette indexes and reach values above 191, such as 6 * 37 =
            // 222, which must be written as runs.
            uint32_t v = format == GR_FORMAT_P8 ? uint32_t(i * 37 % 256) : ImgFmtConvertPixel(format, GR_FORMAT_ARGB8888, pixels[i]);
            // Copies the low bytes of `v`, which relies on little-endian order.
            std::memcpy(image[0] + i * bytes, &v, bytes);
        }
        for (uint32_t i = 0; palette && i < 256; ++i)
            palette[i] = 0xFF000000 | i * 0x030507;
        TArray<uint8_t> out(0x10000);
        ASSERT_TRUE(ImgPcxWrite(image, palette, format, dims, 1, &out));
        std::string file = TestImgBytes(out.Ptr(), out.Count());
        std::string ours = TestImgLevelToRgba(format, image[0], palette, dims);
        EXPECT_EQ(ours, TestImgMagickRgba(file, "pcx")) << format;
        TestImgDecoded d;
        ASSERT_TRUE(TestImgDecode(file, ImgPcxRead, ImgPcxDecode, &d));
        EXPECT_EQ(ours, DecodedLevel(d, 0)) << format;
        if (format == GR_FORMAT_P8) {
            // Bytes 16 to 63 of the header must equal the last 16 colours of the trailer.
            EXPECT_EQ(0, std::memcmp(file.data() + 16, file.data() + file.size() - 48, 48));
        }
        MemFree(image);
    }
    // A lone 200 is written as a run of one.
    ImgLevels grey = ImgAlloc(GR_FORMAT_L8, Coord2u(1, 1), 1, nullptr);
    grey[0][0] = 200;
    TArray<uint8_t> out(0x10000);
    ASSERT_TRUE(ImgPcxWrite(grey, nullptr, GR_FORMAT_L8, Coord2u(1, 1), 1, &out));
    // Pixel data starts right after the 128 header bytes, and 0xC1 is 192 | 1.
    EXPECT_EQ(0xC1, out[128]);
    EXPECT_EQ(200, out[129]);
    // Padded lines are refused.
    out[66] = 2;
    uint32_t format, levels;
    Coord2u d;
    EXPECT_FALSE(ImgPcxRead(out.Ptr(), out.Count(), &format, &d, &levels));
    MemFree(grey);
}

TEST(ImgPcx, FuzzedFilesNeverCrash) {
    std::vector<std::string> samples;
    samples.push_back(TestImgRun({"python3", "python3-pil"}, "python3 -c " + LinuxQuote(s_pillowPcx) + " P 10 5",
                                 Rgba(Coord2u(10, 5), 1)));
    samples.push_back(TestImgRun({"python3", "python3-pil"}, "python3 -c " + LinuxQuote(s_pillowPcx) + " RGB 10 5",
                                 Rgba(Coord2u(10, 5), 2)));
    TestImgDecoded d;
    TestImgDecode(samples[1], ImgPcxRead, ImgPcxDecode, &d);
    TArray<uint8_t> out(0x10000);
    // The full chain of 8x4 has four levels: 8x4, 4x2, 2x1 and 1x1.
    ImgLevels chain = ImgAlloc(GR_FORMAT_L8, Coord2u(8, 4), 0, nullptr);
    for (uint32_t n = 0; n < 4; ++n)
        std::memset(chain[n], int(n * 60), ImgFmtCalcLevelSize(GR_FORMAT_L8, Coord2u(8, 4), n));
    ImgDcxWrite(chain, nullptr, GR_FORMAT_L8, Coord2u(8, 4), 4, &out);
    samples.push_back(TestImgBytes(out.Ptr(), out.Count()));
    MemFree(chain);
    samples.push_back(std::string(s_dcxPagePastEnd, 12));
    TestFuzz(samples, 0x9C8, 18000, [](const uint8_t* data, size_t bytes) {
        // DCX is tried first, as the loader does.
        TestImgDecoded d;
        // PCX is tried only when DCX decoding fails, and only a decoded image goes on to
        // conversion.
        if (TestImgDecodeBytes(data, bytes, ImgDcxRead, ImgDcxDecode, &d) ||
            TestImgDecodeBytes(data, bytes, ImgPcxRead, ImgPcxDecode, &d))
            TestImgConvertDecoded(d);
    });
}

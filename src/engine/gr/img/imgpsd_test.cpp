#include "engine/gr/img/imgpsd.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/rtl/mem.h"
#include "engine/gr/img/imgint.h"
#include "engine/gr/img/imgref_test.h"
#include "testkit/linux.h"

namespace {

const Coord2u s_dims(12, 5);

const char s_pillowRgba[] =
    "import sys, io\nfrom PIL import Image\n"
    "sys.stdout.buffer.write(Image.open(io.BytesIO(sys.stdin.buffer.read())).convert('RGBA').tobytes())\n";

std::string Decoded(const std::string& file) { return TestImgDecodedRgba(file, ImgPsdRead, ImgPsdDecode); }

std::string Rgba(bool alpha) {
    std::vector<uint32_t> picture = TestImgPicture(s_dims, 8, alpha);
    for (size_t i = 0; i < 20; ++i)
        picture[i] = picture[0];
    return TestImgToRgba(picture.data(), picture.size());
}

}  // namespace

TEST(ImgPsd, ReadsImageMagickFiles) {
    // With alpha, ImageMagick reads its layer rather than the flattened image: those files are
    // checked through our own writer and Pillow instead.
    for (const char* options : {"-alpha off", "-colorspace Gray -alpha off", "-alpha off -compress None"}) {
        std::string file =
            TestImgRun({"imagemagick"},
                       std::string("convert -size 12x5 -depth 8 rgba:- ") + options + " -depth 8 psd:-", Rgba(true));
        EXPECT_EQ(TestImgRun({"imagemagick"}, "convert 'psd:-[0]' -depth 8 rgba:-", file), Decoded(file)) << options;
    }
}

TEST(ImgPsd, WrittenFilesReadBackInImageMagick) {
    std::vector<uint32_t> pixels = TestImgFromRgba(Rgba(true));
    for (uint32_t format : {GR_FORMAT_ARGB8888, GR_FORMAT_RGB888, GR_FORMAT_L8, GR_FORMAT_P8}) {
        uint32_t* palette = nullptr;
        ImgLevels image = ImgAlloc(format, s_dims, 1, &palette);
        uint32_t bytes = ImgFmtGetBitCount(format) / 8;
        for (size_t i = 0; i < pixels.size(); ++i) {
            uint32_t v = format == GR_FORMAT_P8 ? uint32_t(i % 256) : ImgFmtConvertPixel(format, GR_FORMAT_ARGB8888, pixels[i]);
            std::memcpy(image[0] + i * bytes, &v, bytes);
        }
        for (uint32_t i = 0; palette && i < 256; ++i)
            palette[i] = 0xFF000000 | i * 0x050301;
        TArray<uint8_t> out(0x10000);
        ASSERT_TRUE(ImgPsdWrite(image, palette, format, s_dims, 1, &out));
        EXPECT_EQ((format == GR_FORMAT_P8 ? 808u : 40u) + bytes * 60, out.Count());
        std::string file = TestImgBytes(out.Ptr(), out.Count());
        std::string ours = TestImgLevelToRgba(format, image[0], palette, s_dims);
        // Pillow reads the fourth channel as alpha and reads indexed files, as this ImageMagick does not.
        EXPECT_EQ(ours, TestImgRun({"python3", "python3-pil"}, "python3 -c " + LinuxQuote(s_pillowRgba), file))
            << format;
        EXPECT_EQ(ours, Decoded(file)) << format;
        MemFree(image);
    }
    uint32_t* palette;
    ImgLevels p8 = ImgAlloc(GR_FORMAT_P8, Coord2u(3, 2), 1, &palette);
    TArray<uint8_t> raw;
    EXPECT_FALSE(ImgRawWrite(p8, palette, GR_FORMAT_P8, Coord2u(3, 2), 1, &raw));
    ImgLevels rgb565 = ImgAlloc(GR_FORMAT_RGB565, Coord2u(3, 2), 1, nullptr);
    EXPECT_TRUE(ImgRawWrite(rgb565, nullptr, GR_FORMAT_RGB565, Coord2u(3, 2), 1, &raw));
    EXPECT_EQ(12u, raw.Count());
    MemFree(p8);
    MemFree(rgb565);
}

TEST(ImgPsd, ChannelAndPackBitsCases) {
    // An RGB file of 5 channels, raw: the first four make ARGB 8888.
    auto header = [](uint32_t channels, uint32_t mode, uint32_t compression) {
        std::string f(40, '\0');
        uint8_t* p = reinterpret_cast<uint8_t*>(&f[0]);
        IImgStore32(p, 0x53504238);
        IImgStoreBe16(p + 4, 1);
        IImgStoreBe16(p + 12, channels);
        IImgStoreBe32(p + 14, 1);
        IImgStoreBe32(p + 18, 3);
        IImgStoreBe16(p + 22, 8);
        IImgStoreBe16(p + 24, mode);
        IImgStoreBe16(p + 38, compression);
        return f;
    };
    std::string five = header(5, 3, 0) + std::string("\x01\x02\x03\x11\x12\x13\x21\x22\x23\x31\x32\x33\x41\x42\x43", 15);
    TestImgDecoded d;
    ASSERT_TRUE(TestImgDecode(five, ImgPsdRead, ImgPsdDecode, &d));
    EXPECT_EQ(GR_FORMAT_ARGB8888, d.format);
    EXPECT_EQ(0x31011121u, reinterpret_cast<uint32_t*>(d.image[0])[0]);
    uint32_t format, levels;
    Coord2u dims;
    std::string two = header(2, 3, 0) + std::string(6, '\0');
    EXPECT_FALSE(ImgPsdRead(two.data(), two.size(), &format, &dims, &levels));
    std::string indexed = header(2, 2, 0) + std::string(6, '\0');
    EXPECT_FALSE(ImgPsdRead(indexed.data(), indexed.size(), &format, &dims, &levels));

    // PackBits with a no-op header 128: one grey row of three.
    std::string gray = header(1, 1, 1) + std::string("\x00\x05\x80\xFE\x07\x80\x80", 7);
    TestImgDecoded g;
    ASSERT_TRUE(TestImgDecode(gray, ImgPsdRead, ImgPsdDecode, &g));
    EXPECT_EQ(0, std::memcmp(g.image[0], "\x07\x07\x07", 3));
    // A row must fill its width exactly: neither more nor fewer bytes than three.
    struct {
        const char* row;  // byte count, then the PackBits codes
        size_t bytes;
        bool accepted;
    } rows[] = {
        {"\x00\x02\xFC\x07", 4, false},          // a run of four
        {"\x00\x02\xFF\x07", 4, false},          // a run of two
        {"\x00\x02\x00\x07", 4, false},          // one literal byte
        {"\x00\x00", 2, false},                  // nothing
        {"\x00\x03\x01\x07\x08", 5, false},      // two literal bytes, cut short
        {"\x00\x04\x01\x07\x08\x80", 6, false},  // two literal bytes and a no-op
        {"\x00\x04\x00\x07\xFF\x08", 6, true},   // one literal and a run of two
    };
    for (const auto& r : rows) {
        std::string file = header(1, 1, 1) + std::string(r.row, r.bytes);
        EXPECT_EQ(r.accepted, ImgPsdRead(file.data(), file.size(), &format, &dims, &levels)) << &r - rows;
    }
}

TEST(ImgPsd, FuzzedFilesNeverCrash) {
    std::vector<std::string> samples;
    samples.push_back(
        TestImgRun({"imagemagick"}, "convert -size 12x5 -depth 8 rgba:- -alpha on -depth 8 psd:-", Rgba(true)));
    samples.push_back(TestImgRun(
        {"imagemagick"}, "convert -size 12x5 -depth 8 rgba:- -type Palette -alpha off -depth 8 psd:-", Rgba(false)));
    TestImgFuzzReader(samples, 0x95D, 9000, ImgPsdRead, ImgPsdDecode);
}

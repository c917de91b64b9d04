/*
 * Checks the JPEG writer by decoding its output with an independent decoder, and the COM stream by
 * calling it directly. The first test builds a gradient, saves it, pipes the bytes through djpeg
 * and measures the difference from the source pixels, then tries inputs the writer must refuse.
 * The second needs no GDI+: it creates a stream over a local array, exercises it and destroys it
 * while that array still exists.
 */
#include "engine/gr/img/imgjpeg.h"

#include <gtest/gtest.h>
#include <objidl.h>

#include <cmath>
#include <cstring>

#include "base/rtl/mem.h"
#include "engine/gr/img/imgref_test.h"

// The writer's output decodes with djpeg close to the picture it was given.
TEST(ImgJpeg, DjpegDecodesTheFile) {
    const Coord2u dims(64, 48);
    // A smooth picture, as screenshots mostly are: no detail finer than the encoder keeps.
    std::vector<uint32_t> picture(size_t(dims.x) * dims.y);
    // The factors keep each channel within its byte: at x = 63, y = 47 they give 252, 235 and 220,
    // so none spills into its neighbour.
    for (uint32_t y = 0; y < dims.y; ++y)
        for (uint32_t x = 0; x < dims.x; ++x)
            picture[y * dims.x + x] = 0xFF000000 | (x * 4) << 16 | (y * 5) << 8 | (x + y) * 2;
    ImgLevels image = ImgAlloc(GR_FORMAT_XRGB8888, dims, 1, nullptr);
    std::memcpy(image[0], picture.data(), picture.size() * 4);
    TArray<uint8_t> out(0x10000);
    ASSERT_TRUE(ImgJpegSave(image, nullptr, GR_FORMAT_XRGB8888, dims, 1, &out));
    ASSERT_GT(out.Count(), 2u);
    // FF D8 is the start-of-image marker that opens a JPEG file.
    EXPECT_EQ(0xFF, out[0]);
    EXPECT_EQ(0xD8, out[1]);
    std::string ppm = TestImgRun({"libjpeg-turbo-progs"}, "djpeg -pnm", TestImgBytes(out.Ptr(), out.Count()));
    std::string header = "P6\n64 48\n255\n";
    // The header is 13 bytes and the pixels take 9216, three per pixel, so the decoded file must
    // be 9229 bytes long.
    ASSERT_EQ(header.size() + 64 * 48 * 3, ppm.size());
    ASSERT_EQ(header, ppm.substr(0, header.size()));
    double squares = 0;
    for (size_t i = 0; i < picture.size(); ++i) {
        for (uint32_t c = 0; c < 3; ++c) {
            // Shifts of 16, 8 and 0 pick red, green and blue, the order in which PPM stores them.
            double want = double((picture[i] >> (16 - 8 * c)) & 0xFF);
            double got = double(uint8_t(ppm[header.size() + 3 * i + c]));
            squares += (want - got) * (want - got);
        }
    }
    // Peak signal-to-noise ratio over all channel samples; the 35 dB floor allows a mean squared
    // error of about 20.6, or roughly 4.5 steps per sample.
    double psnr = 10 * std::log10(255.0 * 255.0 / (squares / (picture.size() * 3)));
    EXPECT_GE(psnr, 35.0) << std::hex << picture[0] << " " << picture[1] << " " << int(uint8_t(ppm[header.size()])) << " "
                          << int(uint8_t(ppm[header.size() + 1])) << " " << int(uint8_t(ppm[header.size() + 2])) << " "
                          << int(uint8_t(ppm[header.size() + 3]));

    TArray<uint8_t> none;
    // A wrong format, a second level and zero sides are each refused before a stream exists, so
    // the array stays empty.
    EXPECT_FALSE(ImgJpegSave(image, nullptr, GR_FORMAT_ARGB8888, dims, 1, &none));
    EXPECT_FALSE(ImgJpegSave(image, nullptr, GR_FORMAT_XRGB8888, dims, 2, &none));
    EXPECT_FALSE(ImgJpegSave(image, nullptr, GR_FORMAT_XRGB8888, Coord2u(0, 0), 1, &none));
    EXPECT_EQ(0u, none.Count());
    MemFree(image);
}

TEST(ImgJpeg, StreamAppendsAndAnswersOnlyItsInterfaces) {
    TArray<uint8_t> out;
    IStream* stream = ImgJpegTestStreamCreate(&out);
    // Starts non-null so that the null check below proves the refused query cleared it.
    void* answer = &out;
    EXPECT_EQ(E_NOINTERFACE, stream->QueryInterface(IID_IStorage, &answer));
    EXPECT_EQ(nullptr, answer);
    EXPECT_EQ(S_OK, stream->QueryInterface(IID_IStream, &answer));
    EXPECT_EQ(static_cast<void*>(stream), answer);
    EXPECT_EQ(S_OK, stream->Write("ab", 2, nullptr));
    ULONG written = 0;
    EXPECT_EQ(S_OK, stream->Write("cde", 3, &written));
    EXPECT_EQ(3u, written);
    ASSERT_EQ(5u, out.Count());
    EXPECT_EQ(0, std::memcmp(out.Ptr(), "abcde", 5));
    LARGE_INTEGER move = {};
    EXPECT_EQ(E_NOTIMPL, stream->Seek(move, STREAM_SEEK_SET, nullptr));
    ImgJpegTestStreamDestroy(stream);
}

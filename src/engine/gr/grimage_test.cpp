/*
 * Checks the image functions on small pictures built in memory. Loading and TGA saving are
 * compared with ImageMagick, which runs through LinuxRun and returns plain RGBA bytes, so these
 * tests need that tool. The other tests look at the bytes directly: reset outputs, the JPEG
 * signature, decoded DXT blocks, and marker bytes that a refused or needless call must leave
 * alone. Each test frees the images it receives, and a palette goes with its image.
 */
#include "engine/gr/grimage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/mem.h"
#include "engine/gr/img/imgdxt.h"
#include "testkit/linux.h"

namespace {

// ImageMagick's RGBA pixels of a file of type `type`.
std::string MagickRgba(const std::string& file, const std::string& type) {
    // The type prefix, as in "tga:image.tmp", tells ImageMagick how to read the file, since the
    // temporary name does not. A failed run is recorded but still returns its output, so callers
    // check the size before indexing it.
    LinuxResult result = LinuxRun({"coreutils", "imagemagick"},
                                  "cat > image.tmp && convert " + type + ":image.tmp -depth 8 rgba:-", file);
    EXPECT_EQ(0, result.exitCode) << result.err;
    return result.out;
}

}  // namespace

// A 256-colour BMP read without its palette comes as RGB 888 (the palette is opaque); with the
// palette, as P 8 indices and the palette. Both give ImageMagick's colours.
TEST(GrImage, PalettedFilesLoadWithAndWithoutTheirPalette) {
    // 128 colours, so that ImageMagick writes 8 bits a pixel.
    std::string picture;
    for (uint32_t i = 0; i < 16 * 8; ++i)
        picture += std::string{char(i * 2), char(255 - i), char(i * 7), char(255)};
    LinuxResult written = LinuxRun({"imagemagick"}, "convert -size 16x8 -depth 8 rgba:- -type Palette bmp3:-", picture);
    ASSERT_EQ(0, written.exitCode) << written.err;
    std::string bmp = written.out;
    std::string rgba = MagickRgba(bmp, "bmp");
    // Both loops below read 4 bytes for each of the 128 pixels, so a short answer must end the
    // test here.
    ASSERT_EQ(16u * 8 * 4, rgba.size());

    ImgLevels bits;
    uint32_t* palette;
    uint32_t format, levels;
    Coord2u dims;
    ASSERT_EQ(1u, GrImageLoad(uint32_t(bmp.size()), bmp.data(), &bits, nullptr, &format, &dims, &levels));
    EXPECT_EQ(uint32_t(GR_FORMAT_RGB888), format);
    EXPECT_EQ(Coord2u(16, 8), dims);
    EXPECT_EQ(1u, levels);
    for (uint32_t i = 0; i < 16 * 8; ++i) {
        // RGB 888 pixels are stored blue first, so byte 2 is compared with ImageMagick's red. A
        // row takes 48 bytes without padding, which lets one index run through the whole picture.
        const uint8_t* p = bits[0] + 3 * i;
        const uint8_t* want = reinterpret_cast<const uint8_t*>(rgba.data()) + 4 * i;
        ASSERT_EQ(want[0], p[2]) << i;
        ASSERT_EQ(want[1], p[1]) << i;
        ASSERT_EQ(want[2], p[0]) << i;
    }
    GrImageFree(bits);

    ASSERT_EQ(1u, GrImageLoad(uint32_t(bmp.size()), bmp.data(), &bits, &palette, &format, &dims, &levels));
    EXPECT_EQ(uint32_t(GR_FORMAT_P8), format);
    ASSERT_NE(nullptr, palette);
    for (uint32_t i = 0; i < 16 * 8; ++i) {
        // Palette entries are ARGB words, here with full alpha. That opaque palette is why the
        // first load reported RGB 888 and not ARGB 8888.
        uint32_t color = palette[bits[0][i]];
        const uint8_t* want = reinterpret_cast<const uint8_t*>(rgba.data()) + 4 * i;
        ASSERT_EQ(uint32_t(0xFF000000 | want[0] << 16 | want[1] << 8 | want[2]), color) << i;
    }
    // This frees the palette too, as it is part of the image's block.
    GrImageFree(bits);

    // Only the format asked for: the file is still decoded to learn its palette's alpha.
    ASSERT_EQ(1u, GrImageLoad(uint32_t(bmp.size()), bmp.data(), nullptr, nullptr, &format, &dims, &levels));
    EXPECT_EQ(uint32_t(GR_FORMAT_RGB888), format);
}

TEST(GrImage, UnknownAndMissingFilesResetTheOutputs) {
    const char junk[] = "not an image at all, really";
    // The outputs start with values a failed load must not leave behind; otherwise a missing reset
    // could go unnoticed.
    ImgLevels bits = reinterpret_cast<ImgLevels>(1);
    uint32_t format = 5, levels = 5;
    Coord2u dims(3, 3);
    EXPECT_EQ(0u, GrImageLoad(sizeof(junk), junk, &bits, nullptr, &format, &dims, &levels));
    EXPECT_EQ(nullptr, bits);
    EXPECT_EQ(uint32_t(GR_FORMATS), format);
    EXPECT_EQ(Coord2u(0, 0), dims);
    EXPECT_EQ(0u, levels);
    EXPECT_EQ(0u, GrImageLoadFile(L"no such folder\\no such file.tga", &bits, nullptr, &format, &dims, &levels));
    // A valid pointer with a length of zero must fail as well.
    EXPECT_EQ(0u, GrImageLoad(0, junk, &bits, nullptr, &format, &dims, &levels));
    ImgLevels* faces;
    EXPECT_EQ(0u, GrImageLoadCube(sizeof(junk), junk, &faces, &format, &dims, &levels));
}

TEST(GrImage, SavePicksTheWriterByExtension) {
    const Coord2u dims(8, 8);
    // The JPEG writer takes XRGB 8888, a screenshot's format.
    ImgLevels bits = GrImageAlloc(GR_FORMAT_XRGB8888, dims, 1, nullptr);
    // Pixel i has red 3i, green 2i and blue i. The largest red is 3 * 63 = 189, so no channel
    // carries into the next and all reds differ.
    for (uint32_t i = 0; i < 64; ++i)
        reinterpret_cast<uint32_t*>(bits[0])[i] = 0xFF000000 | i * 0x030201;
    TArray<uint8_t> data;
    // Covers a full path in upper case, a bare extension and a leading dot, which must all choose
    // the JPEG writer.
    for (const wchar_t* name : {L"C:\\shots\\kv001.JPG", L"jpg", L".jpg"}) {
        ASSERT_EQ(1u, GrImageSave(&data, name, bits, nullptr, GR_FORMAT_XRGB8888, dims, 1));
        ASSERT_GE(data.Count(), 4u);
        // FF D8 is the marker that starts every JPEG stream.
        EXPECT_EQ(0xFF, data[0]);
        EXPECT_EQ(0xD8, data[1]);
    }
    ImgLevels argb = GrImageAlloc(GR_FORMAT_ARGB8888, dims, 1, nullptr);
    GrImageBlt(argb, nullptr, GR_FORMAT_ARGB8888, bits, nullptr, GR_FORMAT_XRGB8888, dims, 1, 0);
    ASSERT_EQ(1u, GrImageSave(&data, L"picture.tga", argb, nullptr, GR_FORMAT_ARGB8888, dims, 1));
    GrImageFree(argb);
    std::string tga(reinterpret_cast<const char*>(data.Ptr()), data.Count());
    std::string rgba = MagickRgba(tga, "tga");
    ASSERT_EQ(64u * 4, rgba.size());
    // Whatever row order the file states, ImageMagick reads our 64 reds.
    std::vector<uint32_t> reds;
    for (uint32_t i = 0; i < 64; ++i)
        reds.push_back(uint8_t(rgba[4 * i]));
    // Sorting removes the row order from the comparison, leaving the values 0, 3, 6 up to 189.
    std::sort(reds.begin(), reds.end());
    for (uint32_t i = 0; i < 64; ++i)
        EXPECT_EQ(3 * i, reds[i]);
    uint32_t count = data.Count();
    // No writer matches "gif", so the TGA bytes from the save before must still be there.
    EXPECT_EQ(0u, GrImageSave(&data, L"picture.gif", bits, nullptr, GR_FORMAT_XRGB8888, dims, 1));
    EXPECT_EQ(count, data.Count());
    GrImageFree(bits);
}

TEST(GrImage, RectangleCopiesAreCheckedFirst) {
    ImgLevels dest = GrImageAlloc(GR_FORMAT_DXT5, Coord2u(16, 16), 1, nullptr);
    ImgLevels source = GrImageAlloc(GR_FORMAT_ARGB8888, Coord2u(8, 8), 1, nullptr);
    std::memset(source[0], 0xFF, 8 * 8 * 4);
    // DXT5 takes 16 bytes for a 4 x 4 block, so the 16 blocks of this level fill 16 * 16 bytes.
    std::memset(dest[0], 0, 16 * 16);
    // A rectangle starting at x = 2 is refused for a DXT5 destination, even from pixels.
    EXPECT_FALSE(GrImageBlt(dest, nullptr, GR_FORMAT_DXT5, Coord2u(0, 0), Coord2u(16, 16), source, nullptr,
                            GR_FORMAT_ARGB8888, {2, 0, 6, 4}, Coord2u(8, 8), 1, 0));
    // So is one reaching past the source.
    EXPECT_FALSE(GrImageBlt(dest, nullptr, GR_FORMAT_DXT5, Coord2u(0, 0), Coord2u(16, 16), source, nullptr,
                            GR_FORMAT_ARGB8888, {0, 0, 12, 4}, Coord2u(8, 8), 1, 0));
    // Any byte other than zero would mean that a refused copy had written something.
    for (uint32_t i = 0; i < 16 * 16; ++i)
        ASSERT_EQ(0, dest[0][i]);
    EXPECT_TRUE(GrImageBlt(dest, nullptr, GR_FORMAT_DXT5, Coord2u(4, 4), Coord2u(16, 16), source, nullptr,
                           GR_FORMAT_ARGB8888, {0, 0, 4, 4}, Coord2u(8, 8), 1, 0));
    uint32_t pixels[16];
    // Position (4, 4) is block (1, 1). With 4 blocks in a row that is block 4 + 1 = 5, at byte 80.
    ImgDxtDecodeBlock(pixels, dest[0] + 16 * (4 + 1), DXT_ALPHA_INTERP, DXT_COLOR_PLAIN);
    EXPECT_EQ(0xFFFFFFFFu, pixels[0]);
    GrImageFree(dest);
    GrImageFree(source);
}

TEST(GrImage, MissingLevelsAreScaledFromTheLevelAbove) {
    const Coord2u dims(16, 16);
    ImgLevels bits = GrImageAlloc(GR_FORMAT_DXT1, dims, 0, nullptr);
    uint32_t block[2];
    ImgDxtColorBlockSolid(block, 0xFF4080C0, false);
    // Level 0 is 16 blocks of 8 bytes, 128 in all, and the 8 x 8 level below it is 4 blocks, 32
    // bytes.
    for (uint32_t i = 0; i < 16; ++i)
        std::memcpy(bits[0] + 8 * i, block, 8);
    std::vector<uint8_t> top(bits[0], bits[0] + 128);
    // Marks level 1, so that the call with nothing to do can be told from one that writes.
    std::memset(bits[1], 0xAB, 32);
    // Present = wanted: nothing changes.
    GrImageGenerateLevels(bits, nullptr, GR_FORMAT_DXT1, dims, 5, 5, 0.0f);
    EXPECT_EQ(0xAB, bits[1][0]);
    // One level is present and 0 asks for the full chain, so levels 1 to 4 are made.
    GrImageGenerateLevels(bits, nullptr, GR_FORMAT_DXT1, dims, 1, 0, 0.0f);
    EXPECT_EQ(top, std::vector<uint8_t>(bits[0], bits[0] + 128));
    // Scaling a single colour should give that colour back. Red and blue have 5 bits in a DXT1
    // block, steps of about 8, so a difference of up to 4 is allowed in each channel. Alpha is not
    // compared.
    for (uint32_t level = 1; level < 5; ++level) {
        uint32_t pixels[16];
        ImgDxtDecodeBlock(pixels, bits[level], DXT_ALPHA_1BIT, DXT_COLOR_PLAIN);
        for (uint32_t shift : {0u, 8u, 16u})
            EXPECT_LE(std::abs(int((pixels[0] >> shift) & 0xFF) - int((0xFF4080C0u >> shift) & 0xFF)), 4) << level;
    }
    GrImageFree(bits);
}

TEST(GrImage, OnlyAtexFilesExpand) {
    TArray<uint8_t> out;
    void* state = nullptr;
    const char attx[] = "ATTX and more bytes";
    EXPECT_EQ(0, GrImageBloatAtex(sizeof(attx), attx, &state, &out));
    // Three bytes are too few for the type check, so the call must refuse before reading it.
    EXPECT_EQ(0, GrImageBloatAtex(3, "ATE", &state, &out));
    EXPECT_EQ(nullptr, state);
}

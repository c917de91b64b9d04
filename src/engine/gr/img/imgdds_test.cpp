/*
 * Checks the DDS reader and writer against ImageMagick, against known header values and with
 * damaged files. Files come either from ImageMagick or from ImgDdsWrite, are decoded through the
 * reader, and are compared as RGBA bytes or by a fill value that differs from level to level.
 * Header cases change single fields of a good file to see which are tolerated and which refused.
 * The last test runs altered files through the same read, allocate and decode order that a loader
 * has to follow.
 */
#include "engine/gr/img/imgdds.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/rtl/mem.h"
#include "engine/gr/img/imgblt.h"
#include "engine/gr/img/imgdxt.h"
#include "engine/gr/img/imgint.h"
#include "engine/gr/img/imgref_test.h"
#include "testkit/fuzz.h"

namespace {

// Drops the kind so that the reader has the signature the shared decode helpers take.
bool ReadPlain(const void* data, size_t bytes, uint32_t* format, Coord2u* dims, uint32_t* levels) {
    uint32_t kind;
    return ImgDdsRead(data, bytes, format, dims, levels, &kind);
}

// Level n is filled with the byte `fill` + n, so the first byte of a decoded level shows whether
// it was copied from the right offset.
std::string Write(uint32_t format, const Coord2u& dims, uint32_t levels, uint8_t fill) {
    ImgLevels image = ImgAlloc(format, dims, levels, nullptr);
    for (uint32_t n = 0; n < levels; ++n)
        std::memset(image[n], fill + n, ImgFmtCalcLevelSize(format, dims, n));
    TArray<uint8_t> out(0x10000);
    EXPECT_TRUE(ImgDdsWrite(image, nullptr, format, dims, levels, &out));
    MemFree(image);
    return TestImgBytes(out.Ptr(), out.Count());
}

uint32_t Field(const std::string& file, uint32_t offset) {
    return IImgLoad32(reinterpret_cast<const uint8_t*>(file.data()) + offset);
}

// Overwrites one little-endian header field in place; `offset` counts from the start of the file,
// magic number included.
void SetField(std::string* file, uint32_t offset, uint32_t value) {
    IImgStore32(reinterpret_cast<uint8_t*>(&(*file)[0]) + offset, value);
}

}  // namespace

// DDS files that ImageMagick block-compresses decode to what ImageMagick decodes them to. Beside
// an alpha block ImageMagick reads a c0 <= c1 colour half as four colours where this library reads
// three, so only the blocks on which both readings agree are compared.
TEST(ImgDds, ReadsImageMagickBlockFiles) {
    // 24x12 pixels make 6 x 3 = 18 blocks of 4x4, the count the loop below runs over.
    const Coord2u dims(24, 12);
    std::vector<uint32_t> picture = TestImgPicture(dims, 7, true);
    std::string rgba = TestImgToRgba(picture.data(), picture.size());
    for (const char* compression : {"dxt1", "dxt5"}) {
        std::string file = TestImgRun({"imagemagick"},
                                      std::string("convert -size 24x12 -depth 8 rgba:- -define dds:compression=") +
                                          compression + " -define dds:mipmaps=0 dds:-",
                                      rgba);
        std::string reference = TestImgMagickRgba(file, "dds");
        TestImgDecoded decoded;
        ASSERT_TRUE(TestImgDecode(file, ReadPlain, ImgDdsDecode, &decoded)) << compression;
        EXPECT_EQ(dims, decoded.dims);
        uint32_t alphaEnc, colorMode;
        ImgDxtGetEncoding(decoded.format, &alphaEnc, &colorMode);
        std::vector<uint32_t> ours(picture.size());
        std::vector<bool> agree(picture.size());
        uint32_t compared = 0;
        for (uint32_t b = 0; b < 18; ++b) {
            uint32_t pixels[16];
            const uint8_t* block = decoded.image[0] + b * ImgDxtBlockBytes(decoded.format);
            ImgDxtDecodeBlock(pixels, block, alphaEnc, colorMode);
            // With one-bit alpha the whole block is colour and the readings need no check.
            // Otherwise the colour half follows eight bytes of alpha, hence `block + 8`; the short
            // circuit also keeps that address from being used on eight-byte blocks.
            bool both = alphaEnc == DXT_ALPHA_1BIT || TestImgDxtReadingsAgree(block + 8);
            compared += both;
            for (uint32_t i = 0; i < 16; ++i) {
                // Moves a texel from block order to row order. Block 8, texel 6 lies in row 1 * 4
                // + 1 = 5 and column 2 * 4 + 2 = 10, which is index 130.
                ours[((b / 6) * 4 + i / 4) * 24 + (b % 6) * 4 + i % 4] = pixels[i];
                agree[((b / 6) * 4 + i / 4) * 24 + (b % 6) * 4 + i % 4] = both;
            }
        }
        // At least half of the 18 blocks must be comparable, or the test could pass by skipping
        // nearly everything.
        EXPECT_GE(compared, 9u) << compression;
        std::string oursRgba = TestImgToRgba(ours.data(), ours.size());
        ASSERT_EQ(reference.size(), oursRgba.size());
        for (size_t i = 0; i < oursRgba.size(); ++i) {
            // `i | 3` is the alpha byte of the pixel that byte i belongs to. Where both sides are
            // fully transparent the colour doesn't matter, but the alpha byte itself is still
            // compared.
            bool transparent = reference[i | 3] == 0 && oursRgba[i | 3] == 0;
            if ((transparent && (i & 3) != 3) || !agree[i / 4])
                continue;
            // The cast to uint8_t comes first because char may be signed: 0x80 against 0x7F would
            // otherwise differ by 255 instead of 1.
            EXPECT_LE(std::abs(int(uint8_t(oursRgba[i])) - int(uint8_t(reference[i]))), 1)
                << compression << " byte " << i;
        }
    }
}

// Uncompressed files as ImageMagick writes them: three bytes a pixel without alpha, four with,
// each with and without a mip chain. Every texel reads as ImageMagick reads it, and the chain is
// read whole.
TEST(ImgDds, ReadsImageMagickUncompressedFiles) {
    const Coord2u dims(16, 8);
    const struct {
        bool alpha;
        bool mipmaps;
        uint32_t format;
    } cases[] = {{false, false, GR_FORMAT_RGB888},
                 {false, true, GR_FORMAT_RGB888},
                 {true, false, GR_FORMAT_ARGB8888},
                 {true, true, GR_FORMAT_ARGB8888}};
    for (const auto& c : cases) {
        std::vector<uint32_t> picture = TestImgPicture(dims, 11, c.alpha);
        std::string file =
            TestImgRun({"imagemagick"},
                       std::string("convert -size 16x8 -depth 8 rgba:- ") + (c.alpha ? "" : "-alpha off ") +
                           "-define dds:compression=none" + (c.mipmaps ? "" : " -define dds:mipmaps=0") + " dds:-",
                       TestImgToRgba(picture.data(), picture.size()));
        TestImgDecoded decoded;
        ASSERT_TRUE(TestImgDecode(file, ReadPlain, ImgDdsDecode, &decoded)) << c.alpha << c.mipmaps;
        EXPECT_EQ(c.format, decoded.format) << c.alpha << c.mipmaps;
        // The full chain at 16x8 has five levels: 16x8, 8x4, 4x2, 2x1 and 1x1.
        EXPECT_EQ(c.mipmaps ? ImgCalcLevelCount(dims) : 1u, decoded.levels) << c.alpha << c.mipmaps;
        EXPECT_EQ(TestImgMagickRgba(file, "dds"), TestImgLevelToRgba(decoded.format, decoded.image[0], nullptr, dims))
            << c.alpha << c.mipmaps;
    }
}

TEST(ImgDds, WrittenFilesReadBackHereAndInImageMagick) {
    // Odd sides, so that a mix-up of width and height or a padded row would show.
    const Coord2u dims(7, 5);
    std::vector<uint32_t> picture = TestImgPicture(dims, 3, true);
    ImgLevels image = ImgAlloc(GR_FORMAT_ARGB8888, dims, 1, nullptr);
    std::memcpy(image[0], picture.data(), picture.size() * 4);
    TArray<uint8_t> out(0x10000);
    ASSERT_TRUE(ImgDdsWrite(image, nullptr, GR_FORMAT_ARGB8888, dims, 1, &out));
    std::string file = TestImgBytes(out.Ptr(), out.Count());
    EXPECT_EQ(TestImgToRgba(picture.data(), picture.size()), TestImgMagickRgba(file, "dds"));
    MemFree(image);

    // One level: no mip count, no complex or mipmap caps.
    EXPECT_EQ(0x100Fu, Field(file, 8));
    EXPECT_EQ(0u, Field(file, 28));
    EXPECT_EQ(0x1000u, Field(file, 108));
    std::string chain = Write(GR_FORMAT_DXT5, Coord2u(16, 8), 5, 1);
    // A block format sets 0x80000 for the size of level 0 in place of the pitch bit, and the chain
    // adds 0x20000 for the mip count.
    EXPECT_EQ(0x81007u | 0x20000u, Field(chain, 8));
    EXPECT_EQ(5u, Field(chain, 28));
    EXPECT_EQ(0x401008u, Field(chain, 108));
    // A 128-byte header, then 8 blocks, 2 blocks and three levels of one block each, at 16 bytes a
    // block; levels below 4x4 still take a whole block.
    EXPECT_EQ(128u + 128 + 32 + 16 + 16 + 16, chain.size());

    // R32F can be written, but its file isn't recognised on reading. RGB 888 and XRGB 8888 are
    // both listed because their masks are equal and the bit count alone separates them.
    struct {
        uint32_t format;
        bool readable;
    } kinds[] = {{GR_FORMAT_A8, true},     {GR_FORMAT_RGB565, true},   {GR_FORMAT_AL88, true},
                 {GR_FORMAT_VU88, true},   {GR_FORMAT_L8, true},       {GR_FORMAT_DXTN, true},
                 {GR_FORMAT_RGB888, true}, {GR_FORMAT_XRGB8888, true}, {GR_FORMAT_R32F, false}};
    for (const auto& k : kinds) {
        std::string written = Write(k.format, Coord2u(4, 4), 3, 9);
        TestImgDecoded decoded;
        bool read = TestImgDecode(written, ReadPlain, ImgDdsDecode, &decoded);
        EXPECT_EQ(k.readable, read) << k.format;
        if (!read)
            continue;
        EXPECT_EQ(k.format, decoded.format);
        EXPECT_EQ(3u, decoded.levels);
        for (uint32_t n = 0; n < 3; ++n)
            EXPECT_EQ(9 + n, decoded.image[n][0]);
    }
    // 2 is the flag for alpha alone; A 8 must not be marked as colour with alpha.
    EXPECT_EQ(2u, Field(Write(GR_FORMAT_A8, Coord2u(4, 4), 1, 0), 80));

    uint32_t* palette;
    ImgLevels paletted = ImgAlloc(GR_FORMAT_P8, Coord2u(4, 4), 1, &palette);
    TArray<uint8_t> none;
    EXPECT_FALSE(ImgDdsWrite(paletted, palette, GR_FORMAT_P8, Coord2u(4, 4), 1, &none));
    // A refusal must come before the array grows, so that nothing of a half-made file is left in
    // it.
    EXPECT_EQ(0u, none.Count());
    MemFree(paletted);
}

// The packed formats ImageMagick reads as DDS (it refuses RGB 555, A 8 and the formats of
// luminance with alpha) read back there as here; it widens five and six bits by scaling where
// this library repeats the top bits, one step apart at most.
TEST(ImgDds, PackedFilesReadTheSameInImageMagick) {
    const Coord2u dims(8, 4);
    std::vector<uint32_t> picture = TestImgPicture(dims, 5, true);
    ImgLevels source = ImgAlloc(GR_FORMAT_ARGB8888, dims, 1, nullptr);
    std::memcpy(source[0], picture.data(), picture.size() * 4);
    const struct {
        uint32_t format;
        int tolerance;
    } cases[] = {{GR_FORMAT_ARGB8888, 0}, {GR_FORMAT_XRGB8888, 0}, {GR_FORMAT_RGB888, 0}, {GR_FORMAT_ARGB4444, 0},
                 {GR_FORMAT_ARGB1555, 1}, {GR_FORMAT_RGB565, 1},   {GR_FORMAT_L8, 0}};
    for (const auto& c : cases) {
        ImgLevels image = ImgAlloc(c.format, dims, 1, nullptr);
        // Converts the one ARGB source into the format under test, so the files differ in packing
        // and not in picture.
        ImgBlt(image, nullptr, c.format, nullptr, source, nullptr, GR_FORMAT_ARGB8888, nullptr, dims, 1, 0, nullptr);
        TArray<uint8_t> out(0x10000);
        ASSERT_TRUE(ImgDdsWrite(image, nullptr, c.format, dims, 1, &out));
        std::string file = TestImgBytes(out.Ptr(), out.Count());
        // Both sides decode the same written file. The loss from packing to fewer bits is thus
        // common to both, and the tolerance covers just the widening back to eight bits.
        EXPECT_LE(TestImgMaxDiff(TestImgMagickRgba(file, "dds"), TestImgDecodedRgba(file, ReadPlain, ImgDdsDecode)),
                  c.tolerance)
            << "format " << c.format;
        MemFree(image);
    }
    MemFree(source);
}

TEST(ImgDds, HeaderChecks) {
    // The levels take 128, 32, 8, 8 and 8 bytes and are filled with 0 to 4; with the header the
    // file has 312 bytes. The cases below are cut or changed from it.
    std::string base = Write(GR_FORMAT_DXT1, Coord2u(16, 16), 5, 0);
    uint32_t format, levels, kind;
    Coord2u dims;
    // The results land in the variables above, so each check of `levels` or `kind` refers to the
    // latest call.
    auto read = [&](const std::string& f) { return ImgDdsRead(f.data(), f.size(), &format, &dims, &levels, &kind); };

    std::string old = base;  // a 120-byte header puts the pixels at 124
    SetField(&old, 4, 120);
    // Removes the last four header bytes, which moves the pixels to where the shorter header says
    // they begin.
    old.erase(124, 4);
    ASSERT_TRUE(read(old));
    TestImgDecoded decoded;
    ASSERT_TRUE(TestImgDecode(old, ReadPlain, ImgDdsDecode, &decoded));
    EXPECT_EQ(0, decoded.image[0][0]);
    // The 1x1 level still holds its own value, so the shift applied to the whole chain and not
    // just to level 0.
    EXPECT_EQ(4, decoded.image[4][0]);

    std::string cut = base.substr(0, base.size() - 8);  // the 1x1 level is missing
    ASSERT_TRUE(read(cut));
    EXPECT_EQ(4u, levels);
    // 100 bytes of pixels are left where level 0 needs 128.
    EXPECT_FALSE(read(base.substr(0, 128 + 100)));  // not even level 0

    std::string many = base;
    SetField(&many, 28, 40);
    ASSERT_TRUE(read(many));
    EXPECT_EQ(5u, levels);

    std::string cube = base;
    // 0x7C00 lacks one of the six face bits.
    SetField(&cube, 112, 0x200 | 0x7C00);
    EXPECT_FALSE(read(cube));
    SetField(&cube, 112, 0x200 | 0xFC00);
    EXPECT_FALSE(read(cube));  // one face's data for six faces
    // The cube header already carries one face's 184 bytes; five more copies complete the six.
    std::string full = cube + base.substr(128) + base.substr(128) + base.substr(128) + base.substr(128) + base.substr(128);
    ASSERT_TRUE(read(full));
    EXPECT_EQ(2u, kind);
    EXPECT_EQ(5u, levels);
    ImgLevels* faces = ImgAllocCube(GR_FORMAT_DXT1, dims, 0);
    ImgDdsReadCube(full.data(), full.size(), format, dims, levels, faces);
    // The last level of the last face is right only if the offset ran through all the faces before
    // it.
    EXPECT_EQ(4, faces[5][4][0]);
    MemFree(faces);

    std::string volume = base;
    SetField(&volume, 112, 0x200000);
    ASSERT_TRUE(read(volume));
    EXPECT_EQ(1u, kind);

    // In order: wrong magic, impossible header size, missing height flag, wrong pixel format size,
    // four-character flag without a code, unknown code, zero width, zero height and excessive
    // width.
    struct {
        uint32_t offset, value;
    } broken[] = {{0, 0x20534445}, {4, 100}, {8, 0x1004}, {76, 24}, {84, 0}, {84, 0x39545844}, {16, 0}, {12, 0},
                  {16, 0x80000}};
    for (const auto& b : broken) {
        // Starts from the good file again, so that one wrong field alone must cause the refusal.
        std::string f = base;
        SetField(&f, b.offset, b.value);
        EXPECT_FALSE(read(f)) << b.offset;
    }
}

TEST(ImgDds, FuzzedFilesNeverCrash) {
    // Samples cover block, four-byte, signed two-channel and three-byte pixels, with and without a
    // chain.
    std::vector<std::string> samples = {
        Write(GR_FORMAT_DXT5, Coord2u(16, 8), 5, 1), Write(GR_FORMAT_ARGB8888, Coord2u(5, 3), 3, 2),
        Write(GR_FORMAT_VU88, Coord2u(4, 4), 1, 3), Write(GR_FORMAT_RGB888, Coord2u(5, 3), 3, 4)};
    TestFuzz(samples, 0xDD5, 20000, [](const uint8_t* data, size_t bytes) {
        uint32_t format, levels, kind;
        Coord2u dims;
        if (!ImgDdsRead(data, bytes, &format, &dims, &levels, &kind))
            return;
        // A cube needs a face table and its own copy routine; volumes take the plain path below.
        if (kind == 2) {
            ImgLevels* faces = ImgAllocCube(format, dims, 0);
            ImgDdsReadCube(data, bytes, format, dims, levels, faces);
            MemFree(faces);
            return;
        }
        // A level count of 0 has to give room for the full chain, as `levels` may be anything up
        // to that. The allocation uses the dims the reader accepted, and decoding must stay within
        // it.
        ImgLevels image = ImgAlloc(format, dims, 0, nullptr);
        ImgDdsDecode(data, bytes, format, dims, levels, image, nullptr);
        MemFree(image);
    });
}

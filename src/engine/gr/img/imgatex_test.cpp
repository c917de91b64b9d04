/*
 * Checks the texture file code from both sides: files are assembled word by word and compared with
 * what the writer produces, and written files are read back and compared with the source image.
 * Small helpers build headers, records and blocks, so the expected bytes can be spelled out bit by
 * bit. Where a coding may replace a block by another that looks the same, the comparison is made
 * on decoded texels instead of bytes. Further tests cover malformed files, terrain borders,
 * refused input, the stepwise building of missing mip levels, and altered files.
 */
#include "engine/gr/img/imgatex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/mem.h"
#include "engine/gr/img/imgatexint.h"
#include "engine/gr/img/imgdxt.h"
#include "engine/gr/img/imgref_test.h"

namespace {

// Owns a level table for the length of a test. It has to be passed by reference, since a copy
// would free the same table again. The tests that leave `count` at 0 go on to use the full mip
// chain.
struct Image {
    ImgLevels levels = nullptr;
    Image(uint32_t format, const Coord2u& dims, uint32_t count = 0) { levels = ImgAlloc(format, dims, count, nullptr); }
    ~Image() { MemFree(levels); }
};

// The 12-byte file header: file code, format code, then width and height as 16-bit values with the
// low byte first, so 256 is stored as 00 01.
std::string Header(uint32_t fileCode, uint32_t format, uint32_t w, uint32_t h) {
    std::string s(12, '\0');
    IImgStore32(reinterpret_cast<uint8_t*>(&s[0]), fileCode);
    IImgStore32(reinterpret_cast<uint8_t*>(&s[4]), IImgAtexFileCodeOfFormat(format));
    s[8] = char(w);
    s[9] = char(w >> 8);
    s[10] = char(h);
    s[11] = char(h >> 8);
    return s;
}

std::string Word(uint32_t value) {
    std::string s(4, '\0');
    IImgStore32(reinterpret_cast<uint8_t*>(&s[0]), value);
    return s;
}

// The size word counts its own record header: 16 bytes of data make a record of size 24.
std::string Record(uint32_t flags, const std::string& data) {
    return Word(uint32_t(8 + data.size())) + Word(flags) + data;
}

std::string Write(const Image& image, uint32_t format, const Coord2u& dims, uint32_t levels, uint32_t code = ATEX_FILE_ATEX) {
    TArray<uint8_t> out(0x10000);
    EXPECT_TRUE(ImgAtexWrite(image.levels, format, dims, levels, code, &out));
    return TestImgBytes(out.Ptr(), out.Count());
}

void SetBlock(uint8_t* level, uint32_t blockBytes, uint32_t block, const uint32_t* words) {
    std::memcpy(level + block * blockBytes, words, blockBytes);
}

// A block of varied texels that no coding replaces.
const uint32_t s_busyDxt1[2] = {0x8000F81F, 0x1B1B6C6C};

// Fills every level with blocks encoded from a generated picture, with some transparent,
// constant-alpha and one-colour blocks among them.
void FillTexture(Image& image, uint32_t format, const Coord2u& dims, uint32_t levels, uint32_t seed) {
    uint32_t alphaEnc, colorMode;
    ImgDxtGetEncoding(format, &alphaEnc, &colorMode);
    for (uint32_t n = 0; n < levels; ++n) {
        Coord2u d = ImgCalcLevelDims(dims, n);
        Coord2u blocks((d.x + 3) / 4, (d.y + 3) / 4);
        // The picture is rounded up to whole blocks, so blocks at the edge of a small level have
        // sixteen texels to encode too. Adding n to the seed varies the picture from level to
        // level.
        std::vector<uint32_t> picture = TestImgPicture(Coord2u(blocks.x * 4, blocks.y * 4), seed + n, true);
        for (uint32_t b = 0; b < blocks.x * blocks.y; ++b) {
            uint32_t pixels[16], words[4], count;
            // Texel i of block b, taken from the row-major picture. With 2 blocks per row, block 3
            // and i = 5 give row 5 and column 5, hence index 5 * 8 + 5 = 45.
            for (uint32_t i = 0; i < 16; ++i)
                pixels[i] = picture[size_t((b / blocks.x) * 4 + i / 4) * blocks.x * 4 + (b % blocks.x) * 4 + i % 4];
            // As 7 and 5 share no factor, five blocks in a row meet all five cases: with seed 0
            // the order is 0, 2, 4, 1, 3. Two in five keep their picture unchanged.
            switch ((b * 7 + seed) % 5) {
                case 0: for (uint32_t& p : pixels) p &= 0x00FFFFFF; break;   // transparent
                case 1: for (uint32_t& p : pixels) p = 0xFF000000; break;    // one colour
                case 2: for (uint32_t& p : pixels) p |= 0xFF000000; break;   // opaque
                default: break;
            }
            ImgDxtEncodeBlock(words, &count, pixels, alphaEnc, colorMode);
            // The encoder reports how many words it wrote, which makes 4 * count the block size
            // for the format.
            SetBlock(image.levels[n], 4 * count, b, words);
        }
    }
}

// The texels come back block by block, sixteen for each, not in image rows. Callers that look up
// one block multiply its number by 16.
std::vector<uint32_t> DecodeLevel(uint32_t format, const uint8_t* level, const Coord2u& d) {
    uint32_t alphaEnc, colorMode;
    ImgDxtGetEncoding(format, &alphaEnc, &colorMode);
    uint32_t blocks = ((d.x + 3) / 4) * ((d.y + 3) / 4);
    std::vector<uint32_t> pixels(size_t(blocks) * 16);
    for (uint32_t b = 0; b < blocks; ++b)
        ImgDxtDecodeBlock(&pixels[size_t(b) * 16], level + b * ImgDxtBlockBytes(format), alphaEnc, colorMode);
    // The writer may swap a transparent DXT1 block for a standard one with other end points, so
    // the hidden colour is zeroed on both sides before comparing.
    if (format == GR_FORMAT_DXT1)  // transparent texels have no colour to keep
        for (uint32_t& p : pixels)
            if (!(p >> 24))
                p = 0;
    return pixels;
}

}  // namespace

TEST(ImgAtex, RecognisesAndCountsLevelRecords) {
    std::string file = Header(ATEX_FILE_ATEX, GR_FORMAT_DXT1, 256, 256);
    std::string level = Record(0, std::string(16, '\0'));
    // 256x256 has nine levels, from 256 down to 1, so these nine records are exactly a full chain.
    // Their contents are zero because recognition is the only thing tested here.
    for (int i = 0; i < 9; ++i)
        file += level;
    uint32_t format, levels;
    Coord2u dims;
    ASSERT_TRUE(ImgAtexRead(file.data(), file.size(), &format, &dims, &levels));
    EXPECT_EQ(GR_FORMAT_DXT1, format);
    EXPECT_EQ(Coord2u(256, 256), dims);
    EXPECT_EQ(9u, levels);
    EXPECT_TRUE(ImgAtexRead((file + level).data(), file.size() + level.size(), &format, &dims, &levels));
    EXPECT_EQ(9u, levels);  // a record past the full chain is ignored

    // 3x1 shrinks to 1x1 in one step, so two of the three records count. It also covers the second
    // file code.
    std::string three = Header(ATEX_FILE_ATTX, GR_FORMAT_DXT1, 3, 1) + level + level + level;
    ASSERT_TRUE(ImgAtexRead(three.data(), three.size(), &format, &dims, &levels));
    EXPECT_EQ(2u, levels);

    // Each entry spoils one thing in an otherwise plausible file. The wrapping record starts at
    // offset 36, where adding 0xFFFFFFF4 in 32 bits lands back on 24, inside the file; the reader
    // must notice this instead of walking backwards. A record of 8 bytes has a header but no data,
    // and flag 0x20 lies outside the five defined codings.
    struct {
        const char* what;
        std::string file;
    } refused[] = {
        {"19 bytes", Header(ATEX_FILE_ATEX, GR_FORMAT_DXT1, 4, 4) + std::string(7, '\0')},
        {"foreign code", Header(0x20534444, GR_FORMAT_DXT1, 4, 4) + level},
        {"unknown format", Header(ATEX_FILE_ATEX, GR_FORMAT_DXT1, 4, 4).replace(4, 4, "DXT9") + level},
        {"record of 8 bytes", Header(ATEX_FILE_ATEX, GR_FORMAT_DXT1, 4, 4) + Word(8) + Word(0) + Word(0)},
        {"flags 0x20", Header(ATEX_FILE_ATEX, GR_FORMAT_DXT1, 4, 4) + Record(0x20, std::string(8, '\0'))},
        {"record past the end", Header(ATEX_FILE_ATEX, GR_FORMAT_DXT1, 4, 4) + Word(20) + Word(0) + Word(0)},
        {"record size that wraps", Header(ATEX_FILE_ATEX, GR_FORMAT_DXT1, 8, 8) + level + Word(0xFFFFFFF4) + Word(0) + level},
        {"0x0 texture", Header(ATEX_FILE_ATEX, GR_FORMAT_DXT1, 0, 0) + level},
        {"0x4 texture", Header(ATEX_FILE_ATEX, GR_FORMAT_DXT1, 0, 4) + level},
        {"header cut off", Header(ATEX_FILE_ATEX, GR_FORMAT_DXT1, 8, 8) + level + Word(16)},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(ImgAtexRead(c.file.data(), c.file.size(), &format, &dims, &levels)) << c.what;
}

TEST(ImgAtex, PlainLevelIsSplitIntoParts) {
    Image image(GR_FORMAT_DXT5, Coord2u(4, 4));
    // No coding applies to this block, so its four words follow a flags word of 0 directly, with
    // no bit stream in front.
    const uint32_t words[4] = {0x12345678, 0x9ABCDEF0, 0x0F0E0D0C, 0x1B1B6C6C};
    SetBlock(image.levels[0], 16, 0, words);
    std::string file = Write(image, GR_FORMAT_DXT5, Coord2u(4, 4), 1);
    EXPECT_EQ(Header(ATEX_FILE_ATEX, GR_FORMAT_DXT5, 4, 4) + Record(0, Word(words[0]) + Word(words[1]) + Word(words[2]) + Word(words[3])),
              file);
}

TEST(ImgAtex, TransparentBlocksBecomeRuns) {
    // 8x8 DXT1: blocks 0 and 2 transparent, 1 and 3 busy.
    const Coord2u dims(8, 8);
    Image image(GR_FORMAT_DXT1, dims, 1);
    // Equal end points select three-colour mode, in which index 3 is transparent, so every texel
    // is clear although the end points are not zero.
    const uint32_t transparent[2] = {0x12341234, 0xFFFFFFFF};
    const uint32_t busy3[2] = {0x9000F800, 0x6C6C1B1B};
    SetBlock(image.levels[0], 8, 0, transparent);
    SetBlock(image.levels[0], 8, 1, s_busyDxt1);
    SetBlock(image.levels[0], 8, 2, transparent);
    SetBlock(image.levels[0], 8, 3, busy3);
    std::string file = Write(image, GR_FORMAT_DXT1, dims, 1);
    // The stream holds four runs of one block, each a 1 for the length and then 1 for transparent
    // or 0 for stored: 11 10 11 10, or 0xEE. The stored blocks follow split by part, both
    // end-point words first and then both index words. Transparent blocks store no words of their
    // own.
    std::string expected = Header(ATEX_FILE_ATEX, GR_FORMAT_DXT1, 8, 8) +
                           Record(ATEX_LEVEL_TRANSPARENT, Word(0xEE000000) + Word(s_busyDxt1[0]) + Word(busy3[0]) +
                                                              Word(s_busyDxt1[1]) + Word(busy3[1]));
    EXPECT_EQ(expected, file);

    Image back(GR_FORMAT_DXT1, dims, 1);
    ImgAtexDecode(file.data(), file.size(), GR_FORMAT_DXT1, dims, 1, back.levels, nullptr);
    const uint32_t* blocks = reinterpret_cast<const uint32_t*>(back.levels[0]);
    // The original end points 0x12341234 are not in the file; the decoder writes its standard
    // transparent block instead.
    EXPECT_EQ(ATEX_TRANSPARENT_ENDPOINTS, blocks[0]);
    EXPECT_EQ(0xFFFFFFFFu, blocks[1]);
    EXPECT_EQ(s_busyDxt1[0], blocks[2]);
    // Two words per block puts block 3's indices at word 7.
    EXPECT_EQ(busy3[1], blocks[7]);
    uint32_t pixels[16];
    ImgDxtDecodeBlock(pixels, blocks, DXT_ALPHA_1BIT, DXT_COLOR_PLAIN);
    for (uint32_t p : pixels)
        EXPECT_EQ(0u, p >> 24);

    // 40 transparent blocks in a row: runs of 18, 18 and 4, the bits 011 011 0011011.
    const Coord2u row(160, 4);
    // A single row of 40 blocks, long enough that one run cannot cover it. No stored blocks
    // follow, so the record is one stream word.
    Image wide(GR_FORMAT_DXT1, row, 1);
    for (uint32_t b = 0; b < 40; ++b)
        SetBlock(wide.levels[0], 8, b, transparent);
    EXPECT_EQ(Header(ATEX_FILE_ATEX, GR_FORMAT_DXT1, 160, 4) + Record(ATEX_LEVEL_TRANSPARENT, Word(0x6CD80000)),
              Write(wide, GR_FORMAT_DXT1, row, 1));

    // One transparent block among 16: runs of 5, 1 and 10, sixteen bits.
    const Coord2u square(16, 16);
    Image one(GR_FORMAT_DXT1, square, 1);
    for (uint32_t b = 0; b < 16; ++b)
        SetBlock(one.levels[0], 8, b, b == 5 ? transparent : s_busyDxt1);
    std::string oneFile = Write(one, GR_FORMAT_DXT1, square, 1);
    // Offset 12 is the size word of the first record: 8 bytes of header, one stream word and 15
    // stored blocks of 8 bytes. The stream fits 16 bits but still takes a whole word.
    EXPECT_EQ(uint32_t(8 + 4 + 15 * 8), IImgLoad32(reinterpret_cast<const uint8_t*>(oneFile.data()) + 12));
    // 001100 0, 1 1, 000111 0: five busy, one transparent, ten busy.
    EXPECT_EQ(0x318E0000u, IImgLoad32(reinterpret_cast<const uint8_t*>(oneFile.data()) + 20));
}

TEST(ImgAtex, ConstantAlphaAndSolidColourCodings) {
    // One DXT1 block of one black: cheaper as the solid coding (26 bits) than as two words.
    Image solid(GR_FORMAT_DXT1, Coord2u(4, 4));
    uint32_t block[2];
    ImgDxtColorBlockSolid(block, 0xFF000000, true);
    SetBlock(solid.levels[0], 8, 0, block);
    std::string file = Write(solid, GR_FORMAT_DXT1, Coord2u(4, 4), 1);
    // The stream starts with the 24-bit colour, here zero for black, then a run of one (1) and its
    // kind (1). Those two bits land on 0xC0 in the lowest byte.
    EXPECT_EQ(Header(ATEX_FILE_ATEX, GR_FORMAT_DXT1, 4, 4) + Record(ATEX_LEVEL_SOLID_COLOR, Word(0x000000C0)), file);
    SetBlock(solid.levels[0], 8, 0, s_busyDxt1);
    // Twelve bytes of file header and a record of 16: the block keeps its two words and no stream
    // is added.
    EXPECT_EQ(12u + 16u, Write(solid, GR_FORMAT_DXT1, Coord2u(4, 4), 1).size());

    // DXT3: alpha bytes 0x50 alternate two alphas and stay words; one alpha of 5 is a run.
    Image dxt3(GR_FORMAT_DXT3, Coord2u(8, 4), 1);
    const uint32_t mixed[4] = {0x50505050, 0x50505050, s_busyDxt1[0], s_busyDxt1[1]};
    // Each 4-bit alpha is 5 in this block, while the one before it alternates between 0 and 5.
    const uint32_t five[4] = {0x55555555, 0x55555555, s_busyDxt1[0], s_busyDxt1[1]};
    SetBlock(dxt3.levels[0], 16, 0, mixed);
    SetBlock(dxt3.levels[0], 16, 1, five);
    file = Write(dxt3, GR_FORMAT_DXT3, Coord2u(8, 4), 1);
    // v = 5 (0101), then runs: 1 kind 0 (1 0), 1 kind 2 (1 11): 0101 10 111.
    std::string expected = Header(ATEX_FILE_ATEX, GR_FORMAT_DXT3, 8, 4) +
                           Record(ATEX_LEVEL_ALPHA4, Word(0x5B800000) + Word(mixed[0]) + Word(mixed[1]) +
                                                         Word(s_busyDxt1[0]) + Word(s_busyDxt1[0]) +
                                                         Word(s_busyDxt1[1]) + Word(s_busyDxt1[1]));
    EXPECT_EQ(expected, file);

    // DXT5: a0 = a1 = 7 with every index 7 is alpha 255 and counts for v = 255.
    Image dxt5(GR_FORMAT_DXT5, Coord2u(4, 4), 1);
    // With a0 not above a1, DXT5 fixes index 6 at alpha 0 and index 7 at 255, so the block is
    // opaque although its alpha end points are 7.
    const uint32_t opaque[4] = {0xFFFF0707, 0xFFFFFFFF, s_busyDxt1[0], s_busyDxt1[1]};
    SetBlock(dxt5.levels[0], 16, 0, opaque);
    file = Write(dxt5, GR_FORMAT_DXT5, Coord2u(4, 4), 1);
    // v = 255, one run of kind 2: 11111111 1 11.
    EXPECT_EQ(Header(ATEX_FILE_ATEX, GR_FORMAT_DXT5, 4, 4) +
                  Record(ATEX_LEVEL_ALPHA8, Word(0xFFE00000) + Word(s_busyDxt1[0]) + Word(s_busyDxt1[1])),
              file);
    Image back(GR_FORMAT_DXT5, Coord2u(4, 4), 1);
    ImgAtexDecode(file.data(), file.size(), GR_FORMAT_DXT5, Coord2u(4, 4), 1, back.levels, nullptr);
    // Texels are compared because alpha 255 can be written in more than one way, and the rebuilt
    // block need not repeat these words.
    EXPECT_EQ(DecodeLevel(GR_FORMAT_DXT5, dxt5.levels[0], Coord2u(4, 4)),
              DecodeLevel(GR_FORMAT_DXT5, back.levels[0], Coord2u(4, 4)));
}

// The solid coding stores one colour and rebuilds blocks from it; a block whose colour the rebuilt
// block cannot show must stay as words, or it would come back changed.
TEST(ImgAtex, SolidColourCodingNeverChangesABlock) {
    const Coord2u dims(32, 32);
    Image image(GR_FORMAT_DXT1, dims, 1);
    uint32_t chosen = 0;
    // Searches for a block the solid coding cannot reproduce. Each step raises red, green and blue
    // of c1 by one, and index 2 throughout shows a blend of the ends. c1 stays below 0xF81F, so
    // the block remains in four-colour mode.
    for (uint32_t c1 = 0x0841; c1 < 0xF000 && !chosen; c1 += 0x0821) {
        const uint32_t part[2] = {0xF81F | c1 << 16, 0xAAAAAAAA};
        uint32_t color = IImgAtexColorPartValue(part[0], part[1]);
        uint32_t solid[2];
        ImgDxtColorBlockSolid(solid, color, true);
        // The same check the writer has to respect: build the solid block for the colour, value it
        // again, and see whether the colour survived.
        if (IImgAtexColorPartValue(solid[0], solid[1]) != color)
            chosen = part[0];
    }
    // Zero means the search found nothing, and the rest of the test would then prove nothing.
    ASSERT_NE(0u, chosen);
    const uint32_t part[2] = {chosen, 0xAAAAAAAA};
    for (uint32_t b = 0; b < 64; ++b)
        SetBlock(image.levels[0], 8, b, part);
    std::string file = Write(image, GR_FORMAT_DXT1, dims, 1);
    // Offset 16 is the flags word of the first record.
    EXPECT_EQ(0u, IImgLoad32(reinterpret_cast<const uint8_t*>(file.data()) + 16) & ATEX_LEVEL_SOLID_COLOR);
    Image back(GR_FORMAT_DXT1, dims, 1);
    ImgAtexDecode(file.data(), file.size(), GR_FORMAT_DXT1, dims, 1, back.levels, nullptr);
    // Bytes can be compared here, unlike in the solid case, because blocks stored as words must
    // come back unchanged.
    EXPECT_EQ(0, std::memcmp(image.levels[0], back.levels[0], 64 * 8));
}

// A colour part is valued as DXT1 reads it, in every format: the end points' order chooses four
// colours or three and a transparent fourth.
TEST(ImgAtex, ColourPartsAreValuedByTheirEndPointOrder) {
    // The low half is c0, so redBlue has red 0xF800 first and is in four-colour order; blueRed has
    // the smaller blue first and is in three-colour order.
    const uint32_t redBlue = 0x001FF800, blueRed = 0xF800001F;
    struct {
        uint32_t endpoints, indices, value;
    } parts[] = {
        {redBlue, 0x00000000, 0xFFFF0000}, {redBlue, 0x55555555, 0xFF0000FF},
        {redBlue, 0xAAAAAAAA, 0xFFAA0055}, {redBlue, 0xFFFFFFFF, 0xFF5500AA},
        {blueRed, 0xAAAAAAAA, 0xFF800080}, {blueRed, 0xFFFFFFFF, 0x00800080},
        {0xFFFFFFFE, 0xFFFFFFFF, 0x00FFFFFB},  // the transparent part of the DXT1 coding
    };
    for (const auto& p : parts)
        EXPECT_EQ(p.value, IImgAtexColorPartValue(p.endpoints, p.indices)) << p.endpoints << " " << p.indices;

    // Beside an alpha block a three-colour part whose third colour (red 8) a solid block shows
    // exactly is coded as that colour, and comes back decoding as it went.
    for (uint32_t format = GR_FORMAT_DXT2; format <= GR_FORMAT_DXTN; ++format) {
        if (!IImgAtexHasColorPart(format))
            continue;
        bool explicitAlpha = format == GR_FORMAT_DXT2 || format == GR_FORMAT_DXT3;
        // Both forms give opaque alpha: explicit alpha as nibbles of 15, interpolated alpha as end
        // points 255 and 0 with index 0 throughout.
        uint32_t alpha0 = explicitAlpha ? 0xFFFFFFFF : 0xFF, alpha1 = explicitAlpha ? 0xFFFFFFFF : 0;
        // c0 is black and c1 has red 2 of 31, about 16 in 8 bits, so the midpoint is red 8.
        const uint32_t blackRed16 = 0x10000000;
        const uint32_t third[4] = {alpha0, alpha1, blackRed16, 0xAAAAAAAA};
        const uint32_t fourth[4] = {alpha0, alpha1, blackRed16, 0xFFFFFFFF};
        Image image(format, Coord2u(12, 4), 1);
        SetBlock(image.levels[0], 16, 0, third);
        SetBlock(image.levels[0], 16, 1, fourth);
        SetBlock(image.levels[0], 16, 2, fourth);
        std::string file = Write(image, format, Coord2u(12, 4), 1);
        EXPECT_NE(0u, IImgLoad32(reinterpret_cast<const uint8_t*>(file.data()) + 16) & ATEX_LEVEL_SOLID_COLOR) << format;
        Image back(format, Coord2u(12, 4), 1);
        ImgAtexDecode(file.data(), file.size(), format, Coord2u(12, 4), 1, back.levels, nullptr);
        EXPECT_EQ(DecodeLevel(format, image.levels[0], Coord2u(12, 4)), DecodeLevel(format, back.levels[0], Coord2u(12, 4)))
            << format;
    }
}

TEST(ImgAtex, WriteThenReadGivesTheSameImage) {
    // The sizes cover whole blocks, sides that are not powers of two, sides smaller than a block,
    // a single texel, and a strip whose height reaches 1 long before its width.
    const Coord2u sizes[] = {Coord2u(64, 64), Coord2u(40, 12), Coord2u(3, 5), Coord2u(1, 1), Coord2u(256, 8)};
    for (uint32_t format = GR_FORMAT_DXT1; format <= GR_FORMAT_DXTN; ++format) {
        for (const Coord2u& dims : sizes) {
            uint32_t levels = ImgCalcLevelCount(dims);
            Image image(format, dims);
            FillTexture(image, format, dims, levels, format * 3 + dims.x);
            std::string file = Write(image, format, dims, levels);
            uint32_t readFormat, readLevels;
            Coord2u readDims;
            ASSERT_TRUE(ImgAtexRead(file.data(), file.size(), &readFormat, &readDims, &readLevels));
            EXPECT_EQ(format, readFormat);
            EXPECT_EQ(dims, readDims);
            Image back(format, dims);
            ImgAtexDecode(file.data(), file.size(), format, dims, readLevels, back.levels, nullptr);
            for (uint32_t n = 0; n < readLevels; ++n) {
                Coord2u d = ImgCalcLevelDims(dims, n);
                // Levels are compared one at a time so that a failure names its level, and as
                // texels because coded blocks may come back with other words.
                EXPECT_EQ(DecodeLevel(format, image.levels[n], d), DecodeLevel(format, back.levels[n], d))
                    << "format " << format << " " << dims.x << "x" << dims.y << " level " << n;
            }
        }
    }
}

TEST(ImgAtex, TerrainBordersAreLeftOutAndMirroredBack) {
    const Coord2u dims(256, 256);
    Image image(GR_FORMAT_DXT3, dims, 2);
    FillTexture(image, GR_FORMAT_DXT3, dims, 2, 9);
    std::string attx = Write(image, GR_FORMAT_DXT3, dims, 2, ATEX_FILE_ATTX);
    std::string atex = Write(image, GR_FORMAT_DXT3, dims, 2, ATEX_FILE_ATEX);
    // Bit 0x10 in the flags word at offset 16 marks the left-out borders. The size comparison
    // afterwards shows that blocks really were dropped.
    EXPECT_EQ(ATEX_LEVEL_TERRAIN_BORDERS, IImgLoad32(reinterpret_cast<const uint8_t*>(attx.data()) + 16) & 0x10);
    EXPECT_LT(attx.size(), atex.size());
    // Despite its name this is the size of level 0's record. Skipping it from offset 12 reaches
    // the header of the second record, whose flags word must not carry the border bit.
    uint32_t level1 = IImgLoad32(reinterpret_cast<const uint8_t*>(attx.data()) + 12);
    EXPECT_EQ(0u, IImgLoad32(reinterpret_cast<const uint8_t*>(attx.data()) + 12 + level1 + 4) & 0x10);

    Image back(GR_FORMAT_DXT3, dims, 2);
    ImgAtexDecode(attx.data(), attx.size(), GR_FORMAT_DXT3, dims, 2, back.levels, nullptr);
    // Fetches block (x, y) of the decoded level as four words: two of alpha, the end points, the
    // indices. 256 texels make 64 blocks per row.
    auto words = [&](uint32_t x, uint32_t y) {
        const uint8_t* b = back.levels[0] + (y * 64 + x) * 16;
        return std::vector<uint32_t>{IImgLoad32(b), IImgLoad32(b + 4), IImgLoad32(b + 8), IImgLoad32(b + 12)};
    };
    // Mirrors: nibbles of each alpha row and the 2-bit indices of each row reverse left to right;
    // alpha rows and index bytes reverse top to bottom.
    auto mirrorX = [](std::vector<uint32_t> w) {
        for (int i = 0; i < 2; ++i) {
            uint32_t out = 0;
            for (int n = 0; n < 8; ++n)
                out |= ((w[i] >> (4 * n)) & 0xF) << (4 * ((n & 4) + 3 - (n & 3)));
            w[i] = out;
        }
        uint32_t out = 0;
        for (int n = 0; n < 16; ++n)
            out |= ((w[3] >> (2 * n)) & 3) << (2 * ((n & 12) + 3 - (n & 3)));
        w[3] = out;
        return w;
    };
    // Alpha rows are 16 bits each, two per word, so exchanging the words and then their halves
    // turns rows 0 1 2 3 into 3 2 1 0. Index rows are bytes, so a byte swap reverses them.
    auto mirrorY = [](std::vector<uint32_t> w) {
        uint32_t a = w[0], b = w[1];
        w[0] = b >> 16 | b << 16;
        w[1] = a >> 16 | a << 16;
        w[3] = __builtin_bswap32(w[3]);
        return w;
    };
    // The sampled pairs reflect about lines two blocks inside the edges of 32-block tiles: column
    // 0 comes from 3, row 31 from 28, and the corner block (33, 62) from (34, 61), mirrored both
    // ways.
    EXPECT_EQ(mirrorX(words(3, 5)), words(0, 5));
    EXPECT_EQ(mirrorY(words(5, 28)), words(5, 31));
    EXPECT_EQ(mirrorY(mirrorX(words(34, 61))), words(33, 62));
    std::vector<uint32_t> before = DecodeLevel(GR_FORMAT_DXT3, image.levels[0], dims);
    std::vector<uint32_t> after = DecodeLevel(GR_FORMAT_DXT3, back.levels[0], dims);
    // Block (5, 5) lies away from the tile edges and must be kept as written, not rebuilt.
    const size_t interior = (5 * 64 + 5) * 16;
    EXPECT_TRUE(std::equal(before.begin() + interior, before.begin() + interior + 16, after.begin() + interior));
    EXPECT_EQ(DecodeLevel(GR_FORMAT_DXT3, image.levels[1], Coord2u(128, 128)),
              DecodeLevel(GR_FORMAT_DXT3, back.levels[1], Coord2u(128, 128)));
}

TEST(ImgAtex, WriterRefusesWhatItCannotHold) {
    // The level pointer is null, so each refusal has to come before any image data is read.
    uint8_t* none[1] = {nullptr};
    TArray<uint8_t> out(0x10000);
    // One byte is put in beforehand so that the final count can show that no refused call appended
    // anything.
    out.Add(7);
    EXPECT_FALSE(ImgAtexWrite(none, GR_FORMAT_ARGB8888, Coord2u(4, 4), 1, ATEX_FILE_ATEX, &out));
    EXPECT_FALSE(ImgAtexWrite(none, GR_FORMAT_DXT1, Coord2u(65536, 4), 1, ATEX_FILE_ATEX, &out));
    EXPECT_FALSE(ImgAtexWrite(none, GR_FORMAT_DXT1, Coord2u(4, 4), 0, ATEX_FILE_ATEX, &out));
    // 2^32 bytes in level 0: the bound must not wrap to a small number.
    EXPECT_FALSE(ImgAtexWrite(none, GR_FORMAT_DXT5, Coord2u(65535, 65535), 1, ATEX_FILE_ATEX, &out));
    EXPECT_EQ(1u, out.Count());
}

TEST(ImgAtex, ExpansionBuildsTheMissingLevels) {
    const Coord2u dims(64, 32);
    Image image(GR_FORMAT_DXT1, dims, 1);
    FillTexture(image, GR_FORMAT_DXT1, dims, 1, 4);
    std::string download = Write(image, GR_FORMAT_DXT1, dims, 1);

    TArray<uint8_t> whole(0x10000);
    // The whole job in a single call; its output is the reference for the stepwise run below.
    EXPECT_EQ(1, ImgAtexBloat(download.size(), download.data(), &whole, nullptr));
    TArray<uint8_t> stepped(0x10000);
    void* state = nullptr;
    uint32_t calls = 0, busy = 0;
    int result;
    do {
        result = ImgAtexBloat(download.size(), download.data(), &stepped, &state);
        ++calls;
        // `state` stays set while work remains, so it should be counted after each call except the
        // last.
        busy += state != nullptr;
    } while (state);
    EXPECT_EQ(1, result);
    // 64x32 has seven levels and the download holds one. Reading, converting and writing take a
    // call each, and the six missing levels account for two calls apiece, 15 in all.
    EXPECT_EQ(1u + 1 + 6 + 6 + 1, calls);
    EXPECT_EQ(calls - 1, busy);
    // The counts must match before the bytes are compared, since memcmp reads that many from both
    // arrays.
    ASSERT_EQ(whole.Count(), stepped.Count());
    EXPECT_EQ(0, std::memcmp(whole.Ptr(), stepped.Ptr(), whole.Count()));
    uint32_t format, levels;
    Coord2u readDims;
    ASSERT_TRUE(ImgAtexRead(whole.Ptr(), whole.Count(), &format, &readDims, &levels));
    EXPECT_EQ(7u, levels);
    Image back(GR_FORMAT_DXT1, dims);
    ImgAtexDecode(whole.Ptr(), whole.Count(), format, dims, levels, back.levels, nullptr);
    // Building the smaller levels must leave the picture of the downloaded level as it was.
    EXPECT_EQ(DecodeLevel(GR_FORMAT_DXT1, image.levels[0], dims), DecodeLevel(GR_FORMAT_DXT1, back.levels[0], dims));

    // A 1x1 texture is its whole chain: read, convert up, write.
    Image tiny(GR_FORMAT_DXT5, Coord2u(1, 1));
    FillTexture(tiny, GR_FORMAT_DXT5, Coord2u(1, 1), 1, 1);
    std::string one = Write(tiny, GR_FORMAT_DXT5, Coord2u(1, 1), 1);
    calls = 0;
    do {
        // The previous job left `state` null, which is what makes this call start a new one.
        ImgAtexBloat(one.size(), one.data(), &stepped, &state);
        ++calls;
    } while (state);
    EXPECT_EQ(3u, calls);

    const char junk[] = "not an image at all";
    // Data that cannot be recognised fails in the first call, and `state` must be null afterwards
    // so that no caller goes on with the job.
    EXPECT_EQ(0, ImgAtexBloat(sizeof(junk), junk, &stepped, &state));
    EXPECT_EQ(nullptr, state);
}

TEST(ImgAtex, FuzzedFilesNeverCrash) {
    std::vector<std::string> samples;
    for (uint32_t format : {GR_FORMAT_DXT1, GR_FORMAT_DXT3, GR_FORMAT_DXT5, GR_FORMAT_DXTA}) {
        // The terrain sample is the one size whose borders are rebuilt.
        const Coord2u dims(format == GR_FORMAT_DXT3 ? 256 : 32, format == GR_FORMAT_DXT3 ? 256 : 16);
        // Borders are left out in level 0 alone, so a single level is enough for the terrain
        // sample. The other samples carry full chains, which gives the reader a series of records
        // to walk.
        if (format == GR_FORMAT_DXT3) {
            Image image(format, dims, 1);
            FillTexture(image, format, dims, 1, format);
            samples.push_back(Write(image, format, dims, 1, ATEX_FILE_ATTX));
            continue;
        }
        uint32_t levels = ImgCalcLevelCount(dims);
        Image image(format, dims);
        FillTexture(image, format, dims, levels, format);
        samples.push_back(Write(image, format, dims, levels));
    }
    // The reader and the decoder are handed over as a pair because ImgAtexDecode relies on the
    // format, dims and level count that ImgAtexRead accepted.
    TestImgFuzzReader(samples, 0xA7E5, 6000, ImgAtexRead, ImgAtexDecode);
}

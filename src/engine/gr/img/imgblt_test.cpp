#include "engine/gr/img/imgblt.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "engine/gr/img/imgdxt.h"
#include "engine/gr/img/imgref_test.h"
#include "testkit/death.h"

namespace {

// Converts one row of `count` pixels from `sourceFormat` to `destFormat` (one level).
std::vector<uint8_t> Convert(uint32_t destFormat, uint32_t sourceFormat, const void* source, uint32_t count,
                             uint32_t flags = 0, const std::vector<uint8_t>& destStart = {},
                             const uint32_t* destPalette = nullptr, const uint32_t* sourcePalette = nullptr,
                             uint32_t* passes = nullptr) {
    Coord2u dims(count, 1);
    std::vector<uint8_t> dest = destStart;
    dest.resize(ImgFmtCalcLevelSize(destFormat, dims, 0) + 16);
    uint8_t* destLevels[] = {dest.data()};
    uint8_t* sourceLevels[] = {static_cast<uint8_t*>(const_cast<void*>(source))};
    ImgBlt(destLevels, destPalette, destFormat, nullptr, sourceLevels, sourcePalette, sourceFormat, nullptr, dims, 1,
           flags, passes);
    return dest;
}

uint32_t Word(const std::vector<uint8_t>& bytes, uint32_t at = 0) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

uint32_t ToArgb(uint32_t format, const void* pixel) {
    return Word(Convert(GR_FORMAT_ARGB8888, format, pixel, 1));
}

uint32_t FromArgb(uint32_t format, uint32_t argb, const uint32_t* palette = nullptr) {
    std::vector<uint8_t> out = Convert(format, GR_FORMAT_ARGB8888, &argb, 1, 0, {}, palette);
    uint32_t v = 0;
    std::memcpy(&v, out.data(), ImgFmtGetBitCount(format) / 8);
    return v;
}

// The 16 ARGB pixels of one block of a block format.
std::vector<uint32_t> DecodeBlock(uint32_t format, const void* block, uint32_t side = 4) {
    Coord2u dims(side, side);
    std::vector<uint32_t> out(16, 0xDEADBEEF);
    uint8_t* destLevels[] = {reinterpret_cast<uint8_t*>(out.data())};
    uint8_t* sourceLevels[] = {static_cast<uint8_t*>(const_cast<void*>(block))};
    ImgBlt(destLevels, nullptr, GR_FORMAT_ARGB8888, nullptr, sourceLevels, nullptr, format, nullptr, dims, 1, 0,
           nullptr);
    return out;
}

// A block-to-block conversion of one block.
std::vector<uint8_t> BlockBlt(uint32_t destFormat, std::vector<uint8_t> dest, uint32_t sourceFormat,
                              std::vector<uint8_t> source, uint32_t flags) {
    uint8_t* destLevels[] = {dest.data()};
    uint8_t* sourceLevels[] = {source.data()};
    ImgBlt(destLevels, nullptr, destFormat, nullptr, sourceLevels, nullptr, sourceFormat, nullptr, Coord2u(4, 4), 1,
           flags, nullptr);
    return dest;
}

std::vector<uint8_t> Bytes(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(w >> (8 * i)));
    return out;
}

}  // namespace

// The registry holds the listed conversions: 86 without flags, 44 blending, 1 keeping alpha,
// 14 blending and keeping alpha, 8 keeping colour, 1 blending and keeping colour.
TEST(ImgBlt, RegistryHoldsExactlyTheListedConversions) {
    uint32_t perFlags[8] = {};
    for (uint32_t flags = 0; flags < 8; ++flags)
        for (uint32_t dest = 0; dest < GR_FORMATS; ++dest)
            for (uint32_t source = 0; source < GR_FORMATS; ++source)
                if (const CImgBlitter* b = ImgBltFind(dest, source, flags)) {
                    EXPECT_EQ(dest, b->destFormat);
                    EXPECT_EQ(source, b->sourceFormat);
                    EXPECT_EQ(flags, b->bltFlags);
                    ++perFlags[flags];
                }
    const uint32_t expected[8] = {86, 44, 1, 14, 8, 1, 0, 0};
    for (uint32_t flags = 0; flags < 8; ++flags)
        EXPECT_EQ(expected[flags], perFlags[flags]) << "flags " << flags;
    // Every format widens into ARGB 8888; nothing but itself goes into R 32F.
    for (uint32_t f = 0; f < GR_FORMATS; ++f) {
        EXPECT_NE(nullptr, ImgBltFind(GR_FORMAT_ARGB8888, f, 0)) << f;
        EXPECT_EQ(f == GR_FORMAT_R32F, ImgBltFind(GR_FORMAT_R32F, f, 0) != nullptr) << f;
    }
}

TEST(ImgBlt, PassChoice) {
    const uint32_t a[1] = {0}, b[1] = {0};
    struct {
        uint32_t dest, source, flags;
        const uint32_t *destPalette, *sourcePalette;
        uint32_t passes;
    } cases[] = {
        {GR_FORMAT_P8, GR_FORMAT_P8, 0, a, a, 1},
        {GR_FORMAT_P8, GR_FORMAT_P8, 0, a, b, 2},
        {GR_FORMAT_P8, GR_FORMAT_P8, GR_BLT_ALPHA_BLEND, a, b, 1},
        {GR_FORMAT_DXT5, GR_FORMAT_RGB565, GR_BLT_ALPHA_BLEND, nullptr, nullptr, 2},
        {GR_FORMAT_DXT5, GR_FORMAT_DXTA, 0, nullptr, nullptr, 1},
        {GR_FORMAT_DXT2, GR_FORMAT_DXT5, 0, nullptr, nullptr, 2},
        {GR_FORMAT_RGB565, GR_FORMAT_DXT3, GR_BLT_ALPHA_BLEND, nullptr, nullptr, 2},
    };
    for (const auto& c : cases) {
        const CImgBlitter *one, *two;
        ImgBltFindPasses(c.dest, c.source, c.flags, c.destPalette == c.sourcePalette, &one, &two);
        EXPECT_EQ(c.passes, two ? 2u : 1u) << c.dest << " from " << c.source;
        if (two) {
            EXPECT_EQ(GR_FORMAT_ARGB8888, one->destFormat);
            EXPECT_EQ(0u, one->bltFlags);
            EXPECT_EQ(c.flags, two->bltFlags);
        }
    }
}

TEST(ImgBlt, CanConvertAnswersWhatThePassChoiceServes) {
    const uint32_t dxt5 = GR_FORMAT_DXT5, dxt1 = GR_FORMAT_DXT1;
    struct {
        uint32_t dest, source, flags;
        bool palettesEqual, served;
    } cases[] = {
        {GR_FORMAT_RGB565, GR_FORMAT_DXT5, GR_BLT_ALPHA_BLEND, true, true},
        {GR_FORMAT_XRGB8888, GR_FORMAT_DXT5, 0, true, true},
        {GR_FORMAT_RGB565, GR_FORMAT_DXT5, GR_BLT_ALPHA_BLEND | GR_BLT_PRESERVE_DEST_ALPHA, true, false},
        {GR_FORMAT_XRGB8888, GR_FORMAT_ARGB8888, GR_BLT_ALPHA_BLEND | GR_BLT_PRESERVE_DEST_ALPHA, true, false},
        {dxt1, GR_FORMAT_RGB565, GR_BLT_ALPHA_BLEND | GR_BLT_PRESERVE_DEST_ALPHA, true, true},
        {dxt1, dxt5, GR_BLT_ALPHA_BLEND | GR_BLT_PRESERVE_DEST_RGB, true, false},
        {dxt5, dxt5, GR_BLT_ALPHA_BLEND | GR_BLT_PRESERVE_DEST_RGB, true, true},
        {dxt5, GR_FORMAT_ARGB8888, GR_BLT_ALPHA_BLEND | GR_BLT_PRESERVE_DEST_RGB, true, false},
        {GR_FORMAT_ARGB8888, GR_FORMAT_DXT1, GR_BLT_PRESERVE_DEST_RGB, true, false},
        {dxt5, GR_FORMAT_ARGB8888, GR_BLT_PRESERVE_DEST_RGB, true, true},
        {GR_FORMAT_P8, GR_FORMAT_P8, 0, false, true},
        {GR_FORMAT_R32F, GR_FORMAT_RGB565, 0, true, false},
        {GR_FORMAT_ARGB8888, GR_FORMAT_ARGB8888, 6, true, false},
        {GR_FORMAT_ARGB8888, GR_FORMAT_ARGB8888, 8, true, false},
        {GR_FORMATS, GR_FORMAT_ARGB8888, 0, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.served, ImgBltCanConvert(c.dest, c.source, c.flags, c.palettesEqual))
            << c.dest << " from " << c.source << " flags " << c.flags;
    // Every conversion it calls served gets both of its passes from the pass choice.
    for (uint32_t dest = 0; dest < GR_FORMATS; ++dest)
        for (uint32_t source = 0; source < GR_FORMATS; ++source)
            for (uint32_t flags = 0; flags < 8; ++flags)
                for (bool equal : {false, true}) {
                    if (!ImgBltCanConvert(dest, source, flags, equal))
                        continue;
                    const CImgBlitter *one, *two;
                    ImgBltFindPasses(dest, source, flags, equal, &one, &two);
                    EXPECT_TRUE(one && (two ? two->destFormat == dest : one->destFormat == dest))
                        << dest << " from " << source << " flags " << flags;
                }
}

TEST(ImgBltDeathTest, ConversionsNobodyServesAreFatal) {
    uint32_t pixel = 0;
    EXPECT_ASSERTION(Convert(GR_FORMAT_R32F, GR_FORMAT_RGB565, &pixel, 1), "*passTwo");
    EXPECT_ASSERTION(Convert(GR_FORMAT_ARGB4444, GR_FORMAT_ARGB4444, &pixel, 1, GR_BLT_PRESERVE_DEST_ALPHA), "*passTwo");
    const CImgBlitter *one, *two;
    ASSERT_FALSE(ImgBltCanConvert(GR_FORMAT_DXT1, GR_FORMAT_DXT5, 5, true));
    EXPECT_ASSERTION(ImgBltFindPasses(GR_FORMAT_DXT1, GR_FORMAT_DXT5, 5, true, &one, &two), "*passTwo");
    uint8_t pixels[8192] = {};
    uint8_t* levels[13];
    for (uint8_t*& l : levels)
        l = pixels;
    EXPECT_ASSERTION(ImgBlt(levels, nullptr, GR_FORMAT_L8, nullptr, levels, nullptr, GR_FORMAT_L8, nullptr,
                            Coord2u(4096, 1), 13, 0, nullptr),
                     "levels < MAX_LEVEL_COUNT");
}

TEST(ImgBlt, LevelPitchesAndDims) {
    uint32_t pitches[9];
    ImgCalcLevelPitches(GR_FORMAT_DXT1, 256, 9, pitches);
    const uint32_t expected[9] = {512, 256, 128, 64, 32, 16, 8, 8, 8};
    for (uint32_t i = 0; i < 9; ++i)
        EXPECT_EQ(expected[i], pitches[i]) << i;

    // Each level of a 256 x 64 chain is converted at its own dims: a level of L 8 widened to
    // ARGB 8888 holds exactly (x * y) pixels written, the guard word after it untouched.
    const Coord2u dims(256, 64);
    ImgLevels source = ImgAlloc(GR_FORMAT_L8, dims, 9, nullptr);
    ImgLevels dest = ImgAlloc(GR_FORMAT_ARGB8888, dims, 9, nullptr);
    for (uint32_t level = 0; level < 9; ++level) {
        Coord2u d = ImgCalcLevelDims(dims, level);
        std::memset(source[level], int(level + 1), size_t(d.x) * d.y);
    }
    ImgBlt(dest, nullptr, GR_FORMAT_ARGB8888, nullptr, source, nullptr, GR_FORMAT_L8, nullptr, dims, 9, 0, nullptr);
    const Coord2u levelDims[9] = {{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}};
    for (uint32_t level = 0; level < 9; ++level) {
        EXPECT_EQ(levelDims[level], ImgCalcLevelDims(dims, level));
        const uint32_t* p = reinterpret_cast<const uint32_t*>(dest[level]);
        uint32_t v = level + 1, want = 0xFF000000 | v << 16 | v << 8 | v;
        EXPECT_EQ(want, p[0]) << level;
        EXPECT_EQ(want, p[levelDims[level].x * levelDims[level].y - 1]) << level;
    }
    MemFree(source);
    MemFree(dest);
}

// Widening into ARGB 8888 and narrowing from it follow the channel-width rules.
TEST(ImgBlt, WideningAndNarrowingRules) {
    struct {
        uint32_t format;
        uint32_t raw;
        uint32_t argb;
    } widen[] = {
        {GR_FORMAT_RGB565, 0xFFFF, 0xFFFFFFFF},
        {GR_FORMAT_RGB565, 16u << 11 | 32u << 5 | 16u, 0xFF848284},
        {GR_FORMAT_XRGB8888, 0x00123456, 0xFF123456},
        {GR_FORMAT_ARGB4444, 0x8F3C, 0x88FF33CC},
        {GR_FORMAT_ARGB1555, 0x8000 | 31u << 10, 0xFFFF0000},
        {GR_FORMAT_ARGB1555, 0x0001, 0x00000008},
        {GR_FORMAT_RGB888, 0x123456, 0xFF123456},
        {GR_FORMAT_RGB555, 0x8000 | 31u, 0xFF0000FF},
        {GR_FORMAT_AL88, 0x8040, 0x80404040},
        {GR_FORMAT_AL44, 0x5A, 0x55AAAAAA},
        {GR_FORMAT_AL8, 128, 0x80808080},
        {GR_FORMAT_L8, 77, 0xFF4D4D4D},
        {GR_FORMAT_A8, 77, 0x4DFFFFFF},
        {GR_FORMAT_VU88, 0x0000, 0xFF8080FF},
        {GR_FORMAT_VU88, 0x807F, 0xFFFF00FF},
    };
    for (const auto& c : widen)
        EXPECT_EQ(c.argb, ToArgb(c.format, &c.raw)) << ImgFmtGetName(c.format) << " " << c.raw;

    struct {
        uint32_t format;
        uint32_t argb;
        uint32_t raw;
    } narrow[] = {
        {GR_FORMAT_ARGB1555, 0x80FF7F00, 0x8000 | 31u << 10 | 16u << 5},
        {GR_FORMAT_ARGB1555, 0x7FFFFFFF, 0x7FFF},
        {GR_FORMAT_AL8, 0x00FFFFFF, 255},
        {GR_FORMAT_L8, 0xFF808080, 128},
        {GR_FORMAT_XRGB8888, 0x12345678, 0x12345678},
        {GR_FORMAT_ARGB4444, 0x88FF33CC, 0x8F3C},
        {GR_FORMAT_RGB555, 0xFFFFFFFF, 0x7FFF},
        {GR_FORMAT_AL88, 0x40FFFFFF, 0x40FF},
        {GR_FORMAT_A8, 0x40FFFFFF, 0x40},
        {GR_FORMAT_VU88, 0xFFFF00FF, 0x807F},
    };
    for (const auto& c : narrow)
        EXPECT_EQ(c.raw, FromArgb(c.format, c.argb)) << ImgFmtGetName(c.format) << " " << std::hex << c.argb;

    // Every 5-, 6- and 4-bit value comes back unchanged through ARGB 8888; the narrowing rule is
    // not plain rounding (16 of the 256 inputs differ from round(31 a / 255)).
    uint32_t differ = 0;
    for (uint32_t a = 0; a < 256; ++a) {
        uint32_t argb = 0xFF000000 | a << 16;
        uint32_t r = FromArgb(GR_FORMAT_RGB565, argb) >> 11;
        EXPECT_EQ((a - a / 32 + 4) >> 3, r) << a;
        differ += r != uint32_t(31.0 * a / 255 + 0.5);
    }
    EXPECT_EQ(16u, differ);
    for (uint32_t v = 0; v < 65536; v += 7) {
        EXPECT_EQ(v, FromArgb(GR_FORMAT_RGB565, ToArgb(GR_FORMAT_RGB565, &v)));
        EXPECT_EQ(v, FromArgb(GR_FORMAT_ARGB4444, ToArgb(GR_FORMAT_ARGB4444, &v)));
    }
    // The direct pairs give what the two passes would.
    uint8_t l = 200;
    EXPECT_EQ(FromArgb(GR_FORMAT_RGB565, ToArgb(GR_FORMAT_L8, &l)), Word(Convert(GR_FORMAT_RGB565, GR_FORMAT_L8, &l, 1)) & 0xFFFF);
    uint8_t a8 = 77;
    EXPECT_EQ(0x5FFFu, Word(Convert(GR_FORMAT_ARGB4444, GR_FORMAT_A8, &a8, 1)) & 0xFFFF);
}

// R 32F widens by floor(v x 255); values outside 0..1 are clamped.
TEST(ImgBlt, FloatRedIsClampedToItsRange) {
    struct {
        float value;
        uint32_t grey;
    } cases[] = {{1.0f, 255}, {0.5f, 127}, {0.0f, 0}, {-3.0f, 0}, {1.5f, 255}, {1e30f, 255}, {-1e30f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(0xFF000000 | c.grey * 0x010101u, ToArgb(GR_FORMAT_R32F, &c.value)) << c.value;
    float nan = std::nanf("");
    EXPECT_EQ(0xFF000000u, ToArgb(GR_FORMAT_R32F, &nan));
}

TEST(ImgBlt, PalettedConversions) {
    uint32_t palette[256];
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = 0xFF000000 | i * 0x010101u;
    palette[7] = 0x00000000;
    palette[9] = 0xFFFF0000;
    uint8_t index = 9;
    EXPECT_EQ(0xFFFF0000u, Word(Convert(GR_FORMAT_ARGB8888, GR_FORMAT_P8, &index, 1, 0, {}, nullptr, palette)));
    EXPECT_EQ(0xFF0000u, Word(Convert(GR_FORMAT_RGB888, GR_FORMAT_P8, &index, 1, 0, {}, nullptr, palette)) & 0xFFFFFF);
    EXPECT_EQ(9u, FromArgb(GR_FORMAT_P8, 0xFFFF0000, palette));
    EXPECT_EQ(7u, FromArgb(GR_FORMAT_P8, 0x7FFF0000, palette));
    EXPECT_EQ(255u, FromArgb(GR_FORMAT_P8, 0xFFFFFFFF, palette));

    // Another palette: indices go through ARGB 8888 and the destination's inverse table.
    uint32_t other[256];
    for (uint32_t i = 0; i < 256; ++i)
        other[i] = palette[255 - i];
    uint8_t indices[3] = {9, 7, 100};
    uint32_t passes = 0;
    std::vector<uint8_t> out = Convert(GR_FORMAT_P8, GR_FORMAT_P8, indices, 3, 0, {}, other, palette, &passes);
    EXPECT_EQ(2u, passes);
    EXPECT_EQ(255u - 9, out[0]);
    EXPECT_EQ(255u - 7, out[1]);
    EXPECT_EQ(255u - 100, out[2]);
    out = Convert(GR_FORMAT_P8, GR_FORMAT_P8, indices, 3, 0, {}, palette, palette, &passes);
    EXPECT_EQ(1u, passes);
    EXPECT_EQ(0, std::memcmp(indices, out.data(), 3));
    // Blending P 8: an opaque source colour is taken, a transparent one leaves the destination's.
    out = Convert(GR_FORMAT_P8, GR_FORMAT_P8, indices, 3, GR_BLT_ALPHA_BLEND, {50, 50, 50}, other, palette, &passes);
    EXPECT_EQ(1u, passes);
    uint8_t kept = uint8_t(FromArgb(GR_FORMAT_P8, other[50], other));
    EXPECT_EQ((std::vector<uint8_t>{255 - 9, kept, 255 - 100}), std::vector<uint8_t>(out.begin(), out.begin() + 3));
}

TEST(ImgBlt, BlendStep) {
    struct {
        uint32_t source, dest, result;
    } cases[] = {
        {0x00FFFFFF, 0x80123456, 0x80123456},  // alpha 0 leaves the destination
        {0xFF123456, 0x00ABCDEF, 0xFF123456},  // alpha 255 gives the source
        {0x08FFFFFF, 0x40000000, 0x40000000},  // alpha 8 is level 0
        {0x09FF0000, 0x40000000, 0x40110000},  // alpha 9 is level 1: (255 + 8) / 15
        {0x80646464, 0x20646464, 0x80646464},  // equal colours stay at any level
        {0x80FF0000, 0xFF0000FF, 0xFF880077},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> start(4);
        std::memcpy(start.data(), &c.dest, 4);
        EXPECT_EQ(c.result, Word(Convert(GR_FORMAT_ARGB8888, GR_FORMAT_ARGB8888, &c.source, 1, GR_BLT_ALPHA_BLEND, start)))
            << std::hex << c.source << " over " << c.dest;
    }
    // Equal colours blend to themselves at every level and value.
    for (uint32_t q = 0; q < 16; ++q)
        for (uint32_t v = 0; v < 256; ++v)
            ASSERT_EQ(v, g_alphaBlendTable[q][v] + g_alphaBlendTable[15 - q][v]);

    // ARGB 1555 onto itself: a set alpha bit replaces, a clear one keeps.
    uint16_t source[2] = {0x8000 | 0x1F, 0x7C00};
    std::vector<uint8_t> dest = Convert(GR_FORMAT_ARGB1555, GR_FORMAT_ARGB1555, source, 2, GR_BLT_ALPHA_BLEND,
                                        {0x34, 0x12, 0x34, 0x12});
    EXPECT_EQ(0x801Fu, uint32_t(dest[0] | dest[1] << 8));
    EXPECT_EQ(0x1234u, uint32_t(dest[2] | dest[3] << 8));
    // A 8: the larger alpha.
    uint32_t argb = 0x40FFFFFF;
    EXPECT_EQ(0x60, Convert(GR_FORMAT_A8, GR_FORMAT_ARGB8888, &argb, 1, GR_BLT_ALPHA_BLEND, {0x60})[0]);
    // L 8 from ARGB 8888: the grey destination blended and taken as luminance.
    argb = 0xFFFFFFFF;
    EXPECT_EQ(255, Convert(GR_FORMAT_L8, GR_FORMAT_ARGB8888, &argb, 1, GR_BLT_ALPHA_BLEND, {10})[0]);
}

// Random blocks decode as libsquish decodes them, within 1 per channel; a transparent DXT1
// pixel (libsquish: black) keeps its block's average colour here and is compared by alpha only.
// Beside an alpha block libsquish reads a c0 <= c1 colour half as four colours where this library
// reads three, so only the blocks on which both readings agree are compared.
TEST(ImgBlt, RandomBlocksDecodeLikeLibsquish) {
    std::mt19937 random(2323);
    const uint32_t blocks = 64;
    struct {
        const char* kind;
        uint32_t format;
        uint32_t bytes;
    } kinds[] = {{"dxt1", GR_FORMAT_DXT1, 8}, {"dxt3", GR_FORMAT_DXT3, 16}, {"dxt5", GR_FORMAT_DXT5, 16}};
    for (const auto& kind : kinds) {
        std::vector<uint8_t> data(blocks * kind.bytes);
        for (uint8_t& b : data)
            b = uint8_t(random());
        std::string size = std::string(kind.kind) + " " + std::to_string(4 * blocks) + " 4";
        std::vector<uint32_t> expected =
            TestImgFromRgba(TestImgRun({"python3", "libsquish-dev"}, TestImgTool("squish.py") + " decompress " + size,
                                       TestImgBytes(data.data(), data.size())));
        ASSERT_EQ(16u * blocks, expected.size());
        Coord2u dims(4 * blocks, 4);
        std::vector<uint32_t> ours(16 * blocks);
        uint8_t* destLevels[] = {reinterpret_cast<uint8_t*>(ours.data())};
        uint8_t* sourceLevels[] = {data.data()};
        ImgBlt(destLevels, nullptr, GR_FORMAT_ARGB8888, nullptr, sourceLevels, nullptr, kind.format, nullptr, dims, 1, 0,
               nullptr);
        uint32_t compared = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            if (kind.format != GR_FORMAT_DXT1 && !TestImgDxtReadingsAgree(&data[(i % (4 * blocks)) / 4 * 16 + 8]))
                continue;
            ++compared;
            EXPECT_LE(std::abs(int(expected[i] >> 24) - int(ours[i] >> 24)), 1) << kind.kind << " pixel " << i;
            if (!(expected[i] >> 24) && kind.format == GR_FORMAT_DXT1)
                continue;
            for (uint32_t shift : {0u, 8u, 16u})
                EXPECT_LE(std::abs(int((ours[i] >> shift) & 0xFF) - int((expected[i] >> shift) & 0xFF)), 1)
                    << kind.kind << " pixel " << i;
        }
        EXPECT_GE(compared, 16u * blocks / 4) << kind.kind;
    }
}

TEST(ImgBlt, BlockDecodingGoldenCases) {
    // DXT1 c0 > c1: four opaque colours; swapped: three colours and a transparent average.
    std::vector<uint32_t> p = DecodeBlock(GR_FORMAT_DXT1, Bytes({0x001FF800, 0xE4E4E4E4}).data());
    EXPECT_EQ(0xFFFF0000u, p[0]);
    EXPECT_EQ(0xFF0000FFu, p[1]);
    EXPECT_EQ(0xFFAA0055u, p[2]);
    EXPECT_EQ(0xFF5500AAu, p[3]);
    p = DecodeBlock(GR_FORMAT_DXT1, Bytes({0xF800001F, 0xE4E4E4E4}).data());
    EXPECT_EQ(0xFF800080u, p[2]);
    EXPECT_EQ(0x00800080u, p[3]);
    // c0 = c1 is a three-colour block.
    p = DecodeBlock(GR_FORMAT_DXT1, Bytes({0x07E007E0, 0xE4E4E4E4}).data());
    EXPECT_EQ(0xFF00FF00u, p[0]);
    EXPECT_EQ(0xFF00FF00u, p[2]);
    EXPECT_EQ(0x0000FF00u, p[3]);
    // DXT5 alpha palettes.
    const uint32_t down[8] = {255, 0, 219, 182, 146, 109, 73, 36}, up[8] = {0, 255, 51, 102, 153, 204, 0, 255};
    for (uint32_t k = 0; k < 8; ++k) {
        uint64_t bits = uint64_t(k) * 0x249249249249ull;
        uint32_t lo = 0xFF | uint32_t(bits << 16), hi = uint32_t(bits >> 16);
        EXPECT_EQ(down[k], DecodeBlock(GR_FORMAT_DXT5, Bytes({lo, hi, 0xFFFF, 0}).data())[5] >> 24) << k;
        EXPECT_EQ(up[k], DecodeBlock(GR_FORMAT_DXT5, Bytes({0xFF00 | uint32_t(bits << 16), hi, 0xFFFF, 0}).data())[5] >> 24)
            << k;
    }
    // DXT2: alpha 0 keeps the stored colour; nibble 8 (alpha 136) divides green 69 into 129.
    p = DecodeBlock(GR_FORMAT_DXT2, Bytes({0, 0, 0xF800F800, 0}).data());
    EXPECT_EQ(0x00FF0000u, p[0]);
    uint32_t green69 = 17u << 5;  // EQ_UP(8, 6, 17) = 69
    p = DecodeBlock(GR_FORMAT_DXT2, Bytes({0x88888888, 0x88888888, green69 | green69 << 16, 0}).data());
    EXPECT_EQ(0x88008100u, p[0]);
    // DXTL white at intensity 128; DXTN red from the alpha block; DXTA white with its alpha.
    p = DecodeBlock(GR_FORMAT_DXTL, Bytes({128 | 128 << 8, 0, 0xFFFFFFFF, 0}).data());
    EXPECT_EQ(0xFF808080u, p[0]);
    uint32_t c = 1u << 11 | 5u << 5 | 3u;  // widens to R 8, G 20, B 24
    p = DecodeBlock(GR_FORMAT_DXTN, Bytes({200 | 200 << 8, 0, c | c << 16, 0}).data());
    EXPECT_EQ(0xFFC81418u, p[0]);
    p = DecodeBlock(GR_FORMAT_DXTA, Bytes({77 | 77 << 8, 0}).data());
    EXPECT_EQ(0x4DFFFFFFu, p[15]);
    // A 2 x 2 level writes only its four pixels.
    p = DecodeBlock(GR_FORMAT_DXT1, Bytes({0xFFFFFFFF, 0}).data(), 2);
    EXPECT_EQ(0xFFFFFFFFu, p[0]);
    EXPECT_EQ(0xFFFFFFFFu, p[3]);
    EXPECT_EQ(0xDEADBEEFu, p[4]);
    // Decoding into other formats narrows the decoded pixel: a transparent DXT1 pixel is its
    // block's average in RGB 565, 0 in A 8, a clear bit in ARGB 1555.
    std::vector<uint8_t> block = Bytes({0xF800001F, 0xFFFFFFFF});
    uint8_t* sourceLevels[] = {block.data()};
    uint16_t out565[16], out1555[16];
    uint8_t outA8[16];
    uint8_t* l565[] = {reinterpret_cast<uint8_t*>(out565)};
    uint8_t* l1555[] = {reinterpret_cast<uint8_t*>(out1555)};
    uint8_t* lA8[] = {outA8};
    ImgBlt(l565, nullptr, GR_FORMAT_RGB565, nullptr, sourceLevels, nullptr, GR_FORMAT_DXT1, nullptr, Coord2u(4, 4), 1, 0, nullptr);
    ImgBlt(l1555, nullptr, GR_FORMAT_ARGB1555, nullptr, sourceLevels, nullptr, GR_FORMAT_DXT1, nullptr, Coord2u(4, 4), 1, 0, nullptr);
    ImgBlt(lA8, nullptr, GR_FORMAT_A8, nullptr, sourceLevels, nullptr, GR_FORMAT_DXT1, nullptr, Coord2u(4, 4), 1, 0, nullptr);
    EXPECT_EQ(16u << 11 | 0u << 5 | 16u, out565[0]);
    EXPECT_EQ(0, out1555[0] & 0x8000);
    EXPECT_EQ(0, outA8[0]);
}

// Beside an alpha block, too, the end points' order chooses between four colours and three
// (the third repeated as the fourth); the alpha half is opaque in every case here.
TEST(ImgBlt, SixteenByteColourHalvesFollowTheEndPointOrder) {
    const uint32_t red = 0xF800, blue = 0x001F, rows = 0xE4E4E4E4;  // each row: indices 0, 1, 2, 3
    struct {
        uint32_t format;
        uint32_t alpha[2];  // an alpha half of 255 everywhere
    } formats[] = {
        {GR_FORMAT_DXT2, {0xFFFFFFFF, 0xFFFFFFFF}}, {GR_FORMAT_DXT3, {0xFFFFFFFF, 0xFFFFFFFF}},
        {GR_FORMAT_DXT4, {0xFF, 0}},                {GR_FORMAT_DXT5, {0xFF, 0}},
        {GR_FORMAT_DXTL, {0xFF, 0}},                {GR_FORMAT_DXTN, {0xFF, 0}},
    };
    struct {
        uint32_t c0, c1;
        uint32_t pixels[4];
    } cases[] = {
        {red, blue, {0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA}},
        {blue, red, {0xFF0000FF, 0xFFFF0000, 0xFF800080, 0xFF800080}},
        {red, red, {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000}},
    };
    for (const auto& f : formats) {
        for (const auto& c : cases) {
            std::vector<uint32_t> p = DecodeBlock(f.format, Bytes({f.alpha[0], f.alpha[1], c.c0 | c.c1 << 16, rows}).data());
            for (uint32_t i = 0; i < 4; ++i) {
                // DXTN takes its red from the alpha block.
                uint32_t want = f.format == GR_FORMAT_DXTN ? c.pixels[i] | 0xFF0000 : c.pixels[i];
                EXPECT_EQ(want, p[i]) << f.format << " " << c.c0 << " " << i;
            }
        }
    }
    // The fourth colour takes its alpha from the alpha half, not from the colour half.
    std::vector<uint32_t> p = DecodeBlock(GR_FORMAT_DXT5, Bytes({77 | 77 << 8, 0, blue | red << 16, rows}).data());
    EXPECT_EQ(0x4D800080u, p[3]);
}

// Transcodes that copy a DXT1 colour half into DXT3 or DXT5 keep every pixel, transparent ones
// with their colour.
TEST(ImgBlt, ColourHalvesCopiedFromDxt1DecodeAlike) {
    const std::vector<uint8_t> blocks[] = {Bytes({0x001FF800, 0xE4E4E4E4}), Bytes({0xF800001F, 0xE4E4E4E4}),
                                           Bytes({0x07E007E0, 0x1B1B1B1B}), Bytes({0x7BEF0410, 0xFFFFFFFF})};
    for (const auto& block : blocks) {
        std::vector<uint32_t> want = DecodeBlock(GR_FORMAT_DXT1, block.data());
        for (uint32_t format : {GR_FORMAT_DXT3, GR_FORMAT_DXT5}) {
            std::vector<uint8_t> out = BlockBlt(format, std::vector<uint8_t>(16), GR_FORMAT_DXT1, block, 0);
            EXPECT_EQ(want, DecodeBlock(format, out.data())) << format << " " << Word(block);
        }
    }
}

TEST(ImgBlt, TranscodesAndAlphaMerges) {
    const std::vector<uint8_t> four = Bytes({0x001FF800, 0xE4E4E4E4}), three = Bytes({0xF800001F, 0x000000C0});
    // DXT3 and DXT5 from DXT1 keep the colour half; the alpha follows index 3 of three-colour blocks.
    std::vector<uint8_t> out = BlockBlt(GR_FORMAT_DXT3, std::vector<uint8_t>(16), GR_FORMAT_DXT1, four, 0);
    EXPECT_EQ(Bytes({0xFFFFFFFF, 0xFFFFFFFF, 0x001FF800, 0xE4E4E4E4}), out);
    out = BlockBlt(GR_FORMAT_DXT3, std::vector<uint8_t>(16), GR_FORMAT_DXT1, three, 0);
    EXPECT_EQ(Bytes({0xFFFF0FFF, 0xFFFFFFFF, 0xF800001F, 0x000000C0}), out);
    out = BlockBlt(GR_FORMAT_DXT5, std::vector<uint8_t>(16), GR_FORMAT_DXT1, four, 0);
    EXPECT_EQ(Bytes({0xFFFFFFFF, 0xFFFFFFFF, 0x001FF800, 0xE4E4E4E4}), out);
    std::vector<uint32_t> p = DecodeBlock(GR_FORMAT_DXT5, BlockBlt(GR_FORMAT_DXT5, std::vector<uint8_t>(16), GR_FORMAT_DXT1, three, 0).data());
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(i == 3 ? 0u : 255u, p[i] >> 24) << i;
    // DXT1 from an all-transparent DXT3: the first colour everywhere with alpha 0.
    out = BlockBlt(GR_FORMAT_DXT1, std::vector<uint8_t>(8), GR_FORMAT_DXT3, Bytes({0, 0, 0x001FF800, 0}), 0);
    EXPECT_EQ(Bytes({0xF800F800, 0xFFFFFFFF}), out);
    p = DecodeBlock(GR_FORMAT_DXT1, out.data());
    EXPECT_EQ(0x00FF0000u, p[9]);
    // DXT3 from DXT5: alpha 8 becomes nibble 0, 9 becomes 1.
    for (uint32_t a : {8u, 9u}) {
        out = BlockBlt(GR_FORMAT_DXT3, std::vector<uint8_t>(16), GR_FORMAT_DXT5, Bytes({a | a << 8, 0, 0, 0}), 0);
        EXPECT_EQ(a == 8 ? 0u : 0x1111u, Word(out) & 0xFFFF) << a;
    }
    // DXT1 from DXTL: full intensity copies, zero intensity is opaque black.
    out = BlockBlt(GR_FORMAT_DXT1, std::vector<uint8_t>(8), GR_FORMAT_DXTL, Bytes({0xFF, 0, 0x001FF800, 0x55}), 0);
    EXPECT_EQ(Bytes({0x001FF800, 0x55}), out);
    out = BlockBlt(GR_FORMAT_DXT1, std::vector<uint8_t>(8), GR_FORMAT_DXTL, Bytes({0, 0, 0x001FF800, 0x55}), 0);
    EXPECT_EQ(Bytes({1, 0x55555555}), out);
    // DXT5 from DXTA: opaque white colour half.
    out = BlockBlt(GR_FORMAT_DXT5, std::vector<uint8_t>(16), GR_FORMAT_DXTA, Bytes({0x12345678, 0x9ABCDEF0}), 0);
    EXPECT_EQ(Bytes({0x12345678, 0x9ABCDEF0, 0xFFFEFFFF, 0}), out);

    // Keeping the destination's colour: alpha halves move, colour halves stay.
    const std::vector<uint8_t> dest5 = Bytes({0, 0, 0x11112222, 0x33333333});
    out = BlockBlt(GR_FORMAT_DXT5, dest5, GR_FORMAT_DXTA, Bytes({0xAAAAAAAA, 0xBBBBBBBB}), GR_BLT_PRESERVE_DEST_RGB);
    EXPECT_EQ(Bytes({0xAAAAAAAA, 0xBBBBBBBB, 0x11112222, 0x33333333}), out);
    out = BlockBlt(GR_FORMAT_DXT3, dest5, GR_FORMAT_DXTA, Bytes({0xFF | 0xFF << 8, 0}), GR_BLT_PRESERVE_DEST_RGB);
    EXPECT_EQ(Bytes({0xFFFFFFFF, 0xFFFFFFFF, 0x11112222, 0x33333333}), out);
    // DXT1 onto DXT1 keeping colour: a three-colour source makes the destination three-colour
    // with the smaller end first and only the source's transparent pixels transparent.
    out = BlockBlt(GR_FORMAT_DXT1, four, GR_FORMAT_DXT1, three, GR_BLT_PRESERVE_DEST_RGB);
    EXPECT_EQ(Bytes({0xF800001F, 0x000000C0}), out);
    out = BlockBlt(GR_FORMAT_DXT1, four, GR_FORMAT_DXT1, four, GR_BLT_PRESERVE_DEST_RGB);
    EXPECT_EQ(four, out);
}

TEST(ImgBlt, BlocksBlendedOntoBlocks) {
    const std::vector<uint8_t> dest3 = Bytes({0x12345678, 0x12345678, 0x001FF800, 0xE4E4E4E4});
    const std::vector<uint8_t> opaque3 = Bytes({0xFFFFFFFF, 0xFFFFFFFF, 0xF81F07E0, 0x1B1B1B1B});
    EXPECT_EQ(opaque3, BlockBlt(GR_FORMAT_DXT3, dest3, GR_FORMAT_DXT3, opaque3, GR_BLT_ALPHA_BLEND));
    std::vector<uint8_t> keep = dest3;
    std::memcpy(keep.data() + 8, opaque3.data() + 8, 8);
    EXPECT_EQ(keep, BlockBlt(GR_FORMAT_DXT3, dest3, GR_FORMAT_DXT3, opaque3, GR_BLT_ALPHA_BLEND | GR_BLT_PRESERVE_DEST_ALPHA));
    // Fully transparent DXT5 sources leave the destination alone.
    const std::vector<uint8_t> dest5 = Bytes({0x44332211, 0x88776655, 0x001FF800, 0xE4E4E4E4});
    EXPECT_EQ(dest5, BlockBlt(GR_FORMAT_DXT5, dest5, GR_FORMAT_DXT5, Bytes({0, 0, 0xFFFF, 0}), GR_BLT_ALPHA_BLEND));
    EXPECT_EQ(dest5, BlockBlt(GR_FORMAT_DXT5, dest5, GR_FORMAT_DXT5, Bytes({5 | 0x49 << 16 | 0x92u << 24, 0x24924924, 0xFFFF, 0}),
                              GR_BLT_ALPHA_BLEND));
    // DXT1: a four-colour source replaces; an all-transparent one leaves the destination.
    const std::vector<uint8_t> dest1 = Bytes({0x001FF800, 0x12345678}), four = Bytes({0x07E0F81F, 0x44444444});
    EXPECT_EQ(four, BlockBlt(GR_FORMAT_DXT1, dest1, GR_FORMAT_DXT1, four, GR_BLT_ALPHA_BLEND));
    EXPECT_EQ(dest1, BlockBlt(GR_FORMAT_DXT1, dest1, GR_FORMAT_DXT1, Bytes({0x07E0001F, 0xFFFFFFFF}), GR_BLT_ALPHA_BLEND));
    // Blend keeping alpha from a four-colour block: source colours everywhere, the destination's
    // transparency kept.
    const std::vector<uint8_t> holes = Bytes({0xF800001F, 0xC0C0C0C0});
    std::vector<uint32_t> p = DecodeBlock(GR_FORMAT_DXT1,
        BlockBlt(GR_FORMAT_DXT1, holes, GR_FORMAT_DXT1, four, GR_BLT_ALPHA_BLEND | GR_BLT_PRESERVE_DEST_ALPHA).data());
    std::vector<uint32_t> s = DecodeBlock(GR_FORMAT_DXT1, four.data()), d = DecodeBlock(GR_FORMAT_DXT1, holes.data());
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(d[i] >> 24, p[i] >> 24) << i;
        for (uint32_t shift : {0u, 8u, 16u}) {
            if (p[i] >> 24) {
                EXPECT_LE(std::abs(int((p[i] >> shift) & 0xFF) - int((s[i] >> shift) & 0xFF)), 8) << i;
            }
        }
    }
    // ARGB 8888 of alpha 0 blended onto a block keeps its decoded colours.
    std::vector<uint32_t> clear(16, 0x00FFFFFF);
    std::vector<uint8_t> out = dest3;
    uint8_t* destLevels[] = {out.data()};
    uint8_t* sourceLevels[] = {reinterpret_cast<uint8_t*>(clear.data())};
    ImgBlt(destLevels, nullptr, GR_FORMAT_DXT3, nullptr, sourceLevels, nullptr, GR_FORMAT_ARGB8888, nullptr,
           Coord2u(4, 4), 1, GR_BLT_ALPHA_BLEND, nullptr);
    EXPECT_EQ(DecodeBlock(GR_FORMAT_DXT3, dest3.data()), DecodeBlock(GR_FORMAT_DXT3, out.data()));
}

TEST(ImgBlt, EncodingFromPixels) {
    // A 2 x 2 picture encodes into one DXT1 block whose inside pixels decode back.
    uint32_t picture[4] = {0xFFFF0000, 0xFF0000FF, 0xFF0000FF, 0xFFFF0000};
    std::vector<uint8_t> block(8);
    uint8_t* destLevels[] = {block.data()};
    uint8_t* sourceLevels[] = {reinterpret_cast<uint8_t*>(picture)};
    ImgBlt(destLevels, nullptr, GR_FORMAT_DXT1, nullptr, sourceLevels, nullptr, GR_FORMAT_ARGB8888, nullptr,
           Coord2u(2, 2), 1, 0, nullptr);
    std::vector<uint32_t> p = DecodeBlock(GR_FORMAT_DXT1, block.data());
    EXPECT_EQ(picture[0], p[0]);
    EXPECT_EQ(picture[1], p[1]);
    EXPECT_EQ(picture[2], p[4]);
    EXPECT_EQ(picture[3], p[5]);
    // Outside positions repeat the last pixel read: p01 along row 0, p11 below.
    EXPECT_EQ(picture[1], p[3]);
    EXPECT_EQ(picture[3], p[15]);
    // DXTN carries red in the alpha block.
    uint32_t normal[16];
    for (uint32_t& n : normal)
        n = 0xFFC8141E;
    std::vector<uint8_t> dxtn(16);
    destLevels[0] = dxtn.data();
    sourceLevels[0] = reinterpret_cast<uint8_t*>(normal);
    ImgBlt(destLevels, nullptr, GR_FORMAT_DXTN, nullptr, sourceLevels, nullptr, GR_FORMAT_ARGB8888, nullptr,
           Coord2u(4, 4), 1, 0, nullptr);
    EXPECT_EQ(200, dxtn[0]);
    p = DecodeBlock(GR_FORMAT_DXTN, dxtn.data());
    EXPECT_EQ(200u, (p[0] >> 16) & 0xFF);
    EXPECT_LE(std::abs(int((p[0] >> 8) & 0xFF) - 20), 4);
    EXPECT_LE(std::abs(int(p[0] & 0xFF) - 30), 4);
}

/*
 * Checks the DXT block coder by digests of its output, by exact block words, by round trips and
 * against libsquish. Pictures from the test helpers or ImageMagick are cut into 4x4 blocks by
 * GatherBlock, encoded, and then either hashed by EncodedDigest or decoded and compared with the
 * pixels they came from. The encoder uses its input as scratch, so a test that needs the original
 * pixels afterwards copies them first. ImgDxtGetEncoding supplies the alpha encoding and colour
 * mode where a test loops over formats.
 */
#include "engine/gr/img/imgdxt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/rtl/crc.h"
#include "engine/gr/img/imgfmt.h"
#include "engine/gr/img/imgprec.h"
#include "engine/gr/img/imgref_test.h"
#include "testkit/death.h"
#include "testkit/linux.h"

namespace {

void Fill(uint32_t* pixels, uint32_t value) {
    for (uint32_t i = 0; i < 16; ++i)
        pixels[i] = value;
}

void WithAlphas(uint32_t* pixels, const uint32_t* alphas) {
    for (uint32_t i = 0; i < 16; ++i)
        pixels[i] = 0x336699 | alphas[i] << 24;
}

// Reads the 3-bit index of pixel i from an interpolated alpha block. The low 16 bits of the first
// word are the end points, so the 48 index bits are joined from its upper half and the second
// word. Pixel 5 needs the joining: its bits 15 to 17 straddle the two words.
uint32_t Index3(const uint32_t block[2], uint32_t i) {
    uint64_t bits = uint64_t(block[0] >> 16) | uint64_t(block[1]) << 16;
    return uint32_t(bits >> (3 * i)) & 7;
}

// Blocks of `dims` taken from `pixels` in row-major block order.
void GatherBlock(const std::vector<uint32_t>& pixels, const Coord2u& dims, uint32_t bx, uint32_t by, uint32_t out[16]) {
    for (uint32_t i = 0; i < 16; ++i)
        out[i] = pixels[size_t(by * 4 + i / 4) * dims.x + bx * 4 + i % 4];
}

// CRC-32 of the blocks of `pixels` encoded in `format`, block rows top first.
uint32_t EncodedDigest(const std::vector<uint32_t>& pixels, const Coord2u& dims, uint32_t format) {
    uint32_t alphaEnc, colorMode;
    ImgDxtGetEncoding(format, &alphaEnc, &colorMode);
    uint32_t crc = 0;
    for (uint32_t by = 0; by < dims.y / 4; ++by) {
        for (uint32_t bx = 0; bx < dims.x / 4; ++bx) {
            uint32_t block[16], words[4], count;
            GatherBlock(pixels, dims, bx, by, block);
            ImgDxtEncodeBlock(words, &count, block, alphaEnc, colorMode);
            // The running value seeds the next call, so the digest depends on block order too.
            // Only the words written are hashed, 8 bytes when count is 2 and 16 when it is 4; the
            // rest of the array is unset.
            crc = CrcCompute(crc, words, 4 * count);
        }
    }
    return crc;
}

}  // namespace

// The encoder's blocks are pinned by digest, so that work on its speed cannot change what it
// writes: ImageMagick's logo and seeded plasma (the benchmark's pictures) in DXT1, and a
// generated picture with alpha, transparent texels among them, in every block format (DXTN codes
// as DXT5), and blocks of one colour.
TEST(ImgDxt, EncodedBlocksStayTheSame) {
    const Coord2u dims(64, 64);
    std::vector<uint32_t> generated = TestImgPicture(dims, 13, true);
    // DXT1, DXT2, DXT3, DXT4, DXT5, DXTA, DXTL.
    const uint32_t expected[] = {0x36D4D0B8, 0x8DA157CA, 0x44D92B91, 0xAA3C2498, 0xAC106FD4, 0xECF43543, 0x3B5E8E8E};
    for (uint32_t format = GR_FORMAT_DXT1; format <= GR_FORMAT_DXTL; ++format)
        EXPECT_EQ(expected[format - GR_FORMAT_DXT1], EncodedDigest(generated, dims, format)) << std::hex << format;

    // Blocks of one colour each: 4096 colours spread over the cube, every seventh with an alpha of
    // its own.
    const Coord2u solidDims(256, 256);
    std::vector<uint32_t> solid(size_t(solidDims.x) * solidDims.y);
    for (uint32_t y = 0; y < solidDims.y; ++y) {
        for (uint32_t x = 0; x < solidDims.x; ++x) {
            // Numbers the 4x4 blocks 0 to 4095, 64 to a row, so all 16 pixels of a block share b
            // and with it colour and alpha.
            uint32_t b = y / 4 * 64 + x / 4;
            // Block 7 gets 283521 & 0xFF = 129 and block 14 gets 2, while a block whose number is
            // not divisible by 7 stays opaque.
            uint32_t alpha = b % 7 == 0 ? (b * 40503u) & 0xFF : 0xFF;
            solid[size_t(y) * solidDims.x + x] = (b * 2654435761u) >> 8 | alpha << 24;
        }
    }
    EXPECT_EQ(0xE802E39Du, EncodedDigest(solid, solidDims, GR_FORMAT_DXT1));
    EXPECT_EQ(0x13FD7DBFu, EncodedDigest(solid, solidDims, GR_FORMAT_DXT5));

    struct {
        const char* source;
        Coord2u dims;
        uint32_t pictureCrc;
        uint32_t blocksCrc;
    } magick[] = {
        {"logo:", Coord2u(640, 480), 0x629E7FF8, 0xDAE82488},
        {"-seed 7 -size 512x512 plasma:fractal", Coord2u(512, 512), 0xC020EF2A, 0x4D26622C},
    };
    // The picture is first identified by the CRC of its raw RGBA bytes; a mismatch there ends the
    // test before a block digest could wrongly blame the encoder.
    for (const auto& picture : magick) {
        LinuxResult made = LinuxRun({"imagemagick"}, std::string("convert ") + picture.source + " -depth 8 rgba:-");
        ASSERT_EQ(0, made.exitCode) << made.err;
        // Another ImageMagick may draw other pictures: then the digests must be taken again, with
        // an encoder that the generated cases above show unchanged.
        ASSERT_EQ(picture.pictureCrc, CrcCompute(0, made.out.data(), made.out.size()))
            << std::hex << "ImageMagick drew another " << picture.source << " than the one the digest was taken of";
        EXPECT_EQ(picture.blocksCrc, EncodedDigest(TestImgFromRgba(made.out), picture.dims, GR_FORMAT_DXT1))
            << std::hex << picture.source;
    }
}

TEST(ImgDxt, OneOpaqueColourFitsTwoNeighbouringEndPoints) {
    uint32_t pixels[16], words[4], count;
    Fill(pixels, 0xFF7F3F1F);
    ImgDxtEncodeBlock(words, &count, pixels, DXT_ALPHA_INTERP, DXT_COLOR_PLAIN);
    ASSERT_EQ(4u, count);
    // The alpha block fills words 0 and 1, so the colour end points are in word 2. Equal end
    // points would select three-colour mode, even beside an alpha block, hence the strict order
    // expected.
    uint32_t c0 = words[2] & 0xFFFF, c1 = words[2] >> 16;
    EXPECT_GT(c0, c1);
    uint32_t decoded[16];
    ImgDxtDecodeBlock(decoded, words, DXT_ALPHA_INTERP, DXT_COLOR_PLAIN);
    // Red and blue have 5 bits, with steps of about 255 / 31 = 8, and green has 6 bits, with steps
    // of about 4. The limits are half a step.
    for (uint32_t p : decoded) {
        EXPECT_LE(std::abs(int((p >> 16) & 0xFF) - 0x7F), 4);
        EXPECT_LE(std::abs(int((p >> 8) & 0xFF) - 0x3F), 2);
        EXPECT_LE(std::abs(int(p & 0xFF) - 0x1F), 4);
        EXPECT_EQ(0xFFu, p >> 24);
    }
}

TEST(ImgDxt, Dxt1TransparencyUsesIndexThree) {
    uint32_t pixels[16], words[2], count, decoded[16];
    // Alpha 0x40 everywhere leaves no opaque pixel to fit. The block must still put c0 below c1,
    // the order in which index 3 means transparent; 0xFFFFFFFF is that index sixteen times.
    Fill(pixels, 0x40123456);
    ImgDxtEncodeBlock(words, &count, pixels, DXT_ALPHA_1BIT, DXT_COLOR_PLAIN);
    ASSERT_EQ(2u, count);
    EXPECT_LT(words[0] & 0xFFFF, words[0] >> 16);
    EXPECT_EQ(0xFFFFFFFFu, words[1]);
    ImgDxtDecodeBlock(decoded, words, DXT_ALPHA_1BIT, DXT_COLOR_PLAIN);
    for (uint32_t p : decoded)
        EXPECT_EQ(0u, p >> 24);

    std::vector<uint32_t> picture = TestImgPicture(Coord2u(4, 4), 3, false);
    std::memcpy(pixels, picture.data(), sizeof(pixels));
    // Clearing the top alpha bit caps these three at 127, which must count as transparent. The
    // other pixels must then avoid index 3, or they would vanish.
    for (uint32_t i : {1u, 6u, 15u})
        pixels[i] &= 0x7FFFFFFF;
    ImgDxtEncodeBlock(words, &count, pixels, DXT_ALPHA_1BIT, DXT_COLOR_PLAIN);
    EXPECT_LT(words[0] & 0xFFFF, words[0] >> 16);
    for (uint32_t i = 0; i < 16; ++i) {
        uint32_t index = (words[1] >> (2 * i)) & 3;
        if (i == 1 || i == 6 || i == 15)
            EXPECT_EQ(3u, index);
        else
            EXPECT_LT(index, 3u);
    }
}

TEST(ImgDxt, InterpolatedAlphaChoosesItsMode) {
    uint32_t pixels[16], block[2];
    uint32_t zeroOrFull[16], mixed[16], spread[16];
    for (uint32_t i = 0; i < 16; ++i) {
        zeroOrFull[i] = i % 3 ? 255 : 0;
        mixed[i] = i % 3 == 0 ? 0 : i % 3 == 1 ? 128 : 255;
        spread[i] = 10 + i * 190 / 15;
    }
    WithAlphas(pixels, zeroOrFull);
    ImgDxtEncodeAlphaInterp(block, pixels);
    // With a0 below a1 the palette has two fixed entries: index 6 is 0 and index 7 is 255. No
    // other alpha occurs here, so 254 and 255 serve just to set that order.
    EXPECT_EQ(254u, block[0] & 0xFF);
    EXPECT_EQ(255u, (block[0] >> 8) & 0xFF);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(zeroOrFull[i] ? 7u : 6u, Index3(block, i));

    WithAlphas(pixels, mixed);
    ImgDxtEncodeAlphaInterp(block, pixels);
    // 0 and 255 again come from the fixed entries, so the end points need cover only 128; a1 is
    // one higher, which keeps a0 below it.
    EXPECT_EQ(128u, block[0] & 0xFF);
    EXPECT_EQ(129u, (block[0] >> 8) & 0xFF);

    WithAlphas(pixels, spread);
    ImgDxtEncodeAlphaInterp(block, pixels);
    // The larger end point comes first, which selects eight interpolated values. They lie 190 / 7,
    // about 27, apart, so the nearest is at most about 14 from a source alpha, the limit checked
    // below.
    EXPECT_EQ(200u, block[0] & 0xFF);
    EXPECT_EQ(10u, (block[0] >> 8) & 0xFF);
    uint32_t decoded[16];
    ImgDxtDecodeAlphaInterp(decoded, block);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_LE(std::abs(int(decoded[i] >> 24) - int(spread[i])), 14) << i;
}

TEST(ImgDxt, ExplicitAlphaRoundsToSixteenths) {
    // Alphas are stored as the nearest multiple of 17: 8 falls to 0, 9 rises to 1, 255 gives 15
    // and 136 gives 8. With the first pixel in the lowest nibble that reads 0x80F10.
    uint32_t alphas[16] = {8, 9, 255, 0, 136};
    uint32_t pixels[16], block[2], decoded[16];
    WithAlphas(pixels, alphas);
    ImgDxtEncodeAlphaExplicit(block, pixels);
    EXPECT_EQ(0x80F10u, block[0] & 0xFFFFF);
    ImgDxtDecodeAlphaExplicit(decoded, block);
    EXPECT_EQ(0x11u, decoded[1] >> 24);
    EXPECT_EQ(0xFFu, decoded[2] >> 24);
    EXPECT_EQ(136u, decoded[4] >> 24);
}

TEST(ImgDxt, SolidBlocks) {
    uint32_t block[2];
    ImgDxtColorBlockSolid(block, 0xFFFFFFFF, false);
    // Four-colour order needs c0 above c1, so c1 is one below white, and index 0 picks the exact
    // c0 everywhere.
    EXPECT_EQ(0xFFFEFFFFu, block[0]);
    EXPECT_EQ(0u, block[1]);
    ImgDxtColorBlockSolid(block, 0xFFFFFFFF, true);
    // With three colours allowed the end points may be equal. 0xAAAAAAAA is index 2 in every
    // pixel, the midpoint of two whites.
    EXPECT_EQ(0xFFFFFFFFu, block[0]);
    EXPECT_EQ(0xAAAAAAAAu, block[1]);
    ImgDxtAlphaBlockSolid(block, 0x80);
    EXPECT_EQ(0x8080u, block[0]);
    EXPECT_EQ(0u, block[1]);
    // Whatever the colour, the solid block decodes close to it in one colour.
    for (uint32_t color : {0xFF000000u, 0xFF808080u, 0xFF123456u, 0xFFFE01C7u, 0xFF0A0B0Cu}) {
        for (bool three : {false, true}) {
            // A limit of 2 is tighter than a lone 565 value can meet: 0x80 lies between the 5-bit
            // levels 123 and 132. The block has to blend two end points instead, for example to
            // their midpoint 127.
            ImgDxtColorBlockSolid(block, color, three);
            uint32_t decoded[16];
            ImgDxtDecodeBlock(decoded, block, DXT_ALPHA_1BIT, DXT_COLOR_PLAIN);
            for (uint32_t shift : {0u, 8u, 16u})
                EXPECT_LE(std::abs(int((decoded[0] >> shift) & 0xFF) - int((color >> shift) & 0xFF)), 2)
                    << std::hex << color;
            EXPECT_EQ(0xFFu, decoded[0] >> 24);
            for (uint32_t p : decoded)
                EXPECT_EQ(decoded[0], p);
        }
    }
}

TEST(ImgDxt, ColourModesScaleByAlpha) {
    // DXT2: explicit alpha 8 (136) and stored colour 68 come back as 68 * 255 / 136, rounded.
    uint8_t block[16] = {};
    // Sixteen nibbles of 8 make every alpha 8 * 17 = 136. Both end points get the same colour, low
    // byte first, and the zero index bytes select c0 throughout.
    std::memset(block, 0x88, 8);
    uint32_t c = (68 >> 3) | (68 >> 2) << 5 | (68 >> 3) << 11;
    block[8] = uint8_t(c);
    block[9] = uint8_t(c >> 8);
    block[10] = uint8_t(c);
    block[11] = uint8_t(c >> 8);
    uint32_t decoded[16];
    ImgDxtDecodeBlock(decoded, block, DXT_ALPHA_EXPLICIT, DXT_COLOR_PREMULTIPLIED);
    uint32_t g = ImgPrec6To8(68 >> 2);
    // Adding 68, half of 136, before the division rounds to the nearest value.
    EXPECT_EQ((g * 255 + 68) / 136, (decoded[0] >> 8) & 0xFF);
    EXPECT_EQ(136u, decoded[0] >> 24);
    // DXTL: alpha 128 scales the stored colour down and the pixel is opaque.
    uint8_t scaled[16] = {128, 128};
    scaled[8] = 0xFF;
    scaled[9] = 0xFF;
    scaled[10] = 0xFF;
    scaled[11] = 0xFF;
    ImgDxtDecodeBlock(decoded, scaled, DXT_ALPHA_INTERP, DXT_COLOR_SCALED);
    EXPECT_EQ(0xFF808080u, decoded[0]);
    // The single-pixel function truncates where the block decoder rounds: 68 * 255 / 136 = 127.5
    // becomes 127.
    EXPECT_EQ(0x7Fu, ImgUnpremultiplyPixel(0x88444444) & 0xFF);
}

TEST(ImgDxt, EncodingRoundTripsEveryFormat) {
    std::vector<uint32_t> picture = TestImgPicture(Coord2u(16, 16), 5, true);
    for (uint32_t format = GR_FORMAT_DXT1; format <= GR_FORMAT_DXTL; ++format) {
        uint32_t alphaEnc, colorMode;
        ImgDxtGetEncoding(format, &alphaEnc, &colorMode);
        double colourError = 0, alphaError = 0;
        for (uint32_t b = 0; b < 16; ++b) {
            uint32_t pixels[16], source[16], words[4], count, decoded[16];
            GatherBlock(picture, Coord2u(16, 16), b % 4, b / 4, pixels);
            // DXTL uses its alpha block for the colour scale and decodes as opaque, so a source
            // alpha could not survive the trip.
            if (format == GR_FORMAT_DXTL)
                for (uint32_t& p : pixels)
                    p |= 0xFF000000;
            std::memcpy(source, pixels, sizeof(source));
            ImgDxtEncodeBlock(words, &count, pixels, alphaEnc, colorMode);
            EXPECT_EQ(ImgDxtBlockBytes(format), 4 * count);
            ImgDxtDecodeBlock(decoded, words, alphaEnc, colorMode);
            for (uint32_t i = 0; i < 16; ++i) {
                uint32_t a = source[i] >> 24;
                if (format != GR_FORMAT_DXTL && format != GR_FORMAT_DXT1)
                    alphaError += std::abs(int(decoded[i] >> 24) - int(a));
                // Premultiplied colours keep little precision under a small alpha.
                uint32_t least = format == GR_FORMAT_DXT1 ? 128 : colorMode == DXT_COLOR_PREMULTIPLIED ? 160 : 1;
                // A pixel below the limit has little or no colour to recover. It still counts in
                // the divisor of 256 * 3, so skipping it lowers the average.
                if (colorMode == DXT_COLOR_NONE || a < least)
                    continue;
                for (uint32_t shift : {0u, 8u, 16u})
                    colourError += std::abs(int((decoded[i] >> shift) & 0xFF) - int((source[i] >> shift) & 0xFF));
            }
        }
        // DXTL's alpha carries the colour's scale in eight steps a block.
        EXPECT_LT(colourError / (256 * 3), format == GR_FORMAT_DXTL ? 24.0 : 16.0) << format;
        EXPECT_LT(alphaError / 256, 9.0) << format;
    }
}

// Blocks made by libsquish decode to what libsquish decodes them to: end points exactly,
// interpolated colours within 1, where both read the colour half alike.
TEST(ImgDxt, DecodesLibsquishBlocks) {
    const Coord2u dims(32, 16);
    std::vector<uint32_t> picture = TestImgPicture(dims, 11, true);
    std::string rgba = TestImgToRgba(picture.data(), picture.size());
    struct {
        const char* kind;
        uint32_t alphaEnc;
        uint32_t blockBytes;
    } kinds[] = {{"dxt1", DXT_ALPHA_1BIT, 8}, {"dxt3", DXT_ALPHA_EXPLICIT, 16}, {"dxt5", DXT_ALPHA_INTERP, 16}};
    for (const auto& kind : kinds) {
        std::string size = std::string(kind.kind) + " 32 16";
        std::string blocks =
            TestImgRun({"python3", "libsquish-dev"}, TestImgTool("squish.py") + " compress " + size, rgba);
        std::string reference =
            TestImgRun({"python3", "libsquish-dev"}, TestImgTool("squish.py") + " decompress " + size, blocks);
        ASSERT_EQ(32u * kind.blockBytes, blocks.size());
        std::vector<uint32_t> expected = TestImgFromRgba(reference);
        // Our encoder does about as well as libsquish's cluster fit on the same opaque texels.
        double ours = 0, theirs = 0;
        for (uint32_t b = 0; b < 32; ++b) {
            uint32_t pixels[16], source[16], words[4], count, decoded[16];
            GatherBlock(picture, dims, b % 8, b / 8, pixels);
            std::memcpy(source, pixels, sizeof(source));
            ImgDxtEncodeBlock(words, &count, pixels, kind.alphaEnc, DXT_COLOR_PLAIN);
            ImgDxtDecodeBlock(decoded, words, kind.alphaEnc, DXT_COLOR_PLAIN);
            for (uint32_t i = 0; i < 16; ++i) {
                // Finds pixel i of block b in libsquish's decoded picture, 8 blocks to a row:
                // pixel 5 of block 9 is at x = 5, y = 5, element 165.
                uint32_t want = expected[size_t((b / 8) * 4 + i / 4) * 32 + (b % 8) * 4 + i % 4];
                if ((source[i] >> 24) < 128)
                    continue;
                for (uint32_t shift : {0u, 8u, 16u}) {
                    double d = double((decoded[i] >> shift) & 0xFF) - double((source[i] >> shift) & 0xFF);
                    double e = double((want >> shift) & 0xFF) - double((source[i] >> shift) & 0xFF);
                    ours += d * d;
                    theirs += e * e;
                }
            }
        }
        // Roots of the squared sums are compared, so the factor 1.5 allows 2.25 times the summed
        // squared error.
        EXPECT_LT(std::sqrt(ours), 1.5 * std::sqrt(theirs)) << kind.kind;
        uint32_t compared = 0;
        for (uint32_t b = 0; b < 32; ++b) {
            uint32_t decoded[16];
            const uint8_t* block = reinterpret_cast<const uint8_t*>(blocks.data()) + b * kind.blockBytes;
            ImgDxtDecodeBlock(decoded, block, kind.alphaEnc, DXT_COLOR_PLAIN);
            const uint8_t* color = kind.alphaEnc == DXT_ALPHA_1BIT ? block : block + 8;
            // libsquish writes three-colour halves beside an alpha block too and reads them as
            // four colours; such blocks decode differently here by design.
            if (kind.alphaEnc != DXT_ALPHA_1BIT && !TestImgDxtReadingsAgree(color))
                continue;
            ++compared;
            uint32_t indices;
            std::memcpy(&indices, color + 4, 4);
            for (uint32_t i = 0; i < 16; ++i) {
                uint32_t want = expected[size_t((b / 8) * 4 + i / 4) * 32 + (b % 8) * 4 + i % 4];
                uint32_t index = (indices >> (2 * i)) & 3;
                // Indices 0 and 1 name stored end points, which must match exactly; 2 and 3 may be
                // interpolated and round differently by 1.
                int slack = index < 2 ? 0 : 1;
                bool transparent = kind.alphaEnc == DXT_ALPHA_1BIT && (want >> 24) == 0;
                EXPECT_LE(std::abs(int(want >> 24) - int(decoded[i] >> 24)), 1) << kind.kind << " block " << b << " pixel " << i;
                if (transparent)
                    continue;
                for (uint32_t shift : {0u, 8u, 16u})
                    EXPECT_LE(std::abs(int((decoded[i] >> shift) & 0xFF) - int((want >> shift) & 0xFF)), slack)
                        << kind.kind << " block " << b << " pixel " << i;
            }
        }
        // Keeps the test from passing because the filter above skipped nearly everything: half of
        // the 32 blocks must have been compared.
        EXPECT_GE(compared, 16u) << kind.kind;
    }
}

// DXT_ALPHA_NONE has no decoder, and 256 is the first alpha that does not fit a byte; both must
// stop on an assertion.
TEST(ImgDxtDeathTest, DecodingWithoutAnAlphaEncodingIsFatal) {
    uint8_t block[16] = {};
    uint32_t pixels[16];
    EXPECT_ASSERTION(ImgDxtDecodeBlock(pixels, block, DXT_ALPHA_NONE, DXT_COLOR_PLAIN),
                     "No valid case for switch variable 'alphaEnc'");
    uint32_t out[2];
    EXPECT_ASSERTION(ImgDxtAlphaBlockSolid(out, 256), "alpha <= 0xff");
}

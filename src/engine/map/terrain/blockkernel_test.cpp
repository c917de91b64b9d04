// Block kernels: the format's vectors, and libsquish (tools/imgref/squish.py) reading what they
// write.
#include "engine/map/terrain/blockkernel.h"

#include "testkit/linux.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// libsquish's decoding of `blocks` as a `kind` image of width x 4: RGBA bytes.
std::string Squish(const std::string& kind, const std::vector<uint8_t>& blocks, uint32_t width) {
    // The image is one block high, so width must be four times the number of blocks.
    const LinuxResult run = LinuxRun({"python3", "libsquish-dev"},
                                     "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/imgref/squish.py") +
                                         " decompress " + kind + " " + std::to_string(width) + " 4",
                                     std::string(blocks.begin(), blocks.end()));
    // A failed run is recorded without stopping the test, and the output is returned regardless.
    // Callers therefore assert its size before indexing into it.
    EXPECT_EQ(0, run.exitCode) << run.err;
    return run.out;
}

uint32_t Indices(const uint8_t block[8]) {
    uint32_t indices;
    std::memcpy(&indices, block + 4, 4);
    return indices;
}

std::vector<uint8_t> Dxt3(uint32_t c0, uint32_t c1, uint32_t indices, uint8_t alphaNibble) {
    // Multiplying by 17 puts the nibble in both halves of a byte, 8 becoming 0x88. The fill covers
    // the whole block, and the colour part then overwrites bytes 8 to 15.
    std::vector<uint8_t> block(16, uint8_t(alphaNibble * 17));
    block[8] = uint8_t(c0);
    block[9] = uint8_t(c0 >> 8);
    block[10] = uint8_t(c1);
    block[11] = uint8_t(c1 >> 8);
    std::memcpy(block.data() + 12, &indices, 4);
    return block;
}

}  // namespace

TEST(BlockKernel, LightBlocksOfTheFormatsVectors) {
    uint8_t window[16], block[16], half[8] = {};
    // A flat block exercises the span of 0: both alpha ends are 178 and the six index bytes stay
    // zero.
    std::memset(window, 77, 16);
    LightBlockEncode(window, 4, 0x12345678, block, half);
    EXPECT_EQ(255 - 77, block[0]);
    EXPECT_EQ(255 - 77, block[1]);
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(0, block[i]);
    // The low half of the pair is c0, stored low byte first, so 0x78 comes first and 0x12 last.
    EXPECT_EQ(0x78, block[8]);
    EXPECT_EQ(0x12, block[11]);
    EXPECT_EQ(77, half[0]);
    // The averages use the source's stride of 4, so the second row starts at half[4] and this is
    // the last of the four.
    EXPECT_EQ(77, half[5]);

    // Only the two extremes occur: 255 becomes alpha 0, the second end with index 1, and 0 becomes
    // alpha 255, the first end with index 0.
    for (int i = 0; i < 16; ++i)
        window[i] = i % 3 ? 0 : 255;
    LightBlockEncode(window, 4, 0, block, half);
    EXPECT_EQ(255, block[0]);
    EXPECT_EQ(0, block[1]);
    // Only six of the eight bytes are copied in, so the upper two must start as zero.
    uint64_t indices = 0;
    std::memcpy(&indices, block + 2, 6);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i % 3 ? 0u : 1u, (indices >> (3 * i)) & 7) << i;
}

TEST(BlockKernel, SquishReadsLightBlocksAsTheirValues) {
    const uint32_t blocks = 64;
    std::vector<uint8_t> light(blocks * 16), dxt(blocks * 16), half(blocks * 8);
    uint32_t seed = 17;
    for (uint32_t b = 0; b < blocks; ++b) {
        seed = seed * 1664525 + 1013904223;
        // A random base and spread for each block give both narrow and wide spans; the clamp to
        // 255 below also produces saturated values.
        const uint32_t base = seed >> 24, spread = (seed >> 16) & 0xFF;
        for (uint32_t i = 0; i < 16; ++i) {
            seed = seed * 1664525 + 1013904223;
            light[b * 16 + i] = uint8_t(std::min<uint32_t>(255, base + (seed >> 8) % (spread + 1)));
        }
        // With a stride of 4 the averages reach up to byte 5, so eight bytes of half for each
        // block are enough.
        LightBlockEncode(&light[b * 16], 4, 0, &dxt[b * 16], &half[b * 8]);
    }
    // One image 4 texels high, block b at columns 4b .. 4b + 3.
    const std::string rgba = Squish("dxt5", dxt, 4 * blocks);
    // Sixteen texels of four bytes make 64 bytes for each block.
    ASSERT_EQ(size_t(blocks) * 64, rgba.size());
    for (uint32_t b = 0; b < blocks; ++b) {
        const uint8_t* v = &light[b * 16];
        // The spacing of the eight alpha steps. The nearest step is at most half of it away, and
        // the added 1 absorbs rounding: a span of 255 gives step 36 and a tolerance of 19.
        const int step = (*std::max_element(v, v + 16) - *std::min_element(v, v + 16)) / 7;
        for (uint32_t r = 0; r < 4; ++r)
            for (uint32_t c = 0; c < 4; ++c) {
                // Blocks lie side by side, so one image row is 4 * blocks texels long. Offset 3
                // selects the alpha byte.
                const int alpha = uint8_t(rgba[((r * 4 * blocks) + 4 * b + c) * 4 + 3]);
                EXPECT_LE(std::abs(alpha - (255 - v[4 * r + c])), step / 2 + 1) << b << " " << r << " " << c;
            }
    }
}

TEST(BlockKernel, SquishReadsEncodedTexelsAsTheirPalette) {
    const uint32_t blocks = 64;
    std::vector<uint8_t> dxt(blocks * 8);
    std::vector<DxtColor> all(blocks * 16);
    uint32_t seed = 5;
    for (uint32_t b = 0; b < blocks; ++b) {
        for (uint32_t i = 0; i < 16; ++i) {
            seed = seed * 1664525 + 1013904223;
            // The shifts and masks keep each channel in its working range, 5 bits for blue and red
            // and 6 for green.
            const DxtColor base{int32_t(seed >> 27), int32_t((seed >> 20) & 63), int32_t((seed >> 10) & 31)};
            // Each fourth block is a single colour, which gives the equal end colours checked
            // below.
            all[b * 16 + i] = b % 4 ? base : DxtColor{3, 9, 4};
        }
        DxtEncodeTexels(&all[b * 16], &dxt[b * 8]);
        const uint16_t c0 = uint16_t(dxt[b * 8] | dxt[b * 8 + 1] << 8), c1 = uint16_t(dxt[b * 8 + 2] | dxt[b * 8 + 3] << 8);
        ASSERT_GE(c0, c1);
        // With equal ends DXT1 no longer decodes as four colours, so the texels must all use index
        // 0, which is c0 itself.
        if (c0 == c1) {
            EXPECT_EQ(0u, Indices(&dxt[b * 8]));
        }
    }
    // The encoder picks the palette entry by luminance: libsquish's colour of a texel is the
    // entry whose luminance lies nearest the texel's.
    const std::string rgba = Squish("dxt1", dxt, 4 * blocks);
    ASSERT_EQ(size_t(blocks) * 64, rgba.size());
    // Must use the same weights as the encoder's Luminance, or the nearest entry would be judged
    // by another measure.
    auto key = [](const DxtColor& c) { return c.b + 5 * c.g + 3 * c.r; };
    for (uint32_t b = 0; b < blocks; ++b) {
        const DxtColor* texels = &all[b * 16];
        // Luminance runs from 0 to 439, so the first texel replaces both starting values.
        int lo = 1000, hi = -1;
        for (uint32_t i = 0; i < 16; ++i) {
            lo = std::min(lo, key(texels[i]));
            hi = std::max(hi, key(texels[i]));
        }
        for (uint32_t i = 0; i < 16; ++i) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(rgba.data()) + (((i / 4) * 4 * blocks) + 4 * b + i % 4) * 4;
            // Brings libsquish's 8-bit channels back to 5:6:5 with rounding: a red of 33 gives (33
            // * 31 + 127) / 255 = 4. The bytes are red, green, blue, while DxtColor starts with
            // blue.
            const DxtColor got{(p[2] * 31 + 127) / 255, (p[1] * 63 + 127) / 255, (p[0] * 31 + 127) / 255};
            // Four levels over the span: within half a level, plus the palette's rounding.
            EXPECT_LE(std::abs(key(got) - key(texels[i])), (hi - lo) / 6 + 20) << b << " " << i;
        }
    }
}

TEST(BlockKernel, LayersCombineByTheirAlpha) {
    const std::vector<uint8_t> base = Dxt3(0xF800, 0xF800, 0, 15), top = Dxt3(0x001F, 0x001F, 0, 15);
    // The clear layer is green, a colour found in no expected result, so any contribution from it
    // would show.
    const std::vector<uint8_t> clear = Dxt3(0x07E0, 0x07E0, 0, 0), half = Dxt3(0x001F, 0x001F, 0, 8);
    uint8_t out[8];
    const uint8_t* opaqueTop[3] = {base.data(), clear.data(), top.data()};
    // An opaque top layer takes the copying path, so the colour part must match byte for byte.
    LayerBlocksCombine(opaqueTop, out);
    EXPECT_EQ(0, std::memcmp(out, top.data() + 8, 8));
    const uint8_t* onlyBase[3] = {base.data(), clear.data(), clear.data()};
    // Two clear layers above leave the bottom one, again copied unchanged.
    LayerBlocksCombine(onlyBase, out);
    EXPECT_EQ(0, std::memcmp(out, base.data() + 8, 8));
    // Alpha 8 (a8 = 136) of pure blue over pure red: red (136 * 0 + 119 * 31) * 258 >> 16 = 14,
    // blue (136 * 31) * 258 >> 16 = 16, both ends alike.
    const uint8_t* blended[3] = {base.data(), half.data(), clear.data()};
    // A partly transparent middle layer under a clear top goes through decoding, blending and
    // encoding.
    LayerBlocksCombine(blended, out);
    const uint32_t c0 = out[0] | out[1] << 8, c1 = out[2] | out[3] << 8;
    EXPECT_EQ(c0, c1);
    EXPECT_EQ((14u << 11) | 16u, c0);
    // Full alpha in the top row: those texels take the layer's colour exactly.
    std::vector<uint8_t> mixed = half;
    // The first two bytes hold the four alphas of the top row; the other rows keep alpha 8.
    mixed[0] = mixed[1] = 0xFF;
    const uint8_t* partly[3] = {base.data(), mixed.data(), clear.data()};
    LayerBlocksCombine(partly, out);
    // The pure blue of the top row packs to 0x001F, less than the blended colour's (14 << 11) |
    // 16, so it is stored second.
    EXPECT_EQ(0x001Fu, uint32_t(out[2] | out[3] << 8));
}

// Four equal texels average to exactly their own channels, so 0x1234 must survive decoding,
// averaging and encoding unchanged.
TEST(BlockKernel, ReducingUniformBlocksKeepsTheirColour) {
    std::vector<uint8_t> blocks(4 * 8);
    for (uint32_t b = 0; b < 4; ++b) {
        blocks[b * 8] = 0x34;
        blocks[b * 8 + 1] = 0x12;
        blocks[b * 8 + 2] = 0x34;
        blocks[b * 8 + 3] = 0x12;
    }
    uint8_t out[8];
    // The stride counts blocks, not bytes: with 2, the four consecutive blocks form the 2 x 2
    // square.
    DxtBlockReduce(blocks.data(), 2, out);
    EXPECT_EQ(0x1234u, uint32_t(out[0] | out[1] << 8));
    EXPECT_EQ(0x1234u, uint32_t(out[2] | out[3] << 8));
}

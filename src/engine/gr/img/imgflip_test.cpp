/*
 * Checks ImgFlip by comparing texels before and after a flip, not stored bytes, wherever the
 * format permits. Plain formats get a numbered 3x3 picture; block formats are encoded, decoded by
 * Decode, mirrored by Mirror and compared with what ImgFlip leaves in the image. Two hand-written
 * DXT1 blocks then pin the exact bits that move, and a death test covers the format that ImgFlip
 * refuses. In the loops, dir runs from 1 to 3 with bit 0 as horizontal and bit 1 as vertical, so
 * both single flips and their combination are covered.
 */
#include "engine/gr/img/imgflip.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/rtl/mem.h"
#include "engine/gr/img/imgdxt.h"
#include "engine/gr/img/imgref_test.h"
#include "testkit/death.h"

namespace {

// Returns the level as d.x * d.y texels in row order. Blocks always decode to 16 texels, so those
// outside d are dropped; without that test a 2x1 level would write past the end of out.
std::vector<uint32_t> Decode(uint32_t format, const uint8_t* level, const Coord2u& d) {
    uint32_t alphaEnc, colorMode;
    ImgDxtGetEncoding(format, &alphaEnc, &colorMode);
    std::vector<uint32_t> out(size_t(d.x) * d.y);
    // Rounds up to whole blocks: a level 6 texels wide has (6 + 3) / 4 = 2 blocks across.
    uint32_t bx = (d.x + 3) / 4, by = (d.y + 3) / 4;
    for (uint32_t b = 0; b < bx * by; ++b) {
        uint32_t pixels[16];
        ImgDxtDecodeBlock(pixels, level + b * ImgDxtBlockBytes(format), alphaEnc, colorMode);
        for (uint32_t i = 0; i < 16; ++i) {
            // Block b and texel i become image coordinates: with bx = 4, b = 5 and i = 6 give x =
            // 4 + 2 = 6 and y = 4 + 1 = 5.
            uint32_t x = (b % bx) * 4 + i % 4, y = (b / bx) * 4 + i / 4;
            if (x < d.x && y < d.y)
                out[size_t(y) * d.x + x] = pixels[i];
        }
    }
    return out;
}

// The reference flip: each texel is written to its mirrored place in a new vector, so no texel is
// overwritten before it is read. In a level 3 wide, column 0 lands in column 2 and column 1 stays.
std::vector<uint32_t> Mirror(const std::vector<uint32_t>& p, const Coord2u& d, bool h, bool v) {
    std::vector<uint32_t> out(p.size());
    for (uint32_t y = 0; y < d.y; ++y)
        for (uint32_t x = 0; x < d.x; ++x)
            out[size_t(v ? d.y - 1 - y : y) * d.x + (h ? d.x - 1 - x : x)] = p[size_t(y) * d.x + x];
    return out;
}

}  // namespace

TEST(ImgFlip, PlainPixelsMoveEveryLevel) {
    const Coord2u dims(3, 3);
    for (uint32_t format : {GR_FORMAT_ARGB8888, GR_FORMAT_RGB888, GR_FORMAT_RGB565, GR_FORMAT_L8}) {
        for (int dir = 1; dir < 4; ++dir) {
            bool h = dir & 1, v = dir & 2;
            ImgLevels image = ImgAlloc(format, dims, 0, nullptr);
            uint32_t bytes = ImgFmtGetBitCount(format) / 8;
            // Pixel i has all its bytes set to i + 1, so its first byte alone identifies it at 1
            // to 4 bytes per pixel.
            for (uint32_t i = 0; i < 9; ++i)
                std::memset(image[0] + i * bytes, int(i + 1), bytes);
            // Level 1 of a 3x3 image is 1x1, so a flip must leave its pixel alone.
            image[1][0] = 42;
            ImgFlip(image, format, dims, 2, h, v);
            // With a horizontal flip the pixel at (0, 0) must now hold 2 + 1 = 3, the number first
            // given to (2, 0).
            for (uint32_t y = 0; y < 3; ++y)
                for (uint32_t x = 0; x < 3; ++x)
                    EXPECT_EQ(int((v ? 2 - y : y) * 3 + (h ? 2 - x : x) + 1), image[0][(y * 3 + x) * bytes]) << format;
            EXPECT_EQ(42, image[1][0]);
            MemFree(image);
        }
    }
}

// Every level of every block format flips as its decoded texels do: whole blocks, levels inside
// one block, and the levels that go through ARGB 8888 (within the loss of encoding them again).
TEST(ImgFlip, BlockLevelsFlipAsTheirTexels) {
    // The sizes reach the different paths: 16x8 flipped horizontally stays exact down to 1x1,
    // while 12x4 has a 6x2 second level that is neither whole blocks nor inside one block.
    const Coord2u sizes[] = {Coord2u(16, 8), Coord2u(12, 4), Coord2u(8, 2), Coord2u(4, 16)};
    // The range stops before GR_FORMAT_DXTN, which ImgFlip does not accept.
    for (uint32_t format = GR_FORMAT_DXT1; format <= GR_FORMAT_DXTL; ++format) {
        uint32_t alphaEnc, colorMode;
        ImgDxtGetEncoding(format, &alphaEnc, &colorMode);
        for (const Coord2u& dims : sizes) {
            for (int dir = 1; dir < 4; ++dir) {
                bool h = dir & 1, v = dir & 2;
                uint32_t levels = ImgCalcLevelCount(dims);
                ImgLevels image = ImgAlloc(format, dims, 0, nullptr);
                for (uint32_t n = 0; n < levels; ++n) {
                    Coord2u d = ImgCalcLevelDims(dims, n);
                    // The encoder takes 16 pixels at a time, so the picture is made at whole-block
                    // size: a 6x2 level gets an 8x4 picture.
                    Coord2u padded((d.x + 3) & ~3u, (d.y + 3) & ~3u);
                    std::vector<uint32_t> picture = TestImgPicture(padded, n + dir, true);
                    for (uint32_t b = 0; b < padded.x * padded.y / 16; ++b) {
                        uint32_t pixels[16], words[4], count;
                        for (uint32_t i = 0; i < 16; ++i)
                            pixels[i] = picture[size_t((b / (padded.x / 4)) * 4 + i / 4) * padded.x + (b % (padded.x / 4)) * 4 + i % 4];
                        // The encoder reports the block's length in 32-bit words, which gives the
                        // byte stride 4 * count used below.
                        ImgDxtEncodeBlock(words, &count, pixels, alphaEnc, colorMode);
                        std::memcpy(image[n] + b * 4 * count, words, 4 * count);
                    }
                }
                // The reference is what the encoded levels decode to, not the source picture, so
                // the loss of the first encoding does not count as a flip error.
                std::vector<std::vector<uint32_t>> before;
                for (uint32_t n = 0; n < levels; ++n)
                    before.push_back(Decode(format, image[n], ImgCalcLevelDims(dims, n)));
                ImgFlip(image, format, dims, levels, h, v);
                // Whole levels first, then levels inside one block, are moved exactly; from the first
                // other level on, every level goes through ARGB 8888 and is encoded again.
                uint32_t phase = 0;
                for (uint32_t n = 0; n < levels; ++n) {
                    Coord2u d = ImgCalcLevelDims(dims, n);
                    std::vector<uint32_t> want = Mirror(before[n], d, h, v), got = Decode(format, image[n], d);
                    // Just the flipped axes matter: 4x2 counts as whole for a horizontal flip but
                    // not for a vertical one.
                    bool whole = (!h || !(d.x % 4)) && (!v || !(d.y % 4));
                    // The two tests run in sequence and phase never goes back, so one level can
                    // take it from 0 to 2. For 12x4 flipped horizontally, 12x4 is exact, 6x2 sets
                    // phase 2, and the 3x1 level after it is inexact although it fits one block.
                    if (phase == 0 && !whole)
                        phase = 1;
                    if (phase == 1 && !(d.x <= 4 && d.y <= 4))
                        phase = 2;
                    bool exact = phase < 2;
                    double error = 0;
                    for (size_t i = 0; i < want.size(); ++i) {
                        // A DXT1 texel that is transparent on both sides has no visible colour, so
                        // its colour difference is left out of the error.
                        if (format == GR_FORMAT_DXT1 && !(want[i] >> 24) && !(got[i] >> 24))
                            continue;
                        for (uint32_t c = 0; c < 32; c += 8)
                            error += std::abs(int((want[i] >> c) & 0xFF) - int((got[i] >> c) & 0xFF));
                    }
                    // Inexact levels may differ by a mean of less than 32 per 8-bit channel, over
                    // all texels and four channels.
                    if (exact)
                        EXPECT_EQ(want, got) << format << " " << d.x << "x" << d.y << " dir " << dir;
                    else
                        EXPECT_LT(error / (want.size() * 4), 32.0) << format << " " << d.x << "x" << d.y << " dir " << dir;
                }
                MemFree(image);
            }
        }
    }
}

TEST(ImgFlip, OneBlockFieldsMoveInPlace) {
    // A 4x4 DXT1 level flipped horizontally reverses the four indices of each byte.
    uint8_t block[8] = {0x34, 0x12, 0x78, 0x56, 0x1B, 0xE4, 0x00, 0xFF};
    uint8_t* levels[2] = {block, nullptr};
    ImgFlip(levels, GR_FORMAT_DXT1, Coord2u(4, 4), 1, true, false);
    // The two endpoint colours in bytes 0 to 3 stay. 0x1B holds the two-bit indices 0, 1, 2, 3
    // from the top and becomes 3, 2, 1, 0, which is 0xE4; 0x00 and 0xFF are their own mirrors.
    const uint8_t mirrored[8] = {0x34, 0x12, 0x78, 0x56, 0xE4, 0x1B, 0x00, 0xFF};
    EXPECT_EQ(0, std::memcmp(block, mirrored, 8));
    // A 2x2 level flipped vertically trades rows 0 and 1 in columns 0 and 1 only.
    uint8_t small[8] = {0, 0, 0, 0, 0xF1, 0x02, 0x33, 0x44};
    levels[0] = small;
    ImgFlip(levels, GR_FORMAT_DXT1, Coord2u(2, 2), 1, false, true);
    // Columns 0 and 1 are the low four bits of a row byte: 0xF1 and 0x02 trade 1 and 2, and the
    // high bits F and 0 stay in their rows.
    EXPECT_EQ(0xF2, small[4]);
    EXPECT_EQ(0x01, small[5]);
    EXPECT_EQ(0x33, small[6]);
    EXPECT_EQ(0x44, small[7]);
}

TEST(ImgFlipDeathTest, DxtnCannotBeFlipped) {
    uint8_t block[16] = {};
    uint8_t* levels[2] = {block, nullptr};
    EXPECT_ASSERTION(ImgFlip(levels, GR_FORMAT_DXTN, Coord2u(4, 4), 1, true, false),
                     "No valid case for switch variable 'format'");
}

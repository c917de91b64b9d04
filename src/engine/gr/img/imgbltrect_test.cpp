#include "engine/gr/img/imgblt.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/rtl/mem.h"
#include "engine/gr/img/imgmip.h"
#include "engine/gr/img/imgref_test.h"
#include "testkit/death.h"

namespace {

// An image with its own levels, filled from a deterministic picture per level.
struct TestImage {
    uint32_t format;
    Coord2u dims;
    uint32_t levels;
    ImgLevels bits;

    TestImage(uint32_t f, const Coord2u& d, uint32_t l, uint32_t seed) : format(f), dims(d), levels(l) {
        bits = ImgAlloc(format, dims, levels, nullptr);
        for (uint32_t level = 0; level < levels; ++level) {
            Coord2u ld = ImgCalcLevelDims(dims, level);
            std::vector<uint32_t> picture = TestImgPicture(ld, seed + level, false);
            uint8_t* from[] = {reinterpret_cast<uint8_t*>(picture.data())};
            ImgBlt(bits + level, nullptr, format, nullptr, from, nullptr, GR_FORMAT_ARGB8888, nullptr, ld, 1, 0, nullptr);
        }
    }
    ~TestImage() { MemFree(bits); }
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;

    uint32_t Bytes(uint32_t level) const { return ImgFmtCalcLevelSize(format, dims, level); }
    std::vector<uint8_t> Level(uint32_t level) const {
        return std::vector<uint8_t>(bits[level], bits[level] + Bytes(level));
    }
    void SetLevel(uint32_t level, const std::vector<uint8_t>& bytes) { std::memcpy(bits[level], bytes.data(), bytes.size()); }
};

uint32_t BlockBytes(uint32_t format) {
    Coord2u b = ImgFmtGetBlockSize(format);
    return ImgFmtGetBitCount(format) * b.x * b.y / 8;
}

// Copies the block rectangle `rect` of `from` (a level of `image`'s format at `level`) into `to`.
void CopyBlocks(const TestImage& image, uint32_t level, const ImgRect& rect, const std::vector<uint8_t>& from,
                std::vector<uint8_t>* to) {
    uint32_t pitch;
    ImgCalcLevelPitches(image.format, ImgCalcLevelDims(image.dims, level).x, 1, &pitch);
    uint32_t bytes = BlockBytes(image.format);
    for (uint32_t y = rect.y0; y < rect.y1; ++y)
        std::memcpy(to->data() + y * pitch + rect.x0 * bytes, from.data() + y * pitch + rect.x0 * bytes,
                    (rect.x1 - rect.x0) * bytes);
}

// What a level looks like after the rectangle `rect` (blocks) was rebuilt from `above` by the mip
// filter: the whole next level filtered from `above`, taken only inside the rectangle.
std::vector<uint8_t> Rebuilt(const TestImage& image, uint32_t level, const std::vector<uint8_t>& above,
                             const std::vector<uint8_t>& current, const ImgRect& rect) {
    Coord2u upper = ImgCalcLevelDims(image.dims, level - 1);
    ImgLevels work = ImgAlloc(image.format, upper, 2, nullptr);
    std::memcpy(work[0], above.data(), above.size());
    ImgMipGenerate(work, image.format, upper, nullptr, 1, 2);
    std::vector<uint8_t> filtered(work[1], work[1] + image.Bytes(level));
    MemFree(work);
    std::vector<uint8_t> out = current;
    CopyBlocks(image, level, rect, filtered, &out);
    return out;
}

}  // namespace

// An 8 x 8 picture into a 64 x 64 DXT1 image at (4, 4): level 0 takes blocks (1, 1)-(3, 3)
// directly; at level 1 the rectangle covers no whole block, so levels 1 to 4 are rebuilt.
TEST(ImgBltRect, BlockDestinationRebuildsLevelsItCannotCopy) {
    TestImage dest(GR_FORMAT_DXT1, Coord2u(64, 64), 5, 1);
    TestImage source(GR_FORMAT_ARGB8888, Coord2u(8, 8), 4, 50);
    std::vector<std::vector<uint8_t>> expected;
    for (uint32_t level = 0; level < 5; ++level)
        expected.push_back(dest.Level(level));
    // Level 0: the source encoded as blocks (1, 1)-(3, 3).
    TestImage encoded(GR_FORMAT_DXT1, Coord2u(8, 8), 1, 0);
    ImgBlt(encoded.bits, nullptr, GR_FORMAT_DXT1, nullptr, source.bits, nullptr, GR_FORMAT_ARGB8888, nullptr,
           Coord2u(8, 8), 1, 0, nullptr);
    uint32_t pitch = 16 * 8;
    for (uint32_t row = 0; row < 2; ++row)
        std::memcpy(expected[0].data() + (1 + row) * pitch + 8, encoded.bits[0] + row * 16, 16);
    const ImgRect rebuilt[5] = {{}, {0, 0, 2, 2}, {0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}};
    for (uint32_t level = 1; level < 5; ++level)
        expected[level] = Rebuilt(dest, level, expected[level - 1], expected[level], rebuilt[level]);

    uint32_t passes = 0;
    ImgBltRect(dest.bits, nullptr, GR_FORMAT_DXT1, Coord2u(4, 4), dest.dims, nullptr, source.bits, nullptr,
               GR_FORMAT_ARGB8888, {0, 0, 8, 8}, source.dims, nullptr, 5, 0, &passes);
    EXPECT_EQ(1u, passes);
    for (uint32_t level = 0; level < 5; ++level)
        EXPECT_EQ(expected[level], dest.Level(level)) << "level " << level;
}

// The rectangle (0, 0)-(8, 8) of a 16 x 16 image into another at (8, 8): levels 0 to 3 are
// copied, at level 4 the start lies half a pixel in while the source's does not.
TEST(ImgBltRect, LevelsInRegisterAreCopied) {
    TestImage dest(GR_FORMAT_ARGB8888, Coord2u(16, 16), 5, 1);
    TestImage source(GR_FORMAT_ARGB8888, Coord2u(16, 16), 5, 30);
    std::vector<std::vector<uint8_t>> expected;
    for (uint32_t level = 0; level < 5; ++level)
        expected.push_back(dest.Level(level));
    for (uint32_t level = 0; level < 4; ++level) {
        uint32_t side = 16 >> level, half = side / 2;
        for (uint32_t y = 0; y < half; ++y)
            std::memcpy(expected[level].data() + 4 * ((half + y) * side + half), source.bits[level] + 4 * y * side, 4 * half);
    }
    expected[4] = Rebuilt(dest, 4, expected[3], expected[4], {0, 0, 1, 1});
    ImgBltRect(dest.bits, nullptr, GR_FORMAT_ARGB8888, Coord2u(8, 8), dest.dims, nullptr, source.bits, nullptr,
               GR_FORMAT_ARGB8888, {0, 0, 8, 8}, source.dims, nullptr, 5, 0, nullptr);
    for (uint32_t level = 0; level < 5; ++level)
        EXPECT_EQ(expected[level], dest.Level(level)) << "level " << level;
}

// A 4 x 4 image at (1, 0) of a 16 x 16 one: level 0 copied; at level 1 the destination's start
// fraction 1/2 does not match the source's, so levels 1 and 2 are rebuilt over (0, 0)-(3, 2) and
// (0, 0)-(2, 1). A rectangle cut by the right edge copies only what lies inside.
TEST(ImgBltRect, StartsOutOfRegisterAndClipping) {
    TestImage dest(GR_FORMAT_ARGB8888, Coord2u(16, 16), 3, 7);
    TestImage source(GR_FORMAT_ARGB8888, Coord2u(4, 4), 3, 70);
    std::vector<std::vector<uint8_t>> expected;
    for (uint32_t level = 0; level < 3; ++level)
        expected.push_back(dest.Level(level));
    for (uint32_t y = 0; y < 4; ++y)
        std::memcpy(expected[0].data() + 4 * (y * 16 + 1), source.bits[0] + 16 * y, 16);
    expected[1] = Rebuilt(dest, 1, expected[0], expected[1], {0, 0, 3, 2});
    expected[2] = Rebuilt(dest, 2, expected[1], expected[2], {0, 0, 2, 1});
    ImgBltRect(dest.bits, nullptr, GR_FORMAT_ARGB8888, Coord2u(1, 0), dest.dims, nullptr, source.bits, nullptr,
               GR_FORMAT_ARGB8888, {0, 0, 4, 4}, source.dims, nullptr, 3, 0, nullptr);
    for (uint32_t level = 0; level < 3; ++level)
        EXPECT_EQ(expected[level], dest.Level(level)) << "level " << level;

    // Cut at x = 16: only the two columns inside land, the source is read from its start.
    TestImage clipped(GR_FORMAT_ARGB8888, Coord2u(16, 16), 1, 9);
    std::vector<uint8_t> want = clipped.Level(0);
    for (uint32_t y = 0; y < 4; ++y)
        std::memcpy(want.data() + 4 * (y * 16 + 14), source.bits[0] + 16 * y, 8);
    ImgBltRect(clipped.bits, nullptr, GR_FORMAT_ARGB8888, Coord2u(14, 0), clipped.dims, nullptr, source.bits, nullptr,
               GR_FORMAT_ARGB8888, {0, 0, 4, 4}, source.dims, nullptr, 1, 0, nullptr);
    EXPECT_EQ(want, clipped.Level(0));
}

// Conversions that need two passes go through ARGB 8888 for the rectangle only.
TEST(ImgBltRect, TwoPassConversionOfARectangle) {
    TestImage dest(GR_FORMAT_RGB565, Coord2u(8, 8), 1, 3);
    TestImage source(GR_FORMAT_DXT5, Coord2u(8, 8), 1, 4);
    std::vector<uint8_t> want = dest.Level(0);
    TestImage decoded(GR_FORMAT_RGB565, Coord2u(8, 8), 1, 0);
    ImgBlt(decoded.bits, nullptr, GR_FORMAT_RGB565, nullptr, source.bits, nullptr, GR_FORMAT_DXT5, nullptr,
           Coord2u(8, 8), 1, 0, nullptr);
    for (uint32_t y = 0; y < 4; ++y)
        std::memcpy(want.data() + 2 * ((4 + y) * 8), decoded.bits[0] + 2 * ((4 + y) * 8 + 4), 8);
    uint32_t passes = 0;
    ImgBltRect(dest.bits, nullptr, GR_FORMAT_RGB565, Coord2u(0, 4), dest.dims, nullptr, source.bits, nullptr,
               GR_FORMAT_DXT5, {4, 4, 8, 8}, source.dims, nullptr, 1, 0, &passes);
    EXPECT_EQ(2u, passes);
    EXPECT_EQ(want, dest.Level(0));
}

TEST(ImgBltRectDeathTest, BadRectanglesAreFatal) {
    TestImage dest(GR_FORMAT_ARGB8888, Coord2u(16, 16), 1, 1);
    TestImage source(GR_FORMAT_ARGB8888, Coord2u(4, 4), 1, 2);
    EXPECT_ASSERTION(ImgBltRect(dest.bits, nullptr, GR_FORMAT_ARGB8888, Coord2u(0, 0), dest.dims, nullptr, source.bits,
                                nullptr, GR_FORMAT_ARGB8888, {2, 0, 2, 4}, source.dims, nullptr, 1, 0, nullptr),
                     "level");
    EXPECT_ASSERTION(ImgBltRect(dest.bits, nullptr, GR_FORMAT_ARGB8888, Coord2u(0, 0), dest.dims, nullptr, source.bits,
                                nullptr, GR_FORMAT_ARGB8888, {0, 0, 8, 4}, source.dims, nullptr, 1, 0, nullptr),
                     "sourceRect.x1 <= sourceDims.x");
    TestImage blocks(GR_FORMAT_DXT1, Coord2u(16, 16), 1, 1);
    EXPECT_ASSERTION(ImgBltRect(blocks.bits, nullptr, GR_FORMAT_DXT1, Coord2u(2, 0), blocks.dims, nullptr, source.bits,
                                nullptr, GR_FORMAT_ARGB8888, {0, 0, 4, 4}, source.dims, nullptr, 1, 0, nullptr),
                     "!(destRect.x0 & destBlockMaskX)");
}

#include "engine/gr/img/imgscale.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gr/img/imgref_test.h"

namespace {

std::vector<uint32_t> Scale(const std::vector<uint32_t>& source, const Coord2u& from, const Coord2u& to, float sharpness) {
    std::vector<uint32_t> dest(size_t(to.x) * to.y, 0xDEADBEEF);
    ImgScale(dest.data(), to, source.data(), from, sharpness);
    return dest;
}

// `row` repeated down `height` rows.
std::vector<uint32_t> Rows(const std::vector<uint32_t>& row, uint32_t height) {
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < height; ++y)
        pixels.insert(pixels.end(), row.begin(), row.end());
    return pixels;
}

const uint32_t OPAQUE = 0xFF000000;

}  // namespace

// Every weight here is a multiple of 1/64, so the sums are exact and each expected channel is the
// taps' weighted sum worked by hand. Rows of the halvings are alike, so only the columns' weights
// show: at t = 0.5 they are -s/8, (s + 4)/8, (s + 4)/8, -s/8 on columns 2x - 1 to 2x + 2.
TEST(ImgScale, TapWeightsSharpnessAndAlpha) {
    const uint32_t b40 = OPAQUE | 40, b200 = OPAQUE | 200, g240 = OPAQUE | 240 << 8;
    struct {
        const char* what;
        Coord2u from, to;
        float sharpness;
        std::vector<uint32_t> source, expected;
    } cases[] = {
        {"sharpness 1: -0.125, 0.625", {8, 2}, {4, 1}, 1.0f,
         Rows({b40, b40, b40, b200, b40, b40, b40, b40}, 2), {b40, OPAQUE | 140, OPAQUE | 20, b40}},
        {"sharpness 0: 0, 0.5, no negative lobe", {8, 2}, {4, 1}, 0.0f,
         Rows({b40, b40, b40, b200, b40, b40, b40, b40}, 2), {b40, OPAQUE | 120, b40, b40}},
        {"sharpness 0.5: -0.0625, 0.5625", {8, 2}, {4, 1}, 0.5f,
         Rows({b40, b40, b40, b200, b40, b40, b40, b40}, 2), {b40, OPAQUE | 130, OPAQUE | 30, b40}},
        {"6 to 3, not a power of two: the general path, same weights", {6, 2}, {3, 1}, 1.0f,
         Rows({b40, b40, b40, b200, b40, b40}, 2), {b40, OPAQUE | 140, OPAQUE | 20}},
        {"overshoot at a hard edge clamped to 0 and 255", {8, 2}, {4, 1}, 1.0f,
         Rows({OPAQUE, OPAQUE, OPAQUE, OPAQUE, g240, g240, g240, g240}, 2), {OPAQUE, OPAQUE, OPAQUE | 0xFF00, OPAQUE | 0xFF00}},
        {"partial alpha: colour weighted by alpha, a clear neighbour does not bleed", {8, 2}, {4, 1}, 0.0f,
         Rows({0, 0, 204u << 24 | 200, 0, 0, 0, 0, 0}, 2), {0, 102u << 24 | 200, 0, 0}},
        {"alpha rounding to 0: the unweighted colour, not black", {8, 2}, {4, 1}, 0.0f,
         Rows({0, 0, 200, 0, 0, 0, 0, 0}, 2), {0, 100, 0, 0}},
        // Rows at t = 0.25 weigh -0.140625, 0.890625, 0.296875, -0.046875 and at 0.75 the reverse.
        {"upscale: row 0 wraps its upper taps to the last source rows", {1, 4}, {1, 8}, 1.0f,
         {OPAQUE, OPAQUE, OPAQUE, OPAQUE | 64},
         {OPAQUE | 19, OPAQUE, OPAQUE, OPAQUE, OPAQUE, OPAQUE | 19, OPAQUE | 57, OPAQUE | 57}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Scale(c.source, c.from, c.to, c.sharpness)) << c.what;

    // The same size: t = 0, weights 0, 1, 0, 0, a copy whatever the alpha.
    std::vector<uint32_t> picture = TestImgPicture(Coord2u(5, 3), 4, true);
    EXPECT_EQ(picture, Scale(picture, Coord2u(5, 3), Coord2u(5, 3), 1.0f));
}

// Exact halving of power-of-two sides takes the fast path, which gives what the general resampler
// gives; other sizes take the general path. An opaque image stays opaque on either.
TEST(ImgScale, PathsAgreeAndOpaqueStaysOpaque) {
    struct {
        Coord2u from, to;
        bool halving;
    } cases[] = {
        {{4, 4}, {2, 2}, true}, {{16, 8}, {8, 4}, true}, {{4, 4}, {3, 3}, false},
        {{4, 4}, {8, 8}, false}, {{6, 6}, {3, 3}, false}, {{4, 4}, {2, 4}, false},
    };
    for (const auto& c : cases) {
        for (bool alpha : {false, true}) {
            std::vector<uint32_t> picture = TestImgPicture(c.from, 9, alpha);
            std::vector<uint32_t> scaled = Scale(picture, c.from, c.to, 1.0f);
            std::vector<uint32_t> cubic(scaled.size());
            ImgScaleCubic(cubic.data(), c.to, picture.data(), c.from, 1.0f);
            EXPECT_EQ(cubic, scaled) << c.from.x << "x" << c.from.y << " to " << c.to.x << "x" << c.to.y;
            if (c.halving) {
                std::vector<uint32_t> halved(scaled.size());
                ImgScaleHalve(halved.data(), picture.data(), c.from, 1.0f);
                EXPECT_EQ(halved, scaled) << c.from.x << "x" << c.from.y;
            }
            for (size_t i = 0; !alpha && i < scaled.size(); ++i)
                EXPECT_EQ(255u, scaled[i] >> 24) << c.from.x << "x" << c.from.y << " pixel " << i;
        }
    }
}

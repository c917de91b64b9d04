#include "ui/uiart.h"

#include <gtest/gtest.h>

namespace {

struct BandCase {
    float width;
    float capRight, rightStart, extent;
};

TEST(UiArt, BandCapsAndMiddle) {
    const BandCase cases[] = {
        {1000, 384, 616, 0.75f},
        // Too narrow for a middle: the caps meet and show more than three quarters of the art.
        {600, 300, 300, 0.78125f},
        {768, 384, 384, 0.75f},
    };
    for (const BandCase& c : cases) {
        UiArtBandVertex v[UI_ART_BAND_VERTICES];
        UiArtBandVertices(Vec2{c.width, 700}, UI_ART_BAND_TOP, v);
        EXPECT_EQ(v[0].x, 0);
        EXPECT_EQ(v[0].u, 1.0f / 1024);
        EXPECT_EQ(v[2].x, c.capRight) << c.width;
        EXPECT_EQ(v[4].x, c.rightStart) << c.width;
        EXPECT_EQ(v[2].u, c.extent) << c.width;
        EXPECT_EQ(v[4].u, c.extent) << c.width;
        EXPECT_EQ(v[6].x, c.width);
        EXPECT_EQ(v[6].u, 0);
        // Even vertices on the top row, odd ones 128 below.
        for (uint32_t i = 0; i < UI_ART_BAND_VERTICES; i += 2) {
            EXPECT_EQ(v[i].y, 700);
            EXPECT_EQ(v[i + 1].y, 572);
            EXPECT_EQ(v[i].v, 1.0f / 256);
            EXPECT_EQ(v[i + 1].v, 255.0f / 256);
            EXPECT_EQ(v[i].x, v[i + 1].x);
            EXPECT_EQ(v[i].u, v[i + 1].u);
        }
    }
}

TEST(UiArt, HighlightOnlyWhenSelectedOrHighlighted) {
    EXPECT_FALSE(UiArtDrawHighlight(0, MathRect{0, 0, 10, 10}, 0, false, false, nullptr));
}

}  // namespace

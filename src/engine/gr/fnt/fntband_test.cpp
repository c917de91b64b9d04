#include "engine/gr/fnt/fntband.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gr/fnt/fntramp.h"

namespace {

const FontClipRect NO_CLIP = {-1e6f, -1e6f, 1e6f, 1e6f};

struct Layout {
    uint32_t bands = 0;
    std::vector<FontRect> clips;
    std::vector<Coord2u> dims;
    uint32_t pages = 0;
    Coord2u full, last;
};

// A text of `width` x 21 pixels drawn 21 units high, laid out.
Layout LayOut(CFontBand* band, uint32_t width, const FontClipRect& clip = NO_CLIP, float x = 0) {
    band->Init(21.0f, {x, 0, 0}, clip, Coord2u(width, 21));
    Layout layout;
    FontRect r;
    Coord2u d;
    while (band->GetBand(layout.bands, &d, &r, nullptr)) {
        layout.clips.push_back(r);
        layout.dims.push_back(d);
        ++layout.bands;
    }
    uint32_t fullLevels, lastLevels;
    band->LayoutPages(&layout.pages, &layout.full, &layout.last, &fullLevels, &lastLevels);
    return layout;
}

}  // namespace

TEST(FontBand, BandsAndPagesOfWideTexts) {
    CFontBand band;
    // 600 x 21: bands of 256 x 32 from column -1, 254 and 509, each overlapping the one before by a
    // column, the last ending at 601 and 128 wide; one page of 256 x 128.
    Layout a = LayOut(&band, 600);
    EXPECT_EQ(Coord2u(256, 32), band.BandDims());
    ASSERT_EQ(3u, a.bands);
    const int32_t lefts[3] = {-1, 254, 509}, rights[3] = {255, 510, 601};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lefts[i], a.clips[i].left) << i;
        EXPECT_EQ(rights[i], a.clips[i].right) << i;
        EXPECT_EQ(0, a.clips[i].top);
        EXPECT_EQ(21, a.clips[i].bottom);
    }
    EXPECT_EQ(Coord2u(128, 32), a.dims[2]);
    EXPECT_EQ(1u, a.pages);
    EXPECT_EQ(Coord2u(256, 128), a.last);

    // 100 x 21: one band of 128 x 32 on one page of 128 x 32.
    Layout b = LayOut(&band, 100);
    EXPECT_EQ(Coord2u(128, 32), band.BandDims());
    EXPECT_EQ(1u, b.bands);
    EXPECT_EQ(1u, b.pages);
    EXPECT_EQ(Coord2u(128, 32), b.last);

    // 2000 x 21: eight bands fill one page; from 2040 a ninth starts a second page.
    Layout c = LayOut(&band, 2000);
    EXPECT_EQ(8u, c.bands);
    EXPECT_EQ(1u, c.pages);
    EXPECT_EQ(Coord2u(256, 256), c.last);
    Layout d = LayOut(&band, 2040);
    EXPECT_EQ(9u, d.bands);
    EXPECT_EQ(2u, d.pages);
    EXPECT_EQ(Coord2u(256, 256), d.full);
    Coord2u at;
    EXPECT_EQ(1u, band.BandToPage(8, &at));
    EXPECT_EQ(Coord2u(0, 0), at);
    EXPECT_EQ(0u, band.BandToPage(3, &at));
    EXPECT_EQ(Coord2u(0, 96), at);
}

TEST(FontBand, ClippedAndEmptyTexts) {
    CFontBand band;
    // Fully clipped: the clip is empty, yet one band of 4 x 4 and one quad of zero height remain.
    Layout empty = LayOut(&band, 100, {500, 500, 600, 600});
    EXPECT_EQ(0, band.Clip().right);
    EXPECT_EQ(Coord2u(4, 4), band.BandDims());
    EXPECT_EQ(1u, empty.bands);
    float vertices[20];
    uint16_t indices[6];
    uint32_t starts[2];
    FontBuildGeometry(21.0f, {0, 0, 0}, {500, 500, 600, 600}, Coord2u(100, 21), band, 1, vertices, indices, starts);
    EXPECT_EQ(vertices[1], vertices[11]);  // top and bottom rows at one height
    // An empty text too.
    LayOut(&band, 0);
    EXPECT_EQ(Coord2u(4, 4), band.BandDims());

    // Cut on the left at x = 10 of a text at x = 0 drawn at one unit per pixel: columns 10 on.
    band.Init(21.0f, {0, 0, 0}, {10, -100, 1000, 1000}, Coord2u(100, 21));
    EXPECT_EQ(10, band.Clip().left);
    EXPECT_EQ(100, band.Clip().right);
    // Cut on the right at 50.5: columns up to 51.
    band.Init(21.0f, {0, 0, 0}, {-100, -100, 50.5f, 1000}, Coord2u(100, 21));
    EXPECT_EQ(51, band.Clip().right);
    // Cut at the top (y grows upward) and at the bottom.
    band.Init(21.0f, {0, 0, 0}, {-100, 5.0f, 1000, 15.5f}, Coord2u(100, 21));
    EXPECT_EQ(5, band.Clip().top);
    EXPECT_EQ(16, band.Clip().bottom);
}

TEST(FontBand, QuadsFollowTheBands) {
    CFontBand band;
    LayOut(&band, 600);
    float vertices[3 * 20];
    uint16_t indices[3 * 6];
    uint32_t starts[2];
    // Two units per pixel.
    band.Init(42.0f, {100, 50, 0.5f}, NO_CLIP, Coord2u(600, 21));
    FontBuildGeometry(42.0f, {100, 50, 0.5f}, NO_CLIP, Coord2u(600, 21), band, 3, vertices, indices, starts);
    EXPECT_EQ(0u, starts[0]);
    EXPECT_EQ(12u, starts[1]);
    // Band 0 spans 256 columns: from x 100 to 100 + 2 x 255, 21 rows high; the next band starts
    // where it ends.
    EXPECT_FLOAT_EQ(100.0f, vertices[0]);
    EXPECT_FLOAT_EQ(50.0f + 42.0f, vertices[1]);
    EXPECT_FLOAT_EQ(0.5f, vertices[2]);
    EXPECT_FLOAT_EQ(100.0f + 2 * 255, vertices[5]);
    EXPECT_FLOAT_EQ(100.0f + 2 * 255, vertices[20]);
    EXPECT_FLOAT_EQ(50.0f, vertices[11]);
    // Texture coordinates of band 1 (256 columns) on the 256 x 128 page: rows 32 to 53.
    EXPECT_FLOAT_EQ(0.0f, vertices[20 + 3]);
    EXPECT_FLOAT_EQ(32.0f / 128, vertices[20 + 4]);
    EXPECT_FLOAT_EQ(1.0f, vertices[20 + 5 + 3]);
    EXPECT_FLOAT_EQ(53.0f / 128, vertices[20 + 10 + 4]);
    const uint16_t want[6] = {4, 5, 6, 6, 5, 7};
    for (uint32_t k = 0; k < 6; ++k)
        EXPECT_EQ(want[k], indices[6 + k]);
}

TEST(FontRamp, RampsFollowTheLevels) {
    FontRampSweep(1);
    FontRampSetPixelConverter(nullptr);
    // Fixed levels 0 / 255 / 255 / 255: alpha grows with coverage, the colour dark until 255.
    const FontRampLevels fixed = {0, 255, 255, 255};
    const uint32_t* ramp = FontRampGet(2, 0xFF804020, fixed);
    EXPECT_EQ(0x00804020u, ramp[0]);
    EXPECT_EQ(0xFF804020u, ramp[255]);
    EXPECT_EQ(0x80u, ramp[128] >> 24);
    // Row 0 of the blended rows is the plain ramp; row 15 puts a near-opaque black under it.
    for (uint32_t c = 0; c < 256; ++c)
        EXPECT_EQ(ramp[c], ramp[FONT_RAMP_BLENDED_BLACK + c]);
    EXPECT_EQ(0xF0u, ramp[FONT_RAMP_BLENDED_BLACK + 15 * 256] >> 24);
    // Levels: transparent to 50, full alpha from 100, the colour at 150, bright from 200.
    const FontRampLevels levels = {50, 100, 150, 200};
    ramp = FontRampGet(2, 0x80306090, levels);
    EXPECT_EQ(0u, ramp[50] >> 24);
    EXPECT_EQ(0x40u, ramp[75] >> 24);
    EXPECT_EQ(0x80u, ramp[100] >> 24);
    EXPECT_EQ(0x80306090u, ramp[150]);
    // Bright: R' = (max(G, B) + 5R) / 3 and so on, capped.
    EXPECT_EQ(0x80u << 24 | ((0x90 + 5 * 0x30) / 3) << 16 | ((0x90 + 5 * 0x60) / 3) << 8 | 0xFFu, ramp[220]);
    // Dark below the alpha level: each channel x 100 / 150.
    EXPECT_EQ(0x30u * 100 / 150, (ramp[60] >> 16) & 0xFF);
    // The same key gives the same ramp; ramps age out after 6000 frames without use.
    EXPECT_EQ(ramp, FontRampGet(2, 0x80306090, levels));
    EXPECT_EQ(2u, FontRampTestCount());
    for (uint32_t frame = 0; frame < 6000; ++frame)
        FontRampSweep(0);
    EXPECT_EQ(2u, FontRampTestCount());
    FontRampGet(2, 0x80306090, levels);
    FontRampSweep(0);
    EXPECT_EQ(1u, FontRampTestCount());
    FontRampSweep(1);
    EXPECT_EQ(0u, FontRampTestCount());
}

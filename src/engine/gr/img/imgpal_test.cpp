#include "engine/gr/img/imgpal.h"

#include <gtest/gtest.h>

#include "engine/gr/img/imgprec.h"
#include "testkit/death.h"

namespace {

// The nearest opaque entry by plain search, lowest index on ties.
uint32_t Nearest(const uint32_t* palette, uint32_t v) {
    int r = int(ImgPrec5To8(v >> 11)), g = int(ImgPrec6To8((v >> 5) & 0x3F)), b = int(ImgPrec5To8(v & 0x1F));
    uint32_t best = 0, bestDistance = 0xFFFFFFFF;
    for (uint32_t i = 0; i < 256; ++i) {
        if ((palette[i] >> 24) < 128)
            continue;
        int dr = r - int((palette[i] >> 16) & 0xFF), dg = g - int((palette[i] >> 8) & 0xFF), db = b - int(palette[i] & 0xFF);
        uint32_t d = uint32_t(dr * dr + dg * dg + db * db);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

}  // namespace

TEST(ImgPal, InverseFindsNearbyEntries) {
    uint32_t palette[256];
    uint32_t state = 7;
    for (uint32_t& entry : palette) {
        state = state * 1664525u + 1013904223u;
        entry = state | 0xFF000000;
    }
    palette[3] &= 0x00FFFFFF;
    palette[200] = 0x10000000;
    uint8_t* inverse = ImgPalBuildInverse(palette);
    // The grid lists only the entries near each cell, so a colour far from every entry may get a
    // near one rather than the nearest; most get the nearest, and all an opaque entry.
    uint32_t exact = 0, total = 0;
    for (uint32_t v = 0; v < 65536; v += 7, ++total) {
        EXPECT_GE(palette[inverse[v]] >> 24, 128u) << v;
        exact += inverse[v] == Nearest(palette, v);
    }
    EXPECT_GT(exact, total * 3 / 4);
    EXPECT_EQ(3, inverse[IMG_PAL_INVERSE_TRANSPARENT]);
    ImgPalFreeInverse(inverse);

    for (uint32_t& entry : palette)
        entry = 0x40FFFFFF;
    palette[5] = 0xFF000000;
    inverse = ImgPalBuildInverse(palette);
    for (uint32_t v = 0; v < 65536; v += 97)
        EXPECT_EQ(5, inverse[v]);
    EXPECT_EQ(0, inverse[IMG_PAL_INVERSE_TRANSPARENT]);
    ImgPalFreeInverse(inverse);

    // No opaque entry at all: every colour maps to the transparent entry.
    for (uint32_t& entry : palette)
        entry = 0x20FFFFFF;
    palette[9] = 0x00000000;
    inverse = ImgPalBuildInverse(palette);
    EXPECT_EQ(9, inverse[0]);
    EXPECT_EQ(9, inverse[65535]);
    ImgPalFreeInverse(inverse);

    // Two equal entries: the lower index.
    for (uint32_t& entry : palette)
        entry = 0xFF0000FF;
    palette[10] = palette[20] = 0xFF808080;
    inverse = ImgPalBuildInverse(palette);
    EXPECT_EQ(10, inverse[(16 << 11) | (32 << 5) | 16]);
    ImgPalFreeInverse(inverse);
}

TEST(ImgPal, HasAlpha) {
    uint32_t palette[256];
    for (uint32_t& entry : palette)
        entry = 0xFF000000;
    EXPECT_EQ(0, ImgPalHasAlpha(palette));
    palette[255] = 0xFE000000;
    EXPECT_EQ(1, ImgPalHasAlpha(palette));
}

TEST(ImgPalDeathTest, FreeingNothingIsFatal) { EXPECT_ASSERTION(ImgPalFreeInverse(nullptr), "inverse"); }

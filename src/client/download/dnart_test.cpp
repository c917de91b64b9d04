// The dialogs' artwork: sizes, and where the logo lands in a window.
#include "client/download/dnart.h"

#include <gtest/gtest.h>

namespace {

// Compares side by side, so a failure names the edge that is off.
void ExpectRect(const DlgRect& expected, const DlgRect& actual) {
    EXPECT_EQ(expected.left, actual.left);
    EXPECT_EQ(expected.top, actual.top);
    EXPECT_EQ(expected.right, actual.right);
    EXPECT_EQ(expected.bottom, actual.bottom);
}

TEST(DialogArt, LogoIsCentredInItsAreaAndKeptInsideTheWindow) {
    DlgImage logo = {460, 136, 0, nullptr, 0};
    ExpectRect({28, 50, 488, 186}, DlgLogoRect(logo, 512, 360));
    // As large as the window: centring alone would put its top at 118 - 180 = -62.
    DlgImage whole = {512, 360, 0, nullptr, 0};
    ExpectRect({0, 0, 512, 360}, DlgLogoRect(whole, 512, 360));
    DlgImage wide = {600, 40, 0, nullptr, 0};
    // Wider than the window, so the width is cut to 512; vertically it stays centred on 118, from
    // 98 to 138.
    ExpectRect({0, 98, 512, 138}, DlgLogoRect(wide, 512, 360));
}

TEST(DialogArt, ImagesHaveTheirSizes) {
    const struct {
        const DlgImage& image;
        uint32_t width, height;
    } images[] = {{DlgArtBanner(), 512, 84}, {DlgArtFolder(), 16, 16}, {DlgArtEmblem(), 80, 64}};
    for (const auto& each : images) {
        EXPECT_EQ(each.width, each.image.width);
        EXPECT_EQ(each.height, each.image.height);
        // DXT1 takes half a byte per texel: the banner has 21504 bytes.
        EXPECT_EQ(each.width * each.height / 2, each.image.decompressedBytes);
    }
    // The logo depends on the system's language, so either width is right.
    EXPECT_TRUE(DlgArtLogo().width == 460 || DlgArtLogo().width == 512);
}

}  // namespace

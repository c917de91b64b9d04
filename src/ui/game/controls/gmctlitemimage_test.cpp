// The item image drawn on Wine's device from fixture art: the placeholder icon, and the stack
// count's digits, each digit cell of the fixture sheet in a colour of its own.
#include "ui/game/controls/gmctlitemimage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "client/item/itemcli.h"
#include "client/item/itemmsg.h"
#include "testkit/linux.h"
#include "ui/game/gmitem_test.h"
#include "ui/uipixels_test.h"

namespace {

const uint32_t ITEM_PIXEL_PLACEHOLDER_ART = 197730;
const uint32_t ITEM_PIXEL_DIGIT_ART = 107278;
const uint32_t ITEM_PIXEL_ICON = 0xFF3399CC;
const uint32_t ITEM_PIXEL_ITEM = 41;

// The colour of digit cell `cell` of the fixture sheet.
uint32_t ItemPixelDigitColour(uint32_t cell) {
    return 0xFF000000 | (25 * cell + 10) << 16 | (250 - 25 * cell) << 8 | 0x80;
}

// The digit sheet: 128 x 64, cells of 20 x 20 filled row by row, six to a row, as ImageMagick makes it.
std::string ItemPixelDigitSheet() {
    std::string draw;
    for (uint32_t cell = 0; cell < 12; ++cell) {
        char rectangle[96];
        uint32_t x = cell % 6 * 20, y = cell / 6 * 20;
        snprintf(rectangle, sizeof(rectangle), " -fill '#%06X' -draw 'rectangle %u,%u %u,%u'",
                 ItemPixelDigitColour(cell) & 0xFFFFFF, x, y, x + 19, y + 19);
        draw += rectangle;
    }
    LinuxResult made = LinuxRun({"imagemagick"}, "convert -size 128x64 xc:black" + draw +
                                                     " -alpha set -define dds:compression=none"
                                                     " -define dds:mipmaps=0 dds:-");
    EXPECT_EQ(0, made.exitCode) << made.err;
    return made.out;
}

class GmItemImagePixelTest : public UiPixelTest {
protected:
    void SetUp() override {
        UiPixelTest::SetUp();
        UiPixelPutArchiveFile(ITEM_PIXEL_PLACEHOLDER_ART, UiPixelFlatArt("#3399CC", 64, "none"));
        UiPixelPutArchiveFile(ITEM_PIXEL_DIGIT_ART, ItemPixelDigitSheet());
        Vec2 root = FrameGetRootSize();
        m_side = root.y / 2;
        m_origin = Vec2{root.x / 4, root.y / 4};
    }
    void TearDown() override {
        if (m_image)
            FrameDestroy(m_image);
        ItemCliReset();
        UiPixelTest::TearDown();
    }
    void Show(uint32_t quantity, uint32_t style) {
        ItemCliReset();
        // The item's art is the placeholder's file, there already; its base name the coded string
        // of text 900.
        GmItemTestReceive(ItemMsgGetTables(), {349, ITEM_PIXEL_ITEM, ITEM_PIXEL_PLACEHOLDER_ART, 2, 0, 0, 0, 0, 0, 0});
        GmItemTestReceive(ItemMsgGetTables(), {351, ITEM_PIXEL_ITEM, 900, quantity, 0x100 + 900});
        const GmItemImageCreate create = {style, 0, ITEM_PIXEL_ITEM, GM_CTL_ITEM_TYPE_ITEM};
        m_image = FrameCreate(0, 0, 0, GmItemImageProc, const_cast<GmItemImageCreate*>(&create), nullptr);
        FrameSetRect(m_image, m_origin, Vec2{m_side, m_side});
    }
    // A point of the icon's unit square as drawn: 10/9 of the image's height.
    Vec2 At(float x, float y) const {
        const float scale = m_side * 10 / 9;
        return Vec2{m_origin.x + x * scale, m_origin.y + y * scale};
    }
    // The centre of the k-th digit.
    Vec2 Digit(uint32_t k) const { return At(0.1875f * float(k) + 0.15625f, 0.78125f); }
    // Frames until the placeholder shows and, with `digits`, a digit over it: their textures load
    // in the background. A minute bounds art that never comes.
    std::vector<uint32_t> DrawUntilTheArtShows(bool digits) {
        const auto bound = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        std::vector<uint32_t> pixels;
        do {
            pixels = DrawInterface(0xFF000000);
            if (NearColour(ITEM_PIXEL_ICON, PixelAt(pixels, At(0.4f, 0.3f))) &&
                digits != NearColour(ITEM_PIXEL_ICON, PixelAt(pixels, Digit(0))))
                break;
        } while (std::chrono::steady_clock::now() < bound);
        return pixels;
    }

    uint32_t m_image = 0;
    float m_side = 0;
    Vec2 m_origin = {0, 0};
};

}  // namespace

TEST_F(GmItemImagePixelTest, TheCountShowsItsDigitsInOrderOverTheIcon) {
    const uint32_t style = GM_ITEM_IMAGE_STYLE_NO_FRAME | GM_ITEM_IMAGE_STYLE_COUNT | GM_ITEM_IMAGE_STYLE_PLACEHOLDER;
    const struct {
        uint32_t quantity;
        std::vector<uint32_t> digits;
    } cases[] = {
        {1005, {1, 0, 0, 5}},
        {10, {1, 0}},
        // A stack the server may send beyond four digits shows the most they can.
        {10000, {9, 9, 9, 9}},
    };
    for (const auto& c : cases) {
        Show(c.quantity, style);
        std::vector<uint32_t> pixels = DrawUntilTheArtShows(true);
        EXPECT_TRUE(NearColour(ITEM_PIXEL_ICON, PixelAt(pixels, At(0.4f, 0.3f)))) << c.quantity;
        for (uint32_t k = 0; k < c.digits.size(); ++k)
            EXPECT_TRUE(NearColour(ItemPixelDigitColour(c.digits[k]), PixelAt(pixels, Digit(k))))
                << c.quantity << " digit " << k;
        FrameDestroy(m_image);
        m_image = 0;
    }
}

TEST_F(GmItemImagePixelTest, AStackOfOneShowsNoDigit) {
    Show(1, GM_ITEM_IMAGE_STYLE_NO_FRAME | GM_ITEM_IMAGE_STYLE_COUNT | GM_ITEM_IMAGE_STYLE_PLACEHOLDER);
    std::vector<uint32_t> pixels = DrawUntilTheArtShows(false);
    EXPECT_TRUE(NearColour(ITEM_PIXEL_ICON, PixelAt(pixels, Digit(0))));
}

TEST_F(GmItemImagePixelTest, PvpItemsAndUnlocksBeyondTheTablesShowNothing) {
    for (uint32_t type : {GM_CTL_ITEM_TYPE_PVP, GM_CTL_ITEM_TYPE_UNLOCK}) {
        const GmItemImageCreate create = {GM_ITEM_IMAGE_STYLE_NO_FRAME, 0, 5000, type};
        m_image = FrameCreate(0, 0, 0, GmItemImageProc, const_cast<GmItemImageCreate*>(&create), nullptr);
        FrameSetRect(m_image, m_origin, Vec2{m_side, m_side});
        uint32_t shown = 1;
        FrameSendMessage(m_image, GM_ITEM_IMAGE_MSG_GET_ITEM, nullptr, &shown);
        EXPECT_EQ(shown, 0u) << type;
        std::vector<uint32_t> pixels = DrawInterface(0xFF000000);
        EXPECT_TRUE(NearColour(0xFF000000, PixelAt(pixels, At(0.4f, 0.3f)))) << type;
        FrameDestroy(m_image);
        m_image = 0;
    }
}

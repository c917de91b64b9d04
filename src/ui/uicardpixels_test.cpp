// The carousel as Wine's Direct3D 9 device draws it: which cards, where, and in what.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/rtl/handle.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grsolid.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grtexture.h"
#include "ui/uicardselect.h"
#include "ui/uipixels_test.h"

namespace {

const uint32_t CARD_PIXEL_BACKGROUND = 0xFF204060;
const uint32_t CARD_FACES[] = {0xFFE00000, 0xFF00E000, 0xFFE0E000, 0xFF00E0E0, 0xFFE000E0, 0xFF808000};

class UiCardPixels : public UiPixelTest {
protected:
    static void SetUpTestSuite() {
        UiPixelPutArchiveFile(164307, UiPixelFlatArt("#000000", 16, "dxt5"));  // the frame
        UiPixelPutArchiveFile(164397, UiPixelFlatArt("#0000ff", 16, "dxt5"));  // the ring
    }
    void SetUp() override {
        UiPixelTest::SetUp();
        GrTextureSetThrottle(false);
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_ALWAYS);
        for (uint32_t colour : CARD_FACES)
            m_faces.push_back(GrMaterialCreateSolidDefault(colour));
    }
    void TearDown() override {
        if (m_carousel)
            FrameDestroy(m_carousel);
        for (HGrMaterial face : m_faces)
            HandleClose(face);
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_REAL);
        GrTextureSetThrottle(true);
        UiPixelTest::TearDown();
    }
    void Make(const UiCardSelectParams& params, uint32_t count) {
        UiCardSelectParams copy = params;
        m_carousel = FrameCreate(0, 0, 0, UiCardSelectProc, &copy, nullptr);
        FrameSetRect(m_carousel, Vec2{0, 0}, FrameGetRootSize());
        for (uint32_t i = 0; i < count; ++i) {
            UiCardSelectAdd add = {1, m_faces[i], 0, 0, 1, 1};
            FrameSendMessage(m_carousel, UI_CARD_SELECT_MSG_ADD, &add, nullptr);
        }
        IFrameLayoutPass();
    }
    void Run(float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 30) {
            float dt = 1.0f / 30;
            IFrameSend(IFrameGet(m_carousel), FRAME_MSG_RENDER, &dt, nullptr);
        }
    }
    // The columns of the screen's middle row in card `index`'s face colour, from the left.
    static std::vector<uint32_t> CardColumns(const std::vector<uint32_t>& pixels, uint32_t index) {
        std::vector<uint32_t> columns;
        for (uint32_t x = 0; x < UI_PIXELS; ++x)
            if (NearColour(CARD_FACES[index], pixels[UI_PIXELS / 2 * UI_PIXELS + x]))
                columns.push_back(x);
        return columns;
    }

    std::vector<HGrMaterial> m_faces;
    uint32_t m_carousel = 0;
};

// Six cards on four places: the two outermost lie off the path and do not show, cards 2 and 3
// stand left and right of the middle in their faces' colours, each in its dark frame; the
// carousel clears depth only, so the screen around the cards keeps its colour. Before the first
// update no card has swung in and nothing shows.
TEST_F(UiCardPixels, CardsStandInIndexOrderAlongThePathInTheirFrames) {
    Make(UiCardSelectParams{0.6f, 0.6f, -0.2f, 0.0f, 1.0f, 4}, 6);
    std::vector<uint32_t> pixels = DrawInterface(CARD_PIXEL_BACKGROUND);
    EXPECT_EQ(UI_PIXELS * UI_PIXELS, uint32_t(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) {
                  return NearColour(CARD_PIXEL_BACKGROUND, p, 0);
              })));

    Run(2);
    pixels = DrawInterface(CARD_PIXEL_BACKGROUND);
    for (uint32_t off : {0u, 5u}) {
        EXPECT_EQ(0, std::count_if(pixels.begin(), pixels.end(),
                                   [off](uint32_t p) { return NearColour(CARD_FACES[off], p); }))
            << "card " << off;
    }
    const std::vector<uint32_t> second = CardColumns(pixels, 2), third = CardColumns(pixels, 3);
    ASSERT_FALSE(second.empty());
    ASSERT_FALSE(third.empty());
    EXPECT_LT(second.back(), UI_PIXELS / 2);
    EXPECT_GT(third.front(), UI_PIXELS / 2);
    for (uint32_t corner : {0u, UI_PIXELS - 1, UI_PIXELS * (UI_PIXELS - 1), UI_PIXELS * UI_PIXELS - 1})
        EXPECT_TRUE(NearColour(CARD_PIXEL_BACKGROUND, pixels[corner], 0)) << corner;
    // Beside each face, before the background: the frame.
    for (const std::vector<uint32_t>* columns : {&second, &third}) {
        const uint32_t row = UI_PIXELS / 2 * UI_PIXELS;
        for (uint32_t x : {columns->front() - 1, columns->back() + 1}) {
            const uint32_t p = pixels[row + x];
            EXPECT_LT((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF), 0x60u) << std::hex << p << " at " << x;
        }
    }
}

// The cards swing in one after the other: while the first turns up, the second, still lying flat
// at its place, is not drawn at all, so its frame's edge does not show on the right half.
TEST_F(UiCardPixels, ACardIsDrawnOnlyOnceItStartsToSwingIn) {
    Make(UiCardSelectParams{0.6f, 0.6f, -0.2f, 0.0f, 1.0f, 4}, 2);
    Run(0.3f);
    UiCardSelectTestCard second = {};
    ASSERT_TRUE(UiCardSelectTestGetCard(m_carousel, 1, &second));
    ASSERT_EQ(0.0f, second.fade);
    const std::vector<uint32_t> pixels = DrawInterface(CARD_PIXEL_BACKGROUND);
    EXPECT_FALSE(CardColumns(pixels, 0).empty());
    uint32_t other = 0;
    for (uint32_t y = 0; y < UI_PIXELS; ++y)
        for (uint32_t x = UI_PIXELS / 2; x < UI_PIXELS; ++x)
            other += !NearColour(CARD_PIXEL_BACKGROUND, pixels[y * UI_PIXELS + x], 0);
    EXPECT_EQ(0u, other);
}

// The border ring, which adds its blue, goes round the selection only: on the green card it turns
// the face's edge cyan, on the red one magenta.
TEST_F(UiCardPixels, TheRingGoesRoundTheSelectionOnly) {
    Make(UiCardSelectParams{0.6f, 0.6f, -0.2f, 0.0f, 1.0f, 4}, 2);
    const uint32_t RINGED[2] = {0xFFE000FF, 0xFF00E0FF};
    const struct {
        int32_t selection;
        bool ringed[2];
    } cases[] = {{-1, {false, false}}, {1, {false, true}}, {0, {true, false}}};
    for (const auto& c : cases) {
        if (c.selection >= 0)
            FrameSendMessage(m_carousel, UI_CARD_SELECT_MSG_SET_SELECTION,
                             reinterpret_cast<void*>(uintptr_t(c.selection)), nullptr);
        Run(1);
        const std::vector<uint32_t> pixels = DrawInterface(CARD_PIXEL_BACKGROUND);
        for (uint32_t card = 0; card < 2; ++card) {
            const auto ringed = std::count_if(pixels.begin(), pixels.end(),
                                              [&](uint32_t p) { return NearColour(RINGED[card], p); });
            EXPECT_EQ(c.ringed[card], ringed > 20) << "selection " << c.selection << " card " << card << ": " << ringed;
            EXPECT_FALSE(CardColumns(pixels, card).empty()) << "selection " << c.selection << " card " << card;
        }
    }
}

// A caption is drawn with its card, at its lower edge: white while the card is enabled, grey once
// it is disabled. The card without a caption shows none.
TEST_F(UiCardPixels, CaptionsShowWhiteOrGreyByTheCardsState) {
    // A caption scale of 4 draws the text large enough to count its pixels at this size.
    Make(UiCardSelectParams{0.6f, 0.6f, -0.2f, 0.0f, 4.0f, 4}, 2);
    FrameMsgTextDecoded decoded = {1, L"WWWWW"};
    IFrameSend(IFrameGet(m_carousel), FRAME_MSG_TEXT_DECODED, &decoded, nullptr);
    for (bool enabled : {true, false}) {
        if (!enabled)
            FrameSendMessage(m_carousel, UI_CARD_SELECT_MSG_DISABLE, reinterpret_cast<void*>(uintptr_t(1)), nullptr);
        Run(1);
        const std::vector<uint32_t> pixels = DrawInterface(CARD_PIXEL_BACKGROUND);
        const std::vector<uint32_t> face = CardColumns(pixels, 1);
        ASSERT_FALSE(face.empty());
        uint32_t white[2] = {}, grey[2] = {};  // left and right of the middle
        for (uint32_t y = UI_PIXELS / 2; y < UI_PIXELS; ++y) {
            for (uint32_t x = 0; x < UI_PIXELS; ++x) {
                const uint32_t p = pixels[y * UI_PIXELS + x];
                const uint32_t side = x < UI_PIXELS / 2 ? 0 : 1;
                white[side] += NearColour(0xFFFFFFFF, p, 0x20);
                grey[side] += NearColour(0xFFA0A0A0, p, 0x10);
            }
        }
        EXPECT_EQ(0u, white[0] + grey[0]) << enabled;
        EXPECT_EQ(enabled, white[1] > 10) << white[1];
        EXPECT_GT(grey[1], 10u) << enabled;
    }
}

}  // namespace

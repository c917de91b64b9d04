// The sex page as Wine's Direct3D 9 device draws it: the portraits rendered into their textures,
// shown on the carousel's cards.
#include <gtest/gtest.h>

#include <vector>

#include "engine/frame/frameint.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"
#include "ui/game/charcreate/crcards.h"
#include "ui/game/charcreate/crcontext.h"
#include "ui/game/charcreate/crsex.h"
#include "ui/uicardselect.h"
#include "ui/uipixels_test.h"

namespace {

const uint32_t SEX_PIXEL_SCREEN = 0xFF102030;
// The backgrounds of sex 0 and sex 1, in the colours the program's run gives them.
const uint32_t SEX_PIXEL_ART_FILES[2] = {164467, 164465};
const uint32_t SEX_PIXEL_ART[2] = {0xFF6A3A7A, 0xFF3A7A7A};

void SexPixelSilence(uint32_t) {}

// The materials the carousel was given again, card by card.
std::vector<uint32_t> s_sexPixelNewMaterials;

uint32_t SexPixelRecordingCarousel(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_CARD_SELECT_MSG_SET_MATERIAL && static_cast<const UiCardSelectMaterial*>(data)->material)
        s_sexPixelNewMaterials.push_back(static_cast<const UiCardSelectMaterial*>(data)->index);
    return UiCardSelectProc(hdr, data, result);
}

class CharCreateSexPixels : public UiPixelTest {
protected:
    static void SetUpTestSuite() {
        UiPixelPutArchiveFile(SEX_PIXEL_ART_FILES[0], UiPixelFlatArt("#6A3A7A", 256, "none"));
        UiPixelPutArchiveFile(SEX_PIXEL_ART_FILES[1], UiPixelFlatArt("#3A7A7A", 256, "none"));
    }
    void SetUp() override {
        UiPixelTest::SetUp();
        GrTextureSetThrottle(false);
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_ALWAYS);
        UiCardSelectTestSetSound(SexPixelSilence);
        m_parent = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
        FrameSetRect(m_parent, Vec2{0, 0}, FrameGetRootSize());
        m_context = new CharCreateContext(m_parent);
    }
    void TearDown() override {
        FrameDestroy(m_parent);
        delete m_context;
        UiCardSelectTestSetSound(nullptr);
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_REAL);
        GrTextureSetThrottle(true);
        UiPixelTest::TearDown();
    }
    // Makes the page while an orthographic projection over `projection` is current (none: the
    // identity), as the wizard makes its pages while the interface's projection is.
    void Open(const GrRect* projection) {
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        if (projection)
            GrTransformOrtho(GR_TRANSFORM_PROJECTION, *projection, 1000);
        uint32_t page = FrameCreate(m_parent, 0, 3, CharCreateSexProc, m_context, nullptr);
        GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
        FrameSetRect(page, Vec2{0, 0}, FrameGetRootSize());
    }
    // One frame in the program's order: the update, where the page renders its portraits, then
    // the screen cleared and drawn.
    static void Frame(float seconds) {
        FrameMsgUpdate update = {seconds, seconds, nullptr};
        IFramePublish(FRAME_MSG_UPDATE, &update, 0);
        GrDeviceClear(nullptr, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &SEX_PIXEL_SCREEN);
        IFrameLayoutPass();
        IFramePublish(FRAME_MSG_RENDER, &seconds, 0);
        IFrameContentPass(seconds);
        IFrameCacheRender(seconds);
    }
    // The back buffer once the cards have swung in.
    std::vector<uint32_t> Settle() {
        const float step = 0.1f;
        for (uint32_t frame = 0; frame < 15; ++frame) {
            Frame(step);
            GrDeviceEndFrame(nullptr);
        }
        Frame(step);
        return ReadBack();
    }
    // The pixels of `pixels` in `colour` left and right of the screen's middle.
    static std::vector<uint32_t> CountSides(const std::vector<uint32_t>& pixels, uint32_t colour) {
        std::vector<uint32_t> sides(2);
        for (uint32_t i = 0; i < pixels.size(); ++i)
            sides[i % UI_PIXELS < UI_PIXELS / 2 ? 0 : 1] += NearColour(colour, pixels[i]) ? 1 : 0;
        return sides;
    }

    uint32_t m_parent = 0;
    CharCreateContext* m_context = nullptr;
};

}  // namespace

// Without a character to draw each portrait is its sex's background: once the cards have swung in,
// the left card shows sex 0's colour and the right one sex 1's, each over a good part of its half,
// whatever projection was current when the page was made.
TEST_F(CharCreateSexPixels, EachCardShowsItsSexsBackground) {
    const Vec2 root = FrameGetRootSize();
    const GrRect screen = {0, 0, root.x, root.y};
    const struct {
        const char* name;
        const GrRect* projection;
    } cases[] = {{"identity", nullptr}, {"the interface's", &screen}};
    const uint32_t CARD_PIXELS = UI_PIXELS * UI_PIXELS / 20;
    for (const auto& c : cases) {
        Open(c.projection);
        const std::vector<uint32_t> pixels = Settle();
        const std::vector<uint32_t> first = CountSides(pixels, SEX_PIXEL_ART[0]);
        const std::vector<uint32_t> second = CountSides(pixels, SEX_PIXEL_ART[1]);
        EXPECT_GT(first[0], CARD_PIXELS) << c.name << " projection, left card";
        EXPECT_EQ(first[1], 0u) << c.name;
        EXPECT_GT(second[1], CARD_PIXELS) << c.name << " projection, right card";
        EXPECT_EQ(second[0], 0u) << c.name;
        FrameDestroy(FrameGetChild(m_parent, 3));
    }
}

// A device reset (the core's present sends one) makes the page make its targets again and give
// both cards their new materials, once; the cards then still show the portraits.
TEST_F(CharCreateSexPixels, AfterADeviceResetTheCardsGetNewMaterialsOnce) {
    s_sexPixelNewMaterials.clear();
    CharCreateCardsTestSetProc(SexPixelRecordingCarousel);
    Open(nullptr);
    Frame(0.1f);
    GrDeviceEndFrame(nullptr);
    EXPECT_TRUE(s_sexPixelNewMaterials.empty());
    GrDevicePresent(nullptr);
    Frame(0.1f);
    GrDeviceEndFrame(nullptr);
    EXPECT_EQ(s_sexPixelNewMaterials, (std::vector<uint32_t>{0, 1}));
    Frame(0.1f);
    GrDeviceEndFrame(nullptr);
    EXPECT_EQ(s_sexPixelNewMaterials.size(), 2u);
    const std::vector<uint32_t> pixels = Settle();
    EXPECT_GT(CountSides(pixels, SEX_PIXEL_ART[0])[0], UI_PIXELS * UI_PIXELS / 20);
    EXPECT_GT(CountSides(pixels, SEX_PIXEL_ART[1])[1], UI_PIXELS * UI_PIXELS / 20);
    CharCreateCardsTestSetProc(nullptr);
}

#include "ui/uitabard.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/frame/frdevice_test.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/gr/grtexture.h"
#include "ui/uipixels_test.h"
#include "ui/uitabardregistry.h"

namespace {

const GuildCliEmblem EMBLEM = {{3, 7, 12, 2, 5, 40, 1}};
const GuildCliEmblem OTHER_EMBLEM = {{3, 7, 12, 2, 5, 41, 1}};

uint32_t MakeTabard(uint32_t style, const UiTabardShow* show) {
    return FrameCreate(0, style, 0, UiTabardProc, const_cast<UiTabardShow*>(show), nullptr);
}

TEST(UiTabard, ControlsShowingTheSameTabardShareOneIdUntilTheLastGoes) {
    UiTabardShow show = {2, &EMBLEM};
    uint32_t first = MakeTabard(0, &show), second = MakeTabard(0, &show);
    uint32_t lowRes = MakeTabard(UI_TABARD_STYLE_LOW_RES, &show);
    uint32_t id = UiTabardTestGetId(first);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(UiTabardTestGetId(second), id);
    EXPECT_NE(UiTabardTestGetId(lowRes), id);
    FrameDestroy(first);
    FrameDestroy(lowRes);
    UiTabardShowEmblem(second, {2, &OTHER_EMBLEM});
    EXPECT_NE(UiTabardTestGetId(second), id);
    // The first tabard went with its last control: its id comes back for the next new tabard.
    UiTabardDesc plain = {9, UI_TABARD_FLAG_NO_EMBLEM, {}};
    uint32_t next = UiTabardAcquire(plain);
    EXPECT_EQ(next, id);
    UiTabardRelease(next);
    FrameDestroy(second);
}

TEST(UiTabard, TheIdFreedLastIsHandedOutFirst) {
    uint32_t ids[3];
    for (uint32_t i = 0; i < 3; ++i)
        ids[i] = UiTabardAcquire({100 + i, UI_TABARD_FLAG_NO_EMBLEM, {}});
    UiTabardRelease(ids[0]);
    UiTabardRelease(ids[2]);
    uint32_t again[2];
    for (uint32_t i = 0; i < 2; ++i)
        again[i] = UiTabardAcquire({200 + i, UI_TABARD_FLAG_NO_EMBLEM, {}});
    EXPECT_EQ(again[0], ids[2]);
    EXPECT_EQ(again[1], ids[0]);
    for (uint32_t id : {again[0], again[1], ids[1]})
        UiTabardRelease(id);
}

TEST(UiTabard, MeasuresAndDrawsAtOneToTwo) {
    const struct {
        Vec2 offered;
        Vec2 measured;
    } measures[] = {
        {{100, 100}, {50, 100}},
        {{200, 300}, {64, 128}},
        {{40, 300}, {40, 80}},
    };
    uint32_t tabard = MakeTabard(0, nullptr);
    for (const auto& c : measures) {
        Vec2 size = {0, 0};
        FrameMeasure(&size, tabard, c.offered);
        EXPECT_FLOAT_EQ(size.x, c.measured.x) << c.offered.x << " x " << c.offered.y;
        EXPECT_FLOAT_EQ(size.y, c.measured.y) << c.offered.x << " x " << c.offered.y;
    }
    FrameDestroy(tabard);

    const struct {
        MathRect client;
        MathRect drawn;
    } draws[] = {
        {{0, 0, 100, 100}, {25, 0, 75, 100}},
        {{0, 0, 40, 200}, {0, 60, 40, 140}},
        {{10, 20, 30, 60}, {10, 20, 30, 60}},
    };
    for (const auto& c : draws) {
        MathRect drawn = UiTabardFitRect(c.client);
        EXPECT_FLOAT_EQ(drawn.x1, c.drawn.x1);
        EXPECT_FLOAT_EQ(drawn.y1, c.drawn.y1);
        EXPECT_FLOAT_EQ(drawn.x2, c.drawn.x2);
        EXPECT_FLOAT_EQ(drawn.y2, c.drawn.y2);
    }
}

// The player's own guild has no emblem here: the given one is not shown either.
TEST(UiTabard, OwnGuildWithoutAnEmblemShowsNothing) {
    UiTabardShow show = {2, &EMBLEM};
    uint32_t tabard = MakeTabard(UI_TABARD_STYLE_OWN_GUILD, &show);
    EXPECT_EQ(UiTabardTestGetId(tabard), 0u);
    FrameBroadcast(UI_MSG_GUILD_REFRESH, nullptr, 0);
    EXPECT_EQ(UiTabardTestGetId(tabard), 0u);
    FrameDestroy(tabard);
}

// The tabard drawn on Wine's device, in the 1:2 column fitted into its frame.
class UiTabardPixels : public UiPixelTest {
protected:
    static constexpr uint32_t BACKGROUND = 0xFF204060;
    static constexpr uint32_t OVERLAY_ART = 107270;

    void SetUp() override {
        UiPixelTest::SetUp();
        GrTextureSetThrottle(false);
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_ALWAYS);
    }
    void TearDown() override {
        GrTextureTestSetFileArrival(GR_TEXTURE_TEST_ARRIVAL_REAL);
        GrTextureSetThrottle(true);
        UiPixelTest::TearDown();
    }
    // The centre pixel and one beside the 1:2 column of a tabard over the whole root.
    std::pair<uint32_t, uint32_t> Draw(uint32_t style) {
        UiTabardShow show = {2, &EMBLEM};
        uint32_t tabard = MakeTabard(style, &show);
        Vec2 root = FrameGetRootSize();
        FrameSetRect(tabard, Vec2{0, 0}, root);
        std::vector<uint32_t> pixels = DrawInterface(BACKGROUND);
        FrameDestroy(tabard);
        return {PixelAt(pixels, {root.x / 2, root.y / 2}), PixelAt(pixels, {root.x / 10, root.y / 2})};
    }
};

// The test world has no tabard art, so the painted emblem is opaque black: what shows is where
// the tabard is drawn, with and without the overlay layered on.
TEST_F(UiTabardPixels, TheTabardFillsItsColumnWithAndWithoutTheOverlay) {
    UiPixelPutArchiveFile(OVERLAY_ART, UiPixelFlatArt("#ffffff", 16, "none"));
    for (uint32_t style : {0u, UI_TABARD_STYLE_OVERLAY}) {
        auto [centre, beside] = Draw(style);
        EXPECT_FALSE(NearColour(BACKGROUND, centre, 8)) << style;
        EXPECT_TRUE(NearColour(BACKGROUND, beside)) << style;
    }
}

// With the overlay the device is asked once, when the tabard is first kept, whether it draws the
// one-pass material; refused, the tabard still gets the layered one. (Here both come out as the
// same shader, so what is drawn cannot tell them apart.)
TEST_F(UiTabardPixels, WithTheOverlayTheDeviceIsAskedAboutOnePassAndARefusalStillGivesAMaterial) {
    UiPixelPutArchiveFile(OVERLAY_ART, UiPixelFlatArt("#ffffff", 16, "none"));
    CGrTestDdi ddi(GR_INTERFACE_DX9);
    HGrDevice device = ddi.CreateDevice();
    GrDeviceSetDefault(device);
    const struct {
        uint32_t flags;
        int32_t answer;
        size_t questions;
    } cases[] = {{UI_TABARD_FLAG_OVERLAY, DDI_RESULT_OK, 1},
                 {UI_TABARD_FLAG_OVERLAY, DDI_RESULT_UNSUPPORTED, 1},
                 {0, DDI_RESULT_OK, 0}};
    uint32_t kind = 1;
    for (const auto& c : cases) {
        ddi.m_answers[DDI_CMD_VALIDATE_MATERIAL] = c.answer;
        ddi.Take();
        uint32_t id = UiTabardAcquire({kind++, c.flags, EMBLEM});
        size_t questions = 0;
        for (const std::vector<uint32_t>& record : ddi.TakeRecords())
            questions += record.size() >= 2 && record[1] == DDI_CMD_VALIDATE_MATERIAL;
        EXPECT_EQ(questions, c.questions) << c.flags << " " << c.answer;
        HGrMaterial material = UiTabardGetMaterial(id);
        EXPECT_TRUE(material) << c.flags << " " << c.answer;
        HandleCloseSafe(material);
        UiTabardRelease(id);
    }
    GrDeviceSetDefault(FrameTestSharedDevice());
    HandleClose(device);
}

}  // namespace

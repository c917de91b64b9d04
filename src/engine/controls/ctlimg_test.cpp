// The image control: how it measures, how each fill style places the material and maps points
// between texture and frame, and what it tells its parent.
#include <gtest/gtest.h>

#include "engine/controls/ctlimg.h"
#include "engine/frame/fr_test.h"
#include "engine/frame/frame_test.h"
#include "engine/frame/frcontent.h"

namespace {

// Drives the image control through its public functions and raw messages on a test device, then
// checks sizes, vertices, texture transforms and notifications. The fixture makes one white
// material for the tests to share; each test creates its own control, which starts without an
// image. Drawn runs the layout and content passes and returns the models of layer 5. Since the
// control records the image's extent while drawing, tests that map points after setting an image
// must call Drawn first.
class CtlImgTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        HGrTexture texture = GrTestSolidTexture(0xFFFFFFFF);
        uint32_t texOp = 0;
        m_material = GrMaterialCreate(1, &texture, &texOp, nullptr, nullptr, nullptr, 0x3E0, 0);
        // The fixture gives up its own texture handle here; from now on it holds only the
        // material, which TearDown closes.
        HandleClose(texture);
    }
    void TearDown() override {
        FrameTest::TearDown();
        HandleClose(m_material);
    }

    // An image control of `size` under `parentId`, laid out.
    uint32_t Image(uint32_t parentId, uint32_t style, Vec2 size) {
        // The null create parameter makes the control start empty. The layout pass after
        // FrameSetRect settles its size before the test goes on.
        uint32_t id = FrameCreate(parentId, style, 0, CtlImgProc, nullptr, nullptr);
        FrameSetRect(id, Vec2{0, 0}, size);
        IFrameLayoutPass();
        return id;
    }

    // The models of the control's image layer after a content pass.
    TArray<HGrModel> Drawn(uint32_t frameId) {
        IFrameLayoutPass();
        IFrameContentPass(0.016f);
        m_device.EndFrame();
        TArray<HGrModel> models;
        IFrameContentAppendLayer(IFrameGet(frameId), 5, &models);
        return models;
    }

    CFrameTestDevice m_device;
    HGrMaterial m_material = nullptr;
};

// The cases cover a limit on the width (factor 0.5), a limit on the height (factor 0.2, so 200 by
// 100 becomes 40 by 20), an image that already fits and one without a size.
TEST_F(CtlImgTest, TheNaturalSizeShrinksUniformlyToFitTheMeasure) {
    uint32_t id = Image(0, 0, Vec2{10, 10});
    struct Case {
        Vec2 natural;
        Vec2 maximum;
        Vec2 size;
    };
    const Case cases[] = {
        {{200, 100}, {100, 100}, {100, 50}},
        {{200, 100}, {300, 20}, {40, 20}},
        {{200, 100}, {500, 500}, {200, 100}},
        {{0, 0}, {100, 100}, {0, 0}},
    };
    for (const Case& c : cases) {
        CtlImgSetImage(id, m_material, c.natural, Vec2{1, 1}, Vec2{0, 0});
        // Starting from -1 shows that the 0 by 0 case is really written and not just left over.
        Vec2 size = {-1, -1};
        FrameMeasure(&size, id, c.maximum);
        EXPECT_FLOAT_EQ(size.x, c.size.x) << c.maximum.x;
        EXPECT_FLOAT_EQ(size.y, c.size.y) << c.maximum.x;
    }
}

// The image's ratio is 1 and the frame's 2. Centred covering shows half the texture's height from
// 0.25 to 0.75 and gives an extent from y -50 to 150, so texture (0, 0) lies at y 150, above the
// frame. Containing gives a 100 by 100 quad from x 50 to 150.
TEST_F(CtlImgTest, EachFillStylePlacesTheSquareImageInA2To1FrameAndMapsPointsBothWays) {
    struct Case {
        uint32_t style;
        MathRect quad;  // where the material is drawn
        float v1;       // the texture rows shown, top to bottom
        float v2;
        Vec2 topLeft;     // texture (0, 0) in the frame
        Vec2 lowerRight;  // texture (1, 1)
    };
    const Case cases[] = {
        {0, {0, 0, 200, 100}, 0, 1, {0, 100}, {200, 0}},
        // Covering, centred: the middle half of the texture's height over the whole frame.
        {CTLIMG_STYLE_COVER_CENTERED, {0, 0, 200, 100}, 0.25f, 0.75f, {0, 150}, {200, -50}},
        {CTLIMG_STYLE_COVER, {0, 0, 200, 100}, 0, 0.5f, {0, 200}, {200, 0}},
        {CTLIMG_STYLE_CONTAIN, {50, 0, 150, 100}, 0, 1, {50, 100}, {150, 0}},
    };
    for (const Case& c : cases) {
        // The style is fixed at creation, so each case needs a control of its own.
        uint32_t id = Image(0, c.style, Vec2{200, 100});
        CtlImgSetImage(id, m_material, Vec2{64, 64}, Vec2{1, 1}, Vec2{0, 0});
        TArray<HGrModel> models = Drawn(id);
        ASSERT_EQ(models.Count(), 1u) << c.style;
        const float* lower = FrameTestVertex(models[0], 0);  // (x1, y1) with u1 and the bottom row
        const float* upper = FrameTestVertex(models[0], 3);  // (x2, y2) with u2 and the top row
        EXPECT_FLOAT_EQ(lower[0], c.quad.x1) << c.style;
        EXPECT_FLOAT_EQ(lower[1], c.quad.y1) << c.style;
        EXPECT_FLOAT_EQ(upper[0], c.quad.x2) << c.style;
        EXPECT_FLOAT_EQ(upper[1], c.quad.y2) << c.style;
        EXPECT_FLOAT_EQ(lower[4], c.v2) << c.style;
        EXPECT_FLOAT_EQ(upper[4], c.v1) << c.style;

        Vec2 topLeft = CtlImgTexToFrame(id, Vec2{0, 0});
        Vec2 lowerRight = CtlImgTexToFrame(id, Vec2{1, 1});
        EXPECT_FLOAT_EQ(topLeft.x, c.topLeft.x) << c.style;
        EXPECT_FLOAT_EQ(topLeft.y, c.topLeft.y) << c.style;
        EXPECT_FLOAT_EQ(lowerRight.x, c.lowerRight.x) << c.style;
        EXPECT_FLOAT_EQ(lowerRight.y, c.lowerRight.y) << c.style;
        // A quarter of the way from left to right, at the height of texture row 1, must come back
        // as (0.25, 1).
        Vec2 back = CtlImgFrameToTex(id, Vec2{c.topLeft.x + (c.lowerRight.x - c.topLeft.x) / 4, c.lowerRight.y});
        EXPECT_FLOAT_EQ(back.x, 0.25f) << c.style;
        EXPECT_FLOAT_EQ(back.y, 1) << c.style;
        FrameDestroy(id);
    }
}

// Before the first image, drawing stops ahead of recording an extent, so the extent is empty and
// FrameToTex answers (0, 0). Setting a null material later must also empty a layer that had a
// model.
TEST_F(CtlImgTest, WithoutAMaterialNothingIsDrawnAndNoPointMaps) {
    uint32_t id = Image(0, 0, Vec2{200, 100});
    EXPECT_EQ(Drawn(id).Count(), 0u);
    Vec2 uv = CtlImgFrameToTex(id, Vec2{50, 50});
    EXPECT_EQ(uv.x, 0);
    EXPECT_EQ(uv.y, 0);
    CtlImgSetImage(id, m_material, Vec2{64, 64}, Vec2{1, 1}, Vec2{0, 0});
    EXPECT_EQ(Drawn(id).Count(), 1u);
    CtlImgSetImage(id, nullptr, Vec2{64, 64}, Vec2{1, 1}, Vec2{0, 0});
    EXPECT_EQ(Drawn(id).Count(), 0u);
}

// The only record is for part 2, yet three matrices are expected, since the list has to reach
// index 2. The fourth number of each axis row ends up in column 3 of the matrix.
TEST_F(CtlImgTest, PartTextureTransformsReachTheDrawnModelByPartIndex) {
    uint32_t id = Image(0, 0, Vec2{200, 100});
    CtlImgSetImage(id, m_material, Vec2{64, 64}, Vec2{1, 1}, Vec2{0, 0});
    const CtlImgPartTransform records[] = {
        {2, {{1, 0, 0, 0.25f}, {0, 1, 0, 0.5f}, {0, 0, 1, 0}}},
    };
    CtlImgSetPartTexTransforms(id, 1, records);
    TArray<HGrModel> models = Drawn(id);
    ASSERT_EQ(models.Count(), 1u);
    uint32_t count = 0;
    const GrMatrix* matrices = IGrModelGetTexTransforms0(IGrModelGet(models[0]), &count);
    ASSERT_EQ(count, 3u);
    EXPECT_FLOAT_EQ(matrices[2].m[0][3], 0.25f);
    EXPECT_FLOAT_EQ(matrices[2].m[1][3], 0.5f);
}

TEST_F(CtlImgTest, PressesHoversAndDragsAreToldToTheParent) {
    uint32_t parent = Create();
    uint32_t id = Image(parent, 0, Vec2{20, 20});
    // Drops whatever creating the frames has traced, so that only the three notifications are
    // compared.
    TakeTrace();
    // Messages 35, 34 and 36 must arrive as notifications 6, 7 and 8, in the order sent.
    IFrameSend(IFrameGet(id), 35, reinterpret_cast<void*>(uintptr_t(1)), nullptr);
    IFrameSend(IFrameGet(id), 34, nullptr, nullptr);
    IFrameSend(IFrameGet(id), 36, nullptr, nullptr);
    EXPECT_EQ(TakeTrace(), "B:46.6 B:46.7 B:46.8 ");
}

}  // namespace

// The effect floater on time steps the test gives: its tracks' values as the drawn model shows
// them, its end and the frame-relative placement.
#include "ui/game/gmeffectfloater.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "base/rtl/handle.h"
#include "client/download/dnarchive_test.h"
#include "engine/frame/fr_test.h"
#include "engine/frame/frameint.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtransform.h"
#include "ui/game/controls/gmctlskimage.h"

namespace {

// The effect monitor's pop-in.
const GmEffectFloaterKey POP_OPACITY[] = {{0, 0, 0}, {0.2f, GM_EFFECT_FLOATER_EASE_CUBE_ROOT, 1}};
// A single key, so the model's centre stays in one place and this track adds no time.
const GmEffectFloaterPointKey POP_POSITION[] = {{0, 0, 0.5f, 0.5f}};
// Key times are 0, 0.2 and 0.5: the scale shoots up to 4 and falls back to 1, so this track sets
// the length of the animation.
const GmEffectFloaterKey POP_SCALE[] = {
    {0, 0, 0.25f}, {0.2f, GM_EFFECT_FLOATER_EASE_CUBE_ROOT, 4.0f}, {0.3f, GM_EFFECT_FLOATER_EASE_CUBIC, 1.0f}};

// Hands a unit square to a floater under a parent that counts end notices, publishes time steps,
// and reads the outcome from the model itself, from its color and its stored transform. All
// floaters of a test share that one model, so its state is that of the last drawing. The Drawn
// helpers mean something only after a Step, whose content pass writes to the model.
class GmEffectFloaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter is static because the frame procedure is a plain function without a fixture,
        // so it carries over between tests unless it is reset.
        s_done = 0;
        // Textures earlier tests left to the device read the content archive on its frames.
        m_content.emplace(L"gmeffectfloater.dat");
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        // Content passes draw on a device of the test's own.
        m_device = GrDeviceCreate(0, 0, nullptr);
        ASSERT_TRUE(m_device);
        m_parent = FrameCreate(0, 0, 0, ParentProc, nullptr, nullptr);
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{100, 100});
        m_material = GrMaterialCreateSolid(0xFFFFFFFF, 0x3E0, 0);
        // One unit wide and high, matching the rect that Float passes. That is what makes the
        // drawn width equal to the scale.
        m_model = GmCtlSkImageDrawQuad(MathRect{0, 0, 1, 1}, m_material, Vec2{0, 0}, Vec2{1, 1});
        ASSERT_TRUE(m_model);
    }
    void TearDown() override {
        // The floaters are children of this frame and go with it, releasing their own handles to
        // the model before the fixture closes its handle and then the device.
        FrameDestroy(m_parent);
        HandleCloseSafe(m_model);
        HandleCloseSafe(m_material);
        if (m_device) {
            GrDeviceEndFrame(m_device);
            HandleClose(m_device);
        }
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        m_content.reset();
    }
    static uint32_t ParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
        if (hdr->msgId == FRAME_MSG_NOTIFY &&
            static_cast<const FrameNotifyRecord*>(data)->notifyId == GM_EFFECT_FLOATER_NOTIFY_DONE)
            ++s_done;
        return FrameDefProc(hdr, data, result);
    }
    uint32_t Float(const GmEffectFloaterKey* opacity, uint32_t opacityCount, const GmEffectFloaterKey* scale,
                   uint32_t scaleCount, uint32_t style = 0, Vec2 size = {40, 40}) {
        // Local storage is enough for the parameter, since the floater copies the keys and
        // duplicates the model's handle while it is being created.
        GmEffectFloaterCreate create = {m_model,      {0, 0, 1, 1}, 1, 1,     opacity,
                                        opacityCount, POP_POSITION, 1, scale, scaleCount};
        uint32_t floater = FrameCreate(m_parent, style, 1, GmEffectFloaterProc, &create, nullptr);
        FrameSetRect(floater, Vec2{0, 0}, size);
        IFrameLayoutPass();
        return floater;
    }
    // Every subscriber's time step of `seconds`, then the drawing of what changed.
    static void Step(float seconds) {
        FrameMsgTime time = {seconds, seconds};
        IFramePublish(FRAME_MSG_TIME, &time, 0);
        IFrameContentPass(0);
    }
    // Opacity is kept in the top byte of the color, so it comes back in steps of 1/255. The tests'
    // tolerance for it is one such step.
    float DrawnOpacity() const { return float(FrameTestPart(m_model).color >> 24) / 255; }
    // Where the model's unit square lies now: its lower left and upper right corners.
    MathRect DrawnRect() const {
        // Makes the transform the draw stored in the model the current world transform, so the two
        // corners can be sent through it.
        GrModelLoadTransform(m_model, 0);
        const GrMatrix& world = *GrTransformGetCurrent(GR_TRANSFORM_WORLD);
        GrVec3 low = GrMatrixTransformPoint(world, GrVec3{0, 0, 0});
        GrVec3 high = GrMatrixTransformPoint(world, GrVec3{1, 1, 0});
        return {low.x, low.y, high.x, high.y};
    }
    float DrawnScale() const {
        MathRect rect = DrawnRect();
        return rect.x2 - rect.x1;
    }

    static int s_done;
    std::optional<CTestContentArchive> m_content;
    HGrDevice m_device = nullptr;
    uint32_t m_parent = 0;
    HGrMaterial m_material = nullptr;
    HGrModel m_model = nullptr;
};
int GmEffectFloaterTest::s_done = 0;

TEST_F(GmEffectFloaterTest, PopInTracksFollowTheirEasings) {
    Float(POP_OPACITY, 2, POP_SCALE, 3);
    // Steps from the start to each time; 0.5^(1/3) is about 0.794.
    const struct {
        // The third row lies at 0.35 s, halfway from 4 to 1 on the cubic: 4 - 3 * 0.125 = 3.625.
        // The first lies at 0.1 s, halfway up the cube root, with a scale of about 3.23.
        float step, opacity, scale;
    } cases[] = {{0.1f, 0.794f, 0.25f + 3.75f * 0.794f}, {0.1f, 1, 4}, {0.15f, 1, 3.625f}, {0.15f, 1, 1}};
    float time = 0;
    for (const auto& c : cases) {
        Step(c.step);
        time += c.step;
        EXPECT_NEAR(DrawnOpacity(), c.opacity, 1.0f / 255) << time;
        EXPECT_NEAR(DrawnScale(), c.scale, 0.002f) << time;
    }
}

TEST_F(GmEffectFloaterTest, EndsOnceAtTheLongestTrackWithEveryTrackAtItsLastValue) {
    Float(POP_OPACITY, 2, POP_SCALE, 3);
    // The steps reach 0.3, 0.49 and 0.51 s around the end at 0.5. The opacity track is over at 0.2
    // s, and its end alone must not send the notice.
    Step(0.3f);
    EXPECT_EQ(s_done, 0);
    Step(0.19f);
    EXPECT_EQ(s_done, 0);
    Step(0.02f);
    EXPECT_EQ(s_done, 1);
    EXPECT_FLOAT_EQ(DrawnOpacity(), 1);
    EXPECT_NEAR(DrawnScale(), 1, 1e-5f);
    // A further second changes nothing, because the floater has given up its time subscription.
    Step(1);
    EXPECT_EQ(s_done, 1);
    EXPECT_NEAR(DrawnScale(), 1, 1e-5f);
}

TEST_F(GmEffectFloaterTest, ASingleKeyHoldsItsValueAndAddsNothingToTheDuration) {
    // The step of 5 and the easing belong to a first key and must be ignored. If they counted, the
    // animation would last 5 s and the notice at 0.3 s would not come.
    const GmEffectFloaterKey opacity[] = {{5, 3, 0.6f}};
    const GmEffectFloaterKey scale[] = {{0, 0, 1}, {0.3f, GM_EFFECT_FLOATER_EASE_LINEAR, 2}};
    Float(opacity, 1, scale, 2);
    Step(0.15f);
    EXPECT_NEAR(DrawnOpacity(), 0.6f, 1.0f / 255);
    EXPECT_NEAR(DrawnScale(), 1.5f, 1e-5f);
    Step(0.15f);
    EXPECT_EQ(s_done, 1);
    EXPECT_NEAR(DrawnOpacity(), 0.6f, 1.0f / 255);
}

TEST_F(GmEffectFloaterTest, UnknownEasingsHoldTheEarlierValueUntilTheLaterKey) {
    // Values on both sides of the three known easings, and the largest one.
    for (uint32_t easing : {0u, 4u, 0xFFFFFFFFu}) {
        const GmEffectFloaterKey scale[] = {{0, 0, 0.25f}, {0.2f, easing, 4}};
        uint32_t floater = Float(POP_OPACITY, 2, scale, 2);
        Step(0.19f);
        EXPECT_NEAR(DrawnScale(), 0.25f, 1e-5f) << easing;
        Step(0.01f);
        EXPECT_NEAR(DrawnScale(), 4, 1e-5f) << easing;
        // Removes this floater before the next round creates another with the same child code and
        // the same model.
        FrameDestroy(floater);
    }
}

TEST_F(GmEffectFloaterTest, RelativeStyleCentresAndFillsTheFrame) {
    const GmEffectFloaterKey one[] = {{0, 0, 1}};
    Float(one, 1, one, 1, GM_EFFECT_FLOATER_STYLE_RELATIVE, Vec2{40, 20});
    Step(0.1f);
    // The square's centre goes to 20, 10 and its sides become 40 and 20, so its corners meet those
    // of the frame.
    MathRect rect = DrawnRect();
    EXPECT_NEAR(rect.x1, 0, 1e-4f);
    EXPECT_NEAR(rect.y1, 0, 1e-4f);
    EXPECT_NEAR(rect.x2, 40, 1e-4f);
    EXPECT_NEAR(rect.y2, 20, 1e-4f);
}

}  // namespace

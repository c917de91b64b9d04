/*
 * Checks the burst at two levels. The colour and motion functions are called directly with chosen
 * times and progress values, and the whole effect is run as a child frame that receives render
 * messages with elapsed seconds. Those seconds add up across calls, so the order of the renders
 * within a test matters.
 */
#include "ui/game/controls/gmctlskcapture.h"

#include <gtest/gtest.h>

#include "engine/frame/frameint.h"
#include "engine/gr/grmodelint.h"

namespace {

// Fades in over the first tenth, holds, fades out over the last tenth.
TEST(GmCtlSkCapture, ColourOverTime) {
    // The fades last 0.3 s each, so 0.15 and 2.85 lie half way and give 127, the floor of 127.5.
    // The time 9 checks the clamp past the end.
    const struct {
        float time;
        uint32_t color;
    } cases[] = {{0, 0}, {0.15f, 127}, {0.3f, 255}, {1.5f, 255}, {2.6f, 255}, {2.85f, 127}, {3, 0}, {9, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(GmCtlSkCaptureColor(c.time), c.color) << c.time;
}

TEST(GmCtlSkCapture, PartsShrinkAndTurn) {
    const float PI = 3.1415927f;
    const struct {
        uint32_t part;
        float scale, angle;
    } ends[] = {{0, 0.75f, PI}, {1, 0.75f, -0.6f * PI}, {2, 0.75f, 0.5f * PI}};
    // At progress 1 all three parts meet at scale 0.75 and differ only in angle.
    for (const auto& e : ends) {
        float scale = 0, angle = 0;
        GmCtlSkCapturePartMotion(e.part, 1, &scale, &angle);
        EXPECT_FLOAT_EQ(scale, e.scale) << e.part;
        EXPECT_FLOAT_EQ(angle, e.angle) << e.part;
    }
    // Part 2 alone starts larger than its nominal size: (0.5 + 0.5) * 1.5 is 1.5.
    float scale = 0, angle = 0;
    GmCtlSkCapturePartMotion(2, 0, &scale, &angle);
    EXPECT_FLOAT_EQ(scale, 1.5f);
    EXPECT_FLOAT_EQ(angle, 0);
}

class GmCtlSkCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_parent = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{64, 64});
        m_capture = FrameCreate(m_parent, FRAME_STYLE_FILL_PARENT, 2, GmCtlSkCaptureProc, nullptr, nullptr);
        IFrameLayoutPass();
    }
    void TearDown() override { FrameDestroy(m_parent); }
    // Sends the elapsed seconds as a render message and tells whether the frame outlived it. A
    // false result means m_capture no longer names a live frame.
    bool Render(float seconds) {
        IFrameSend(IFrameGet(m_capture), FRAME_MSG_RENDER, &seconds, nullptr);
        return FrameIsValid(m_capture);
    }
    // Expects one model in layer 4, which holds all three quads, and reads the colour of its first
    // submodel.
    uint32_t Color() {
        IFrameContentPass(0);
        TArray<HGrModel> models;
        IFrameContentAppendLayer(IFrameGet(m_capture), 4, &models);
        EXPECT_EQ(models.Count(), 1u);
        return models.Count() ? IGrModelGet(models[0])->m_submodel[0].color : 0;
    }

    uint32_t m_parent = 0;
    uint32_t m_capture = 0;
};

// Half opaque at 0.15 s; the frame lives to the first render past three seconds.
TEST_F(GmCtlSkCaptureTest, FadesAndGoesAfterThreeSeconds) {
    ASSERT_TRUE(Render(0.15f));
    EXPECT_EQ(Color(), 0x7F7F7F7Fu);
    ASSERT_TRUE(Render(1.35f));
    EXPECT_EQ(Color(), 0xFFFFFFFFu);
    // The total is now 0.15 + 1.35 + 1.5, which is three seconds and not yet past them; the
    // further 0.01 s ends the burst.
    EXPECT_TRUE(Render(1.5f));
    EXPECT_FALSE(Render(0.01f));
}

}  // namespace

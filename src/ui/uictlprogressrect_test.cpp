/*
 * Checks the thin bar on two levels. The layout, colour and spring functions are called directly
 * with worked numbers, while a fixture builds a real bar, sends it messages and reads the
 * resulting colours and transforms from its models. In the fixture tests Model(0) is the
 * background and Model(1) the fill.
 */
#include "ui/uictlprogressrect.h"

#include <gtest/gtest.h>

#include "ui/uictlprogress_test.h"

namespace {

// The rows cover rounding of fractional sizes, an empty bar, pixels larger than one unit and a bar
// too low for its inset.
TEST(UiCtlProgressRect, LayoutInWholePixels) {
    const struct {
        Vec2 size;
        float fraction, pixel;
        MathRect foreground;
    } cases[] = {
        {{102, 3}, 0.5f, 1, {1, 1, 51, 2}},
        {{102.4f, 3.2f}, 1, 1, {1, 1, 101, 2}},
        // Empty: still a fill 0.001 pixel wide.
        {{102, 3}, 0, 1, {1, 1, 1.001f, 2}},
        // Pixels of 2 units: 0.3 of 48 pixels is 14.4, whole 14.
        {{100, 6}, 0.3f, 2, {2, 2, 30, 4}},
        // Two pixels high: the fill keeps a sliver instead of turning over.
        {{102, 2}, 0.5f, 1, {1, 1, 51, 1.001f}},
    };
    for (const auto& c : cases) {
        UiCtlProgressRectLayout layout = UiCtlProgressRectLayoutOf(c.size, c.fraction, c.pixel);
        EXPECT_EQ(layout.background.x1, 0);
        EXPECT_EQ(layout.background.x2, std::round(c.size.x / c.pixel) * c.pixel);
        EXPECT_FLOAT_EQ(layout.foreground.x1, c.foreground.x1) << c.size.x << " " << c.fraction;
        EXPECT_FLOAT_EQ(layout.foreground.y1, c.foreground.y1) << c.size.x << " " << c.fraction;
        EXPECT_FLOAT_EQ(layout.foreground.x2, c.foreground.x2) << c.size.x << " " << c.fraction;
        EXPECT_FLOAT_EQ(layout.foreground.y2, c.foreground.y2) << c.size.x << " " << c.fraction;
    }
}

// The background must stay black whatever the pulse, so only its alpha varies between the rows.
TEST(UiCtlProgressRect, ColoursByOpacityAndPulse) {
    const struct {
        uint32_t color;
        float opacity, pulse;
        uint32_t background, foreground;
    } cases[] = {
        {0xFF204080, 1, 0, 0xFF000000, 0xFF204080},
        {0xFF204080, 1, 1, 0xFF000000, 0xFFFFFFFF},
        // Half way to white: 32 + 0.5 x 223 = 143.5 rounds to 144.
        {0xFF204080, 1, 0.5f, 0xFF000000, 0xFF90A0C0},
        // Alpha from the square of the opacity: 0.25 x 255 = 63.75.
        {0xFF204080, 0.5f, 0, 0x40000000, 0x40204080},
    };
    for (const auto& c : cases) {
        UiCtlProgressRectColors colors = UiCtlProgressRectColorsOf(c.color, c.opacity, c.pulse);
        EXPECT_EQ(colors.background, c.background) << c.opacity << " " << c.pulse;
        EXPECT_EQ(colors.foreground, c.foreground) << c.opacity << " " << c.pulse;
    }
}

// The spring settles without overshooting: it falls all the way and never passes its target.
TEST(UiCtlProgressRect, PulseSettlesBack) {
    float value = 1, velocity = 0;
    float last = value;
    // These are 120 steps of 1/60 second, two seconds in all or four times the smoothing time,
    // enough to bring the pulse under 0.01.
    for (int step = 0; step < 120; ++step) {
        UiCtlProgressSpringStep(&value, &velocity, 0, 1.0f / 60, 0.5f);
        EXPECT_LE(value, last);
        EXPECT_GE(value, 0);
        last = value;
    }
    EXPECT_LT(value, 0.01f);
    // One step of a known size: x = 4 x 0.1, e = 1 / (1 + 0.4 + 0.08 + 0.010667).
    value = 1, velocity = 0;
    // From rest at distance 1 with a rate of 4, temp is 4 x 0.1 = 0.4. The value becomes 1.4 x e
    // and the velocity -4 x 0.4 x e.
    UiCtlProgressSpringStep(&value, &velocity, 0, 0.1f, 0.5f);
    EXPECT_NEAR(value, 1.4f / 1.4906667f, 1e-5f);
    EXPECT_NEAR(velocity, -1.6f / 1.4906667f, 1e-5f);
}

class UiCtlProgressRectTest : public UiCtlProgressBarTestBase {
protected:
    void SetUp() override {
        // A width of 102 leaves 100 pixels inside the one-pixel inset, so with a maximum of 100
        // each unit of the value is one pixel of fill.
        MakeBar(UiCtlProgressRectProc, 0, Vec2{102, 3});
        Send(CTLPROGRESS_MSG_SET_CURRENT, 25);
        Draw();
    }
};

// Follows one bar through its states in order; each expectation relies on the messages sent before
// it.
TEST_F(UiCtlProgressRectTest, PulseBrightensTheFill) {
    EXPECT_EQ(Model(0)->m_submodel[0].color, 0xFF000000u);
    EXPECT_EQ(Model(1)->m_submodel[0].color, 0xFFFFFFFFu);
    FrameSendMessage(m_bar, UI_CTL_PROGRESS_RECT_MSG_SET_COLOR, reinterpret_cast<void*>(0xFF204080), nullptr);
    EXPECT_EQ(Model(1)->m_submodel[0].color, 0xFF204080u);
    FrameSendMessage(m_bar, UI_CTL_PROGRESS_RECT_MSG_PULSE, nullptr, nullptr);
    EXPECT_EQ(Model(1)->m_submodel[0].color, 0xFFFFFFFFu);
    // Ten seconds of time messages shrink the pulse until its share of each channel rounds away,
    // so the exact base colour can be compared.
    for (int step = 0; step < 600; ++step) {
        FrameMsgTime time = {1.0f / 60, 1.0f / 60};
        IFrameSend(IFrameGet(m_bar), FRAME_MSG_TIME, &time, nullptr);
    }
    EXPECT_EQ(Model(1)->m_submodel[0].color, 0xFF204080u);
    // The opacity is squared before it becomes alpha, hence 0x40 rather than 0x80.
    float opacity = 0.5f;
    IFrameSend(IFrameGet(m_bar), FRAME_MSG_OPACITY, &opacity, nullptr);
    EXPECT_EQ(Model(0)->m_submodel[0].color, 0x40000000u);
}

TEST_F(UiCtlProgressRectTest, FillFollowsTheValue) {
    const GrMatrix* world = IGrModelGetWorldMatrix(Model(1), 0);
    ASSERT_TRUE(world);
    // 25 of 100 over 100 pixels: from pixel 1 to 26, one pixel high.
    EXPECT_FLOAT_EQ(world->m[0][0] + world->m[1][0] + world->m[2][0], 25);
    FrameSendMessage(m_bar, CTLPROGRESS_MSG_SET_CURRENT, reinterpret_cast<void*>(50), nullptr);
    // The matrix is fetched again because the new value has replaced the model's transform.
    world = IGrModelGetWorldMatrix(Model(1), 0);
    EXPECT_FLOAT_EQ(world->m[0][0] + world->m[1][0] + world->m[2][0], 50);
    Vec2 size = {0, 0};
    FrameMsgMeasure measure = {300, 300, &size};
    IFrameSend(IFrameGet(m_bar), FRAME_MSG_MEASURE, &measure, nullptr);
    // The height comes from the bar's fixed three pixels and not from the 300 passed in the
    // message.
    EXPECT_EQ(size.y, 3 * FrameGetPixelSize());
}

}  // namespace

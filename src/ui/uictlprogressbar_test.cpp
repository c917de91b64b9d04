/*
 * Drives the plain product bar through a live frame and checks what lands on its layers. Messages
 * change the value, colours or arrows, Draw then rebuilds the invalid layers, and the tests read
 * model counts, geometry and colours back. Colour steps show without a Draw because the bar
 * recolours the models it keeps, whereas changes to value, arrows or size need one first. Each
 * test starts from the same bar, a quarter full and already drawn.
 */
#include "ui/uictlprogress.h"

#include <gtest/gtest.h>

#include "engine/frame/frtext.h"
#include "engine/gr/grgeoset.h"
#include "ui/uictlprogress_test.h"

namespace {

class UiCtlProgressBarTest : public UiCtlProgressBarTestBase {
protected:
    // The margins of 2 leave a client area of 200 by 20, so with a maximum of 200 one unit of
    // value is one unit of width.
    void SetUp() override {
        MakeBar(UiCtlProgressProc, 0, Vec2{204, 24});
        Send(CTLPROGRESS_MSG_SET_MAX, 200);
        Send(CTLPROGRESS_MSG_SET_CURRENT, 50);
        Draw();
    }
    // Answers 0 when the layer has no model, which differs from every colour expected here.
    uint32_t LayerColor(uint32_t layer) {
        CIGrModel* model = Model(layer);
        return model ? model->m_submodel[0].color : 0;
    }
};

TEST_F(UiCtlProgressBarTest, MarginsAndHeight) {
    MathRect margins = IFrameNonClientMargins(IFrameGet(m_bar));
    EXPECT_EQ(margins.x1, 2);
    EXPECT_EQ(margins.y1, 2);
    EXPECT_EQ(margins.x2, 2);
    EXPECT_EQ(margins.y2, 2);
    Vec2 size = {0, 0};
    FrameMsgMeasure measure = {300, 300, &size};
    IFrameSend(IFrameGet(m_bar), FRAME_MSG_MEASURE, &measure, nullptr);
    EXPECT_EQ(size.x, 300);
    EXPECT_EQ(size.y, FrameGetFontHeight(m_bar) + 2);
    // The engine keeps the numbers.
    EXPECT_EQ(CtlProgressGetMax(m_bar), 200u);
}

TEST_F(UiCtlProgressBarTest, DrawsFillMarkerAndBorder) {
    EXPECT_EQ(Layer(4).Count(), 1u);
    EXPECT_EQ(Layer(5).Count(), 1u);
    EXPECT_EQ(Layer(6).Count(), 0u);
    EXPECT_EQ(Layer(8).Count(), 1u);
    // The fill strip: the image inside a bar of 200, both ends stretched.
    CIGrGeoset* strip = IGrModelGet(Layer(4)[0])->m_submodel[0].geoset;
    ASSERT_TRUE(strip);
    // At a quarter full the image lies clear of both ends, so there are four columns of two
    // vertices, and three quads of six indices make 18.
    EXPECT_EQ(strip->m_data->m_vertexCount, 8u);
    EXPECT_EQ(IGrGeosetGetIndexCount(strip), 18u);
}

TEST_F(UiCtlProgressBarTest, ColoursBlendOverHalfASecond) {
    uint32_t fill = 0xFF000000;
    FrameSendMessage(m_bar, UI_CTL_PROGRESS_MSG_SET_FILL_COLOR, &fill, nullptr);
    uint32_t border = 0xFFFF0000;
    FrameSendMessage(m_bar, UI_CTL_PROGRESS_MSG_SET_BORDER_COLOR, &border, nullptr);
    EXPECT_EQ(LayerColor(4), 0xFFFFFFFFu);
    Tick(0.25f);
    // Half of the half second has passed: white to black is midway at 127.5, which is cut to 0x7F.
    EXPECT_EQ(LayerColor(4), 0xFF7F7F7Fu);
    EXPECT_EQ(LayerColor(8), 0xFFFF7F7Fu);
    // A rebuild takes the colour shown.
    Send(CTLPROGRESS_MSG_SET_CURRENT, 150);
    Draw();
    EXPECT_EQ(LayerColor(4), 0xFF7F7F7Fu);
    // Well past the end of the blend, which must stop exactly on its target.
    Tick(1);
    EXPECT_EQ(LayerColor(4), 0xFF000000u);
    EXPECT_EQ(LayerColor(8), 0xFFFF0000u);
}

// The engine's count arriving ends the frame's time subscription; a later blend still runs.
TEST_F(UiCtlProgressBarTest, BlendRunsAfterTheCountArrived) {
    CtlProgressSetIncrementsPerSecond(m_bar, 1000);
    // One second at 1000 per second is more than the 150 still missing between 50 and 200, so the
    // count arrives in this single step.
    FrameMsgTime time = {1, 1};
    IFramePublish(FRAME_MSG_TIME, &time, 0);
    uint32_t current = 0;
    FrameSendMessage(m_bar, CTLPROGRESS_MSG_GET_CURRENT, nullptr, &current);
    ASSERT_EQ(current, 200u);
    uint32_t fill = 0xFF000000;
    FrameSendMessage(m_bar, UI_CTL_PROGRESS_MSG_SET_FILL_COLOR, &fill, nullptr);
    time = {0.25f, 0.25f};
    IFramePublish(FRAME_MSG_TIME, &time, 0);
    EXPECT_EQ(LayerColor(4), 0xFF7F7F7Fu);
}

TEST_F(UiCtlProgressBarTest, RateArrowsOnTheirLayer) {
    const struct {
        // The sign picks the side and does not affect how many models there are. 1000 arrows
        // cannot fit, and the row is then left out altogether.
        int32_t count;
        uint32_t models;
    } cases[] = {{2, 2}, {-3, 3}, {0, 0}, {1000, 0}};
    for (const auto& c : cases) {
        Send(UI_CTL_PROGRESS_MSG_SET_RATE_ARROWS, uintptr_t(c.count));
        Draw();
        EXPECT_EQ(Layer(6).Count(), c.models) << c.count;
    }
}

// Taller than wide: built across, then turned to fill upwards.
TEST_F(UiCtlProgressBarTest, VerticalBar) {
    FrameSetRect(m_bar, Vec2{0, 0}, Vec2{24, 204});
    Send(UI_CTL_PROGRESS_MSG_SET_RATE_ARROWS, 1);
    Draw();
    EXPECT_EQ(Layer(4).Count(), 1u);
    EXPECT_EQ(Layer(6).Count(), 1u);
    EXPECT_EQ(Layer(8).Count(), 1u);
}

}  // namespace

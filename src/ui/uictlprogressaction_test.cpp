#include "ui/uictlprogressaction.h"

#include <gtest/gtest.h>

#include "ui/uictlprogress_test.h"
#include "ui/uictlprogressfill.h"

namespace {

TEST(UiCtlProgressAction, FlashRisesThenFalls) {
    const struct {
        float elapsed, alpha;
    } cases[] = {{0, 0}, {0.1f, 0.5f}, {0.2f, 1}, {0.7f, 0.5f}, {1.2f, -1}, {5, -1}};
    for (const auto& c : cases)
        EXPECT_NEAR(UiCtlProgressActionFlashAlpha(c.elapsed), c.alpha, 1e-5f) << c.elapsed;
}

class UiCtlProgressActionTest : public UiCtlProgressBarTestBase {
protected:
    void SetUp() override {
        MakeBar(UiCtlProgressActionProc, CTL_PROGRESS_STYLE_PERCENT, Vec2{208, 40});
        Send(CTLPROGRESS_MSG_SET_CURRENT, 25);
        Draw();
    }
};

TEST_F(UiCtlProgressActionTest, MarginsTextAndFrame) {
    MathRect margins = IFrameNonClientMargins(IFrameGet(m_bar));
    EXPECT_EQ(margins.x1, 4);
    EXPECT_EQ(margins.y1, 2);
    EXPECT_EQ(margins.x2, 4);
    EXPECT_EQ(margins.y2, 2);
    EXPECT_GT(Layer(6).Count(), 0u);
    EXPECT_EQ(Layer(8).Count(), 1u);
    EXPECT_EQ(Layer(9).Count(), 0u);
}

// Without a skin the fill is the debug quad, filled part first.
TEST_F(UiCtlProgressActionTest, SkinsFadeOnlyBetweenRealSkins) {
    EXPECT_EQ(Colors(4), (std::vector<uint32_t>{UI_CTL_PROGRESS_DEBUG_FILLED, UI_CTL_PROGRESS_DEBUG_EMPTY}));
    Send(UI_CTL_PROGRESS_ACTION_MSG_SET_SKIN, 2);
    Draw();
    EXPECT_EQ(Colors(4).size(), 1u);
    EXPECT_EQ(Layer(5).Count(), 0u);
    // 2 to 1: the old skin fades out over 0.3 seconds.
    Send(UI_CTL_PROGRESS_ACTION_MSG_SET_SKIN, 1);
    Draw();
    EXPECT_EQ(Alpha(5), 255u);
    Tick(0.15f);
    EXPECT_EQ(Alpha(5), 128u);  // 255 x (1 - 0.5), rounded
    Tick(0.2f);
    Draw();
    EXPECT_EQ(Layer(5).Count(), 0u);
    // 1 to none: the debug quad at once.
    Send(UI_CTL_PROGRESS_ACTION_MSG_SET_SKIN, 4);
    Draw();
    EXPECT_EQ(Colors(4).size(), 2u);
    EXPECT_EQ(Layer(5).Count(), 0u);
}

// An empty or full bar still draws both parts of the debug quad, one of them empty.
TEST_F(UiCtlProgressActionTest, DebugQuadAtTheEnds) {
    for (uintptr_t value : {0, 100}) {
        Send(CTLPROGRESS_MSG_SET_CURRENT, value);
        Draw();
        EXPECT_EQ(Colors(4).size(), 2u) << value;
    }
}

TEST_F(UiCtlProgressActionTest, FlashRestartsAndEnds) {
    Send(UI_CTL_PROGRESS_ACTION_MSG_FLASH_1);
    Draw();
    EXPECT_EQ(Alpha(9), 0u);
    Tick(0.1f);
    EXPECT_EQ(Alpha(9), 128u);
    // A second flash starts from nothing again.
    Send(UI_CTL_PROGRESS_ACTION_MSG_FLASH_0);
    Draw();
    EXPECT_EQ(Alpha(9), 0u);
    Tick(0.2f);
    EXPECT_EQ(Alpha(9), 255u);
    float opacity = 0.5f;
    IFrameSend(IFrameGet(m_bar), FRAME_MSG_OPACITY, &opacity, nullptr);
    EXPECT_EQ(Alpha(9), 128u);
    EXPECT_EQ(Alpha(8), 128u);
    Tick(1);
    Draw();
    EXPECT_EQ(Layer(9).Count(), 0u);
}

}  // namespace

#include "ui/uictlprogressstat.h"

#include <gtest/gtest.h>

#include "engine/const/constcolor.h"
#include "ui/uictlprogress_test.h"
#include "ui/uictlprogressfill.h"

namespace {

// Skin 5 with a colour is a team's health; a colour on any other skin draws nothing of its own.
TEST(UiCtlProgressStat, FillSourceBySkinAndColour) {
    const uint32_t NONE = UI_CTL_PROGRESS_STAT_FILL_NONE;
    const uint32_t NO_COLOR = UI_CTL_PROGRESS_STAT_COLOR_IDS;
    const struct {
        uint32_t skin, colorId, source;
    } cases[] = {
        {0, NO_COLOR, 0}, {6, NO_COLOR, 6}, {7, NO_COLOR, 8}, {8, NO_COLOR, 9}, {9, NO_COLOR, NONE},
        {5, 0, 10},       {5, 3, 13},       {5, 7, 17},       {4, 3, NONE},     {9, 7, NONE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UiCtlProgressStatFillSource(c.skin, c.colorId), c.source) << c.skin << " " << c.colorId;
}

class UiCtlProgressStatTest : public UiCtlProgressBarTestBase {
protected:
    void SetUp() override {
        MakeBar(UiCtlProgressStatProc, 0, Vec2{200, 30});
        Send(CTLPROGRESS_MSG_SET_CURRENT, 40);
        Draw();
    }
};

// Colour 7 is the last team colour: an agent the server sends as invalid shows with it.
TEST_F(UiCtlProgressStatTest, LastTeamColourDrawsItsTintedFill) {
    Send(UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, UI_CTL_PROGRESS_STAT_SKIN_TEAM);
    Send(UI_CTL_PROGRESS_STAT_MSG_SET_COLOR, 7);
    Draw();
    std::vector<uint32_t> colors = Colors(4);
    ASSERT_EQ(colors.size(), 1u);
    EXPECT_EQ(colors[0], ConstColorGetArgb(7));
    EXPECT_EQ(UiCtlProgressStatFillTint(17), ConstColorGetArgb(7));
    // Colour 0 borrows colour 7's tint too.
    EXPECT_EQ(UiCtlProgressStatFillTint(10), ConstColorGetArgb(7));
}

// From no skin the first one shows at once; between two skins the old one fades over 0.2 s.
TEST_F(UiCtlProgressStatTest, SkinsFadeOnlyBetweenRealSources) {
    EXPECT_EQ(Colors(4), (std::vector<uint32_t>{UI_CTL_PROGRESS_DEBUG_FILLED, UI_CTL_PROGRESS_DEBUG_EMPTY}));
    Send(UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, 2);
    Draw();
    EXPECT_EQ(Colors(4).size(), 1u);
    EXPECT_EQ(Layer(5).Count(), 0u);
    Send(UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, 3);
    Draw();
    EXPECT_EQ(Alpha(5), 255u);
    Tick(0.1f);
    EXPECT_EQ(Alpha(5), 128u);
    Tick(0.2f);
    Draw();
    EXPECT_EQ(Layer(5).Count(), 0u);
}

// The lost-value preview shows only for a value below the maximum.
TEST_F(UiCtlProgressStatTest, LostValuePreviewOnlyBelowTheMaximum) {
    Send(UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, 1);
    Draw();
    const struct {
        uint32_t lost;
        uint32_t models;
    } cases[] = {{0xFFFFFFFF, 0}, {100, 0}, {70, 1}, {0, 1}};
    for (const auto& c : cases) {
        Send(UI_CTL_PROGRESS_STAT_MSG_SET_LOST, c.lost);
        Draw();
        EXPECT_EQ(Layer(5).Count(), c.models) << c.lost;
    }
}

TEST_F(UiCtlProgressStatTest, OverlayAndBorder) {
    EXPECT_EQ(Layer(6).Count(), 1u);
    EXPECT_EQ(Layer(9).Count(), 0u);
    Send(UI_CTL_PROGRESS_STAT_MSG_SET_OVERLAY_2, 1);
    Draw();
    EXPECT_EQ(Layer(9).Count(), 1u);
    Send(UI_CTL_PROGRESS_STAT_MSG_SET_OVERLAY_2, 0);
    Draw();
    EXPECT_EQ(Layer(9).Count(), 0u);
}

}  // namespace

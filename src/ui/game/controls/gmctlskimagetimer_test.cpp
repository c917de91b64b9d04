/*
 * Tests the flash and bar arithmetic directly, and the timer bar, clock and requirement marks as
 * live frames. The arithmetic tests call the functions with plain values and need no frame. The
 * frame tests share a fixture that makes a 64 by 64 parent, hangs the control under test into it,
 * drives it with messages and counts the clock's end notices in the parent. Time is sent by hand,
 * so the results do not depend on real time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/controls/ctlprogress.h"
#include "engine/frame/frameint.h"
#include "ui/game/controls/gmctlskimageeffect.h"

namespace {

// A 10-second flash shows nothing for 6 s, then blinks ever faster and ends dark.
TEST(GmCtlSkImageFlash, TenSecondsBlinkFromTheSixthAndEndDark) {
    // A power of two, so the repeated additions and subtractions here are exact and no rounding
    // error builds up.
    const float STEP = 1.0f / 256;
    GmCtlSkImageFlash flash = GmCtlSkImageFlashNone();
    GmCtlSkImageFlashStart(&flash, 10);
    std::vector<float> toggles;
    float time = 0;
    // The bound of 11 seconds ends the loop even if the flash does not run out.
    for (uint32_t i = 0; i < 11 * 256 && flash.timeLeft > 0; ++i) {
        time += STEP;
        if (GmCtlSkImageFlashStep(&flash, STEP))
            toggles.push_back(time);
    }
    ASSERT_GE(toggles.size(), 3u);
    // 10 s less the 4 s of blinking.
    EXPECT_NEAR(toggles.front(), 6, STEP);
    // Leaves out the gap before the last change: the end comes when the time is up, however short
    // a while after the toggle before it.
    for (size_t i = 1; i + 1 < toggles.size(); ++i) {
        EXPECT_GE(toggles[i] - toggles[i - 1], 0.0625f - STEP) << i;
        EXPECT_LE(toggles[i] - toggles[i - 1], 0.33333334f + STEP) << i;
    }
    EXPECT_EQ(flash.dark, 1u);
}

TEST(GmCtlSkImageFlash, NoFlashOrAnEmptyOneChangesNothing) {
    // Both values start a flash with no time left, which stays bright.
    for (float seconds : {0.0f, -3.0f}) {
        GmCtlSkImageFlash flash = GmCtlSkImageFlashNone();
        GmCtlSkImageFlashStart(&flash, seconds);
        EXPECT_FALSE(GmCtlSkImageFlashStep(&flash, 0.1f)) << seconds;
        EXPECT_EQ(flash.dark, 0u);
    }
    GmCtlSkImageFlash none = GmCtlSkImageFlashNone();
    // Even a step of 100 seconds takes nothing off an infinite time.
    EXPECT_FALSE(GmCtlSkImageFlashStep(&none, 100));
}

// The server's remaining time can pass its total: the bar stays within its ends.
TEST(GmCtlSkImageTimerBar, PositionStaysWithinTheBar) {
    const float INF = std::numeric_limits<float>::infinity();
    // Together the cases cover time beyond the total, negative and endless time, a zero total, not
    // a number and a quotient that overflows a float.
    const float NOT_A_NUMBER = std::nanf("");
    const struct {
        float remaining, total;
        uint32_t position;
    } cases[] = {{2, 1, 10000}, {1, 1, 10000}, {0.5f, 1, 5000}, {0, 1, 0},   {-1, 1, 0},
                 {INF, 1, 10000}, {INF, 0, 10000}, {1, 0, 0},   {NOT_A_NUMBER, 1, 0}, {1e30f, 1e-30f, 10000}};
    for (const auto& c : cases)
        EXPECT_EQ(GmCtlSkImageTimerBarPosition({c.remaining, c.total}, 10000), c.position)
            << c.remaining << " / " << c.total;
}

class GmCtlSkImageTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Made with parent 0 and a proc of the test's own, so that the notices of its children can
        // be counted.
        m_parent = FrameCreate(0, 0, 0, ParentProc, nullptr, nullptr);
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{64, 64});
        // The count is static and outlives a test, so it is reset for each one.
        s_ended = 0;
    }
    void TearDown() override { FrameDestroy(m_parent); }
    // A frame proc is a plain function without access to the fixture object, which is why the
    // count it raises is static.
    static uint32_t ParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
        if (hdr->msgId == FRAME_MSG_NOTIFY &&
            static_cast<const FrameNotifyRecord*>(data)->notifyId == GM_CTL_SK_IMAGE_CLOCK_NOTIFY_ENDED)
            ++s_ended;
        return FrameDefProc(hdr, data, result);
    }
    uint32_t Child(FrameProc proc) {
        uint32_t child = FrameCreate(m_parent, FRAME_STYLE_FILL_PARENT, 3, proc, nullptr, nullptr);
        // Lays the child out before a test sends it anything.
        IFrameLayoutPass();
        return child;
    }
    // Sends the time message straight to the frame, so it arrives whether or not the frame is
    // subscribed.
    static void Tick(uint32_t frame, float seconds) {
        FrameMsgTime time = {seconds, seconds};
        IFrameSend(IFrameGet(frame), FRAME_MSG_TIME, &time, nullptr);
    }

    static inline uint32_t s_ended = 0;
    uint32_t m_parent = 0;
};

TEST_F(GmCtlSkImageTimerTest, ABarWithTwiceItsTotalLeftStartsFull) {
    uint32_t timer = Child(GmCtlSkImageTimerBarProc);
    GmCtlSkImageTimer twice = {2, 1};
    FrameSendMessage(timer, GM_CTL_SK_IMAGE_TIMER_MSG_SET, &twice, nullptr);
    uint32_t current = 0;
    // The bar is the control's child 0.
    FrameSendMessage(FrameGetChild(timer, 0), CTLPROGRESS_MSG_GET_CURRENT, nullptr, &current);
    EXPECT_EQ(current, GM_CTL_SK_IMAGE_TIMER_BAR_MAX);
}

// Set with its whole time left, the clock runs the total and then tells its parent.
TEST_F(GmCtlSkImageTimerTest, ClockTellsItsParentWhenItRunsOut) {
    uint32_t clock = Child(GmCtlSkImageClockProc);
    GmCtlSkImageTimer whole = {2, 2};
    FrameSendMessage(clock, GM_CTL_SK_IMAGE_CLOCK_MSG_SET, &whole, nullptr);
    // 1.5 s of 2 s is not the end yet; the next 0.6 s brings the sum to 2.1 s.
    Tick(clock, 1.5f);
    EXPECT_EQ(s_ended, 0u);
    Tick(clock, 0.6f);
    EXPECT_EQ(s_ended, 1u);
}

TEST_F(GmCtlSkImageTimerTest, UnchangedMarksRedrawNothing) {
    uint32_t marks = Child(GmCtlSkImageRequirementsProc);
    // 7 is neither possible answer, so a result that was not written would show.
    uint32_t failed = 7;
    FrameSendMessage(marks, GM_CTL_SK_IMAGE_MARKS_MSG_IS_FAILED, nullptr, &failed);
    EXPECT_EQ(failed, 1u);
    // Both combos and the weapon get a real value and failed is cleared, so all four fields differ
    // from a new frame's marks.
    GmCtlSkImageMarks set = {1, 2, 3, 0};
    uint32_t changed = 7;
    FrameSendMessage(marks, GM_CTL_SK_IMAGE_MARKS_MSG_SET, &set, &changed);
    EXPECT_EQ(changed, 1u);
    FrameSendMessage(marks, GM_CTL_SK_IMAGE_MARKS_MSG_SET, &set, &changed);
    EXPECT_EQ(changed, 0u);
    IFrameContentPass(0);
    TArray<HGrModel> models;
    IFrameContentAppendLayer(IFrameGet(marks), 5, &models);
    // One model for each of the three marks on layer 5; the failed image belongs to layer 0 and
    // would not be counted here.
    EXPECT_EQ(models.Count(), 3u);
}

}  // namespace

/*
 * Runs a real clock frame on hand-fed timer ticks and checks how it reacts to its preference. A
 * counting procedure pushed onto the same frame sees the timer messages, so a test can tell how
 * often the clock ran as well as what it shows. Nothing appears before the first tick, since
 * creation only arms the timer.
 */
#include "ui/uistclock.h"

#include <gtest/gtest.h>

#include "base/rtl/array.h"
#include "client/pref/pref.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltext_test.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frtimer.h"

namespace {

uint32_t s_clockPasses;

uint32_t ClockPassCounterProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_TIMER)
        ++s_clockPasses;
    return FrameDefProc(hdr, data, result);
}

class UiStClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_clockPasses = 0;
        PrefSetValue(UI_PREF_VALUE_CLOCK, UI_CLOCK_LOCAL);
        m_clock = FrameCreate(0, 0, 4, UiStClockProc, nullptr, L"StClock");
        FramePushClass(m_clock, ClockPassCounterProc, 0);
    }
    void TearDown() override {
        // The frame goes before the preference is reset, so the clock under test does not receive
        // that change.
        FrameDestroy(m_clock);
        PrefSetValue(UI_PREF_VALUE_CLOCK, 0);
    }

    uint32_t Text() { return FrameGetChild(m_clock, 0); }
    bool HasText() {
        TArray<wchar_t> coded;
        CtlTextGetCodedText(Text(), &coded);
        // A coded text of a single character counts as no text.
        return coded.Count() > 1;
    }

    uint32_t m_clock = 0;
};

}  // namespace

TEST_F(UiStClockTest, TheClockFollowsItsPreferenceAtOnce) {
    IFrameTimersTick(1.0f);
    EXPECT_TRUE(FrameIsShown(Text()));
    EXPECT_TRUE(HasText());
    // Leaves half a second of the running count. The tick of 0.016 after the change is far too
    // short to finish it, so only a pass brought forward can hide the text.
    IFrameTimersTick(0.5f);
    PrefSetValue(UI_PREF_VALUE_CLOCK, 0);
    IFrameTimersTick(0.016f);
    EXPECT_FALSE(FrameIsShown(Text()));
    PrefSetValue(UI_PREF_VALUE_CLOCK, UI_CLOCK_SERVER);
    IFrameTimersTick(0.016f);
    EXPECT_TRUE(FrameIsShown(Text()));
}

TEST_F(UiStClockTest, TheTimeIsDrawnInTheClockStyle) {
    const uint32_t CLOCK_TEXT_STYLE = 11;
    EXPECT_EQ(CtlTextTestDrawnStyle(Text()), CLOCK_TEXT_STYLE);
}

TEST_F(UiStClockTest, AChangeDoesNotAddASecondCount) {
    IFrameTimersTick(0.5f);
    PrefSetValue(UI_PREF_VALUE_CLOCK, UI_CLOCK_SERVER);
    PrefSetValue(UI_PREF_VALUE_CLOCK, UI_CLOCK_LOCAL);
    IFrameTimersTick(0.016f);
    // The pass brought forward by the two changes has already run and is left out. A second count
    // still alive would push the five seconds' total above 5.
    s_clockPasses = 0;
    for (int second = 0; second < 5; ++second)
        IFrameTimersTick(1.0f);
    EXPECT_EQ(s_clockPasses, 5u);
}

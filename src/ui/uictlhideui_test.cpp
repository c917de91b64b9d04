#include "ui/uictlhideui.h"

#include <gtest/gtest.h>

#include "engine/controls/ctlbtn.h"
#include "engine/event/event.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"

namespace {

class UiHideUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_parent = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
        m_button = FrameCreate(m_parent, 0, 1, UiCtlHideUiProc, nullptr, L"HideUi");
    }
    void TearDown() override { FrameDestroy(m_parent); }
    // The delay's end, then `seconds` of time in steps of a quarter second.
    void Wait(float seconds) {
        FrameMsgTimer timer = {1, 1.0f};
        IFrameSend(IFrameGet(m_button), FRAME_MSG_TIMER, &timer, nullptr);
        for (float passed = 0; passed < seconds; passed += 0.25f) {
            FrameMsgTime time = {0.25f, 0.25f};
            IFrameSend(IFrameGet(m_button), FRAME_MSG_TIME, &time, nullptr);
        }
    }
    uint32_t m_parent = 0;
    uint32_t m_button = 0;
};

// Checked and left alone, the interface and the cursor go after the delay and ten seconds; not
// before; destroying the button brings them back.
TEST_F(UiHideUiTest, CheckedAndLeftAloneTheInterfaceHides) {
    CtlBtnSetChecked(m_button, true);
    Wait(9.75f);
    EXPECT_TRUE(FrameIsUiShown());
    FrameMsgTime time = {0.25f, 0.25f};
    IFrameSend(IFrameGet(m_button), FRAME_MSG_TIME, &time, nullptr);
    EXPECT_FALSE(FrameIsUiShown());
    EXPECT_FALSE(FrameIsCursorShown());
    FrameDestroy(m_button);
    EXPECT_TRUE(FrameIsUiShown());
    EXPECT_TRUE(FrameIsCursorShown());
}

// Unchecked, the delay's end starts nothing.
TEST_F(UiHideUiTest, UncheckedNothingHides) {
    CtlBtnSetChecked(m_button, true);
    CtlBtnSetChecked(m_button, false);
    Wait(12);
    EXPECT_TRUE(FrameIsUiShown());
}

// Stopped while the interface is hidden, by an uncheck or by message 71 with 0, the button brings
// the interface and the cursor back at once: no input handler is left to do it later.
TEST_F(UiHideUiTest, StoppingWhileHiddenShowsTheInterface) {
    for (bool byMessage : {false, true}) {
        CtlBtnSetChecked(m_button, true);
        Wait(10);
        ASSERT_FALSE(FrameIsUiShown());
        if (byMessage)
            FrameSendMessage(m_button, CTLBTN_MSG_SET_CHECKED, nullptr, nullptr);
        else
            CtlBtnSetChecked(m_button, false);
        EXPECT_TRUE(FrameIsUiShown()) << byMessage;
        EXPECT_TRUE(FrameIsCursorShown()) << byMessage;
    }
}

// A second button replaces the first.
TEST_F(UiHideUiTest, OneButtonLivesAtATime) {
    uint32_t second = FrameCreate(m_parent, 0, 2, UiCtlHideUiProc, nullptr, nullptr);
    EXPECT_FALSE(FrameIsValid(m_button) && !FrameIsDestroying(m_button));
    m_button = second;
    CtlBtnSetChecked(m_button, true);
    Wait(10);
    EXPECT_FALSE(FrameIsUiShown());
    CtlBtnSetChecked(m_button, false);
    FrameDestroy(m_button);
    EXPECT_TRUE(FrameIsUiShown());
}

}  // namespace

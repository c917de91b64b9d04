/*
 * Places the wait dialog under a recording parent and checks its two promises: it appears only
 * after the delay, and its button informs the parent without closing it. Time is advanced by
 * ticking the frame timers, so no test really waits.
 */
#include "ui/uidlgnetcancel.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/controls/ctldlgmsg.h"
#include "engine/frame/frameint.h"

namespace {

std::vector<uint32_t> s_waitNotes;

// Records and consumes notifications numbered 6 and above; lower ones get the default handling.
uint32_t WaitParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY && static_cast<const FrameNotifyRecord*>(data)->notifyId >= 6) {
        s_waitNotes.push_back(static_cast<const FrameNotifyRecord*>(data)->notifyId);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

class UiNetCancelTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_waitNotes.clear();
        m_parent = FrameCreate(0, 0, 0, WaitParentProc, nullptr, nullptr);
        m_dialog = FrameCreate(m_parent, 0, 13, DlgNetCancelProc, nullptr, nullptr);
    }
    void TearDown() override { FrameDestroy(m_parent); }

    uint32_t m_parent = 0;
    uint32_t m_dialog = 0;
};

// The ticks add up: 2.9 seconds is still short, and 3.1 passes the limit of 3.
TEST_F(UiNetCancelTest, ShowsOnlyWhenTheWaitLastsThreeSeconds) {
    EXPECT_FALSE(FrameIsShown(m_dialog));
    IFrameTimersTick(2.9f);
    EXPECT_FALSE(FrameIsShown(m_dialog));
    IFrameTimersTick(0.2f);
    EXPECT_TRUE(FrameIsShown(m_dialog));
}

// Exactly one notification must arrive, and the dialog must still be valid afterwards.
TEST_F(UiNetCancelTest, TheButtonLeavesTheDialogToItsParent) {
    uint32_t button = FrameGetChild(m_dialog, DLGMSG_CHILD_BUTTON_2);
    ASSERT_TRUE(button);
    FrameNotify(button, 6, 0, nullptr);
    EXPECT_EQ(s_waitNotes, std::vector<uint32_t>{DLGMSG_NOTIFY_BUTTON_2});
    EXPECT_TRUE(FrameIsValid(m_dialog));
}

}  // namespace

/*
 * Drives the time-out dialog with hand-fed timer ticks and checks what it showed and what it told
 * its parent. The fixture creates a parent and the dialog, then pushes a recording class on the
 * dialog; that class and the parent's procedure write into file-wide lists, which are cleared
 * before each test. Every test starts the count, sends a short first tick for the zero-delay timer
 * and then longer ones, and ends by checking that the dialog is gone.
 */
#include "ui/uidlgtimeout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/controls/ctldlgmsg.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"

namespace {

// The seconds each text the dialog showed carried, and the parent's notifications.
std::vector<uint32_t> s_shownSeconds;
std::vector<uint32_t> s_timeoutNotes;
// When set, the parent destroys the dialog from inside the notification, the case for which the
// countdown checks the frame afterwards.
bool s_destroyOnNote;

// The text's last parameter is the number of seconds, one value word before the terminator.
uint32_t SecondsOf(const wchar_t* coded) {
    // The wide string ends at the terminator, so its last word is the value and the one before it
    // must be the tag of number 1.
    std::wstring words(coded);
    EXPECT_EQ(words[words.size() - 2], wchar_t(WORD_VALUE_BASE + TEXT_PARAM_NUM1));
    return uint32_t(words.back() - WORD_VALUE_BASE);
}

uint32_t TimeoutRecorderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == DLGMSG_MSG_SET_TEXT)
        s_shownSeconds.push_back(SecondsOf(static_cast<const wchar_t*>(data)));
    // Passed on after recording, so the message box still gets its text.
    return FrameDefProc(hdr, data, result);
}

uint32_t TimeoutParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The dialog's own notifications, not the toolkit's of its creation and end.
    if (hdr->msgId == FRAME_MSG_NOTIFY && static_cast<const FrameNotifyRecord*>(data)->notifyId >= 6) {
        const FrameNotifyRecord& note = *static_cast<const FrameNotifyRecord*>(data);
        s_timeoutNotes.push_back(note.notifyId);
        if (s_destroyOnNote)
            FrameDestroy(note.childId);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

class UiTimeoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_shownSeconds.clear();
        s_timeoutNotes.clear();
        s_destroyOnNote = false;
        m_parent = FrameCreate(0, 0, 0, TimeoutParentProc, nullptr, nullptr);
        m_dialog = FrameCreate(m_parent, FRAME_STYLE_POPUP, 8, DlgTimeoutProc, const_cast<wchar_t*>(TextEncode(1373)),
                               nullptr);
        // Pushed after creation: the text set while the dialog is created has no seconds in it and
        // would fail the check in SecondsOf.
        FramePushClass(m_dialog, TimeoutRecorderProc, 0);
    }
    void TearDown() override { FrameDestroy(m_parent); }

    uint32_t m_parent = 0;
    uint32_t m_dialog = 0;
};

TEST_F(UiTimeoutTest, CountsFifteenToOneThenConfirms) {
    DlgTimeoutStart(m_dialog, 15);
    // Fires the zero-delay timer; 0.016 rounds to no seconds passed, so 15 itself is shown.
    IFrameTimersTick(0.016f);
    for (int second = 0; second < 15; ++second)
        IFrameTimersTick(1.0f);
    std::vector<uint32_t> expected;
    for (uint32_t left = 15; left > 0; --left)
        expected.push_back(left);
    // Zero is shown too, before the dialog notifies its parent and goes.
    expected.push_back(0);
    EXPECT_EQ(s_shownSeconds, expected);
    EXPECT_EQ(s_timeoutNotes, std::vector<uint32_t>{DLGMSG_NOTIFY_BUTTON_4});
    EXPECT_FALSE(FrameIsValid(m_dialog));
}

TEST_F(UiTimeoutTest, AStallTakesOffTheSecondsThatPassed) {
    DlgTimeoutStart(m_dialog, 15);
    IFrameTimersTick(0.016f);
    // 5.2 rounds to 5, leaving 10; the 30 seconds after it exceed those 10 and take the count
    // straight to 0.
    IFrameTimersTick(5.2f);
    IFrameTimersTick(30.0f);
    EXPECT_EQ(s_shownSeconds, (std::vector<uint32_t>{15, 10, 0}));
    EXPECT_EQ(s_timeoutNotes.size(), 1u);
    EXPECT_FALSE(FrameIsValid(m_dialog));
}

// The parent's handler has already destroyed the frame when the countdown resumes after its
// notice; one notification and an invalid frame show that it stopped there.
TEST_F(UiTimeoutTest, AParentThatClosesItOnTheNoticeClosesItOnce) {
    s_destroyOnNote = true;
    DlgTimeoutStart(m_dialog, 1);
    IFrameTimersTick(0.016f);
    IFrameTimersTick(1.0f);
    EXPECT_EQ(s_timeoutNotes.size(), 1u);
    EXPECT_FALSE(FrameIsValid(m_dialog));
}

}  // namespace

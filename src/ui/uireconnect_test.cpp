/*
 * Opens the dialog under a parent that records its answers and moves time by publishing time
 * messages by hand, so the three seconds pass without waiting. Open decides whether there is a
 * countdown; Pass, Timer and YesEnabled then step and observe it. Button clicks are imitated by
 * notifications sent from the Yes and No children.
 */
#include "ui/uireconnect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frameint.h"
#include "engine/text/text.h"
#include "ui/game/gmforms_test.h"
#include "ui/uicountdown.h"
#include "ui/uictldlg.h"

namespace {

std::vector<uint32_t> s_reconnectNotes;

// Records ids from 6 upward, which covers both answers, and lets every message go on to the
// default proc.
uint32_t ReconnectParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY && static_cast<const FrameNotifyRecord*>(data)->notifyId >= 6)
        s_reconnectNotes.push_back(static_cast<const FrameNotifyRecord*>(data)->notifyId);
    return FrameDefProc(hdr, data, result);
}

class UiReconnectTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_reconnectNotes.clear();
        m_parent = FrameCreate(0, 0, 0, ReconnectParentProc, nullptr, nullptr);
    }
    void TearDown() override { FrameDestroy(m_parent); }

    void Open(uint32_t countdown) {
        // Lives only until Open returns, so the dialog has to take what it needs while it is being
        // created.
        UiReconnectParam param = {countdown, TextEncode(47343)};
        m_dialog = FrameCreate(m_parent, 0x20, 9, UiReconnectProc, &param, nullptr);
    }
    // Reaches the dialog only while it subscribes to the time message; both time fields get the
    // same step.
    void Pass(float seconds) {
        FrameMsgTime time = {seconds, seconds};
        IFramePublish(FRAME_MSG_TIME, &time, 0);
    }
    uint32_t Child(uint32_t code) { return FrameGetChild(m_dialog, code); }
    bool YesEnabled() { return FrameIsEnabled(Child(UI_RECONNECT_CHILD_YES)); }
    // The timer text as the count shows it, or "gone".
    std::wstring Timer() {
        // A destroyed timer may still be found by its code while its destruction is under way, so
        // that state counts as gone too.
        if (!Child(UI_RECONNECT_CHILD_TIMER) || FrameIsDestroying(Child(UI_RECONNECT_CHILD_TIMER)))
            return L"gone";
        TArray<wchar_t> coded;
        CtlTextGetCodedText(Child(UI_RECONNECT_CHILD_TIMER), &coded);
        return coded.Ptr();
    }
    // Builds the expected text with the same formatter from a fresh counter, so the tests do not
    // depend on the wording.
    static std::wstring Shows(int32_t seconds) {
        float counter = 0;
        TimeCountdownSet(&counter, seconds);
        return TimeCountdownFormat(counter);
    }

    uint32_t m_parent = 0;
    uint32_t m_dialog = 0;
};

// Laid out by the program's form with its countdown, the dialog gives its icon, message, timer and
// both buttons a place of their own.
TEST_F(UiReconnectTest, TheProgramsFormGivesEveryPartOfTheDialogItsPlace) {
    // Runs in the child process of EXPECT_EXIT, so the program's forms loaded here do not stay
    // behind for the other tests.
    const auto layOut = [this] {
        GmTestLoadProgramForms();
        // Opened with the countdown, because the timer child exists only then.
        Open(1);
        FrameSetRect(m_dialog, Vec2{0, 0}, Vec2{360, 152});
        IFrameLayoutPass();
        GmTestEndLayoutChild(GmTestMisplaced({{"icon", m_dialog, UI_RECONNECT_CHILD_ICON},
                                              {"message", m_dialog, UI_RECONNECT_CHILD_MESSAGE},
                                              {"timer", m_dialog, UI_RECONNECT_CHILD_TIMER},
                                              {"yes", m_dialog, UI_RECONNECT_CHILD_YES},
                                              {"no", m_dialog, UI_RECONNECT_CHILD_NO}}));
    };
    EXPECT_EXIT(layOut(), ::testing::ExitedWithCode(0), "");
}

}  // namespace

// The dialog frame draws its title band and corners around the reconnect dialog.
TEST_F(UiReconnectTest, TheDialogHasTitleBandAndCorners) {
    Open(0);
    const MathRect margins = FrameGetNonClientMargins(m_dialog);
    const MathRect expected = UiCtlDlgMargins(UI_CTL_DLG_CORNER_B);
    EXPECT_EQ(margins.y1, expected.y1);
    EXPECT_EQ(margins.y2, expected.y2);
    // Shows that the corner style changes the lower margin at all; without this the comparison
    // above would also hold for a style with no effect.
    EXPECT_NE(expected.y2, UiCtlDlgMargins(0).y2);
}

TEST_F(UiReconnectTest, YesWaitsThreeSecondsCountedDown) {
    Open(1);
    EXPECT_EQ(Timer(), Shows(-3));
    EXPECT_FALSE(YesEnabled());
    // After 2.5 seconds the counter stands at -0.5 and the text still shows -1. The last half
    // second, below, brings it to exactly zero.
    const struct {
        float step;
        int32_t shown;
    } steps[] = {{1.0f, -2}, {1.0f, -1}, {0.5f, -1}};
    for (const auto& s : steps) {
        Pass(s.step);
        EXPECT_EQ(Timer(), Shows(s.shown));
        EXPECT_FALSE(YesEnabled());
    }
    Pass(0.5f);
    EXPECT_EQ(Timer(), L"gone");
    EXPECT_TRUE(YesEnabled());
}

// The step overshoots zero by half a second; the wait must end just as it does on an exact hit.
TEST_F(UiReconnectTest, OneLongStepEnablesYesAtOnce) {
    Open(1);
    Pass(3.5f);
    EXPECT_EQ(Timer(), L"gone");
    EXPECT_TRUE(YesEnabled());
}

TEST_F(UiReconnectTest, WithoutTheCountdownYesIsReadyAndNoTimerExists) {
    Open(0);
    EXPECT_EQ(Child(UI_RECONNECT_CHILD_TIMER), 0u);
    EXPECT_TRUE(YesEnabled());
    FrameNotify(Child(UI_RECONNECT_CHILD_YES), 6, 0, nullptr);
    EXPECT_EQ(s_reconnectNotes, std::vector<uint32_t>{6});
    // The answer alone does not close the dialog; that is left to the parent.
    EXPECT_TRUE(FrameIsValid(m_dialog));
}

// One second into the count Yes is still disabled, yet a click on No gives its answer, 7, at once.
TEST_F(UiReconnectTest, NoAnswersWhileTheCountRuns) {
    Open(1);
    Pass(1.0f);
    FrameNotify(Child(UI_RECONNECT_CHILD_NO), 6, 0, nullptr);
    EXPECT_EQ(s_reconnectNotes, std::vector<uint32_t>{7});
}

/*
 * Opens the real dialogs under a test parent, closes them by mouse, key or a direct answer, and
 * checks what the parent hears and that the dialog is gone. DialogParentProc records the answers
 * in s_dialogParentHeard, which is cleared before each dialog so that one answer is compared at a
 * time. The fixture starts with a disabled parent, the state in which the pop-up style matters. A
 * separate test compares the named error texts with freshly encoded ones.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/controls/ctldlgmsg.h"
#include "engine/event/event.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"
#include "engine/text/text.h"
#include "ui/account/actlogin.h"
#include "ui/uierror.h"
#include "ui/uierror_test.h"

namespace {

std::vector<uint32_t> s_dialogParentHeard;

uint32_t DialogParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY) {
        const FrameNotifyRecord& notify = *static_cast<const FrameNotifyRecord*>(data);
        // The dialogs answer with 6 or 7; a lower notification id is not an answer and would upset
        // the comparison.
        if (notify.notifyId >= 6)
            s_dialogParentHeard.push_back(notify.notifyId);
    }
    return FrameDefProc(hdr, data, result);
}

class UiErrorDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_dialogParentHeard.clear();
        m_parent = FrameCreate(0, FRAME_STYLE_FILL_PARENT, 0, DialogParentProc, nullptr, nullptr);
        // As the login dialogs are while their error box shows.
        FrameEnable(m_parent, false);
    }
    void TearDown() override {
        FrameDestroy(m_parent);
        TextFlushTempBuffers();
    }

    // The dialog's inner frame (the password dialog) answers `notifyId`.
    void Answer(uint32_t dialog, uint32_t notifyId) { FrameNotify(FrameGetChild(dialog, 0), notifyId, 0, nullptr); }

    // The player presses and lets go of `key`.
    void Key(uint32_t key) {
        IFrameLayoutPass();
        const EventKey event = {key, 0, 0};
        const EventHdr down = {EVENT_MODE_SOURCE, EVENT_KEY_DOWN, sizeof(event), nullptr, nullptr};
        const EventHdr up = {EVENT_MODE_SOURCE, EVENT_KEY_UP, sizeof(event), nullptr, nullptr};
        IFrameOnKeyDown(&down, &event);
        IFrameOnKeyUp(&up, &event);
    }

    uint32_t m_parent = 0;
};

const uint32_t UI_TEST_DIALOG_CODE = 16;

// Codes 25, 29 and 31 put the name into a text of their own, while 104 and 999 ignore it and give
// the generic text. The strings are compared by content, since the pointers lead to separately
// encoded texts.
TEST(UiErrorParamText, NamedByTheCodesThatNameIt) {
    const struct {
        uint32_t code;
        const wchar_t* expected;
    } cases[] = {{25, TextEncodeArgs(1273, TEXT_PARAM_STR1, L"Ann", TEXT_PARAM_END)},
                 {29, TextEncodeArgs(1274, TEXT_PARAM_STR1, L"Ann", TEXT_PARAM_END)},
                 {31, TextEncodeArgs(1275, TEXT_PARAM_STR1, L"Ann", TEXT_PARAM_END)},
                 {104, TextEncode(1246)},
                 {999, TextEncode(1272)}};
    for (const auto& c : cases)
        EXPECT_EQ(std::wstring(UiErrorGetParamText(c.code, L"Ann")), std::wstring(c.expected)) << c.code;
    TextFlushTempBuffers();
}

// Each dialog the player meets closes by its buttons and keys, the error dialogs even under a frame
// that disabled itself while the box shows (the creation wizard, which shows the errors named by
// type, stays enabled); a confirmation tells OK as 7 and Cancel as 6.
TEST_F(UiErrorDialogTest, ThePlayerClosesEachDialogByMouseOrKey) {
    // A code and one zero word: the login fields beyond these 8 bytes read as zero, so the text
    // gets no detail line.
    const uint32_t login[2] = {7, 0};
    const uint32_t confirm[2] = {104, 0};
    // Each case holds a function and not a frame, so that its dialog is created only after the
    // list of answers is cleared and the parent enabled or disabled.
    auto loginError = [&] { return UiErrorDialogCreate(m_parent, UI_TEST_DIALOG_CODE, 14, login, sizeof(login)); };
    auto confirmError = [&] { return UiErrorDialogCreate(m_parent, UI_TEST_DIALOG_CODE, 14, confirm, 8); };
    auto typeMessage = [&] { return UiErrorDialogCreateForType(m_parent, UI_TEST_DIALOG_CODE, 25, L"Ann"); };
    auto typeConfirm = [&] { return UiErrorDialogCreateForType(m_parent, UI_TEST_DIALOG_CODE, 104, L"Ann"); };
    auto message = [&] { return UiMsgDialogCreate(m_parent, UI_TEST_DIALOG_CODE, TextEncode(23), true, true); };
    const struct {
        const char* what;
        std::function<uint32_t()> create;
        uint32_t button;  // 0: the key
        uint32_t key;
        uint32_t heard;
        bool parentEnabled;
    } cases[] = {
        {"login error, OK clicked", loginError, DLGMSG_CHILD_BUTTON_5, 0, 6, false},
        {"login error, Enter", loginError, 0, KEY_ENTER, 6, false},
        {"login error, Escape", loginError, 0, KEY_ESCAPE, 6, false},
        {"wide message on top, OK clicked", message, DLGMSG_CHILD_BUTTON_5, 0, 6, false},
        {"confirmation, OK clicked", confirmError, DLGMSG_CHILD_BUTTON_5, 0, 7, false},
        {"confirmation, Cancel clicked", confirmError, DLGMSG_CHILD_BUTTON_2, 0, 6, false},
        {"confirmation, Enter", confirmError, 0, KEY_ENTER, 7, false},
        {"confirmation, Escape", confirmError, 0, KEY_ESCAPE, 6, false},
        {"named error, OK clicked", typeMessage, DLGMSG_CHILD_BUTTON_5, 0, 6, true},
        {"named confirmation, OK clicked", typeConfirm, DLGMSG_CHILD_BUTTON_5, 0, 7, true},
        {"named confirmation, Cancel clicked", typeConfirm, DLGMSG_CHILD_BUTTON_2, 0, 6, true},
    };
    for (const auto& c : cases) {
        s_dialogParentHeard.clear();
        FrameEnable(m_parent, c.parentEnabled);
        uint32_t dialog = c.create();
        if (c.button)
            UiTestClickDialogButton(dialog, c.button);
        else
            Key(c.key);
        // Comparing the whole list catches a missing answer as well as a second one.
        EXPECT_EQ(s_dialogParentHeard, std::vector<uint32_t>{c.heard}) << c.what;
        EXPECT_FALSE(FrameIsValid(dialog)) << c.what;
        // A dialog that failed to close is removed, or it could take the next case's input.
        if (FrameIsValid(dialog))
            FrameDestroy(dialog);
    }
}

// The password dialog is not operated; Answer sends the notification in its name. Its 6, signed
// in, must reach the parent as 7, OK, and its 7 as 6.
TEST_F(UiErrorDialogTest, Code14AsksForThePasswordAndSwapsItsAnswers) {
    const struct {
        uint32_t answer;
        uint32_t heard;
    } cases[] = {{6, 7}, {7, 6}};
    for (const auto& c : cases) {
        s_dialogParentHeard.clear();
        uint32_t dialog = UiErrorDialogCreateForCode(m_parent, UI_TEST_DIALOG_CODE, 14);
        // The class has to be checked, since a message box would sit under the same child code.
        EXPECT_TRUE(FrameHasClass(FrameGetChild(dialog, 0), ActDlgAuthProc));
        Answer(dialog, c.answer);
        EXPECT_EQ(s_dialogParentHeard, std::vector<uint32_t>{c.heard}) << c.answer;
        EXPECT_FALSE(FrameIsValid(dialog)) << c.answer;
    }
}

}  // namespace

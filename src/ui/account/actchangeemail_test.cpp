/*
 * Tests the address check on its own, then the whole dialog through the messages it gets in use:
 * characters typed into its fields, a click on the submit button and a reply event. The children
 * are addressed by plain numbers: 1 and 2 are the addresses, 3 the password, 7 the submit button,
 * 9 the wait box and 10 the message box. No server takes part: one test stops at the address
 * check, and the other puts a recorder in place of the request and makes up the reply itself.
 */
#include "ui/account/actlogin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/controls/ctledit.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/net/gamelib/gc.h"
#include "ui/uiclick_test.h"
#include "ui/uierror.h"
#include "ui/uimsgdialog_test.h"

namespace {

TEST(ActChangeEmail, AddressesAreCheckedBeforeAnythingIsSent) {
    const struct {
        const wchar_t* address;
        const wchar_t* confirm;
        uint32_t refusal;
    } cases[] = {
        {L"new@example.org", L"new@example.org", 0},
        {L"new@example", L"new@example", 1276},          // no dot after the '@'
        {L"no-at.example.org", L"no-at.example.org", 1276},
        {L"old@example.org", L"old@example.org", 317},   // the current address
        {L"OLD@example.org", L"OLD@example.org", 0},     // compared exactly
        {L"new@example.org", L"new@example.com", 316},
    };
    for (const auto& c : cases) {
        // The check is told it may fill GC_ACCOUNT_NAME_CHARS + 1 characters, so the buffer must
        // not be smaller.
        wchar_t marked[GC_ACCOUNT_NAME_CHARS + 1];
        EXPECT_EQ(ActChangeEmailCheck(c.address, c.confirm, L"old@example.org", marked), c.refusal)
            << std::wstring(c.address).size();
    }
}

// Sends one character message at a time straight to the field, whatever has the focus. The field
// then reports its changes as it does for real typing, which is what updates the submit button.
void EmailType(uint32_t dialog, uint32_t code, const std::wstring& text) {
    for (wchar_t c : text) {
        FrameMsgKey key = {uint32_t(c), 0, 0};
        IFrameSend(IFrameGet(FrameGetChild(dialog, code)), FRAME_MSG_CHAR, &key, nullptr);
    }
}

// Submitting needs all three fields; entries that differ are refused with a message, not sent.
TEST(ActChangeEmail, SubmitNeedsEveryFieldAndMatchingAddresses) {
    uint32_t dialog = FrameCreate(0, 0, 13, ActCtlChangeEmailProc, nullptr, nullptr);
    uint32_t submit = FrameGetChild(dialog, 7);
    EXPECT_FALSE(FrameIsEnabled(submit));
    EmailType(dialog, 1, L"new@example.org");
    EmailType(dialog, 2, L"new@example.com");
    EXPECT_FALSE(FrameIsEnabled(submit));
    EmailType(dialog, 3, L"pw");
    EXPECT_TRUE(FrameIsEnabled(submit));
    // Stands in for a click on the button. The addresses differ only in .org and .com, so the
    // message box opens, and the absent wait box shows that no request was started.
    FrameNotify(submit, 6, 0, nullptr);
    EXPECT_TRUE(FrameGetChild(dialog, 10));
    EXPECT_FALSE(FrameGetChild(dialog, 9));
    // Dismissing the box empties the password, and with it the submit button goes off again.
    FrameNotify(FrameGetChild(dialog, 10), 6, 0, nullptr);
    EXPECT_FALSE(FrameGetChild(dialog, 10));
    EXPECT_EQ(CtlEditGetTextLength(FrameGetChild(dialog, 3)), 0u);
    EXPECT_FALSE(FrameIsEnabled(submit));
    FrameDestroy(dialog);
}

// The requests recorded since the last clear, each as the address, a space and the password.
std::vector<std::wstring> s_changeRequests;

void RecordChange(const wchar_t* address, const wchar_t* password) {
    s_changeRequests.push_back(std::wstring(address) + L" " + password);
}

// A refusal shows the server's result in its error box, and the fields keep what was typed, the
// password too, so that the box's retry sends the same again.
TEST(ActChangeEmail, ARefusalShowsTheServersResultAndKeepsTheFields) {
    s_changeRequests.clear();
    // Set before the submission, so that the click below reaches the recorder instead of the real
    // request.
    ActCtlChangeEmailTestSetRequest(RecordChange);
    uint32_t dialog = FrameCreate(0, FRAME_STYLE_FILL_PARENT, 13, ActCtlChangeEmailProc, nullptr, nullptr);
    EmailType(dialog, 1, L"new@example.org");
    EmailType(dialog, 2, L"new@example.org");
    EmailType(dialog, 3, L"pw");
    // Without the form's placement the buttons lie on each other: the submit button goes aside.
    FrameSetRect(FrameGetChild(dialog, 7), Vec2{300, 300}, Vec2{80, 20});
    UiTestClickFrame(FrameGetChild(dialog, 7));
    ASSERT_TRUE(FrameGetChild(dialog, 9));
    EXPECT_EQ(CtlEditGetTextLength(FrameGetChild(dialog, 3)), 2u);

    // The code only has to differ from success and cancellation, which do not open the error box.
    // Its four bytes are just enough for the dialog to accept the reply.
    uint32_t refused = 25;
    FrameMsgApp reply = {0, GC_EVENT_CHANGE_ACCOUNT_NAME, sizeof(refused), &refused};
    IFrameSend(IFrameGet(dialog), FRAME_MSG_APP, &reply, nullptr);
    EXPECT_FALSE(FrameGetChild(dialog, 9));
    uint32_t error = FrameGetChild(dialog, 10);
    ASSERT_TRUE(error);
    // The expected text comes from a second box made for the same code, so the test does not
    // depend on the wording. The check for an empty text keeps two blank boxes from passing as
    // equal.
    uint32_t expected = UiErrorDialogCreateForCode(0, 99, refused);
    EXPECT_EQ(UiTestMsgDialogText(error), UiTestMsgDialogText(expected));
    EXPECT_FALSE(UiTestMsgDialogText(error).empty());
    FrameDestroy(expected);
    EXPECT_EQ(CtlEditGetTextLength(FrameGetChild(dialog, 1)), 15u);

    // Exactly one request went out, with the password as typed.
    EXPECT_EQ(s_changeRequests, std::vector<std::wstring>{L"new@example.org pw"});
    FrameDestroy(dialog);
    // The replacement outlives the dialog, so the real request is put back for later tests.
    ActCtlChangeEmailTestSetRequest(nullptr);
}

}  // namespace

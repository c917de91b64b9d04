/*
 * Drives the re-authentication dialog from outside, by typed characters, by notices sent from its
 * buttons and error boxes, and by login results handed straight to its frame, so no server has to
 * answer. A parent frame records what the dialog reports in s_authNotes. SetUp empties that list
 * and builds a new parent and dialog for each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/controls/ctledit.h"
#include "engine/controls/ctltext_test.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/net/gamelib/gcrequest.h"
#include "ui/account/actlogin.h"

namespace {

std::vector<uint32_t> s_authNotes;

// Records and swallows notices numbered 6 and up, which covers the dialog's signed-in and
// cancelled reports; lower ones take the default path.
uint32_t AuthParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY && static_cast<const FrameNotifyRecord*>(data)->notifyId >= 6) {
        s_authNotes.push_back(static_cast<const FrameNotifyRecord*>(data)->notifyId);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

class ActDlgAuthTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_authNotes.clear();
        m_parent = FrameCreate(0, 0, 0, AuthParentProc, nullptr, nullptr);
        m_dialog = FrameCreate(m_parent, 0, 0, ActDlgAuthProc, nullptr, nullptr);
    }
    void TearDown() override { FrameDestroy(m_parent); }
    // Goes through the dialog's login control (child 1) and that control's child 0 to the field;
    // the tests use 1 for the account and 4 for the password.
    uint32_t Field(uint32_t code) { return FrameGetChild(FrameGetChild(FrameGetChild(m_dialog, 1), 0), code); }
    void Type(uint32_t code, const std::wstring& text) {
        for (wchar_t c : text) {
            FrameMsgKey key = {uint32_t(c), 0, 0};
            IFrameSend(IFrameGet(Field(code)), FRAME_MSG_CHAR, &key, nullptr);
        }
    }
    // Sends the result to the dialog's frame itself, with the size and code that OnResult's checks
    // ask for.
    void Reply(uint32_t error) {
        GcLoginResult record = {};
        record.error = error;
        FrameMsgApp app = {0, GC_EVENT_LOGIN, sizeof(record), &record};
        IFrameSend(IFrameGet(m_dialog), FRAME_MSG_APP, &app, nullptr);
    }
    void SignIn() {
        Type(1, L"pilot@example.org");
        Type(4, L"s3cret");
        FrameNotify(FrameGetChild(m_dialog, 2), 6, 0, nullptr);
    }
    uint32_t m_parent = 0;
    uint32_t m_dialog = 0;
};

// The dialog's title draws in the emphasis style.
TEST_F(ActDlgAuthTest, TheTitleDrawsInItsStyle) {
    const uint32_t TITLE_STYLE = 1;
    EXPECT_EQ(CtlTextTestDrawnStyle(FrameGetChild(m_dialog, 0)), TITLE_STYLE);
}

// Signing in waits behind the wait box with the password gone from its field; cancelled, the
// dialog is usable again; accepted, the parent hears 6.
TEST_F(ActDlgAuthTest, SigningInAgainWaitsForTheServer) {
    SignIn();
    EXPECT_TRUE(FrameGetChild(m_dialog, 4));
    EXPECT_FALSE(FrameIsEnabled(m_dialog));
    EXPECT_EQ(CtlEditGetTextLength(Field(4)), 0u);
    Reply(GC_ERROR_CANCELLED);
    EXPECT_FALSE(FrameGetChild(m_dialog, 4));
    EXPECT_TRUE(FrameIsEnabled(m_dialog));
    SignIn();
    Reply(GC_ERROR_NONE);
    // Presses the cancel button, which adds the 7. The cancelled login before it reported nothing,
    // so the list is 6, then 7.
    FrameNotify(FrameGetChild(m_dialog, 3), 6, 0, nullptr);
    EXPECT_EQ(s_authNotes, (std::vector<uint32_t>{6, 7}));
}

// Each refusal's dialog, once confirmed, gives the dialog back; the retry notice too, which
// would otherwise leave it disabled for good.
TEST_F(ActDlgAuthTest, RefusalsGiveTheDialogBack) {
    const struct {
        uint32_t error, child;
    } cases[] = {{11, 5}, {3039, 6}, {25, 7}};
    // Each code takes another branch of OnResult: 11 the refusal, 3039 the retry notice, and 25
    // the general box.
    for (const auto& c : cases) {
        SignIn();
        Reply(c.error);
        uint32_t error = FrameGetChild(m_dialog, c.child);
        ASSERT_TRUE(error) << c.error;
        EXPECT_FALSE(FrameIsEnabled(m_dialog)) << c.error;
        FrameNotify(error, 6, 0, nullptr);
        EXPECT_FALSE(FrameGetChild(m_dialog, c.child)) << c.error;
        EXPECT_TRUE(FrameIsEnabled(m_dialog)) << c.error;
    }
    // Errors are settled inside the dialog; the parent hears of none.
    EXPECT_TRUE(s_authNotes.empty());
}

}  // namespace

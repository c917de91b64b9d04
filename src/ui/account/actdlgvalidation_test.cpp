/*
 * Checks the validation-error dialog by playing both its children and the server. The fixture
 * swaps the two requests for recorders and puts the dialog under a parent that records its
 * notifications. Links, buttons and replies are then sent as frame messages, and requests and
 * notifications land in one shared list, so the tests also fix their order. SetUp empties that
 * list, and TearDown puts the real requests back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/frame/frameint.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcrequest.h"
#include "ui/account/actlogin.h"
#include "ui/uierror.h"
#include "ui/uimsgdialog_test.h"

namespace {

std::vector<std::string> s_validationEvents;

void RecordResend() {
    s_validationEvents.push_back("resend");
}

void RecordCancel(uint32_t code) {
    s_validationEvents.push_back("cancel " + std::to_string(code));
}

uint32_t ValidationParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY && static_cast<const FrameNotifyRecord*>(data)->notifyId >= 6) {
        s_validationEvents.push_back("notify " + std::to_string(static_cast<const FrameNotifyRecord*>(data)->notifyId));
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

class ActValidationTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_validationEvents.clear();
        ActDlgValidationErrorTestSetRequests(RecordResend, RecordCancel);
        m_parent = FrameCreate(0, 0, 0, ValidationParentProc, nullptr, nullptr);
        m_record.error = 0;
        // The 2 must be one of the two e-mail states ValidationCreate accepts, or its assertion
        // fails.
        m_login = {&m_record, 2};
        m_dialog = FrameCreate(m_parent, 0, 4, ActDlgValidationErrorProc, &m_login, nullptr);
    }
    void TearDown() override {
        FrameDestroy(m_parent);
        ActDlgValidationErrorTestSetRequests(nullptr, nullptr);
    }
    // 7 is the markup text's anchor notification. From other children the same number means
    // something else: cancel from the wait box, another try from the error dialog.
    void Link(uint32_t child) { FrameNotify(FrameGetChild(m_dialog, child), 7, 1, nullptr); }
    void Reply(uint32_t result) {
        // The four bytes of the result are the least that ValidationOnReply accepts.
        FrameMsgApp app = {0, GC_EVENT_VALIDATION, sizeof(result), &result};
        IFrameSend(IFrameGet(m_dialog), FRAME_MSG_APP, &app, nullptr);
    }
    GcLoginResult m_record = {};
    ActLoginResult m_login = {};
    uint32_t m_parent = 0;
    uint32_t m_dialog = 0;
};

TEST_F(ActValidationTest, TheLinksChangeSkipAndCancel) {
    Link(1);
    Link(3);
    // The cancel button's click is a 6, which the dialog passes on as notification 7.
    FrameNotify(FrameGetChild(m_dialog, 4), 6, 0, nullptr);
    EXPECT_EQ(s_validationEvents, (std::vector<std::string>{"notify 6", "notify 8", "notify 7"}));
}

// The resend waits behind the wait box, whose button cancels it; cancelled, the dialog is usable
// again; refused, the error dialog offers another try; sent, the login screen hears of it.
TEST_F(ActValidationTest, TheMailIsSentAgainBehindTheWaitBox) {
    Link(2);
    EXPECT_FALSE(FrameIsEnabled(m_dialog));
    uint32_t wait = FrameGetChild(m_dialog, 6);
    ASSERT_TRUE(wait);
    // This records the cancel and nothing more, since the recorder sends no answer. The reply that
    // removes the wait box has to be given by hand on the next line.
    FrameNotify(wait, 7, 0, nullptr);
    Reply(GC_ERROR_CANCELLED);
    EXPECT_TRUE(FrameIsEnabled(m_dialog));
    EXPECT_FALSE(FrameGetChild(m_dialog, 6));
    Link(2);
    Reply(25);
    uint32_t error = FrameGetChild(m_dialog, 5);
    ASSERT_TRUE(error);
    // The box tells the server's result.
    uint32_t expected = UiErrorDialogCreateForCode(0, 99, 25);
    EXPECT_EQ(UiTestMsgDialogText(error), UiTestMsgDialogText(expected));
    EXPECT_FALSE(UiTestMsgDialogText(error).empty());
    FrameDestroy(expected);
    // The retry of the error dialog starts a new request, the third resend in the list below, and
    // brings back the wait box.
    FrameNotify(error, 7, 0, nullptr);
    EXPECT_TRUE(FrameGetChild(m_dialog, 6));
    Reply(GC_ERROR_NONE);
    // The refused reply adds nothing to the list, because the error dialog is the dialog's own
    // business.
    EXPECT_EQ(s_validationEvents, (std::vector<std::string>{"resend", "cancel 4", "resend", "resend", "notify 9"}));
}

}  // namespace

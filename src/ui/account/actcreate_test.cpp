/*
 * Drives the account creation wizard as a player and a server would: it types into the fields,
 * clicks the button, feeds in replies and looks at the frames that result. The fixture builds a
 * parent frame with the wizard inside, swaps the account request for a recorder and restores it
 * afterwards. Recorders are plain functions, so what they hear lands in file-wide vectors; SetUp
 * clears the notes and requests, and the one test that reads s_createHeard clears it itself.
 * Children are addressed by bare numbers, which must keep in step with the wizard's and the e-mail
 * page's child codes.
 */
#include "ui/account/actwizard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/net/gamelib/gc.h"
#include "engine/text/text.h"
#include "ui/uiclick_test.h"
#include "ui/uierror.h"
#include "ui/uimsgdialog_test.h"

namespace {

TEST(ActCreate, FieldChecksNeedAFullAddressAndALongEnoughMatchingPassword) {
    // A bad first entry also faults its repeat, even when the two match: "123456" typed twice
    // gives both password faults. The two passwords that differ only in the case of the S fault
    // the repeat alone, and four empty fields set all four bits.
    const struct {
        const wchar_t* address;
        const wchar_t* addressVerify;
        const wchar_t* password;
        const wchar_t* passwordVerify;
        uint32_t faults;
    } cases[] = {
        {L"new@example.org", L"new@example.org", L"1234567", L"1234567", 0},
        {L"new@example.org", L"new@example.org", L"123456", L"123456",
         ACT_EMAIL_FAULT_PASSWORD | ACT_EMAIL_FAULT_PASSWORD_VERIFY},
        {L"new@example", L"new@example", L"1234567", L"1234567",
         ACT_EMAIL_FAULT_ADDRESS | ACT_EMAIL_FAULT_ADDRESS_VERIFY},
        {L"new@example.org", L"new@example.com", L"1234567", L"1234567", ACT_EMAIL_FAULT_ADDRESS_VERIFY},
        {L"new@example.org", L"new@example.org", L"Secret7", L"secret7", ACT_EMAIL_FAULT_PASSWORD_VERIFY},
        {L"", L"", L"", L"", 0xF},
    };
    // On failure only the lengths are printed, which is enough to tell most rows apart.
    for (const auto& c : cases)
        EXPECT_EQ(ActEmailCheck(c.address, c.addressVerify, c.password, c.passwordVerify), c.faults)
            << std::wstring(c.address).size() << " " << std::wstring(c.password).size();
}

std::vector<uint32_t> s_createNotes;
std::vector<std::wstring> s_createRequests;
std::vector<uint32_t> s_createHeard;

// Joins both values with a space, so one string comparison checks address and password together.
void RecordCreate(const wchar_t* address, const wchar_t* password) {
    s_createRequests.push_back(std::wstring(address) + L" " + password);
}

// A class over the wizard that hears what reaches it.
uint32_t CreateListenProc(const FrameMsgHdr* hdr, void* data, void* result) {
    s_createHeard.push_back(hdr->msgId);
    return FrameDefProc(hdr, data, result);
}

// Notices numbered 6 and up are recorded and stopped here; lower ones take the default path. The
// tests can so tell whether the wizard reported its closing to its parent.
uint32_t CreateParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY && static_cast<const FrameNotifyRecord*>(data)->notifyId >= 6) {
        s_createNotes.push_back(static_cast<const FrameNotifyRecord*>(data)->notifyId);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

// Returns the text in coded form, to be compared with TextEncode's result rather than with
// readable words. An empty array gives an empty string without its pointer being read.
std::wstring CreateCodedText(uint32_t frame) {
    TArray<wchar_t> text;
    CtlTextGetCodedText(frame, &text);
    return text.Count() ? std::wstring(text.Ptr()) : std::wstring();
}

class ActCreateTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_createNotes.clear();
        s_createRequests.clear();
        ActCreateTestSetRequest(RecordCreate);
        m_parent = FrameCreate(0, 0, 0, CreateParentProc, nullptr, nullptr);
        int32_t territory = 2;
        // The wizard is child 1 of the parent, which hears its notices.
        m_wizard = FrameCreate(m_parent, 0, 1, ActCreateProc, &territory, nullptr);
    }
    // Destroying the parent takes the wizard with it. The real request is put back so that the
    // recorder does not leak into other tests.
    void TearDown() override {
        FrameDestroy(m_parent);
        ActCreateTestSetRequest(nullptr);
    }

    uint32_t Page() { return FrameGetChild(m_wizard, 4); }
    uint32_t CreateButton() { return FrameGetChild(m_wizard, 7); }
    // Sends one character message at a time, as a keyboard would, so the page checks its fields as
    // the text grows. Text is added to what the field already holds.
    void Type(uint32_t code, const std::wstring& text) {
        for (wchar_t c : text) {
            FrameMsgKey key = {uint32_t(c), 0, 0};
            IFrameSend(IFrameGet(FrameGetChild(Page(), code)), FRAME_MSG_CHAR, &key, nullptr);
        }
    }
    // The fields keep their text for another try.
    void FillValid() {
        if (CtlEditGetTextLength(FrameGetChild(Page(), 4)))
            return;
        Type(4, L"new@example.org");
        Type(6, L"new@example.org");
        Type(8, L"s3cret!");
        Type(10, L"s3cret!");
    }
    // The message points at the local error value, which works because the wizard handles it
    // before IFrameSend returns.
    void Reply(uint32_t error) {
        FrameMsgApp app = {0, GC_EVENT_ACCOUNT_CREATED, sizeof(error), &error};
        IFrameSend(IFrameGet(m_wizard), FRAME_MSG_APP, &app, nullptr);
    }
    void RequestAccount() {
        FillValid();
        // ASSERT_TRUE leaves only this helper when it fails; the calling test still runs on.
        ASSERT_TRUE(FrameIsEnabled(CreateButton()));
        // Without the form's placement the pages lie on each other: the button goes aside.
        FrameSetRect(CreateButton(), Vec2{300, 300}, Vec2{80, 20});
        UiTestClickFrame(CreateButton());
    }

    uint32_t m_parent = 0;
    uint32_t m_wizard = 0;
};

TEST_F(ActCreateTest, TheCreateButtonFollowsTheFieldChecks) {
    ASSERT_TRUE(Page());
    // Child 13 is the top bar, and 76 is the title used while the e-mail page is current.
    EXPECT_EQ(CreateCodedText(FrameGetChild(m_wizard, 13)), std::wstring(TextEncode(76)));
    EXPECT_FALSE(FrameIsEnabled(CreateButton()));
    Type(4, L"new@example");
    Type(6, L"new@example");
    Type(8, L"s3cret!");
    Type(10, L"s3cret!");
    EXPECT_FALSE(FrameIsEnabled(CreateButton()));  // no dot after the '@'
    Type(4, L".org");
    EXPECT_FALSE(FrameIsEnabled(CreateButton()));  // the second address differs now
    Type(6, L".org");
    EXPECT_TRUE(FrameIsEnabled(CreateButton()));
    // The repeat is now "s3cret!x" against "s3cret!", so the button must go off again.
    Type(10, L"x");
    EXPECT_FALSE(FrameIsEnabled(CreateButton()));
}

// Each hint must lead to the edit of the same field: hint 19 to the password in 8, hint 17 to the
// address in 4. Notice 6 stands in for the click.
TEST_F(ActCreateTest, AHintClickFocusesItsField) {
    FrameNotify(FrameGetChild(Page(), 19), 6, 0, nullptr);
    EXPECT_EQ(FrameGetFocus(), FrameGetChild(Page(), 8));
    FrameNotify(FrameGetChild(Page(), 17), 6, 0, nullptr);
    EXPECT_EQ(FrameGetFocus(), FrameGetChild(Page(), 4));
}

// The request goes with what the fields hold, which they keep for another try; the wizard waits
// for the server.
TEST_F(ActCreateTest, ARequestKeepsTheFieldsAndWaits) {
    RequestAccount();
    EXPECT_EQ(s_createRequests, std::vector<std::wstring>{L"new@example.org s3cret!"});
    // Child 15 is the wait dialog.
    EXPECT_TRUE(FrameGetChild(m_wizard, 15));
    EXPECT_FALSE(FrameIsEnabled(Page()));
    for (uint32_t field : {4u, 6u, 8u, 10u})
        EXPECT_EQ(CtlEditGetTextLength(FrameGetChild(Page(), field)), field < 8 ? 15u : 7u) << field;
}

// A refusal shows the server's result; the create button stays usable for another try with the
// same fields.
TEST_F(ActCreateTest, ARefusalShowsTheServersResultAndTheSameRequestGoesAgain) {
    RequestAccount();
    Reply(42);
    // A second dialog for the same code, made outside the wizard, supplies the expected text, so
    // the test does not depend on the wording.
    uint32_t expected = UiErrorDialogCreateForCode(0, 99, 42);
    EXPECT_EQ(UiTestMsgDialogText(FrameGetChild(m_wizard, 17)), UiTestMsgDialogText(expected));
    FrameDestroy(expected);
    // Destroying the dialog directly sends no click, so the pages are still disabled; the
    // cancelled reply that follows enables them.
    FrameDestroy(FrameGetChild(m_wizard, 17));
    Reply(1);
    EXPECT_TRUE(FrameIsEnabled(CreateButton()));
    // FillValid finds the address still there and types nothing, so the second request shows what
    // the fields kept.
    RequestAccount();
    EXPECT_EQ(s_createRequests.size(), 2u);
    EXPECT_EQ(s_createRequests[1], s_createRequests[0]);
}

// The wizard hears of a change of the interface's scale.
TEST_F(ActCreateTest, TheScaleChangeReachesTheWizard) {
    // Drops what earlier messages left behind, so that only the language change below can satisfy
    // the search.
    s_createHeard.clear();
    FramePushClass(m_wizard, CreateListenProc, CLASS_FLAG_DISPATCHABLE);
    FrameSetTextLanguage(TextGetLanguage(), FRAME_LANGUAGE_MESSAGE_ONLY);
    EXPECT_NE(std::find(s_createHeard.begin(), s_createHeard.end(), FRAME_MSG_TEXT_LANGUAGE), s_createHeard.end());
}

TEST_F(ActCreateTest, RepliesEndInTheMessageAnotherTryOrTheErrorDialog) {
    RequestAccount();
    Reply(1);  // cancelled: the pages come back as they were
    EXPECT_FALSE(FrameGetChild(m_wizard, 15));
    EXPECT_TRUE(FrameIsEnabled(Page()));
    EXPECT_TRUE(FrameIsEnabled(CreateButton()));

    RequestAccount();
    Reply(42);
    ASSERT_TRUE(FrameGetChild(m_wizard, 17));
    EXPECT_FALSE(FrameIsEnabled(Page()));
    FrameNotify(FrameGetChild(m_wizard, 17), 6, 0, nullptr);
    EXPECT_FALSE(FrameGetChild(m_wizard, 17));
    EXPECT_TRUE(FrameIsEnabled(Page()));
    // An error must not close the wizard, so the parent has heard nothing up to here.
    EXPECT_TRUE(s_createNotes.empty());

    RequestAccount();
    Reply(0);
    ASSERT_TRUE(FrameGetChild(m_wizard, 18));
    FrameNotify(FrameGetChild(m_wizard, 18), 6, 0, nullptr);
    EXPECT_EQ(s_createNotes, std::vector<uint32_t>{ACT_WIZARD_NOTIFY_CLOSED});
}

TEST_F(ActCreateTest, AShortReplyIsIgnored) {
    RequestAccount();
    // The data pointer is null, so the wizard has to reject the 2 bytes by their count before it
    // reads them.
    FrameMsgApp app = {0, GC_EVENT_ACCOUNT_CREATED, 2, nullptr};
    IFrameSend(IFrameGet(m_wizard), FRAME_MSG_APP, &app, nullptr);
    EXPECT_TRUE(FrameGetChild(m_wizard, 15));
}

}  // namespace

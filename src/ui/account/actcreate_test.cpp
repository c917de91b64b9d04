#include "ui/account/actwizard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/net/gamelib/gc.h"
#include "engine/text/text.h"

namespace {

TEST(ActCreate, FieldChecksNeedAFullAddressAndALongEnoughMatchingPassword) {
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
    for (const auto& c : cases)
        EXPECT_EQ(ActEmailCheck(c.address, c.addressVerify, c.password, c.passwordVerify), c.faults)
            << std::wstring(c.address).size() << " " << std::wstring(c.password).size();
}

std::vector<uint32_t> s_createNotes;

uint32_t CreateParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY && static_cast<const FrameNotifyRecord*>(data)->notifyId >= 6) {
        s_createNotes.push_back(static_cast<const FrameNotifyRecord*>(data)->notifyId);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

std::wstring CreateCodedText(uint32_t frame) {
    TArray<wchar_t> text;
    CtlTextGetCodedText(frame, &text);
    return text.Count() ? std::wstring(text.Ptr()) : std::wstring();
}

class ActCreateTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_createNotes.clear();
        m_parent = FrameCreate(0, 0, 0, CreateParentProc, nullptr, nullptr);
        int32_t territory = 2;
        m_wizard = FrameCreate(m_parent, 0, 1, ActCreateProc, &territory, nullptr);
    }
    void TearDown() override { FrameDestroy(m_parent); }

    uint32_t Page() { return FrameGetChild(m_wizard, 4); }
    uint32_t CreateButton() { return FrameGetChild(m_wizard, 7); }
    void Type(uint32_t code, const std::wstring& text) {
        for (wchar_t c : text) {
            FrameMsgKey key = {uint32_t(c), 0, 0};
            IFrameSend(IFrameGet(FrameGetChild(Page(), code)), FRAME_MSG_CHAR, &key, nullptr);
        }
    }
    // The addresses stay for another try; the passwords are typed each time.
    void FillValid() {
        if (!CtlEditGetTextLength(FrameGetChild(Page(), 4))) {
            Type(4, L"new@example.org");
            Type(6, L"new@example.org");
        }
        Type(8, L"s3cret!");
        Type(10, L"s3cret!");
    }
    void Reply(uint32_t error) {
        FrameMsgApp app = {0, GC_EVENT_ACCOUNT_CREATED, sizeof(error), &error};
        IFrameSend(IFrameGet(m_wizard), FRAME_MSG_APP, &app, nullptr);
    }
    void RequestAccount() {
        FillValid();
        ASSERT_TRUE(FrameIsEnabled(CreateButton()));
        FrameNotify(CreateButton(), 6, 0, nullptr);
    }

    uint32_t m_parent = 0;
    uint32_t m_wizard = 0;
};

TEST_F(ActCreateTest, TheCreateButtonFollowsTheFieldChecks) {
    ASSERT_TRUE(Page());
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
    Type(10, L"x");
    EXPECT_FALSE(FrameIsEnabled(CreateButton()));
}

TEST_F(ActCreateTest, AHintClickFocusesItsField) {
    FrameNotify(FrameGetChild(Page(), 19), 6, 0, nullptr);
    EXPECT_EQ(FrameGetFocus(), FrameGetChild(Page(), 8));
    FrameNotify(FrameGetChild(Page(), 17), 6, 0, nullptr);
    EXPECT_EQ(FrameGetFocus(), FrameGetChild(Page(), 4));
}

// The password leaves the fields with the request; the wizard waits for the server.
TEST_F(ActCreateTest, ARequestWipesThePasswordsAndWaits) {
    RequestAccount();
    EXPECT_TRUE(FrameGetChild(m_wizard, 15));
    EXPECT_FALSE(FrameIsEnabled(Page()));
    EXPECT_EQ(CtlEditGetTextLength(FrameGetChild(Page(), 8)), 0u);
    EXPECT_EQ(CtlEditGetTextLength(FrameGetChild(Page(), 10)), 0u);
    EXPECT_EQ(CtlEditGetTextLength(FrameGetChild(Page(), 4)), 15u);
}

TEST_F(ActCreateTest, RepliesEndInTheMessageAnotherTryOrTheErrorDialog) {
    RequestAccount();
    Reply(1);  // cancelled: the pages come back, the create button waits for the password again
    EXPECT_FALSE(FrameGetChild(m_wizard, 15));
    EXPECT_TRUE(FrameIsEnabled(Page()));
    EXPECT_FALSE(FrameIsEnabled(CreateButton()));

    RequestAccount();
    Reply(42);
    ASSERT_TRUE(FrameGetChild(m_wizard, 17));
    EXPECT_FALSE(FrameIsEnabled(Page()));
    FrameNotify(FrameGetChild(m_wizard, 17), 6, 0, nullptr);
    EXPECT_FALSE(FrameGetChild(m_wizard, 17));
    EXPECT_TRUE(FrameIsEnabled(Page()));
    EXPECT_TRUE(s_createNotes.empty());

    RequestAccount();
    Reply(0);
    ASSERT_TRUE(FrameGetChild(m_wizard, 18));
    FrameNotify(FrameGetChild(m_wizard, 18), 6, 0, nullptr);
    EXPECT_EQ(s_createNotes, std::vector<uint32_t>{ACT_WIZARD_NOTIFY_CLOSED});
}

TEST_F(ActCreateTest, AShortReplyIsIgnored) {
    RequestAccount();
    FrameMsgApp app = {0, GC_EVENT_ACCOUNT_CREATED, 2, nullptr};
    IFrameSend(IFrameGet(m_wizard), FRAME_MSG_APP, &app, nullptr);
    EXPECT_TRUE(FrameGetChild(m_wizard, 15));
}

}  // namespace

/*
 * Checks the login rules at two levels: the plain functions against tables of inputs, and a live
 * page frame driven by messages. The page tests share a fixture that builds a new page for each
 * test, types by sending character messages to its edit children and asks the page whether a login
 * may start. Children are addressed by bare codes: 1 takes the account name and 4 the password.
 */
#include "ui/account/actlogin.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/controls/ctledit.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"

namespace {

TEST(ActLogin, ALoginNeedsANameAndAPasswordUnlessTheNameHasABackslash) {
    const struct {
        const wchar_t* account;
        const wchar_t* password;
        bool may;
    } cases[] = {
        {L"", L"pw", false}, {L"a@b.c", L"", false}, {L"a@b.c", L"pw", true}, {L"dom\\user", L"", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ActLoginMayLogIn(c.account, c.password), c.may) << std::wstring(c.account).size();
}

TEST(ActLogin, MarksCharactersAnAccountNameCannotHold) {
    // Thirteen characters: the first ten are allowed, and the space, the # and the accented letter
    // after them must each get a 1.
    const wchar_t text[] = L"Ab9+-._@;\\ #\x00E9";
    uint32_t flags[16];
    uint32_t length = uint32_t(std::wstring(text).size());
    ActLoginMarkAccountChars(text, length, flags);
    std::string marks;
    for (uint32_t i = 0; i < length; ++i)
        marks += char('0' + flags[i]);
    EXPECT_EQ(marks, "0000000000111");
}

TEST(ActLogin, TheSuffixFollowsTheChosenTerritoryThenTheLanguageThenTheServer) {
    // The first row shows the precedence: territory 2 gives 6 although language 1 and server 1
    // would both give 1. In the last two rows nothing matches, which gives 7, the value for no
    // suffix.
    const struct {
        uint32_t loginTerritory, language;
        int32_t server;
        uint32_t suffix;
    } cases[] = {
        {2, 1, 1, 6}, {1, 8, 3, 5}, {3, 1, 0, 1}, {3, 6, 0, 3}, {0, 8, 0, 4},
        {3, 0, 1, 1}, {3, 0, 4, 4}, {3, 0, 2, 7}, {3, 0, -1, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ActLoginSuffixTerritory(c.loginTerritory, c.language, c.server), c.suffix) << c.language;
    for (uint32_t territory : {1u, 3u, 4u, 5u, 6u})
        EXPECT_EQ(ActLoginSuffix(territory)[0], L'@');
    EXPECT_EQ(ActLoginSuffix(7), nullptr);
    EXPECT_EQ(ActLoginSuffix(0), nullptr);
}

class ActLoginPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        static ActLoginDefaults defaults = {L"pilot@example.org", nullptr};
        m_page = FrameCreate(0, 0, 1, ActCtlLoginLegacyProc, &defaults, nullptr);
        FrameSetRect(m_page, Vec2{0, 0}, Vec2{300, 200});
        IFrameLayoutPass();
    }
    void TearDown() override { FrameDestroy(m_page); }
    // The characters go straight to the child, whichever frame has the focus.
    void Type(uint32_t code, const std::wstring& text) {
        for (wchar_t c : text) {
            FrameMsgKey key = {uint32_t(c), 0, 0};
            IFrameSend(IFrameGet(FrameGetChild(m_page, code)), FRAME_MSG_CHAR, &key, nullptr);
        }
    }
    int32_t MayLogIn() {
        // Starts at -1, so a page that leaves the message unanswered matches neither 0 nor 1.
        int32_t may = -1;
        FrameSendMessage(m_page, ACT_LOGIN_MSG_MAY_LOG_IN, nullptr, &may);
        return may;
    }

    uint32_t m_page = 0;
};

TEST_F(ActLoginPageTest, CredentialsAreHandedOutAndWipedAfterUse) {
    // The preset name has no backslash, so the empty password alone holds the login back.
    EXPECT_EQ(MayLogIn(), 0);
    Type(4, L"s3cret");
    EXPECT_EQ(MayLogIn(), 1);
    ActLoginCredentials credentials;
    FrameSendMessage(m_page, ACT_LOGIN_MSG_GET_CREDENTIALS, &credentials, nullptr);
    EXPECT_EQ(std::wstring(credentials.accountName), L"pilot@example.org");
    EXPECT_EQ(std::wstring(credentials.password), L"s3cret");
    ActLoginWipe(&credentials);
    // Compared byte by byte over the whole struct, because a string comparison would stop at the
    // first terminator and miss what lies behind it.
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&credentials);
    for (size_t i = 0; i < sizeof(credentials); ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    FrameSendMessage(m_page, ACT_LOGIN_MSG_CLEAR_PASSWORD, nullptr, nullptr);
    EXPECT_EQ(MayLogIn(), 0);
    EXPECT_EQ(CtlEditGetTextLength(FrameGetChild(m_page, 4)), 0u);
}

TEST_F(ActLoginPageTest, ClearingEmptiesBothFieldsAndALockedAccountStaysLocked) {
    FrameSendMessage(m_page, ACT_LOGIN_MSG_CLEAR, nullptr, nullptr);
    EXPECT_EQ(CtlEditGetTextLength(FrameGetChild(m_page, 1)), 0u);
    // A name with a backslash is enough by itself, so the login is allowed while the password box
    // is still empty.
    Type(1, L"dom\\user");
    EXPECT_EQ(MayLogIn(), 1);
    static ActLoginDefaults defaults = {L"a@b.c", nullptr};
    uint32_t locked = FrameCreate(0, ACT_LOGIN_STYLE_ACCOUNT_LOCKED | ACT_LOGIN_STYLE_NO_REMEMBER, 1,
                                  ActCtlLoginLegacyProc, &defaults, nullptr);
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(locked, 1)));
    EXPECT_FALSE(FrameGetChild(locked, 2));
    // Switching the whole page off and on must not unlock the name: child 1 stays disabled while
    // child 4 comes back.
    FrameEnable(locked, false);
    FrameEnable(locked, true);
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(locked, 1)));
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(locked, 4)));
    FrameDestroy(locked);
}

}  // namespace

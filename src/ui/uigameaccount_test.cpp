/*
 * Drives a real Game frame with the notifications its children would send, then checks which
 * wizard child exists, whether the login page shows and which state the interface reports. Each
 * test gets a fresh frame from the fixture and looks its children up by code. Opened addresses are
 * gathered by a listening frame into one vector shared by the file.
 */
#include "ui/uigame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/url.h"
#include "client/mission/missioncli.h"
#include "engine/net/gamelib/gcint.h"
#include "ui/account/actwizard.h"
#include "ui/uiapi.h"
#include "ui/uipregame.h"

namespace {

std::vector<std::string> s_urlsOpened;

// Copies the text, so the test can compare it once the message is over.
uint32_t UrlListenProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_OPEN_URL)
        s_urlsOpened.push_back(static_cast<const char*>(data));
    return FrameDefProc(hdr, data, result);
}

class UiGameAccountTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Emptied first, so one character is known whichever test ran before.
        GcCharactersClear();
        GcCharacterAdd(L"Aster Vale")->summaryBytes = 8;
        m_game = FrameCreate(0, 0, 2, UiGameProc, nullptr, L"Game");
    }
    void TearDown() override { FrameDestroy(m_game); }

    uint32_t Child(uint32_t code) { return FrameGetChild(m_game, code); }
    uint32_t LoginPage() { return FrameGetChild(Child(UI_GAME_CHILD_PREGAME), UI_PREGAME_CHILD_LOGIN); }
    // Sent as the pre-game child, so the request takes that child's branch in
    // UiGameOnAccountNotify.
    void PregameAsks(uint32_t notifyId, uintptr_t value = 0) {
        FrameNotify(Child(UI_GAME_CHILD_PREGAME), notifyId, value, nullptr);
    }

    uint32_t m_game = 0;
};

// The creation wizard lies over the login page, which comes back when it closes; the state is the
// login page's all along.
TEST_F(UiGameAccountTest, TheCreationWizardCoversTheLoginPage) {
    int32_t territory = 0;
    PregameAsks(UI_PREGAME_NOTIFY_CREATE_ACCOUNT, reinterpret_cast<uintptr_t>(&territory));
    uint32_t wizard = Child(UI_GAME_CHILD_ACCOUNT_CREATE);
    ASSERT_TRUE(wizard);
    EXPECT_FALSE(FrameIsShown(LoginPage()));
    EXPECT_EQ(UiGetState(), UI_STATE_LOGIN);
    // MayOpen finds the first wizard and drops this request before anything is created.
    PregameAsks(UI_PREGAME_NOTIFY_CREATE_ACCOUNT, reinterpret_cast<uintptr_t>(&territory));
    EXPECT_EQ(Child(UI_GAME_CHILD_ACCOUNT_CREATE), wizard);  // one at a time
    FrameNotify(wizard, ACT_WIZARD_NOTIFY_CLOSED, 0, nullptr);
    EXPECT_TRUE(FrameIsShown(LoginPage()));
}

TEST_F(UiGameAccountTest, TheEditWizardIsAStateOfItsOwn) {
    const struct {
        uint32_t notifyId;
        bool passwordReset;
    } cases[] = {{UI_PREGAME_NOTIFY_EDIT_ACCOUNT, false}, {UI_PREGAME_NOTIFY_LOGIN_ACCOUNT_EDIT, true}};
    for (const auto& c : cases) {
        PregameAsks(c.notifyId);
        uint32_t wizard = Child(UI_GAME_CHILD_ACCOUNT_EDIT);
        ASSERT_TRUE(wizard) << c.notifyId;
        EXPECT_EQ(UiGetState(), UI_STATE_ACCOUNT_EDIT);
        EXPECT_EQ(FrameGetChild(wizard, 16) != 0, c.passwordReset);  // the password reset page
        FrameNotify(wizard, ACT_WIZARD_NOTIFY_CLOSED, 0, nullptr);
        EXPECT_TRUE(FrameIsShown(LoginPage()));
        // The closing notification only brings the page back in UiGameOnAccountNotify. Were the
        // wizard still there, the second request would be dropped, and the old wizard, opened
        // without the reset style, would fail the check.
        FrameDestroy(wizard);
    }
}

// The edit wizard's request for the account's web page opens that page, a request of the
// creation wizard's nothing.
TEST_F(UiGameAccountTest, TheEditWizardOpensTheAccountsWebPage) {
    UrlSetLanguage(0);
    const uint32_t listener = FrameCreate(0, 0, 0, UrlListenProc, nullptr, nullptr);
    FrameSubscribe(listener, UI_MSG_OPEN_URL);
    // The vector outlives a test, so earlier addresses must go.
    s_urlsOpened.clear();
    int32_t territory = 0;
    PregameAsks(UI_PREGAME_NOTIFY_CREATE_ACCOUNT, reinterpret_cast<uintptr_t>(&territory));
    // The same number that the edit wizard uses for its web page; the child code must tell them
    // apart.
    FrameNotify(Child(UI_GAME_CHILD_ACCOUNT_CREATE), 7, 0, nullptr);
    EXPECT_TRUE(s_urlsOpened.empty());
    FrameDestroy(Child(UI_GAME_CHILD_ACCOUNT_CREATE));
    PregameAsks(UI_PREGAME_NOTIFY_EDIT_ACCOUNT);
    FrameNotify(Child(UI_GAME_CHILD_ACCOUNT_EDIT), 7, 0, nullptr);
    char expected[256];
    UrlGet(48, sizeof(expected), expected);
    // Comparing the whole vector also proves that just one address was opened.
    EXPECT_EQ(s_urlsOpened, std::vector<std::string>{expected});
    FrameDestroy(listener);
}

TEST_F(UiGameAccountTest, AnAccountTravelErrorOpensTheEditWizard) {
    // This error arrives by broadcast rather than from the pre-game child, and must leave both a
    // wizard and a message.
    MissionTravelError error = {106, {}, 0};
    FrameBroadcast(UI_MSG_MISSION_TRAVEL_ERROR, &error, 0);
    EXPECT_TRUE(Child(UI_GAME_CHILD_ACCOUNT_EDIT));
    EXPECT_TRUE(Child(UI_GAME_CHILD_MESSAGE));
}

}  // namespace

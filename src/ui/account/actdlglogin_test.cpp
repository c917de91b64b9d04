/*
 * Runs the login dialog inside a live frame tree and checks its effect on its children, its
 * parent, the preferences and the friend list. The fixture builds a parent and a dialog for each
 * test, then feeds the dialog characters, child notifications and login replies as frame messages,
 * with Reply playing the server's part. LoginParentProc collects what the dialog reports in
 * file-level variables. Those outlive a test: SetUp empties the notification list, while the log
 * and URL tests clear their own recordings before use. The territory rules are also checked
 * directly, as plain functions.
 */
#include "ui/account/actlogin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/os/win32/ospath.h"
#include "base/rtl/url.h"
#include "client/friend/friendcli.h"
#include "client/pref/pref.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctledit.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/lang/lang.h"
#include "engine/text/text.h"
#include "testkit/child.h"
#include "ui/uiapi.h"
#include "ui/uiclick_test.h"
#include "ui/uictlurl.h"

namespace {

std::vector<uint32_t> s_dialogNotes;
// Filled when notification 6 arrives and not reset by SetUp, so it means something only once a 6
// has been seen in s_dialogNotes.
ActLoginResult s_signedIn;

uint32_t LoginParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The message id is tested first because data is a FrameNotifyRecord only for
    // FRAME_MSG_NOTIFY. Notifications below 6 go on to the default handling and are not recorded.
    if (hdr->msgId == FRAME_MSG_NOTIFY && static_cast<const FrameNotifyRecord*>(data)->notifyId >= 6) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        s_dialogNotes.push_back(note.notifyId);
        // Notification 6 carries the address of an ActLoginResult in its value. The copy is
        // shallow: its record member is still a pointer.
        if (note.notifyId == 6)
            s_signedIn = *reinterpret_cast<const ActLoginResult*>(note.value);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

class ActDlgLoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_dialogNotes.clear();
        m_parent = FrameCreate(0, 0, 0, LoginParentProc, nullptr, nullptr);
        // Here 11 is the dialog's own code under m_parent. The child 11 that the tests look up is
        // a different frame, under m_dialog.
        m_dialog = FrameCreate(m_parent, 0, 11, ActDlgLoginProc, nullptr, nullptr);
    }
    void TearDown() override { FrameDestroy(m_parent); }
    // Looked up again on each call instead of being kept. The page's children used here are 1, the
    // account name field, and 4, the password field.
    uint32_t Page() { return FrameGetChild(FrameGetChild(m_dialog, 1), 0); }
    // Sends one character message per wchar_t straight to the field's frame, so the focus need not
    // be on it.
    void Type(uint32_t code, const std::wstring& text) {
        for (wchar_t c : text) {
            FrameMsgKey key = {uint32_t(c), 0, 0};
            IFrameSend(IFrameGet(FrameGetChild(Page(), code)), FRAME_MSG_CHAR, &key, nullptr);
        }
    }
    // The byte count is passed apart from the record, so a test can announce a short reply while
    // the full record is still behind the pointer: Reply(0, 12) claims 12 bytes.
    void Reply(uint32_t error, uint32_t bytes = sizeof(GcLoginResult)) {
        GcLoginResult record = {};
        record.error = error;
        std::wcscpy(record.accountName, L"pilot@example.org");
        FrameMsgApp app = {0, GC_EVENT_LOGIN, bytes, &record};
        IFrameSend(IFrameGet(m_dialog), FRAME_MSG_APP, &app, nullptr);
    }
    // Raises the log-in button's notification directly, without a mouse click or any regard for
    // where the button lies.
    void LogIn() { FrameNotify(FrameGetChild(m_dialog, 2), 6, 0, nullptr); }

    uint32_t m_parent = 0;
    uint32_t m_dialog = 0;
};

// The name has no @, so the dialog must show its message, child 12, and must not create child 11,
// which appears when a sign-in is under way. Closing the message enables the dialog again, with
// the password field emptied.
TEST_F(ActDlgLoginTest, AMalformedAccountNameNeverReachesTheServer) {
    Type(1, L"no-at-sign");
    Type(4, L"pw");
    LogIn();
    // An ASSERT, because the lines below read the position of this very frame.
    ASSERT_TRUE(FrameGetChild(m_dialog, 12));
    EXPECT_FALSE(FrameGetChild(m_dialog, 11));
    EXPECT_FALSE(FrameIsEnabled(m_dialog));
    // The message about the name is given a size of its own, 500 by 500.
    FramePosition position = {};
    FrameGetPosition(FrameGetChild(m_dialog, 12), &position);
    // Resolved against a 1000 by 1000 area, a box that merely filled its parent would come out as
    // 1000, so 500 proves a size of its own.
    const MathRect anchored = IFrameAnchoredRect(position, Vec2{1000, 1000});
    EXPECT_EQ(anchored.x2 - anchored.x1, 500.0f);
    EXPECT_EQ(anchored.y2 - anchored.y1, 500.0f);
    FrameNotify(FrameGetChild(m_dialog, 12), 6, 0, nullptr);
    EXPECT_FALSE(FrameGetChild(m_dialog, 12));
    EXPECT_TRUE(FrameIsEnabled(m_dialog));
    EXPECT_EQ(CtlEditGetTextLength(FrameGetChild(Page(), 4)), 0u);
}

// The password is gone from its field once the request is made; the answer signs in.
TEST_F(ActDlgLoginTest, ASignInWipesThePasswordAndReportsTheRecord) {
    // With flag 45 on, string preference 0 must hold the account name after the sign-in.
    // Preferences are not part of the fixture, so the flag is put back at the end.
    PrefSetFlag(45, 1);
    Type(1, L"pilot@example.org");
    Type(4, L"s3cret");
    LogIn();
    EXPECT_EQ(CtlEditGetTextLength(FrameGetChild(Page(), 4)), 0u);
    Reply(0, 12);  // a short record is ignored
    EXPECT_TRUE(s_dialogNotes.empty());
    Reply(0);
    // Comparing the whole list also proves that 6 was reported exactly once. It must hold before
    // s_signedIn is read, since that is filled by notification 6.
    ASSERT_EQ(s_dialogNotes, std::vector<uint32_t>{6});
    EXPECT_EQ(std::wstring(s_signedIn.record->accountName), L"pilot@example.org");
    EXPECT_EQ(std::wstring(PrefGetString(0)), L"pilot@example.org");
    PrefSetFlag(45, 0);
}

// A sign-in starts from an empty friend list: the last account's friends are gone.
TEST_F(ActDlgLoginTest, ASignInClearsTheFriendList) {
    // The friend must really be there first, or the zero count at the end would prove nothing.
    ASSERT_TRUE(FriendCliAdd(L"Kest Ravel", L"Old Friend", FRIEND_CATEGORY_LOCAL_FIRST));
    Type(1, L"pilot@example.org");
    Type(4, L"s3cret");
    // Without the form's placement the children lie on each other: the log-in button goes aside.
    FrameSetRect(FrameGetChild(m_dialog, 2), Vec2{300, 300}, Vec2{80, 20});
    // Unlike LogIn, this goes through a simulated click on the button's frame.
    UiTestClickFrame(FrameGetChild(m_dialog, 2));
    EXPECT_TRUE(FrameGetChild(m_dialog, 11));
    EXPECT_EQ(FriendCliGetCategoryCount(FRIEND_CATEGORY_LOCAL_FIRST), 0u);
    EXPECT_FALSE(FriendCliFindByName(L"Old Friend"));
}

// The dialog is a control: the default control class is its base.
TEST_F(ActDlgLoginTest, TheDialogIsAControl) {
    EXPECT_TRUE(FrameHasClass(m_dialog, CtlDefProc));
}

// Two failures with different outcomes: error 1 leaves no message behind, while 3039 brings up
// child 10. In both cases the dialog ends up enabled and the parent hears nothing, so a failed
// login must not raise a notification of 6 or above.
TEST_F(ActDlgLoginTest, FailuresReenableTheDialog) {
    Type(1, L"pilot@example.org");
    Type(4, L"s3cret");
    LogIn();
    Reply(1);
    EXPECT_TRUE(FrameIsEnabled(m_dialog));
    EXPECT_FALSE(FrameGetChild(m_dialog, 12));
    // Only the password is typed again, since the sign-in emptied that field.
    Type(4, L"again");
    LogIn();
    Reply(3039);
    EXPECT_TRUE(FrameGetChild(m_dialog, 10));
    EXPECT_TRUE(FrameIsEnabled(m_dialog));
    EXPECT_TRUE(s_dialogNotes.empty());
}

}  // namespace

namespace {

// Language 7 always takes row 1; otherwise the server's territory 5 or 6 picks its row, and any
// other (none reported included) the first row.
TEST(ActLoginTerritory, TheRowFollowsLanguageAndServerTerritory) {
    const struct {
        uint32_t language;
        int32_t server;
        uint32_t row, loginTerritory;
    } cases[] = {{7, 6, 1, 1}, {7, -1, 1, 1}, {0, 5, 1, 1}, {0, 6, 2, 2}, {0, 2, 0, 0}, {0, -1, 0, 0}, {3, 7, 0, 0}};
    for (const auto& c : cases) {
        // Starts at a value no case expects, so a call that leaves it unwritten fails the test.
        uint32_t loginTerritory = 99;
        EXPECT_EQ(ActLoginTerritoryRow(c.language, c.server, &loginTerritory), c.row) << c.language << c.server;
        EXPECT_EQ(loginTerritory, c.loginTerritory) << c.language << " " << c.server;
    }
    // The arguments run the other way round from ActLoginTerritoryRow: installed territory first,
    // then language. With territory 2 it is language 7 alone that makes the choice visible.
    EXPECT_TRUE(ActLoginTerritoryShown(5, 0));
    EXPECT_TRUE(ActLoginTerritoryShown(6, 0));
    EXPECT_TRUE(ActLoginTerritoryShown(2, 7));
    EXPECT_FALSE(ActLoginTerritoryShown(2, 0));
    EXPECT_FALSE(ActLoginTerritoryShown(-1, 0));
}

}  // namespace

namespace {

uint32_t TerritoryRowShown(uint32_t dialog) {
    // 99 is no row of the list, so an unanswered message cannot pass for row 0.
    uint32_t row = 99;
    FrameSendMessage(FrameGetChild(dialog, ACT_DLG_LOGIN_CHILD_TERRITORY), CTL_DROPLIST_MSG_GET_SELECTION, &row,
                     nullptr);
    return row;
}

// Without an installed territory of its own the choice hides, on its first row; language 7 shows
// it on row 1 as soon as the language changes.
TEST_F(ActDlgLoginTest, TheTerritoryChoiceFollowsTheTextLanguage) {
    EXPECT_EQ(TerritoryRowShown(m_dialog), 0u);
    EXPECT_FALSE(FrameIsShown(FrameGetChild(m_dialog, ACT_DLG_LOGIN_CHILD_TERRITORY)));
    // The language is switched just for the one message and put back before the checks, so a
    // failing check cannot leave it changed for later tests. The dialog is not told of the second
    // change and therefore keeps row 1.
    TextSetLanguage(7);
    IFrameSend(IFrameGet(m_dialog), FRAME_MSG_TEXT_LANGUAGE, nullptr, nullptr);
    TextSetLanguage(LANGUAGE_ENGLISH);
    EXPECT_EQ(TerritoryRowShown(m_dialog), 1u);
    EXPECT_TRUE(FrameIsShown(FrameGetChild(m_dialog, ACT_DLG_LOGIN_CHILD_TERRITORY)));
    EXPECT_TRUE(FrameIsShown(FrameGetChild(m_dialog, ACT_DLG_LOGIN_CHILD_TERRITORY_TEXT)));
}

}  // namespace

namespace {

std::wstring s_diagLog;
std::string s_openedUrl;

// Takes the place of the network diagnosis and just keeps the path it was given.
void RecordNetDiag(const wchar_t* logPath) {
    s_diagLog = logPath;
}

uint32_t UrlListenerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_OPEN_URL) {
        // The message carries a narrow string, copied here so that it can be compared after the
        // notification has returned.
        s_openedUrl = static_cast<const char*>(data);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

// The diagnosis writes its log into the user's data folder, made when missing.
TEST_F(ActDlgLoginTest, TheNetworkDiagnosisLogsIntoTheUsersDataFolder) {
    std::wstring folder = TestScratchFolder() + L"user data";
    ActDlgLoginTestSetNetDiag(RecordNetDiag, folder.c_str());
    // Emptied so that a path left from an earlier run cannot satisfy the check.
    s_diagLog.clear();
    FrameNotify(FrameGetChild(m_dialog, 9), 6, 0, nullptr);
    ActDlgLoginTestSetNetDiag(nullptr, nullptr);
    EXPECT_EQ(s_diagLog, folder + L"\\NetworkDiag.log");
    // With PATH_DIR_EXIST_FAILS the call reports a folder that is already there. The test never
    // creates it, so this answer shows that the dialog did.
    EXPECT_EQ(PathCreateDirectory(folder.c_str(), PATH_DIR_EXIST_FAILS), PATH_CREATE_DIR_EXISTS);
}

TEST_F(ActDlgLoginTest, TheSupportLinkOpensItsPage) {
    uint32_t listener = FrameCreate(0, 0, 0, UrlListenerProc, nullptr, nullptr);
    // The dialog broadcasts the address as a message, and the subscription is what brings it to
    // this unrelated top-level frame.
    FrameSubscribe(listener, UI_MSG_OPEN_URL);
    s_openedUrl.clear();
    FrameNotify(FrameGetChild(m_dialog, 8), 6, 0, nullptr);
    FrameDestroy(listener);
    char expected[256];
    UrlGet(UiCtlUrlId(13), sizeof(expected), expected);
    // Pins the step from link 13 to URL 17, so that the comparison below cannot pass with both
    // sides using the same wrong id.
    EXPECT_EQ(UiCtlUrlId(13), 17u);
    EXPECT_EQ(s_openedUrl, expected);
}

// Losing the focus drops a typed password, but not while it is being used; the credentials are
// there to read until then.
TEST_F(ActDlgLoginTest, LosingTheFocusDropsThePassword) {
    Type(1, L"pilot@example.org");
    Type(4, L"s3cret");
    ActLoginCredentials credentials = {};
    FrameSendMessage(m_dialog, ACT_DLG_LOGIN_MSG_GET_CREDENTIALS, &credentials, nullptr);
    EXPECT_EQ(std::wstring(credentials.password), L"s3cret");
    // A plain frame under code 11 stands for a sign-in under way. While it exists, the focus
    // message must leave all six characters of the password alone.
    FrameCreate(m_dialog, 0, 11, FrameDefProc, nullptr, nullptr);
    IFrameSend(IFrameGet(m_dialog), FRAME_MSG_FOCUS, nullptr, nullptr);
    EXPECT_EQ(CtlEditGetTextLength(FrameGetChild(Page(), 4)), 6u);
    FrameDestroy(FrameGetChild(m_dialog, 11));
    IFrameSend(IFrameGet(m_dialog), FRAME_MSG_SHOW, nullptr, nullptr);
    EXPECT_EQ(CtlEditGetTextLength(FrameGetChild(Page(), 4)), 0u);
    EXPECT_EQ(CtlEditGetTextLength(FrameGetChild(Page(), 1)), 17u);
}

}  // namespace

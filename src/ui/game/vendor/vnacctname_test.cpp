// The account name page: which names it lists and marks, when the set button is on, the typed
// confirmation, and the server's answers.
#include "ui/game/vendor/vnacctname.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/time.h"
#include "client/char/cli/chcliapi.h"
#include "client/pref/pref_test.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctlview.h"
#include "engine/net/gamelib/gcint.h"
#include "ui/game/gmitem_test.h"
#include "ui/game/vendor/vnacctnamerow.h"
#include "ui/game/vendor/vnframe.h"

namespace {

class VnAcctNameTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        PrefTestInitializeOnce();
        GcCharactersClear();
        m_window = FrameCreate(0, 0, 0, VnFrameProc, nullptr, nullptr);
    }
    void TearDown() override {
        if (FrameIsValid(m_window))
            FrameDestroy(m_window);
        GcCharactersClear();
        CharCliSetPlayerName(nullptr);
        GmItemWindowTest::TearDown();
    }

    // The page for an account named `account` whose characters are `characters` (a name with a
    // leading '*' has been requested already) while the player plays `player`.
    uint32_t Open(const wchar_t* account, std::vector<std::wstring> characters, const wchar_t* player) {
        if (CharCliGetAccountInfo()) {
            CharCliAcctNameSet(account);
        } else {
            const uint32_t words[6] = {};
            CharCliAcctNameDataCreate(account, words);
        }
        for (const std::wstring& name : characters)
            if (name[0] == L'*')
                GcCharacterAdd(name.c_str() + 1)->requested = 3600;
            else
                GcCharacterAdd(name.c_str());
        CharCliSetPlayerName(player);
        CharCliDialogHead offer = {CHAR_TRANSACTION_ACCT_NAME_SET, 30, 0, 0};
        FrameSendMessage(m_window, VN_FRAME_MSG_ADD_SERVICE, &offer, nullptr);
        return CtlPageGetPageFrame(FrameGetChild(m_window, VN_FRAME_CHILD_PAGES), 0);
    }
    static uint32_t Names(uint32_t page) { return CtlViewGetPageFrame(FrameGetChild(page, VN_ACCT_NAME_CHILD_NAMES)); }
    // The listed names in order, each with "+" when it carries the current-name marker.
    static std::vector<std::wstring> Listed(uint32_t page) {
        std::vector<std::wstring> names;
        uint32_t row = 0, code = 0;
        CtlFrameListGetItemRelative(Names(page), CTL_FRAMELIST_FIRST, 0, &row, &code);
        while (row) {
            TArray<wchar_t> name;
            FrameSendMessage(row, VN_ACCT_NAME_ROW_MSG_GET_NAME, nullptr, &name);
            names.emplace_back(std::wstring(name.Ptr()) +
                               (FrameGetChild(row, VN_ACCT_NAME_ROW_CHILD_CURRENT) ? L"+" : L""));
            CtlFrameListGetItemRelative(Names(page), CTL_FRAMELIST_NEXT, code, &row, &code);
        }
        return names;
    }
    static void Select(uint32_t page, const wchar_t* wanted) {
        uint32_t row = 0, code = 0;
        CtlFrameListGetItemRelative(Names(page), CTL_FRAMELIST_FIRST, 0, &row, &code);
        while (row) {
            TArray<wchar_t> name;
            FrameSendMessage(row, VN_ACCT_NAME_ROW_MSG_GET_NAME, nullptr, &name);
            if (std::wstring(name.Ptr()) == wanted) {
                CtlFrameListSelect(Names(page), code);
                return;
            }
            CtlFrameListGetItemRelative(Names(page), CTL_FRAMELIST_NEXT, code, &row, &code);
        }
        FAIL() << "no row";
    }
    static bool SetEnabled(uint32_t page) { return FrameIsEnabled(FrameGetChild(page, VN_ACCT_NAME_CHILD_SET)); }
    static uint32_t Confirm(uint32_t page) { return FrameGetChild(page, VN_ACCT_NAME_CHILD_CONFIRM); }
    // Types `text` into the open confirmation; answers whether its confirm button is on.
    static bool Type(uint32_t page, const wchar_t* text) {
        const uint32_t edit = FrameGetChild(Confirm(page), VN_ACCT_NAME_CONFIRM_CHILD_EDIT);
        CtlEditSetText(edit, text);
        FrameNotify(edit, CTLEDIT_NOTIFY_CHANGED, 0, nullptr);
        return FrameIsEnabled(FrameGetChild(Confirm(page), VN_ACCT_NAME_CONFIRM_CHILD_OK));
    }
    static void Click(uint32_t frame) { FrameNotify(frame, CTLBTN_NOTIFY_CLICK, 0, nullptr); }
    static void Answer(uint32_t msgId, uint32_t kind, uint32_t result) {
        uint32_t answer[2] = {kind, result};
        FrameBroadcast(msgId, answer, 0);
    }

    uint32_t m_window = 0;
};

}  // namespace

// Characters already requested are left out; the player's own name, without its suffix, is
// listed even when the list lacks it; the account's name carries the marker.
TEST_F(VnAcctNameTest, ListsTheCharactersAndThePlayerSortedWithTheAccountNameMarked) {
    const uint32_t page = Open(L"Anna", {L"ann", L"Anna", L"*Hidden", L"Ann"}, L"Zed (away)");
    EXPECT_EQ(Listed(page), (std::vector<std::wstring>{L"Ann", L"Anna+", L"Zed", L"ann"}));
    // The first row is selected: a name the account does not show yet.
    EXPECT_TRUE(SetEnabled(page));
}

TEST_F(VnAcctNameTest, ThePlayerInTheListIsListedOnce) {
    const uint32_t page = Open(L"", {L"Bo", L"Cy"}, L"Cy");
    EXPECT_EQ(Listed(page), (std::vector<std::wstring>{L"Bo", L"Cy"}));
}

// The account's own name cannot be chosen again; a name that only starts it can.
TEST_F(VnAcctNameTest, TheSetButtonComparesWholeNames) {
    const struct {
        const wchar_t* account;
        const wchar_t* selected;
        bool enabled;
    } cases[] = {
        {L"Anna", L"Anna", false}, {L"Anna", L"Ann", true}, {L"Ann", L"Anna", true},
        {L"Anna", L"anna", true},  {L"", L"Anna", true},
    };
    for (const auto& c : cases) {
        const uint32_t page = Open(c.account, {L"Anna", L"Ann", L"anna"}, L"Anna");
        Select(page, c.selected);
        EXPECT_EQ(SetEnabled(page), c.enabled) << c.account << L" " << c.selected;
        FrameDestroy(m_window);
        GcCharactersClear();
        m_window = FrameCreate(0, 0, 0, VnFrameProc, nullptr, nullptr);
    }
}

// Only the name typed exactly confirms it; cancelling returns to the choice.
TEST_F(VnAcctNameTest, TheConfirmationWantsTheNameTypedExactly) {
    const uint32_t page = Open(L"", {L"Kest Ravel"}, L"Kest Ravel");
    FrameSendMessage(FrameGetChild(page, VN_ACCT_NAME_CHILD_SET), CTLBTN_MSG_PRESS, nullptr, nullptr);
    ASSERT_TRUE(Confirm(page));
    EXPECT_FALSE(SetEnabled(page));
    EXPECT_FALSE(Type(page, L"kest ravel"));
    EXPECT_FALSE(Type(page, L"Kest Rave"));
    EXPECT_TRUE(Type(page, L"Kest Ravel"));
    Click(FrameGetChild(Confirm(page), VN_ACCT_NAME_CONFIRM_CHILD_CANCEL));
    EXPECT_FALSE(Confirm(page));
    EXPECT_TRUE(SetEnabled(page));
}

// A confirmed name is asked for once; a refusal is shown and the player may choose again; the
// server's yes closes the window. Answers of other kinds, or with nothing asked, change nothing.
TEST_F(VnAcctNameTest, AConfirmedNameWaitsForTheServer) {
    const uint32_t page = Open(L"", {L"Kest"}, L"Kest");
    Answer(UI_MSG_VENDOR_TRANSACT_DONE, CHAR_TRANSACTION_ACCT_NAME_SET, 0);
    ASSERT_TRUE(FrameIsValid(m_window));
    FrameSendMessage(FrameGetChild(page, VN_ACCT_NAME_CHILD_SET), CTLBTN_MSG_PRESS, nullptr, nullptr);
    ASSERT_TRUE(Type(page, L"Kest"));
    Click(FrameGetChild(Confirm(page), VN_ACCT_NAME_CONFIRM_CHILD_OK));
    EXPECT_FALSE(Confirm(page));
    EXPECT_FALSE(SetEnabled(page));
    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_BUY, 2);
    EXPECT_FALSE(FrameGetChild(page, VN_ACCT_NAME_CHILD_ERROR));
    Answer(UI_MSG_VENDOR_TRANSACT_FAILED, CHAR_TRANSACTION_ACCT_NAME_SET, 2);
    EXPECT_TRUE(FrameGetChild(page, VN_ACCT_NAME_CHILD_ERROR));
    EXPECT_TRUE(SetEnabled(page));
    FrameSendMessage(FrameGetChild(page, VN_ACCT_NAME_CHILD_SET), CTLBTN_MSG_PRESS, nullptr, nullptr);
    ASSERT_TRUE(Type(page, L"Kest"));
    Click(FrameGetChild(Confirm(page), VN_ACCT_NAME_CONFIRM_CHILD_OK));
    Answer(UI_MSG_VENDOR_TRANSACT_DONE, CHAR_TRANSACTION_ACCT_NAME_SET, 0);
    EXPECT_FALSE(FrameIsValid(m_window));
}

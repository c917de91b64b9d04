/*
 * These tests drive the choose-account dialog as its parent would, with fixed account names in
 * place of the login library. The fixture installs TestAccountList, creates a parent frame and
 * later opens the dialog under it. Each test fills s_gameAccounts before calling Open, then works
 * the child frames through notifications, list selections or mouse messages. What the dialog
 * reports comes back through ChooseParentProc into s_chooseNotes, which SetUp empties for the next
 * test.
 */
#include "ui/account/actdlgchooseacct.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "client/char/cli/chcliapi.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"

namespace {

// TestAccountList hands out this vector's own storage, so it must not be resized while a dialog
// may still be using the names.
std::vector<const wchar_t*> s_gameAccounts;
std::vector<std::pair<uint32_t, std::wstring>> s_chooseNotes;

void TestAccountList(const wchar_t* const** names, uint32_t* count) {
    *names = s_gameAccounts.data();
    *count = uint32_t(s_gameAccounts.size());
}

// Records and swallows notifications from 6 up, and passes lower ones on to the default handling.
uint32_t ChooseParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY && static_cast<const FrameNotifyRecord*>(data)->notifyId >= 6) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        // The name is copied, so the checks do not depend on how long the sender keeps it. A zero
        // value, as cancelling sends, is recorded as an empty string.
        s_chooseNotes.emplace_back(note.notifyId, note.value ? reinterpret_cast<const wchar_t*>(note.value) : L"");
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

class ActChooseAcctTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_chooseNotes.clear();
        ActDlgChooseAcctTestSetAccountList(TestAccountList);
        m_parent = FrameCreate(0, 0, 0, ChooseParentProc, nullptr, nullptr);
    }
    void TearDown() override {
        FrameDestroy(m_parent);
        ActDlgChooseAcctTestSetAccountList(nullptr);
    }
    uint32_t Open() {
        m_dialog = FrameCreate(m_parent, 0, 5, ActDlgChooseAcctProc, nullptr, nullptr);
        return m_dialog;
    }
    uint32_t List() { return FrameGetChild(m_dialog, 1); }
    // The names in list order.
    std::vector<std::wstring> Listed() {
        std::vector<std::wstring> names;
        uint32_t item = 0, code = 0;
        CtlFrameListGetItemRelative(List(), CTL_FRAMELIST_FIRST, 0, &item, &code);
        // An item of 0 marks the end. Each step starts from the code of the item before.
        while (item) {
            TArray<wchar_t> name;
            FrameSendMessage(item, 72, nullptr, &name);
            names.emplace_back(name.Ptr());
            CtlFrameListGetItemRelative(List(), CTL_FRAMELIST_NEXT, code, &item, &code);
        }
        return names;
    }
    uint32_t m_parent = 0;
    uint32_t m_dialog = 0;
};

// Sorted ascending and case-sensitively whatever order the library gives, the first selected;
// logging in sends the selected name once and disables the button.
TEST_F(ActChooseAcctTest, TheSortedFirstAccountIsChosenOnce) {
    s_gameAccounts = {L"zeta", L"Alpha", L"alpha", L"Beta"};
    Open();
    EXPECT_EQ(Listed(), (std::vector<std::wstring>{L"Alpha", L"Beta", L"alpha", L"zeta"}));
    uint32_t login = FrameGetChild(m_dialog, 3);
    ASSERT_TRUE(FrameIsEnabled(login));
    FrameNotify(login, 6, 0, nullptr);
    EXPECT_FALSE(FrameIsEnabled(login));
    // Code 3 is L"Beta", the fourth name given, not the fourth shown. Selecting another account
    // after logging in must not bring the button back.
    CtlFrameListSelect(List(), 3);
    EXPECT_FALSE(FrameIsEnabled(login));
    FrameNotify(FrameGetChild(m_dialog, 2), 6, 0, nullptr);
    EXPECT_EQ(s_chooseNotes, (std::vector<std::pair<uint32_t, std::wstring>>{{6, L"Alpha"}, {7, L""}}));
}

// A double press on an account (its first press selects it) logs in with it.
TEST_F(ActChooseAcctTest, ADoublePressChoosesTheAccount) {
    s_gameAccounts = {L"Beta", L"Alpha"};
    Open();
    // Codes follow the order given, so 0 is L"Beta" although L"Alpha" is sorted above it and
    // selected first.
    uint32_t beta = CtlFrameListGetItemFrameId(List(), 0);
    FrameMsgMouse press = {1, 0, 4, 4, 1, 1, 0};
    IFrameSend(IFrameGet(beta), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
    EXPECT_TRUE(s_chooseNotes.empty());
    press.doubleClick = 1;
    IFrameSend(IFrameGet(beta), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
    EXPECT_EQ(s_chooseNotes, (std::vector<std::pair<uint32_t, std::wstring>>{{6, L"Beta"}}));
}

// Once the game server has named the account, its own game account cannot be chosen again; any
// other can.
TEST_F(ActChooseAcctTest, TheAccountPlayedNowCannotBeChosen) {
    s_gameAccounts = {L"Beta", L"Alpha"};
    const uint32_t words[6] = {};
    CharCliAcctNameDataCreate(L"Alpha", words);
    Open();
    uint32_t login = FrameGetChild(m_dialog, 3);
    EXPECT_FALSE(FrameIsEnabled(login));
    // Code 0 is L"Beta", which is not the account being played.
    CtlFrameListSelect(List(), 0);
    EXPECT_TRUE(FrameIsEnabled(login));
    // After the reset no account is named as played, so L"Alpha" (code 1) can be chosen.
    CharCliContextReset();
    CtlFrameListSelect(List(), 1);
    EXPECT_TRUE(FrameIsEnabled(login));
}

TEST_F(ActChooseAcctTest, WithoutAccountsOnlyCancelIsLeft) {
    s_gameAccounts = {};
    Open();
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(m_dialog, 3)));
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(m_dialog, 2)));
}

}  // namespace

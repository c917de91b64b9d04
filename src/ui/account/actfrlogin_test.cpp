/*
 * Runs the login screen's frame procedure in real frames and checks what it does with what its
 * children and the network layer send it. The fixture puts the screen under a parent whose
 * procedure records the screen's notifications. Most tests then send a notification as if a child
 * dialog had raised it, or an application message straight to a frame, and look at which children
 * exist, which are visible and what reached the parent. Children are looked up by code after each
 * step, because the screen creates and destroys them as it goes.
 */
#include "ui/account/actlogin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/pref/pref.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlimglist.h"
#include "engine/frame/frameint.h"
#include "engine/net/gamelib/gc.h"
#include "engine/text/text.h"
#include "ui/uimsgdialog_test.h"

namespace {

// Kept at file level because ScreenParentProc is a plain function with no way to reach the
// fixture; SetUp empties it so that no test sees another's notes.
std::vector<uint32_t> s_screenNotes;

uint32_t ScreenParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Ids below 6 fall through to FrameDefProc and are not recorded, so a test that expects an
    // empty list speaks only of ids from 6 up.
    if (hdr->msgId == FRAME_MSG_NOTIFY && static_cast<const FrameNotifyRecord*>(data)->notifyId >= 6) {
        s_screenNotes.push_back(static_cast<const FrameNotifyRecord*>(data)->notifyId);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

class ActFrLoginTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_screenNotes.clear();
        m_parent = FrameCreate(0, 0, 0, ScreenParentProc, nullptr, nullptr);
        m_screen = FrameCreate(m_parent, FRAME_STYLE_FILL_PARENT, 0, ActFrLoginProc, nullptr, nullptr);
    }
    void TearDown() override { FrameDestroy(m_parent); }
    // Looks the dialog up anew on each call and gives 0 when it is not open. DLG_SECONDARY_AUTH is
    // 6, for example, so its child code is 10 + 6 = 16.
    uint32_t Dialog(ActLoginDialog dialog) { return FrameGetChild(m_screen, ACT_LOGIN_DIALOG_CODE + dialog); }
    // The login dialog reports an accepted login.
    void Accept(GcLoginResult* record) {
        // Whatever agreement the account's home territory has is accepted already.
        record->finalValues[0] = 17;
        // The result lives on this stack frame and is passed by address, so it is good only during
        // the FrameNotify call. Status 0 is neither ACT_EMAIL_REJECTED nor ACT_EMAIL_RETURNED, so
        // no address step comes between.
        ActLoginResult result = {record, 0};
        FrameNotify(Dialog(DLG_LOGIN), 6, reinterpret_cast<uintptr_t>(&result), nullptr);
    }

    uint32_t m_parent = 0;
    uint32_t m_screen = 0;
};

TEST_F(ActFrLoginTest, AnAcceptedLoginWithoutFurtherStepsSignsIn) {
    ASSERT_TRUE(Dialog(DLG_LOGIN));
    GcLoginResult record = {};
    Accept(&record);
    // Comparing the whole list checks that 6 arrived exactly once and that nothing else was
    // reported.
    EXPECT_EQ(s_screenNotes, std::vector<uint32_t>{6});
    EXPECT_FALSE(FrameIsEnabled(m_screen));
}

// Fields off the card refuse the login instead of reaching the card's grid.
TEST_F(ActFrLoginTest, AMatrixChallengeOffTheCardRefusesTheLogin) {
    GcLoginResult record = {};
    record.hasExtra = 1;
    // One field out of range is enough to refuse: 0 and 2 are on the card, 81 is the first value
    // past its last field, 80.
    const uint32_t bad[3] = {0, 81, 2};
    std::memcpy(record.extra, bad, sizeof(bad));
    Accept(&record);
    EXPECT_FALSE(Dialog(DLG_MATRIX_CARD));
    EXPECT_TRUE(s_screenNotes.empty());
    EXPECT_TRUE(FrameIsVisible(Dialog(DLG_LOGIN)));
    // Both ends of the range and its middle. The second attempt uses the same screen, so it also
    // shows that a refusal leaves the login usable.
    const uint32_t good[3] = {0, 40, 80};
    std::memcpy(record.extra, good, sizeof(good));
    Accept(&record);
    EXPECT_TRUE(Dialog(DLG_MATRIX_CARD));
    EXPECT_FALSE(FrameIsVisible(Dialog(DLG_LOGIN)));
    EXPECT_TRUE(s_screenNotes.empty());
}

// The server may ask for a secondary authentication again while its dialog is open.
TEST_F(ActFrLoginTest, ASecondRequestForSecondaryAuthenticationReusesTheDialog) {
    FrameNotify(Dialog(DLG_LOGIN), 10, 5, nullptr);
    uint32_t first = Dialog(DLG_SECONDARY_AUTH);
    ASSERT_TRUE(first);
    // The word differs from the first request's 5, yet the frame id must stay the same: the open
    // dialog is kept, not replaced.
    FrameNotify(Dialog(DLG_LOGIN), 10, 6, nullptr);
    EXPECT_EQ(Dialog(DLG_SECONDARY_AUTH), first);
    FrameNotify(first, 6, 0, nullptr);
    EXPECT_FALSE(Dialog(DLG_SECONDARY_AUTH));
    EXPECT_TRUE(FrameIsVisible(Dialog(DLG_LOGIN)));
}

// The login result reaches the dialog too: success is the login dialog's to report, the failures
// it knows end it quietly, any other ends it with the cancel button off.
TEST_F(ActFrLoginTest, TheSecondFactorDialogLeavesASuccessToTheLoginDialog) {
    const struct {
        uint32_t result;
        bool done;
        bool cancelEnabled;
    } cases[] = {{0, false, true}, {42, true, true}, {244, true, true}, {7, true, false}};
    // Each pass opens its own dialog, so each must also end with none open. Result 0 leaves it
    // open, while 42, 244 and 7 close it.
    for (const auto& c : cases) {
        FrameNotify(Dialog(DLG_LOGIN), 10, 4, nullptr);
        uint32_t dialog = Dialog(DLG_SECONDARY_AUTH);
        ASSERT_TRUE(dialog);
        GcLoginResult record = {};
        record.error = c.result;
        FrameMsgApp app = {0, GC_EVENT_LOGIN, sizeof(record), &record};
        // Sent directly to the second-factor dialog, so that only its own handling of the login
        // result is tested and the login dialog does not see the event.
        IFrameSend(IFrameGet(dialog), FRAME_MSG_APP, &app, nullptr);
        EXPECT_EQ(Dialog(DLG_SECONDARY_AUTH) == 0, c.done) << c.result;
        if (!c.done) {
            EXPECT_TRUE(FrameIsEnabled(FrameGetChild(dialog, 6)));
            // After result 0 the dialog is still there; a click on its child 6 closes it, which
            // leaves the next pass a clean start.
            FrameNotify(FrameGetChild(dialog, 6), 6, 0, nullptr);
            EXPECT_FALSE(Dialog(DLG_SECONDARY_AUTH));
        }
        EXPECT_TRUE(FrameIsVisible(Dialog(DLG_LOGIN)));
    }
    EXPECT_TRUE(s_screenNotes.empty());
}

// A changed address ends in the logout and a notice naming the old and the new address.
TEST_F(ActFrLoginTest, AChangedAddressIsToldWithBothAddresses) {
    // A bare frame under the change dialog's child code stands in for the dialog: the screen tells
    // its children apart by code, so no real request is needed.
    uint32_t change =
        FrameCreate(m_screen, 0, ACT_LOGIN_DIALOG_CODE + DLG_CHANGE_EMAIL, FrameDefProc, nullptr, nullptr);
    // The notification's value is only an address, so this layout has to agree with what the
    // screen reads: the error word, then the old address, then the new one.
    struct {
        uint32_t error;
        wchar_t before[GC_ACCOUNT_NAME_CHARS];
        wchar_t after[GC_ACCOUNT_NAME_CHARS];
    } reply = {0, L"old@example.org", L"new@example.org"};
    FrameNotify(change, 6, reinterpret_cast<uintptr_t>(&reply), nullptr);
    EXPECT_FALSE(FrameIsValid(change));
    uint32_t notice = FrameGetChild(m_screen, 8);
    ASSERT_TRUE(notice);
    EXPECT_EQ(UiTestMsgDialogText(notice),
              std::wstring(TextEncodeArgs(315, TEXT_PARAM_STR1, L"old@example.org", TEXT_PARAM_STR2, L"new@example.org",
                                          TEXT_PARAM_END)));
}

// The screen is a control: the default control class is its base.
TEST_F(ActFrLoginTest, TheScreenIsAControl) {
    EXPECT_TRUE(FrameHasClass(m_screen, CtlDefProc));
}

TEST(ActFrLogin, HomeTerritoriesOutsideTheTableHaveNoAgreement) {
    // Home 0 shows 17 until 17 is accepted, and home 2 with 1 accepted shows 23. Territory 4 lies
    // inside the table and still has no agreement; -1 and 7 are the first values beyond either end
    // of ACT_EULA_TERRITORIES.
    const struct {
        int32_t home;
        uint32_t accepted, shown;
    } cases[] = {{0, 0, 17}, {0, 17, 0}, {2, 1, 23}, {4, 0, 0}, {-1, 0, 0}, {7, 0, 0}, {99, 3, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ActLoginEulaToAccept(c.home, c.accepted), c.shown) << c.home;
}

}  // namespace

namespace {

void ReportTerritory(uint32_t screen, uint32_t territory) {
    FrameMsgApp app = {0, 10, sizeof(territory), &territory};
    IFrameSend(IFrameGet(screen), FRAME_MSG_APP, &app, nullptr);
}

// A territory change to 1 builds the rating notice, once; a change away removes it.
TEST_F(ActFrLoginTest, TheRatingNoticeFollowsTheTerritory) {
    EXPECT_FALSE(FrameGetChild(m_screen, ACT_FR_LOGIN_CHILD_RATING));
    ReportTerritory(m_screen, 1);
    uint32_t rating = FrameGetChild(m_screen, ACT_FR_LOGIN_CHILD_RATING);
    ASSERT_TRUE(rating);
    EXPECT_TRUE(FrameGetChild(m_screen, ACT_FR_LOGIN_CHILD_RATING_REASONS));
    EXPECT_TRUE(FrameGetChild(m_screen, ACT_FR_LOGIN_CHILD_RATING_TEXT));
    uint32_t index = 0;
    CtlImageListGetImageIndex(rating, &index);
    EXPECT_EQ(index, 2u);
    ReportTerritory(m_screen, 1);
    // The same frame id shows that the repeated report did not rebuild the notice.
    EXPECT_EQ(FrameGetChild(m_screen, ACT_FR_LOGIN_CHILD_RATING), rating);
    ReportTerritory(m_screen, 2);
    EXPECT_FALSE(FrameGetChild(m_screen, ACT_FR_LOGIN_CHILD_RATING));
    EXPECT_FALSE(FrameGetChild(m_screen, ACT_FR_LOGIN_CHILD_RATING_REASONS));
    EXPECT_FALSE(FrameGetChild(m_screen, ACT_FR_LOGIN_CHILD_RATING_TEXT));
}

// The hide-interface button keeps its state in preference flag 20 and starts from it.
TEST_F(ActFrLoginTest, TheHideInterfaceButtonIsRemembered) {
    uint32_t hide = FrameGetChild(m_screen, 1);
    ASSERT_TRUE(hide);
    EXPECT_FALSE(CtlBtnIsChecked(hide));
    FrameNotify(hide, 7, 0, nullptr);
    EXPECT_EQ(PrefGetFlag(20), 1u);
    // Only the preference can carry the state across, since the old screen and its button are gone
    // before the new one is made. m_screen is reassigned so that Dialog and later lookups use the
    // new frame.
    FrameDestroy(m_screen);
    m_screen = FrameCreate(m_parent, FRAME_STYLE_FILL_PARENT, 0, ActFrLoginProc, nullptr, nullptr);
    hide = FrameGetChild(m_screen, 1);
    EXPECT_TRUE(CtlBtnIsChecked(hide));
    // Unchecking also puts flag 20 back to 0, the state that the unchecked button at the start of
    // this test relies on.
    FrameNotify(hide, 8, 0, nullptr);
    EXPECT_EQ(PrefGetFlag(20), 0u);
}

}  // namespace

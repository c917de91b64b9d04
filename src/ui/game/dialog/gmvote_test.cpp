// The party vote dialog in the in-game view: the reason it opens with, the reason kept after a
// choice, the leech reason where it may not be chosen, its layout, the players it refuses to name,
// and the vote the loopback game server reads.
#include "ui/game/dialog/gmvote.h"

#include <string>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frtimer.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "engine/text/text.h"
#include "testkit/logcapture.h"
#include "ui/game/dialog/dlgview_test.h"

namespace {

const uint32_t UI_MSG_VOTE_OPEN = 0x1000006D;
const uint32_t VOTE_PREF = 29;

// The reasons' buttons: their reasons and descriptions, in child order.
const uint32_t BUTTON_REASONS[] = {2, 1, 4, 0, 5, 3};
const uint32_t BUTTON_DESCRIPTIONS[] = {77614, 77611, 77618, 77609, 83741, 77616};

class GmVoteTest : public DlgViewTest {
protected:
    uint32_t Open(bool leechAllowed, const wchar_t* name = L"Kest") {
        GmVoteCreate create = {leechAllowed ? 1u : 0u, name};
        FrameBroadcast(UI_MSG_VOTE_OPEN, &create, 0);
        return Dialog(DLG_VOTE);
    }
    static uint32_t Button(uint32_t dialog, uint32_t index) {
        return FrameGetChild(dialog, GM_VOTE_CHILD_REASON_FIRST + index);
    }
    // The one reason button switched on; GM_VOTE_REASON_BUTTONS when none or several are.
    static uint32_t Checked(uint32_t dialog) {
        uint32_t checked = GM_VOTE_REASON_BUTTONS;
        for (uint32_t index = 0; index < GM_VOTE_REASON_BUTTONS; ++index) {
            if (!CtlBtnIsChecked(Button(dialog, index)))
                continue;
            if (checked != GM_VOTE_REASON_BUTTONS)
                return GM_VOTE_REASON_BUTTONS;
            checked = index;
        }
        return checked;
    }
    static std::wstring Description(uint32_t dialog) {
        TArray<wchar_t> coded;
        CtlTextMlGetCodedText(FrameGetChild(dialog, GM_VOTE_CHILD_DESCRIPTION), &coded);
        return coded.Count() ? coded.Ptr() : L"";
    }
};

}  // namespace

// The dialog opens with the stored reason; the leech reason where it may not be chosen, and a
// stored value no button stands for, open with reason 2 and leave the stored value alone.
TEST_F(GmVoteTest, OpensWithTheStoredReasonOrReasonTwo) {
    const struct {
        uint32_t stored;
        bool leechAllowed;
        uint32_t button;
    } cases[] = {
        {0, true, 3}, {1, false, 1}, {3, true, 5}, {3, false, 0}, {5, true, 4}, {6, true, 0}, {0xFFFFFFFF, false, 0},
    };
    for (const auto& c : cases) {
        PrefSetValue(VOTE_PREF, c.stored);
        CTestLogCapture log;
        const uint32_t dialog = Open(c.leechAllowed);
        ASSERT_NE(dialog, 0u);
        EXPECT_EQ(Checked(dialog), c.button) << c.stored << " " << c.leechAllowed;
        EXPECT_EQ(Description(dialog), TextEncode(BUTTON_DESCRIPTIONS[c.button])) << c.stored;
        EXPECT_EQ(PrefGetValue(VOTE_PREF), c.stored);
        const std::wstring logged =
            L"GmVote: the stored reason " + std::to_wstring(c.stored) + L" has no button; reason 2 is chosen";
        EXPECT_EQ(log.Has(logged), c.stored >= GM_VOTE_REASON_BUTTONS) << c.stored;
        GmDialogShow(m_view, DLG_VOTE, false, nullptr);
    }
}

// A reason chosen is stored at once: cancelling keeps it for the next vote.
TEST_F(GmVoteTest, AReasonChosenAndCancelledIsKeptForTheNextVote) {
    PrefSetValue(VOTE_PREF, 0);
    uint32_t dialog = Open(true);
    CtlBtnPress(Button(dialog, 2));
    EXPECT_EQ(PrefGetValue(VOTE_PREF), 4u);
    EXPECT_EQ(Checked(dialog), 2u);
    EXPECT_EQ(Description(dialog), TextEncode(77618));
    CtlBtnPress(FrameGetChild(dialog, GM_VOTE_CHILD_CANCEL));
    EXPECT_EQ(Dialog(DLG_VOTE), 0u);
    dialog = Open(true);
    EXPECT_EQ(Checked(dialog), 2u);
}

// Where the leech reason may not be chosen, its button is off with a tooltip saying why, and a
// press on it changes nothing.
TEST_F(GmVoteTest, AForbiddenLeechReasonCannotBeChosen) {
    PrefSetValue(VOTE_PREF, 1);
    for (bool allowed : {true, false}) {
        const uint32_t dialog = Open(allowed);
        const uint32_t leech = Button(dialog, 5);
        EXPECT_EQ(FrameIsEnabled(leech), allowed);
        EXPECT_EQ(FrameHasTooltip(leech), !allowed);
        for (uint32_t index = 0; index < 5; ++index)
            EXPECT_TRUE(FrameIsEnabled(Button(dialog, index))) << index;
        CtlBtnPress(leech);
        EXPECT_EQ(PrefGetValue(VOTE_PREF), allowed ? 3u : 1u);
        PrefSetValue(VOTE_PREF, 1);
    }
}

// The icon stands left of the content column, which is at least 450 units wide: the heading, the
// six reasons and the description from the top, the vote button in the lower right corner. The
// test archive has no strings: the heading's text stays empty.
TEST_F(GmVoteTest, TheLayoutStacksTheContentRightOfTheIcon) {
    const uint32_t dialog = Open(true);
    Layout();
    Vec2 dialogSize = {}, iconPos = {}, iconSize = {};
    FrameGetRects(dialog, nullptr, &dialogSize, nullptr, nullptr);
    FrameGetRects(FrameGetChild(dialog, GM_VOTE_CHILD_ICON), &iconPos, &iconSize, nullptr, nullptr);
    EXPECT_GE(dialogSize.x, 450 + 56);
    EXPECT_GT(iconSize.x, 0);
    float above = 1e9f;
    for (uint32_t code : {10u, 0u, 1u, 2u, 3u, 4u, 5u, 9u}) {
        Vec2 pos = {}, size = {};
        FrameGetRects(FrameGetChild(dialog, code), &pos, &size, nullptr, nullptr);
        EXPECT_GT(size.x, 0) << code;
        if (code != GM_VOTE_CHILD_HEADING) {
            EXPECT_GT(size.y, 0) << code;
        }
        EXPECT_GE(pos.x, iconPos.x + iconSize.x) << code;
        EXPECT_LE(pos.y + size.y, above) << code;
        above = pos.y;
        if (code == GM_VOTE_CHILD_DESCRIPTION) {
            EXPECT_GE(size.y, 80) << code;
        }
    }
    Vec2 votePos = {}, voteSize = {}, cancelPos = {}, cancelSize = {};
    FrameGetRects(FrameGetChild(dialog, GM_VOTE_CHILD_VOTE), &votePos, &voteSize, nullptr, nullptr);
    FrameGetRects(FrameGetChild(dialog, GM_VOTE_CHILD_CANCEL), &cancelPos, &cancelSize, nullptr, nullptr);
    EXPECT_LE(votePos.y + voteSize.y, above);
    EXPECT_LE(cancelPos.x + cancelSize.x, votePos.x);
    EXPECT_GT(votePos.x, dialogSize.x / 2);
}

// The name comes from the chat line or the party window: a name the heading cannot show opens no
// dialog.
TEST_F(GmVoteTest, ANameThatCannotBeShownOpensNoDialog) {
    for (const wchar_t* name : {L"", L"Ke\x2st"}) {
        CTestLogCapture log;
        EXPECT_EQ(Open(true, name), 0u);
        EXPECT_TRUE(log.Has(L"GmView: a vote against a player whose name cannot be shown is ignored"));
    }
}

namespace {

// The dialog on a frame root of its own inside the program the run starts.
void VoteWireRun() {
    DlgRunOnOwnRoot(L"votewire.dat", [] {
        PrefSetValue(VOTE_PREF, 5);
        GmVoteCreate create = {1, L"Kest"};
        const uint32_t dialog = FrameCreate(0, FRAME_STYLE_POPUP, 1, GmVoteProc, &create, L"Vote");
        CtlBtnPress(FrameGetChild(dialog, GM_VOTE_CHILD_REASON_FIRST + 2));
        CtlBtnPress(FrameGetChild(dialog, GM_VOTE_CHILD_VOTE));
        EXPECT_FALSE(FrameIsValid(dialog));
    });
}

void VoteWireNoTables() {}

}  // namespace

// The vote goes to the game server with the player's name and the reason chosen last.
TEST(GmVoteWireTest, TheVoteCarriesTheNameAndTheChosenReason) {
    EXPECT_EXIT(TestGameRequestsRun({VoteWireNoTables, VoteWireRun, 190, 190}), ::testing::ExitedWithCode(0),
                TestLiteralPattern("trace: 190 ['Kest', 4]|\n"));
}

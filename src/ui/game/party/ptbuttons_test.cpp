// The party buttons against the party client's state: when the remove button may act on the
// selected member, when the leave button shows, which image a mode button shows, and the requests
// the buttons send as the loopback game server reads them.
#include "ui/game/party/ptbuttons.h"

#include "client/mission/missioncliint.h"
#include "client/party/partymsg.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "ui/game/party/pt_test.h"
#include "ui/game/party/ptutil.h"

namespace {

using PtButtonsTest = PtTest;

// The type travels by value inside the create-parameter pointer, so nothing has to outlive the
// call. The button has no parent frame, so whoever creates it must also destroy it.
uint32_t CreateButton(uint32_t type) {
    return FrameCreate(0, 0, 0, PtPartyButtonProc, reinterpret_cast<void*>(uintptr_t(type)), nullptr);
}

// The middle field, 1, marks the member as selected. The record lives on this function's stack, so
// the button has to take what it needs from it during the send.
void Select(uint32_t button, uint32_t memberType, uint32_t id) {
    PtSelection selection = {memberType, 1, id};
    FrameSendMessage(button, PT_PARTY_BUTTON_MSG_SET_SELECTION, &selection, nullptr);
}

TEST_F(PtButtonsTest, TheRemoveButtonActsOnlyOnWhatTheLocalPlayerMayRemove) {
    // A hero is named by a key made of its owner and its agent, so the two keys differ in
    // ownership: otherHero belongs to player 11, and even a leader may not remove it.
    const uint32_t ownHero = PtMakeMemberKey(LOCAL_PLAYER, 50), otherHero = PtMakeMemberKey(11, 60);
    const struct {
        bool leader;
        uint32_t memberType, id;
        bool enabled;
    } cases[] = {
        {true, MEMBER_TYPE_NONE, 0, false},
        {true, MEMBER_TYPE_PLAYER, 11, true},
        {true, MEMBER_TYPE_PLAYER, LOCAL_PLAYER, false},  // a leader cannot remove himself
        {false, MEMBER_TYPE_PLAYER, 11, false},
        {false, MEMBER_TYPE_HERO, ownHero, true},
        {false, MEMBER_TYPE_HERO, otherHero, false},
        {true, MEMBER_TYPE_HERO, otherHero, false},
        {true, MEMBER_TYPE_HENCHMAN, 40, true},
        {false, MEMBER_TYPE_HENCHMAN, 40, false},
        {true, MEMBER_TYPE_INVITE_OUT, 6, true},
    };
    // A fresh party number for each case, 3 to 12 over the ten rows, keeps one case's roster out
    // of the next.
    uint32_t party = 3;
    for (const auto& c : cases) {
        // The first player listed leads the party, so the order of the two ids is what makes the
        // local player leader or plain member.
        BuildOwn(party++, c.leader ? std::vector<uint32_t>{LOCAL_PLAYER, 11} : std::vector<uint32_t>{11, LOCAL_PLAYER});
        uint32_t button = CreateButton(PARTY_BUTTON_REMOVE);
        Select(button, c.memberType, c.id);
        EXPECT_TRUE(FrameIsShown(button));
        EXPECT_EQ(FrameIsEnabled(button), c.enabled) << c.memberType << " " << c.id << " leader " << c.leader;
        FrameDestroy(button);
    }
}

// One button lives through the whole test, so each change has to reach it through the party
// client's updates and not through its creation. A henchman counts as company just as a second
// player does.
TEST_F(PtButtonsTest, TheLeaveButtonShowsOnlyWithSomeoneToLeave) {
    BuildOwn(3, {LOCAL_PLAYER});
    uint32_t button = CreateButton(PARTY_BUTTON_LEAVE);
    EXPECT_FALSE(FrameIsShown(button)) << "a party of one player";
    Henchman(3, 40);
    EXPECT_TRUE(FrameIsShown(button));
    Receive({447, 3, 40});
    EXPECT_FALSE(FrameIsShown(button));
    Receive({458, 3, 11, 0});
    EXPECT_TRUE(FrameIsShown(button));
    FrameDestroy(button);
}

// The button of the current mode shows the same image to everybody: 1 for mode 0 and 4 for mode 1.
// Only the other button depends on leadership: with flag 0, mode 1 shows 3 to a leader and 5 to a
// member; with flag 1, mode 0 shows 0 or 2.
TEST_F(PtButtonsTest, AModeButtonShowsTheCurrentModeEvenToANonLeader) {
    const struct {
        bool leader;
        uint32_t modeFlag;
        uint32_t mode0, mode1;
    } cases[] = {
        {true, 0, 1, 3},
        {true, 1, 0, 4},
        {false, 0, 1, 5},
        {false, 1, 2, 4},
    };
    uint32_t party = 3;
    for (const auto& c : cases) {
        BuildOwn(party++, c.leader ? std::vector<uint32_t>{LOCAL_PLAYER} : std::vector<uint32_t>{11, LOCAL_PLAYER});
        Receive({445, c.modeFlag});
        EXPECT_EQ(PtModeButtonImage(0), c.mode0) << c.leader << c.modeFlag;
        EXPECT_EQ(PtModeButtonImage(1), c.mode1) << c.leader << c.modeFlag;
    }
}

// The own party 2 of the local player 1 and player 2 with henchman 41, which invited party 6.
void SendButtonRequests() {
    IMissionCliGetContext()->playerId = 1;
    PtPeerWorld::Build(2, {1, 2});
    PtPeerWorld::Receive({433, 2, 1});
    PtPeerWorld::Build(6, {60});
    PtPeerWorld::Receive({451, 6});
    uint32_t remove = CreateButton(PARTY_BUTTON_REMOVE);
    // One removal of each kind, in the order the trace expects them: henchman 41 gives 166 [41],
    // player 2 gives 167 [2] and the invited party 6 gives 155 [6].
    const PtSelection removals[] = {{MEMBER_TYPE_HENCHMAN, 1, 41}, {MEMBER_TYPE_PLAYER, 1, 2}, {MEMBER_TYPE_INVITE_OUT, 1, 6}};
    for (const PtSelection& selection : removals) {
        FrameSendMessage(remove, PT_PARTY_BUTTON_MSG_SET_SELECTION, const_cast<PtSelection*>(&selection), nullptr);
        FrameSendMessage(remove, PT_BUTTON_MSG_PRESS, nullptr, nullptr);
        // The selection is used up: a second press removes nothing.
        FrameSendMessage(remove, PT_BUTTON_MSG_PRESS, nullptr, nullptr);
    }
    FrameDestroy(remove);
    uint32_t leave = CreateButton(PARTY_BUTTON_LEAVE);
    FrameSendMessage(leave, PT_BUTTON_MSG_PRESS, nullptr, nullptr);
    FrameDestroy(leave);
}

// EXPECT_EXIT runs the script in a process of its own, so the party state it builds does not reach
// other tests. Six presses of the remove button must leave three requests in the trace; a
// selection that survived its first press would show up as a repeated entry.
TEST(PtButtonsPeerTest, TheRemoveAndLeaveButtonsReachTheGameServer) {
    const TestGameRequestRun run = {PartyMsgRegister, PtPeerScript<SendButtonRequests>, 150, 176};
    EXPECT_EXIT(TestGameRequestsRun(run), ::testing::ExitedWithCode(0),
                TestLiteralPattern(std::string("trace: ") + "166 [41]|167 [2]|155 [6]|160 []|\n"));
}

}  // namespace

// The outpost party panel: what a leader and a non-leader see, what a map without party forming
// keeps, and the invitations as the loopback game server reads them.
#include "ui/game/party/ptformation.h"

#include "client/agentview/avselect.h"
#include "client/agentview/avview_test.h"
#include "client/mission/missioncliint.h"
#include "client/party/partymsg.h"
#include "engine/controls/ctledit.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "ui/game/party/pt_test.h"
#include "ui/game/party/ptbuttons.h"

namespace {

// These codes have to match the ones the panel gives its children, because FrameGetChild finds a
// child by its code alone.
const uint32_t CHILD_ENTER = 0;
const uint32_t CHILD_REMOVE = 1;
const uint32_t CHILD_LEAVE = 2;
const uint32_t CHILD_INVITE = 8;
const uint32_t CHILD_JOIN = 9;

class PtFormationTest : public PtTest {
protected:
    void SetUp() override {
        PtTest::SetUp();
        // The map every test starts from. A test that needs another kind of map changes the record
        // before Open, because the panel makes its children when it is created.
        Map().kind = 1;
        Map().partyMax = 4;
        Map().small[1] = 4;
    }
    void TearDown() override {
        // The panel goes before the base fixture ends. A test that destroys its panel itself must
        // set m_panel back to 0, or the same frame would be destroyed twice here.
        if (m_panel)
            FrameDestroy(m_panel);
        PtTest::TearDown();
    }
    uint32_t Open() {
        m_panel = FrameCreate(0, 0, 1, PtFormationProc, nullptr, nullptr);
        return m_panel;
    }
    // False both for a child that is hidden and for one that does not exist. A test that must tell
    // these apart asks FrameGetChild directly.
    bool Shown(uint32_t code) const {
        uint32_t child = FrameGetChild(m_panel, code);
        return child && FrameIsShown(child);
    }

    uint32_t m_panel = 0;
};

TEST_F(PtFormationTest, ANonLeaderSeesNeitherTheEnterNorTheInviteControls) {
    const struct {
        bool leader;
        bool shown;
    } cases[] = {{true, true}, {false, false}};
    uint32_t party = 3;
    for (const auto& c : cases) {
        // The order of the list decides who leads: the local player first makes a leader, player
        // 11 first makes the local player a plain member. Each case gets its own party id, 3 and
        // then 4.
        BuildOwn(party++, c.leader ? std::vector<uint32_t>{LOCAL_PLAYER, 11} : std::vector<uint32_t>{11, LOCAL_PLAYER});
        Open();
        EXPECT_EQ(Shown(CHILD_ENTER), c.shown);
        // Codes 1 and 2 inside the invitation panel are its button and its name field.
        uint32_t invite = FrameGetChild(m_panel, CHILD_INVITE);
        EXPECT_EQ(FrameIsShown(FrameGetChild(invite, 1)), c.shown) << "the invite button";
        EXPECT_EQ(FrameIsShown(FrameGetChild(invite, 2)), c.shown) << "the name field";
        // The join panel itself is hidden here, yet accept and decline count as shown for a
        // leader: FrameIsShown tells a frame's own state, not that of its parents.
        uint32_t join = FrameGetChild(m_panel, CHILD_JOIN);
        EXPECT_EQ(FrameIsShown(FrameGetChild(join, 1)), c.shown) << "accept";
        EXPECT_EQ(FrameIsShown(FrameGetChild(join, 2)), c.shown) << "decline";
        EXPECT_TRUE(Shown(CHILD_LEAVE));
        uint32_t placement = 0;
        FrameSendMessage(m_panel, PT_FORMATION_MSG_PLACEMENT, &placement, nullptr);
        EXPECT_EQ(placement, 2u) << "the join panel is hidden";
        FrameDestroy(m_panel);
        m_panel = 0;
    }
}

TEST_F(PtFormationTest, AMapWithoutPartyFormingKeepsOnlyTheEnterButton) {
    // Set before Open, since the test expects the other children never to be made, not merely to
    // be hidden.
    Map().flags = 0x80000;
    BuildOwn(3, {LOCAL_PLAYER});
    Open();
    EXPECT_TRUE(Shown(CHILD_ENTER));
    for (uint32_t code : {CHILD_REMOVE, CHILD_LEAVE, CHILD_INVITE, CHILD_JOIN})
        EXPECT_FALSE(FrameGetChild(m_panel, code)) << code;
    // Starts at a value the panel would not answer, so a message left unanswered fails the test
    // instead of passing as 0.
    float height = -1;
    FrameSendMessage(m_panel, PT_FORMATION_MSG_INVITE_HEIGHT, &height, nullptr);
    EXPECT_EQ(height, 0.0f);
    uint32_t placement = 0;
    FrameSendMessage(m_panel, PT_FORMATION_MSG_PLACEMENT, &placement, nullptr);
    EXPECT_EQ(placement, 3u);
}

TEST_F(PtFormationTest, AnIncomingInvitationShowsTheJoinPanel) {
    BuildOwn(3, {LOCAL_PLAYER});
    Open();
    EXPECT_FALSE(Shown(CHILD_JOIN));
    // Party 5 is built first so that the invitation names a party the client knows. Message 452
    // then brings the invitation in and 454 takes it away again.
    Build(5, {20});
    Receive({452, 5});
    EXPECT_TRUE(Shown(CHILD_JOIN));
    uint32_t join = FrameGetChild(m_panel, CHILD_JOIN);
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(join, 1))) << "the invitation is selected at once";
    Receive({454, 5});
    EXPECT_FALSE(Shown(CHILD_JOIN));
}

// The panel in a world of agents, where a member of the own party can be the target.
class PtFormationTargetTest : public AvTest {
protected:
    static const uint32_t MAP = 30;
    static const uint32_t LOCAL_PLAYER = 10;
    static const AgentId HENCHMAN = 21;

    void SetUp() override {
        AvTest::SetUp();
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        // m_maps is empty until this call gives it its entries, so the record of MAP can only be
        // written afterwards.
        PtTestEnterOutpost(&m_maps, MAP, LOCAL_PLAYER);
        m_maps[MAP].kind = 1;
        m_maps[MAP].partyMax = 4;
    }
    void TearDown() override {
        if (m_panel)
            FrameDestroy(m_panel);
        // Undoes SetUp in reverse: the panel first, then the outpost, the frame root and last the
        // agent world.
        PtTestLeaveOutpost();
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        AvTest::TearDown();
    }

    std::vector<ConstMissionClientData> m_maps;
    uint32_t m_panel = 0;
};

// The roster marks the target as selected while the invitation panel is being made: the remove
// button is there by then and acts on it.
TEST_F(PtFormationTargetTest, AMemberTargetedWhenThePanelOpensIsTheOneToRemove) {
    AddChar(HENCHMAN);
    PartyCliTestBuild(3, {LOCAL_PLAYER});
    PartyCliTestReceive({433, 3, 1});
    PartyCliTestHenchman(3, HENCHMAN);
    // The target is set before the panel exists, so no target change reaches the panel later. The
    // enabled button therefore shows that the panel reads the target while it is being made.
    SelectSetTargets(HENCHMAN, 0);
    m_panel = FrameCreate(0, 0, 1, PtFormationProc, nullptr, nullptr);
    uint32_t remove = FrameGetChild(m_panel, CHILD_REMOVE);
    EXPECT_TRUE(FrameIsShown(remove));
    EXPECT_TRUE(FrameIsEnabled(remove)) << "the targeted henchman is selected";
}

// The own party 2 led by the local player 1; invitations by a typed name from two panels: the
// second press of the first panel comes within the same millisecond and sends nothing.
void SendInvites() {
    IMissionCliGetContext()->playerId = 1;
    PtPeerWorld::Build(2, {1});
    PtPeerWorld::Receive({433, 2, 1});
    // The invitation panel stands alone here, without the party panel around it.
    uint32_t first = FrameCreate(0, 0, 0, PtFormationInviteProc, nullptr, nullptr);
    FrameSendMessage(FrameGetChild(first, 2), CTLEDIT_MSG_SET_TEXT, const_cast<wchar_t*>(L"Named"), nullptr);
    FrameSendMessage(FrameGetChild(first, 1), PT_BUTTON_MSG_PRESS, nullptr, nullptr);
    // The first press set the panel's invited flag and its time, so this one falls inside the
    // interval and Invite returns before it reads the name.
    FrameSendMessage(FrameGetChild(first, 1), PT_BUTTON_MSG_PRESS, nullptr, nullptr);
    FrameDestroy(first);
    // The interval is kept in each panel, so a new one may send at once although the first has
    // just sent.
    uint32_t second = FrameCreate(0, 0, 0, PtFormationInviteProc, nullptr, nullptr);
    uint32_t name = FrameGetChild(second, 2);
    FrameSendMessage(name, CTLEDIT_MSG_SET_TEXT, const_cast<wchar_t*>(L"Entered"), nullptr);
    // Enter takes the longer way: the panel presses its own button, and the button's notification
    // leads to Invite.
    FrameNotify(name, CTLEDIT_NOTIFY_ENTER, 0, nullptr);
    FrameDestroy(second);
}

TEST(PtFormationPeerTest, ATypedNameAndEnterInviteOnceASecond) {
    const TestGameRequestRun run = {PartyMsgRegister, PtPeerScript<SendInvites>, 150, 176};
    // Three attempts must leave exactly two requests in the trace, one for each name. The run ends
    // its process, which is why the test expects an exit and reads the trace from the error
    // output.
    EXPECT_EXIT(TestGameRequestsRun(run), ::testing::ExitedWithCode(0),
                TestLiteralPattern(std::string("trace: ") + "159 ['Named']|159 ['Entered']|\n"));
}

}  // namespace

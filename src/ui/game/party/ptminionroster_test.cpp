// The minion roster fed by the party client: which team agents it lists by their monster class,
// its groups' headers, and the window refitting as they come and go.
#include "ui/game/party/ptminionroster.h"

#include "client/agent/agent_test.h"
#include "client/char/cli/chcliint.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "ui/game/party/pt_test.h"

namespace {

// The agent table's create message, which the character client's agents come from.
struct MinionAgentMessages : AgentTest {
    using AgentTest::Create;
};

// Each agent of a test gets a monster class of its own, numbered as the agent.
class PtMinionRosterTest : public PtTest {
protected:
    // Agent() needs the character definition and the world bounds set here before it can create
    // anything. Party 3 is the own party and starts with the local player alone, so whatever a
    // roster lists was added by the test itself.
    void SetUp() override {
        PtTest::SetUp();
        AgentRegisterDef(KV_AGENTDEF_CHAR, CharCliAgentDefCreate);
        const float bounds[4] = {0, 0, 8192, 8192};
        AgentSetWorldBounds(bounds);
        IMissionCliGetContext()->mapKind = MISSION_MAP_GAME;
        BuildOwn(3, {LOCAL_PLAYER});
    }
    // The frame goes first, while the agents and the party client it was built on still exist. A
    // test that destroyed its frame itself has to leave m_frame at 0, or it would be destroyed
    // twice.
    void TearDown() override {
        if (m_frame)
            FrameDestroy(m_frame);
        AgentClear(1);
        PtTest::TearDown();
    }
    // Agent `agent` of a monster class of its own whose flags are `flags`.
    static void Agent(uint32_t agent, uint32_t flags) {
        // Every word but the flags stays zero, so a test's outcome hangs on the flags alone.
        CharCliClassInfo info = {};
        info.word[CHAR_CLASS_WORD_FLAGS] = flags;
        CharCliMonsterClassSet(agent, &info, TextEncode(3));
        CreateArgs args;
        args.agent = agent;
        // The owner key names the class registered above under the agent's own number, so the
        // class has to be set before the create message is sent.
        args.ownerKey = CHAR_CLASS_MONSTER_BASE + agent;
        args.x = 1000.0f + 10.0f * float(agent);
        MinionAgentMessages::Create(args);
        AgentAdvance(0);
    }
    // Opens the roster as a root frame without the window around it. The null create parameter is
    // party id 0, the own party.
    uint32_t OpenRoster(uint32_t style) {
        m_frame = FrameCreate(0, style, 0, PtMinionRosterProc, nullptr, nullptr);
        return m_frame;
    }
    uint32_t OpenWindow() {
        m_frame = FrameCreate(0, 0, 46, PtMinionsProc, nullptr, L"PartyMinions");
        FrameSetRect(m_frame, Vec2{100, 100}, Vec2{300, 60});
        IFrameLayoutPass();
        return m_frame;
    }
    // The page inside the scroll view's clip.
    uint32_t Roster() const { return FrameGetChild(FrameGetChild(FrameGetChild(m_frame, 0), CTL_VIEW_CHILD_CLIP), 0); }
    // Answers the child code of the list that holds the agent, 1 for minions or 2 for allied
    // agents, and 0 when neither does. A list frame that does not exist counts as not holding it.
    uint32_t Listed(uint32_t roster, uint32_t agent) const {
        for (uint32_t list : {1u, 2u}) {
            if (uint32_t listFrame = FrameGetChild(roster, list); listFrame && CtlFrameListGetItemFrameId(listFrame, agent))
                return list;
        }
        return 0;
    }
    static uint32_t TakeChanged(uint32_t roster) {
        // 99 is neither answer the roster gives, so a message that nobody handled fails the
        // comparison with 0 as well as the one with 1.
        uint32_t changed = 99;
        FrameSendMessage(roster, PT_MINION_ROSTER_MSG_TAKE_CHANGED, &changed, nullptr);
        return changed;
    }
    Vec2 Size() const {
        Vec2 size;
        FrameGetRects(m_frame, nullptr, &size, nullptr, nullptr);
        return size;
    }

    uint32_t m_frame = 0;
};

TEST_F(PtMinionRosterTest, TheClassFlagsChooseTheGroupOrKeepTheAgentOut) {
    // Without a style, 0x100 leads to list 1 and 0x4000 to list 2, and 0x4000 wins when both are
    // set. Style 0x1000 demands 0x400 on top: 0x100 alone is dropped, while 0x500 and 0x4400 go to
    // lists 1 and 2. The flag 0x400 by itself puts an agent in no group.
    const struct {
        uint32_t flags;
        uint32_t style;
        uint32_t list;  // 0: not listed
    } cases[] = {{0x100, 0, 1},    {0x4000, 0, 2},     {0x4100, 0, 2},      {0, 0, 0},
                 {0x400, 0, 0},    {0x100, 0x1000, 0}, {0x500, 0x1000, 1},  {0x4400, 0x1000, 2}};
    uint32_t agent = 70;
    for (const auto& c : cases) {
        Agent(agent, c.flags);
        OpenRoster(c.style);
        PartyCliMinionAdd(0, agent);
        EXPECT_EQ(Listed(m_frame, agent), c.list) << std::hex << c.flags << " " << c.style;
        // A group's header has its list's code plus 3, so list 1 shows child 4 and list 2 child 5.
        // For an unlisted agent the sum is 3, which matches neither, and both headers must be
        // hidden.
        for (uint32_t header : {4u, 5u})
            EXPECT_EQ(FrameIsShown(FrameGetChild(m_frame, header)), c.list + 3 == header) << c.flags << " " << header;
        PartyCliMinionRemove(0, agent);
        FrameDestroy(m_frame);
        m_frame = 0;
        ++agent;
    }
}

TEST_F(PtMinionRosterTest, TheRosterListsTheMinionsItFindsAndThoseOfItsPartyOnly) {
    Agent(70, 0x100);
    Agent(71, 0x4000);
    // Added before the roster exists, so the roster has to find this agent when it is created;
    // agent 71 below comes while it is open.
    PartyCliMinionAdd(0, 70);
    OpenRoster(0);
    EXPECT_EQ(Listed(m_frame, 70), 1u);
    Build(5, {20});
    PartyCliMinionAdd(5, 71);
    EXPECT_EQ(Listed(m_frame, 71), 0u) << "another party's";
    // The same agent is listed once the own party has it, which shows that its party and not its
    // class kept it out before.
    PartyCliMinionAdd(0, 71);
    EXPECT_EQ(Listed(m_frame, 71), 2u);
}

TEST_F(PtMinionRosterTest, TheMeasuredHeightHoldsTheGapsTheLayoutPuts) {
    Agent(70, 0x100);
    Agent(71, 0x4000);
    OpenRoster(0);
    PartyCliMinionAdd(0, 70);
    PartyCliMinionAdd(0, 71);
    Vec2 measured;
    FrameMeasure(&measured, m_frame, Vec2{200, 0});
    // The roster gets exactly the height it asked for. Frame positions grow upward, so a gap
    // missing from the measure would push the last list below 0 and a surplus one would leave it
    // above.
    FrameSetRect(m_frame, Vec2{0, 0}, Vec2{200, measured.y});
    IFrameLayoutPass();
    Vec2 position;
    FrameGetRects(FrameGetChild(m_frame, 2), &position, nullptr, nullptr, nullptr);
    EXPECT_EQ(position.y, 0.0f) << "the last group ends at the roster's lower edge";
}

TEST_F(PtMinionRosterTest, TheLastAgentOfAGroupHidesItsHeaderAndTheWindowRefits) {
    Agent(70, 0x100);
    Agent(71, 0x100);
    PartyCliMinionAdd(0, 70);
    PartyCliMinionAdd(0, 71);
    OpenWindow();
    const float full = Size().y;
    const uint32_t roster = Roster();
    ASSERT_TRUE(roster);
    // Drops whatever opening the window left in the change flag, so the 1 read below comes from
    // the removals.
    TakeChanged(roster);
    PartyCliMinionRemove(0, 70);
    EXPECT_TRUE(FrameIsShown(FrameGetChild(roster, 4)));
    PartyCliMinionRemove(0, 71);
    EXPECT_FALSE(FrameIsShown(FrameGetChild(roster, 4)));
    EXPECT_EQ(TakeChanged(roster), 1u);
    EXPECT_EQ(TakeChanged(roster), 0u) << "cleared when read";
    // The reads above used up the change flag. Adding and removing an agent changes the content
    // again and still leaves the group empty for the refit.
    PartyCliMinionAdd(0, 70);
    PartyCliMinionRemove(0, 70);
    IFrameLayoutPass();
    IFrameLayoutPass();
    EXPECT_LT(Size().y, full);
    EXPECT_GE(Size().y, 50.0f);
}

TEST_F(PtMinionRosterTest, APartyChangeOfAnyPartyRefitsTheWindow) {
    OpenWindow();
    // Both sides are set below what the window accepts, so the 200 and the 50 expected at the end
    // can only come from a refit. Party 5 is not the own party, and its henchman adds nothing to
    // the roster.
    FrameSetRect(m_frame, Vec2{100, 100}, Vec2{120, 10});
    IFrameLayoutPass();
    Build(5, {20});
    Henchman(5, 40);
    IFrameLayoutPass();
    EXPECT_EQ(Size().x, 200.0f);
    EXPECT_GE(Size().y, 50.0f);
}

}  // namespace

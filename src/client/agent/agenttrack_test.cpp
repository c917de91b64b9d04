// Tracks and prediction: the predicted copies follow the server's movements, and the player's
// own agent is checked against the track its steering left.
#include <cmath>

#include "client/agent/agent_test.h"

namespace {

class AgentTrackTest : public AgentTest {
protected:
    // The server starts agent 1 walking from (1000, 1000) to (2000, 1000) while its predicted
    // copy stands `offset` units off the start, sideways.
    static void StrayFromTheTrack(float offset) {
        Create({});
        Move(1, 2000, 1000);
        IAgentTeleport(Async(1), {{1000, 1000 + offset}, 0, 0});
    }
};

TEST_F(AgentTrackTest, APredictedCopyFarOffItsTrackIsPutBackOnIt) {
    StrayFromTheTrack(30);
    AgentAdvance(0);
    CAgent* async = Async(1);
    EXPECT_EQ(async->m_point.position.x, 1000.0f);
    EXPECT_EQ(async->m_point.position.y, 1000.0f);
    ASSERT_TRUE(async->IsMoving());
    EXPECT_EQ(async->m_targetPoint.position.x, 2000.0f);
    EXPECT_EQ(async->m_targetPoint.position.y, 1000.0f);
}

TEST_F(AgentTrackTest, APredictedCopyNearItsTrackIsOnlyGivenItsTarget) {
    StrayFromTheTrack(20);
    AgentAdvance(0);
    CAgent* async = Async(1);
    EXPECT_EQ(async->m_point.position.x, 1000.0f);
    EXPECT_EQ(async->m_point.position.y, 1020.0f);
    ASSERT_TRUE(async->IsMoving());
    EXPECT_EQ(async->m_targetPoint.position.x, 2000.0f);
}

TEST_F(AgentTrackTest, PredictedCopiesFollowTheServersWalkToItsEnd) {
    Create({});
    Move(1, 2000, 1000);
    for (int frame = 0; frame < 400; ++frame)
        Frame(16);
    AgentPoint point;
    AgentGetPoint(&point, 1);
    EXPECT_EQ(point.position.x, 2000.0f);
    EXPECT_EQ(point.position.y, 1000.0f);
    EXPECT_FALSE(Async(1)->IsMoving());
}

// A server position of the player's agent far from its recorded walk resynchronises every
// predicted copy from its synchronized copy; the player keeps its facing.
TEST_F(AgentTrackTest, TheServerMovingThePlayerFarOffItsTrackResynchronises) {
    Create({});
    CreateArgs other;
    other.agent = 2;
    other.x = 5000;
    Create(other);
    Async(2)->m_point.position.x = 5100;  // stray a little, to see the resynchronisation
    AgentPoint target = {{2000, 1000}, 0, 0};
    AgentMoveToPoint(1, &target, 1, 1, 0);
    Frame(16);
    Vec2 facing = Async(1)->m_facing;
    // The server walks the player's agent from 1000 units away.
    Sync(1)->m_point.position = {1000, 2000};
    Move(1, 1000, 2400);
    EXPECT_EQ(Async(2)->m_point.position.x, 5000.0f);
    EXPECT_EQ(Async(1)->m_facing.x, facing.x);
    EXPECT_EQ(Async(1)->m_facing.y, facing.y);
    EXPECT_GE(NoteCount(NOTIFY_MOVE_STOPPED, 1), 1u);
    EXPECT_FALSE(IAgentContextGet()->tracks.states[1].clientControlled);
}

TEST_F(AgentTrackTest, AStandingTrackGetsAKeepAliveNodeOnceItsNewestIsOld) {
    Create({});
    Move(1, 1100, 1000);
    for (int frame = 0; frame < 40; ++frame)
        Frame(16);  // arrived after 500 ms
    const AgentTrackState& state = IAgentContextGet()->tracks.states[1];
    ASSERT_TRUE(state.history);
    uint32_t arrived = state.history->time;
    EXPECT_EQ(arrived, 500u);
    for (int frame = 0; frame < 400 && state.history->time == arrived; ++frame)
        Frame(16);
    EXPECT_GT(state.history->time - arrived, 3333u);
    EXPECT_LT(state.history->time - arrived, 3333u + 2 * 16u);
    EXPECT_EQ(state.history->velocity.x, 0.0f);
}

TEST_F(AgentTrackTest, ResynchronisingGivesEveryPredictedCopyItsServersPlaceAndFacing) {
    Create({});
    Async(1)->m_point.position = {1200, 1300};
    Async(1)->m_facing = {0, 1};
    Async(1)->m_angle = HUGE_VALF;
    AgentResyncAll();
    AgentPoint point;
    AgentGetPoint(&point, 1);
    EXPECT_EQ(point.position.x, 1000.0f);
    EXPECT_EQ(point.position.y, 1000.0f);
    Vec2 facing;
    AgentGetRotation(&facing, 1);
    EXPECT_NEAR(facing.x, 1.0f, 1e-6f);
    EXPECT_NEAR(facing.y, 0.0f, 1e-6f);
}

// The player's agent walks ahead on its predicted copy; the server's walk along it passes.
TEST_F(AgentTrackTest, TheServerMovingThePlayerAlongItsTrackPasses) {
    Create({});
    AgentPoint target = {{2000, 1000}, 0, 0};
    AgentMoveToPoint(1, &target, 1, 1, 0);
    for (int frame = 0; frame < 10; ++frame)
        AgentAdvance(16);
    Move(1, 2000, 1000);
    EXPECT_TRUE(IAgentContextGet()->tracks.states[1].clientControlled);
    EXPECT_EQ(NoteCount(NOTIFY_MOVE_STOPPED, 1), 0u);
}

}  // namespace

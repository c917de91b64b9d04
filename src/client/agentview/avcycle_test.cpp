// Target cycling: score order with every candidate visited once, the facing and bias weights, the
// score limit, removal of the cursor, sideways steps with their wrap-around, and no controlled view.
#include "client/agentview/avcycle.h"

#include <cmath>
#include <vector>

#include "client/agentview/avapi.h"
#include "client/agentview/avview_test.h"
#include "engine/gr/grtransform.h"

namespace {

// The controlled agent is an item so that it never matches the gadgets being cycled.
const AgentId CYCLE_TEST_SELF = 1;
const Vec3 CYCLE_TEST_ORIGIN = {1500, 1500, 0};

// A gadget whose pick bias the test chooses.
class CycleBiasedView : public AvTestView {
public:
    CycleBiasedView(AgentId agent, float bias) : AvTestView(agent, AV_KIND_GADGET), m_bias(bias) {}
    uint32_t MatchKind(uint32_t mask, float* bias) override {
        *bias = m_bias;
        return mask & AV_KIND_GADGET;
    }
    float m_bias;
};

class AvCycleTest : public AvTest {
protected:
    void SetUp() override {
        AvTest::SetUp();
        CAgentView* self = AddView(CYCLE_TEST_SELF, 50, 50, AV_KIND_ITEM);
        self->m_position = CYCLE_TEST_ORIGIN;
        self->m_facing = {1, 0};
        ManagerSetControlledAgent(CYCLE_TEST_SELF);
    }
    void TearDown() override {
        AvTargetReset();
        AvTest::TearDown();
    }

    // A gadget `ahead` of the controlled agent and `side` to its left; the agent stands on the path
    // map, the view where the case puts it.
    static CAgentView* Place(AgentId agent, float ahead, float side, float bias = 0) {
        CreateArgs args;
        args.agent = agent;
        args.x = 50;
        args.y = 50;
        Create(args);
        CAgentView* view = MemNewObject<CycleBiasedView>(__FILE__, __LINE__, agent, bias);
        ManagerAddView(view);
        view->m_position = {CYCLE_TEST_ORIGIN.x + ahead, CYCLE_TEST_ORIGIN.y + side, 10};
        return view;
    }
};

}  // namespace

TEST_F(AvCycleTest, NextVisitsEveryCandidateOnceInScoreOrderBeforeTheFirstComesBack) {
    Place(2, 300, 0);
    Place(3, 100, 0);
    Place(4, 0, 200);
    Place(5, 5000, 0);  // beyond the limit
    std::vector<AgentId> seen;
    for (int i = 0; i < 5; ++i)
        seen.push_back(AvTargetNext(AV_KIND_GADGET));
    EXPECT_EQ(seen, (std::vector<AgentId>{3, 4, 2, 3, 4}));
    EXPECT_EQ(AvSelectGetManualTarget(), 4u);

    std::vector<AgentId> back;
    for (int i = 0; i < 3; ++i)
        back.push_back(AvTargetPrevious(AV_KIND_GADGET));
    EXPECT_EQ(back, (std::vector<AgentId>{3, 2, 4}));
}

TEST_F(AvCycleTest, FacingWeighsAHalfTurnAsTenUnitsAndABiasAs750) {
    struct {
        float aheadDistance;
        float behindDistance;
        float behindBias;
        AgentId expected;
    } cases[] = {
        {109, 100, 0, 2},  // straight behind adds just under 10
        {111, 100, 0, 3},
        {859, 100, 1, 2},  // bias 1 adds 750
        {861, 100, 1, 3},
    };
    for (const auto& c : cases) {
        CAgentView* ahead = Place(2, c.aheadDistance, 0);
        CAgentView* behind = Place(3, -c.behindDistance, 0, c.behindBias);
        EXPECT_EQ(AvTargetNearest(AV_KIND_GADGET), c.expected) << c.aheadDistance;
        ManagerRemoveView(ahead);
        ManagerRemoveView(behind);
    }
}

TEST_F(AvCycleTest, NearestTakesScoresBelowTheLimitWhileNextTakesTheLimitItself) {
    Place(2, 4500, 0);
    EXPECT_EQ(AvTargetNearest(AV_KIND_GADGET), 0u);
    EXPECT_EQ(AvTargetNext(AV_KIND_GADGET), 2u);
}

TEST_F(AvCycleTest, RemovingTheCursorMovesItToTheNextScoringEntry) {
    Place(2, 100, 0);
    CAgentView* second = Place(3, 200, 0);
    CAgentView* third = Place(4, 300, 0);
    for (int i = 0; i < 3; ++i)
        AvTargetNext(AV_KIND_GADGET);
    // 3 is the cursor's successor no more: it moved out of reach, so the walk passes it.
    AvTargetPrevious(AV_KIND_GADGET);  // cursor on 3
    third->m_position.x += 10000;
    ManagerRemoveView(second);
    EXPECT_EQ(AvTargetNext(AV_KIND_GADGET), 2u);
    EXPECT_EQ(AvTargetNext(AV_KIND_GADGET), 2u);
}

TEST_F(AvCycleTest, SidewaysStepsWalkAcrossTheScreenAndWrapAround) {
    // With identity transforms the screen position is (x / z, y / z) of the world position.
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    const float xs[] = {-4, 2, 6, -8};
    for (AgentId agent = 2; agent <= 5; ++agent) {
        CAgentView* view = Place(agent, 100 * agent, 0);
        view->m_position = {xs[agent - 2], 0, 10};
        // The score still reads the horizontal distance from the controlled agent.
        CAgentView* self = ManagerFindAgent(CYCLE_TEST_SELF);
        self->m_position = {0, 0, 0};
    }
    std::vector<AgentId> right;
    for (int i = 0; i < 5; ++i)
        right.push_back(AvTargetRight(AV_KIND_GADGET));
    EXPECT_EQ(right, (std::vector<AgentId>{3, 4, 5, 2, 3}));
    EXPECT_EQ(AvTargetLeft(AV_KIND_GADGET), 2u);
    for (AgentId agent = 2; agent <= 5; ++agent) {
        if (agent != 2)
            ManagerRemoveView(ManagerFindAgent(agent));
    }
    EXPECT_EQ(AvTargetRight(AV_KIND_GADGET), 2u);  // alone on screen: the target stays
}

TEST_F(AvCycleTest, WithoutAControlledViewEveryStepAnswersNoneAndClearsTheTarget) {
    Place(2, 100, 0);
    EXPECT_EQ(AvTargetNext(AV_KIND_GADGET), 2u);
    ManagerSetControlledAgent(0);
    ManagerRemoveView(ManagerFindAgent(CYCLE_TEST_SELF));
    EXPECT_EQ(AvTargetNext(AV_KIND_GADGET), 0u);
    EXPECT_EQ(AvTargetNearest(AV_KIND_GADGET), 0u);
    EXPECT_EQ(AvTargetRight(AV_KIND_GADGET), 0u);
    EXPECT_EQ(AvSelectGetManualTarget(), 0u);
}

// Characters in water: the in-water and deep bits follow the height under the water level, the
// controlled character's water ghost comes on the way in and goes on the way out, at death and
// with the view, and a water type past the table brings no effects.
#include <gtest/gtest.h>

#include "client/agentview/avapi.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avghost.h"
#include "client/agentview/avtrigger.h"
#include "client/agentview/avview_test.h"
#include "client/char/cli/chcliapi.h"
#include "engine/map/env.h"
#include "engine/map/waterint.h"

namespace {

const AgentId WATER_TEST_AGENT = 7;

class AvCharWaterTest : public AvTest {
protected:
    void SetUp() override {
        AvTest::SetUp();
        Map* map = MapGetCurrent();
        ASSERT_TRUE(map->water && map->environment);
        map->environment->current.waterType = 1;
    }
    // The controlled character at (50, 50).
    CCharView* AddControlled() {
        CreateArgs args;
        args.agent = WATER_TEST_AGENT;
        args.x = 50;
        args.y = 50;
        Create(args);
        AvCharCreate(WATER_TEST_AGENT, 0);
        AvSetControlledAgent(WATER_TEST_AGENT);
        CCharView* view = AvCharFind(WATER_TEST_AGENT);
        EXPECT_TRUE(view);
        return view;
    }
    // The water surface `depth` units above the character's feet (z grows downward).
    static void SetDepth(const CCharView* view, float depth) {
        MapGetCurrent()->water->level = view->m_position.z - depth;
    }
    static void Frame() {
        AvUpdate(0.01f);
        TriggerUpdate(0.01f);
        TArray<HGrModel> models;
        GhostUpdateAll(0.01f, &models);
    }
};

}  // namespace

TEST_F(AvCharWaterTest, TheWaterBitsFollowTheDepthAndTheWaterGhostComesAndGoesWithTheWater) {
    CCharView* view = AddControlled();
    ASSERT_TRUE(view);
    struct {
        float depth;
        bool inWater;
        bool deep;
        bool waterGhost;
    } cases[] = {
        {-5, false, false, false}, {30, true, true, true},  // deeper than 24 at once: both bits
        {24, true, false, true},   {1, true, false, true},   {0, false, false, false},
    };
    for (const auto& c : cases) {
        SetDepth(view, c.depth);
        Frame();
        EXPECT_EQ((view->m_viewFlags & CHAR_VIEW_IN_WATER) != 0, c.inWater) << c.depth;
        EXPECT_EQ((view->m_viewFlags & CHAR_VIEW_DEEP_WATER) != 0, c.deep) << c.depth;
        EXPECT_EQ(GhostFindWater(WATER_TEST_AGENT) != nullptr, c.waterGhost) << c.depth;
    }
    // The splash played out; the water ghost ended with the way out.
    TriggerUpdate(10.0f);
    Frame();
    EXPECT_EQ(GhostTestCount(), 0u);
}

TEST_F(AvCharWaterTest, TheWaterGhostEndsWithDeathAndWithTheView) {
    CCharView* view = AddControlled();
    ASSERT_TRUE(view);
    SetDepth(view, 10);
    Frame();
    ASSERT_TRUE(GhostFindWater(WATER_TEST_AGENT));
    view->OnStatusChanged(CHAR_STATUS_DEAD);
    EXPECT_FALSE(GhostFindWater(WATER_TEST_AGENT));

    AvCharDestroy(WATER_TEST_AGENT);
    view = AddControlled();
    SetDepth(view, 10);
    Frame();
    ASSERT_TRUE(GhostFindWater(WATER_TEST_AGENT));
    AvCharDestroy(WATER_TEST_AGENT);
    EXPECT_FALSE(GhostFindWater(WATER_TEST_AGENT));
    TriggerUpdate(10.0f);
    Frame();
    EXPECT_EQ(GhostTestCount(), 0u);
}

TEST_F(AvCharWaterTest, OnlyTheControlledCharacterAndKnownWaterTypesBringEffects) {
    CCharView* view = AddControlled();
    ASSERT_TRUE(view);
    MapGetCurrent()->environment->current.waterType = 4;
    SetDepth(view, 10);
    Frame();
    EXPECT_TRUE(view->m_viewFlags & CHAR_VIEW_IN_WATER);
    EXPECT_EQ(GhostTestCount() + AvCharTestPendingGhosts(), 0u);
    SetDepth(view, -10);
    Frame();
    MapGetCurrent()->environment->current.waterType = 1;
    AvSetControlledAgent(0);
    SetDepth(view, 10);
    Frame();
    EXPECT_TRUE(view->m_viewFlags & CHAR_VIEW_IN_WATER);
    EXPECT_EQ(GhostTestCount() + AvCharTestPendingGhosts(), 0u);
}

// The in-game view's mouse side: what the world answers for each kind of drag on each kind of
// map, and the selection messages that make an agent the target.
#include "ui/game/gmviewinput.h"

#include <gtest/gtest.h>

#include "client/mission/missioncli.h"
#include "client/mission/missioncliint.h"
#include "ui/game/gmcam_test.h"

namespace {

const AgentId MOUSE_AGENT = 2;

class GmViewMouseTest : public GmCamTest {
protected:
    void SetUp() override {
        GmCamTest::SetUp();
        m_mapKind = IMissionCliGetContext()->mapKind;
        AddView(MOUSE_AGENT, 50, 50);
    }
    void TearDown() override {
        IMissionCliGetContext()->mapKind = m_mapKind;
        AvTargetReset();
        GmCamTest::TearDown();
    }

    uint32_t m_mapKind = 0;
};

}  // namespace

// Gold and items go to the ground only on game maps; a skill off outposts unless it comes from a
// list; start-menu entries answer their own kind; compass drags 1; an unknown kind is left alone.
TEST_F(GmViewMouseTest, TheWorldAnswersEachDragByItsKindAndTheMap) {
    const uint32_t game = MISSION_MAP_GAME;
    const uint32_t outpost = MISSION_MAP_OUTPOST;
    const int32_t untouched = 99;
    const struct {
        uint32_t kind;
        uint32_t mapKind;
        uint32_t words[3];
        int32_t expected;
    } cases[] = {
        {0, outpost, {}, 1},
        {3, game, {}, 5},
        {3, outpost, {}, 0},
        {5, game, {0}, 0},       // no item
        {5, game, {4711}, 0},    // an item the server never described
        {7, outpost, {}, 5},
        {8, game, {1, 2, 3}, 5},
        {8, game, {1, 2, 8}, untouched},
        {8, outpost, {1, 2, 3}, untouched},
        {9, game, {}, 9},
        {10, outpost, {}, 10},
        {42, game, {}, untouched},
    };
    for (const auto& c : cases) {
        IMissionCliGetContext()->mapKind = c.mapKind;
        int32_t effect = untouched;
        uint32_t words[3] = {c.words[0], c.words[1], c.words[2]};
        const FrameMsgDropTarget query = {0, 0, c.kind, words, &effect, 0, 0};
        GmViewDragQuery(0, query);
        EXPECT_EQ(effect, c.expected) << "kind " << c.kind << " map " << c.mapKind;
    }
}

// A selection message makes its agent the target; an agent without a view changes nothing.
TEST_F(GmViewMouseTest, ASelectionMessageMakesItsAgentTheTarget) {
    GmViewSelectAndReport({GM_SELECT_NO_INTERACT, MOUSE_AGENT}, false);
    EXPECT_EQ(AvSelectGetManualTarget(), MOUSE_AGENT);
    GmViewSelectAndReport({GM_SELECT_NO_INTERACT, 77}, false);
    EXPECT_EQ(AvSelectGetManualTarget(), MOUSE_AGENT);
    // Observers select too, and never interact.
    AvTargetReset();
    IMissionCliGetContext()->playerFlags |= PLAYER_FLAG_OBSERVER;
    GmViewSelectAndReport({GM_SELECT_DUE_TO_CLICK, MOUSE_AGENT}, false);
    IMissionCliGetContext()->playerFlags &= ~PLAYER_FLAG_OBSERVER;
    EXPECT_EQ(AvSelectGetManualTarget(), MOUSE_AGENT);
}

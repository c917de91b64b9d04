// The agent command panel in the in-game view: the view opens, toggles and closes a hero's panel
// in the row of its commander slot, a renumbered hero's panel retitles, and the target-lock button
// waits for a game map and something to lock on.
#include "ui/game/gmagentcommander.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/agentview/avcharview.h"
#include "engine/text/text.h"
#include "testkit/logcapture.h"
#include "ui/game/gmagentdoll.h"
#include "ui/game/gmcommander_test.h"

namespace {

const uint32_t TEXT_TITLE_HERO = 50497;

class GmAgentCommanderTest : public GmCommanderTest {
protected:
    // The view keeps the panel of commander slot n as its child GM_DIALOG_FIRST_CODE + n. The
    // result is 0 while no panel is open in that row, which is how the tests tell a closed panel.
    uint32_t Panel(uint32_t slot) const { return FrameGetChild(m_view, GM_DIALOG_FIRST_CODE + slot); }
    static bool IsOpenFor(uint32_t agent) { return IsOpen(UI_MSG_AGENT_COMMANDER_QUERY_OPEN, agent); }
    // The title text of hero number `number` (counted from 1).
    static std::wstring HeroTitle(uint32_t number, uint32_t agent) {
        const std::wstring profession = GmGetAgentProfessionText(agent, true);
        // An agent may have no name, and a std::wstring can't be built from a null pointer, so a
        // missing name becomes empty text.
        const std::wstring name = CharCliAgentGetName(agent) ? CharCliAgentGetName(agent) : L"";
        return TextEncodeArgs(TEXT_TITLE_HERO, TEXT_PARAM_NUM1, number, TEXT_PARAM_SEG1, profession.c_str(),
                              TEXT_PARAM_SEG2, name.c_str(), TEXT_PARAM_END);
    }
};

// Hero numbers and slots differ on purpose: hero 3 is added second and sits in slot 1, so a view
// that used the hero number as the row would fail here. The toggle is sent twice, to close the
// open panel and then to open it again.
TEST_F(GmAgentCommanderTest, TheViewOpensTogglesAndClosesAHerosPanelInItsSlotRow) {
    Hero(6, 0);
    Hero(3, 1);
    Post(UI_MSG_HERO_COMMANDER_OPEN, 3);
    ASSERT_NE(Panel(1), 0u) << "hero 3 has slot 1";
    EXPECT_EQ(Panel(0), 0u);
    EXPECT_TRUE(IsOpenFor(m_heroAgents[1]));
    EXPECT_FALSE(IsOpenFor(m_heroAgents[0]));
    Post(UI_MSG_HERO_COMMANDER_TOGGLE, 3);
    EXPECT_EQ(Panel(1), 0u);
    Post(UI_MSG_HERO_COMMANDER_TOGGLE, 3);
    EXPECT_NE(Panel(1), 0u);
    Post(UI_MSG_HERO_COMMANDER_CLOSE, 3);
    EXPECT_EQ(Panel(1), 0u);
    EXPECT_FALSE(IsOpenFor(m_heroAgents[1]));
}

TEST_F(GmAgentCommanderTest, AHeroWithoutCommanderOrAgentOpensNothing) {
    Hero(6, 0);
    // Zeroed data leaves agentId 0, so hero 9 is known to the client and has a commander but no
    // agent in the world. Heroes 12, 0 and 0xFFFFFFFF were never added at all.
    CharCliHeroData idle = {};
    idle.hero = 9;
    HeroDataAdd(&idle);
    GmHeroCommanderAdd(9);
    CTestLogCapture log;
    for (uint32_t hero : {9u, 12u, 0u, 0xFFFFFFFFu})
        Post(UI_MSG_HERO_COMMANDER_OPEN, hero);
    EXPECT_EQ(log.Count(L"GmView: hero 9 has no commander or no agent (commander, heroData->agentId)"), 1u);
    for (uint32_t slot = 0; slot < DLG_AGENT_COMMANDERS; ++slot)
        EXPECT_EQ(Panel(slot), 0u) << slot;
}

// Heroes 6, 3 and 8 start as numbers 1, 2 and 3. Taking out hero 3 makes hero 8 number 2, while
// its panel stays the same frame in row 2: the row comes from the slot, the title from the current
// number.
TEST_F(GmAgentCommanderTest, RemovingTheSecondOfThreeHeroesRenumbersTheThirdInItsRow) {
    Hero(6, 0);
    Hero(3, 1);
    Hero(8, 2);
    Post(UI_MSG_HERO_COMMANDER_OPEN, 8);
    const uint32_t panel = Panel(2);
    ASSERT_NE(panel, 0u);
    EXPECT_EQ(GmAgentCommanderTitle(m_heroAgents[2]), HeroTitle(3, m_heroAgents[2]));
    GmHeroCommanderRemove(3);
    EXPECT_EQ(Panel(2), panel) << "the hero keeps its row";
    EXPECT_EQ(GmAgentCommanderTitle(m_heroAgents[2]), HeroTitle(2, m_heroAgents[2]));
}

TEST_F(GmAgentCommanderTest, TheLockButtonWaitsForAGameMapAndSomethingToLockOn) {
    const uint32_t agent = Hero(6, 0);
    const AgentId foe = 90, friendly = 91;
    AddChar(foe)->m_relation = 3;
    AddChar(friendly)->m_relation = 1;
    // The target panel reads the map's record when the target changes.
    IMissionCliGetContext()->mapId = OUTPOST_MAP;
    Post(UI_MSG_HERO_COMMANDER_OPEN, 6);
    const uint32_t lock = FrameGetChild(Panel(0), GM_AGENT_COMMANDER_LOCK);
    ASSERT_NE(lock, 0u);
    const struct {
        const char* what;
        uint32_t mapKind;
        AgentId target;
        AgentId locked;
        bool enabled;
    } cases[] = {
        {"outpost with a foe targeted", MISSION_MAP_OUTPOST, foe, 0, false},
        {"game map, nothing targeted", MISSION_MAP_GAME, 0, 0, false},
        {"game map, a friend targeted", MISSION_MAP_GAME, friendly, 0, false},
        {"game map, a foe targeted", MISSION_MAP_GAME, foe, 0, true},
        {"game map, a target locked", MISSION_MAP_GAME, 0, foe, true},
    };
    // Map kind and lock are put in place before the target, because the button works out its state
    // when a message such as the target change arrives, not when the map kind is written.
    // Neighbouring cases use different targets, so the target really changes in each round.
    for (const auto& c : cases) {
        IMissionCliGetContext()->mapKind = c.mapKind;
        HeroSetLockedTarget(agent, c.locked);
        AvSelectSetTarget(c.target);
        EXPECT_EQ(FrameIsEnabled(lock), c.enabled) << c.what;
    }
}

}  // namespace

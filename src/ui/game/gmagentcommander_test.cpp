// The agent command panel in the in-game view: the view opens, toggles and closes a hero's panel
// in the row of its commander slot, a renumbered hero's panel retitles, and the target-lock button
// waits for a game map and something to lock on.
#include "ui/game/gmagentcommander.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agentview/avcharview.h"
#include "const/constmission.h"
#include "engine/text/text.h"
#include "testkit/logcapture.h"
#include "ui/game/gmagentdoll.h"
#include "ui/game/gmdialog.h"
#include "ui/game/gmherocommander.h"
#include "ui/game/gmview_test.h"

namespace {

const uint32_t FIRST_HERO_AGENT = 60;
const uint32_t TEXT_TITLE_HERO = 50497;

class GmAgentCommanderTest : public GmViewTest {
protected:
    void SetUp() override {
        GmViewTest::SetUp();
        GmContextCreate();
        EnterMap();
        m_view = View();
        ASSERT_NE(m_view, 0u);
    }
    void TearDown() override {
        for (uint32_t row = 0; row < DLG_AGENT_COMMANDERS; ++row)
            GmDialogShow(m_view, row, false, nullptr);
        AvSelectSetTarget(0);
        IMissionCliGetContext()->mapKind = MISSION_MAP_OUTPOST;
        IMissionCliGetContext()->mapId = MISSIONS;
        for (uint32_t agent : m_heroAgents)
            HeroRemoveAgent(agent);
        LeaveMap();
        GmContextDestroy();
        GmViewTest::TearDown();
    }
    // Hero `hero`, numbered `roster` among the player's heroes, fights as an agent of its own; its
    // commander takes the next free slot.
    static uint32_t Hero(uint32_t hero, uint32_t roster) {
        const uint32_t agent = FIRST_HERO_AGENT + hero;
        CharCliHeroData data = {};
        data.hero = hero;
        HeroDataAdd(&data);
        HeroActivate(hero, agent, 0, 0);
        AddChar(agent);
        GmHeroCommanderAdd(hero)->rosterIndex = roster;
        return agent;
    }
    uint32_t Panel(uint32_t slot) const { return FrameGetChild(m_view, GM_DIALOG_FIRST_CODE + slot); }
    static void Post(uint32_t msgId, uint32_t hero) { FrameBroadcast(msgId, &hero, 0); }
    static bool IsOpenFor(uint32_t agent) {
        uint32_t open = 0;
        FrameBroadcast(UI_MSG_AGENT_COMMANDER_QUERY_OPEN, &agent, uintptr_t(&open));
        return open != 0;
    }
    // The title text of hero number `number` (counted from 1).
    static std::wstring HeroTitle(uint32_t number, uint32_t agent) {
        const std::wstring profession = GmGetAgentProfessionText(agent, true);
        const std::wstring name = CharCliAgentGetName(agent) ? CharCliAgentGetName(agent) : L"";
        return TextEncodeArgs(TEXT_TITLE_HERO, TEXT_PARAM_NUM1, number, TEXT_PARAM_SEG1, profession.c_str(),
                              TEXT_PARAM_SEG2, name.c_str(), TEXT_PARAM_END);
    }

    uint32_t m_view = 0;
    std::vector<uint32_t> m_heroAgents;
};

TEST_F(GmAgentCommanderTest, TheViewOpensTogglesAndClosesAHerosPanelInItsSlotRow) {
    m_heroAgents = {Hero(6, 0), Hero(3, 1)};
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
    m_heroAgents = {Hero(6, 0)};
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

TEST_F(GmAgentCommanderTest, RemovingTheSecondOfThreeHeroesRenumbersTheThirdInItsRow) {
    m_heroAgents = {Hero(6, 0), Hero(3, 1), Hero(8, 2)};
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
    m_heroAgents = {agent};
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
    for (const auto& c : cases) {
        IMissionCliGetContext()->mapKind = c.mapKind;
        HeroSetLockedTarget(agent, c.locked);
        AvSelectSetTarget(c.target);
        EXPECT_EQ(FrameIsEnabled(lock), c.enabled) << c.what;
    }
}

}  // namespace

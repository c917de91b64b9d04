// For the tests of the command panels: the in-game view over an outpost, heroes that fight as
// agents of their own with commander slots, and the panels' open question.
#pragma once

#include <vector>

#include "engine/const/constmission.h"
#include "ui/game/gmagentcommander.h"
#include "ui/game/gmdialog.h"
#include "ui/game/gmherocommander.h"
#include "ui/game/gmview_test.h"

class GmCommanderTest : public GmViewTest {
protected:
    static constexpr uint32_t FIRST_HERO_AGENT = 60;

    void SetUp() override {
        GmViewTest::SetUp();
        EnterMap();
        m_view = View();
        ASSERT_NE(m_view, 0u);
    }
    void TearDown() override {
        for (uint32_t row = 0; row < DLGS; ++row)
            GmDialogShow(m_view, row, false, nullptr);
        AvSelectSetTarget(0);
        IMissionCliGetContext()->mapKind = MISSION_MAP_OUTPOST;
        IMissionCliGetContext()->mapId = MISSIONS;
        for (uint32_t agent : m_heroAgents)
            HeroRemoveAgent(agent);
        LeaveMap();
        GmViewTest::TearDown();
    }
    // Hero `hero`, numbered `roster` among the player's heroes, fights as an agent of its own; its
    // commander takes the next free slot.
    uint32_t Hero(uint32_t hero, uint32_t roster) {
        const uint32_t agent = FIRST_HERO_AGENT + hero;
        CharCliHeroData data = {};
        data.hero = hero;
        HeroDataAdd(&data);
        HeroActivate(hero, agent, 0, 0);
        AddChar(agent);
        GmHeroCommanderAdd(hero)->rosterIndex = roster;
        m_heroAgents.push_back(agent);
        return agent;
    }
    static void Post(uint32_t msgId, uint32_t word) { FrameBroadcast(msgId, &word, 0); }
    // The answer of the panels to the open question `msgId` about `agent`.
    static bool IsOpen(uint32_t msgId, uint32_t agent) {
        uint32_t open = 0;
        GmCommanderQuery query = {agent, &open};
        FrameBroadcast(msgId, &query, 0);
        return open != 0;
    }

    uint32_t m_view = 0;
    std::vector<uint32_t> m_heroAgents;
};

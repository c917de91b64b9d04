// The agent values and display entries the character client hands to the agent views, seen through
// what the views post for agents they hold no view of yet.
#include <gtest/gtest.h>

#include <cmath>

#include "client/agentview/avchardata.h"
#include "client/agentview/avcharview.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui_test.h"

namespace {

// Feeds raw messages to the character client's receive entries and checks what comes out at the
// agent views: broadcasts, log lines and the stats kept for an agent. Each test picks agents of
// its own and usually starts listening or capturing the log before it sends, since neither sees
// what happened earlier. The expected lists are compared whole, so an extra broadcast fails a test
// just as a missing one does.
const uint32_t STATUS_REPORTED = 0x80008892;

class CharViewRelayTest : public CharUiTest {
protected:
    // The words of every broadcast of `ids` from now on: the id, then the payload's first three.
    std::vector<std::vector<uint32_t>>* HearThree(std::initializer_list<uint32_t> ids) {
        // The words are copied because the payload ends with the call. Capturing `this` works
        // because TearDown clears the handler before the fixture goes away.
        Listen(ids, [this](uint32_t id, const void* data, uintptr_t) {
            const uint32_t* words = static_cast<const uint32_t*>(data);
            m_heard.push_back({id, words[0], words[1], words[2]});
        });
        return &m_heard;
    }

    std::vector<std::vector<uint32_t>> m_heard;
};

}  // namespace

TEST_F(CharViewRelayTest, StatusIsSetByOneMessageAndChangedByTheOther) {
    auto* heard = HearThree({UI_MSG_AGENT_EFFECTS_CHANGED});
    // The agent views keep an agent's data past the character client's record: an agent of its own.
    const uint32_t agent = 4001;
    // Four messages give three broadcasts. 239 reports the full mask even when the status stays
    // the same. 240 reports only the bits that differ: none for 0x10 after 0x10, then 0x2 for 0x12
    // after 0x10.
    Receive({239, agent, 0x10});
    Receive({240, agent, 0x10});
    Receive({240, agent, 0x12});
    Receive({239, agent, 0x12});
    const std::vector<std::vector<uint32_t>> expected = {
        {UI_MSG_AGENT_EFFECTS_CHANGED, agent, 0x10, STATUS_REPORTED},
        {UI_MSG_AGENT_EFFECTS_CHANGED, agent, 0x12, 0x2},
        {UI_MSG_AGENT_EFFECTS_CHANGED, agent, 0x12, STATUS_REPORTED},
    };
    EXPECT_EQ(*heard, expected);
}

TEST_F(CharViewRelayTest, DisplayBytesReachTheAgentsView) {
    auto* heard = HearThree({UI_MSG_AGENT_PROFESSIONS});
    Receive({165, 4002, 7, 200});
    // Agent 0x10000 must cause no broadcast, yet Receive still expects its message to count as
    // handled.
    Receive({165, 0x10000, 1, 2});
    EXPECT_EQ(*heard, (std::vector<std::vector<uint32_t>>{{UI_MSG_AGENT_PROFESSIONS, 4002, 7, 200}}));
}

TEST_F(CharViewRelayTest, PointActionsAndWaitsOfAgentsThatAreNeitherCharacterNorGadgetAreDropped) {
    CTestLogCapture log;
    Receive({163, 4003, Bits(10.0f), Bits(20.0f), 0, Bits(1.5f), 9, 0, 0});
    Receive({166, 4003, 1, 2});
    // The same refused agent again: the position has to be checked before the agent's kind, or the
    // nan would not be logged.
    Receive({163, 4003, Bits(NAN), Bits(20.0f), 0, Bits(1.5f), 9, 0, 0});
    Receive({160, Bits(INFINITY), Bits(1.0f), 0, 4003, 5, 1, 0});
    EXPECT_TRUE(Logged(log, L"Game message 163: agent that is neither character nor gadget 4003"));
    EXPECT_TRUE(Logged(log, L"Game message 166: agent that is neither character nor gadget 4003"));
    EXPECT_TRUE(Logged(log, L"Game message 163: position nan"));
    EXPECT_TRUE(Logged(log, L"Game message 160: position inf"));
}

TEST_F(CharViewRelayTest, TheDisplayClassIsTheMonsterClassOfTheEntrysClassWord) {
    std::vector<uint32_t> monster = {85, 3, 10, 11, 12, 13, 14, 15, 16};
    // The name field takes 8 characters, two to a slot, so four slots follow the nine words.
    Receive(Join(monster, TextSlots(L"Imp", 8)));
    Receive({169, 20, 1, CHAR_CLASS_MONSTER_BASE + 3});
    Receive({169, 21, 1, CHAR_CLASS_MONSTER_BASE + 9});
    // The same number 3 as the known monster, but in the player range: the kind must be compared
    // as well as the number.
    Receive({169, 22, 1, CHAR_CLASS_PLAYER_BASE + 3});
    // Started after the entries are sent, so it holds only what the lookups log.
    CTestLogCapture log;
    const CharCliClassInfo* info = CharCliAgentGetDisplayClass(20);
    ASSERT_NE(info, nullptr);
    // Compares pointers: the lookup must give the class table's own record, not a copy.
    EXPECT_EQ(info, CharCliClassGetInfo(CHAR_CLASS_MONSTER_BASE + 3));
    struct {
        uint32_t agent;
        const wchar_t* logged;
    } const missing[] = {
        {21, L"agent 21 shows class word 0x20000009, no monster class"},
        {22, L"agent 22 shows class word 0x30000003, no monster class"},
        {23, L"agent 23 has no display entry"},
    };
    for (const auto& c : missing) {
        EXPECT_EQ(CharCliAgentGetDisplayClass(c.agent), nullptr) << c.agent;
        EXPECT_TRUE(Logged(log, c.logged)) << c.agent;
    }
}

TEST_F(CharViewRelayTest, AgentValuesReachTheStatsTheViewsWillShow) {
    auto* heard = HearThree({0x10000014});
    const uint32_t agent = 4010;
    // Taken once and read after each message, so the views must go on updating this same record.
    const IAgentView::CCharData* data = CCharDataGet(agent);
    Receive({158, 41, agent, 500});  // both pools' maximum: the view's energy
    Receive({158, 42, agent, 300});
    EXPECT_EQ(data->stat[0].max, 500u);
    EXPECT_EQ(data->stat[1].max, 300u);
    // The type's distance from the first of its range picks the stat: 33 - 33 is stat 0 for the
    // value, 44 - 43 is stat 1 for the rate.
    Receive({161, 33, agent, Bits(0.75f)});
    Receive({161, 44, agent, Bits(0.5f)});
    EXPECT_EQ(data->stat[0].value2, 0.75f);
    EXPECT_EQ(data->stat[1].rate2, 0.5f);
    // Damage moves the health the view will show; with flags 2 it is only shown.
    Receive({158, 32, agent, 0});
    Receive({162, 16, agent, 0, Bits(-0.25f)});
    EXPECT_FLOAT_EQ(data->stat[1].value2, 0.75f);
    Receive({162, 18, agent, 0, Bits(-0.25f)});
    EXPECT_FLOAT_EQ(data->stat[1].value2, 0.75f);
    Receive({158, 36, agent, 12});
    EXPECT_EQ(*heard, (std::vector<std::vector<uint32_t>>{{0x10000014, agent, 12, 0}}));
    // Writes `value` and `rate`, a pair apart from the `value2` and `rate2` that the float types
    // set.
    Receive({156, agent, Bits(0.5f), Bits(0.125f)});
    EXPECT_EQ(data->stat[0].value, 0.5f);
    EXPECT_EQ(data->stat[0].rate, 0.125f);
}

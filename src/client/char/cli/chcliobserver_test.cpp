// Morale reports and the observer's ranking of teams around what it follows.
#include <gtest/gtest.h>

#include <vector>

#include "client/agent/agent_test.h"
#include "client/agent/agenttimer.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chclimsg.h"
#include "client/char/cli/chcliui.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"

namespace {

// These outlive a single test, so SetUp empties them.
std::vector<std::vector<uint32_t>> s_rankings;
uint32_t s_moralePosts = 0;

uint32_t ObserverListen(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_OBSERVER_RANKING) {
        // Must match the layout of the struct CharCliObserverRank posts, since the data arrives as
        // a bare pointer.
        struct Ranking {
            uint32_t count;
            const uint32_t* tokens;
        };
        const Ranking* ranking = static_cast<const Ranking*>(data);
        // Copied because the tokens belong to a local array of the sender.
        s_rankings.emplace_back(ranking->tokens, ranking->tokens + ranking->count);
        return 0;
    }
    if (hdr->msgId == UI_MSG_CHAR_MORALE_CHANGED) {
        ++s_moralePosts;
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

// Characters of two teams in an agent world, and a frame that hears the rankings.
class CharObserverTest : public AgentTest {
protected:
    uint32_t ContextFlags() const override { return PROP_CONTEXT_INTERACTIVE; }

    void SetUp() override {
        AgentTest::SetUp();
        AgentRegisterDef(KV_AGENTDEF_CHAR, CharCliAgentDefCreate);
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        m_listener = FrameCreate(0, 0, 0, ObserverListen, nullptr, nullptr);
        FrameSubscribe(m_listener, UI_MSG_OBSERVER_RANKING);
        FrameSubscribe(m_listener, UI_MSG_CHAR_MORALE_CHANGED);
        s_rankings.clear();
        s_moralePosts = 0;
    }
    // Undoes SetUp in reverse: the listener goes before the root frame, and the agent world last.
    void TearDown() override {
        FrameDestroy(m_listener);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        AgentTest::TearDown();
    }

    // Finds the receive entry whose first field is the message id and hands it the words. Padding
    // to 64 words makes every field the test leaves out read as zero. An id without an entry does
    // nothing, so a mistyped one shows only in the later expectations.
    static void Receive(std::vector<uint32_t> words) {
        words.resize(64);
        const MsgTables* tables = CharMsgGetTables();
        for (uint32_t i = 0; i < tables->recvCount; ++i) {
            if (tables->recvDefs[i].fields[0] == words[0]) {
                EXPECT_EQ(tables->recvDefs[i].dispatch(words.data(), nullptr), 1) << words[0];
                return;
            }
        }
    }

    // Player `player`'s character on `agent` of team `token` at (x, 100).
    static void Player(uint32_t player, AgentId agent, uint32_t token, float x) {
        // The ranking needs both steps: teams are collected from player records, which this
        // message fills, and weights come from the characters that Create makes.
        Receive({88, player, agent, 0, 0, 0, 0, 'P'});
        CreateArgs args;
        args.agent = agent;
        args.ownerKey = CHAR_CLASS_PLAYER_BASE + player;
        args.teamToken = token;
        args.x = x;
        args.y = 100;
        Create(args);
    }

    uint32_t m_listener = 0;
};

}  // namespace

// The sums are 100.25 for A, 1.0 for B and 0.75 for C, so C comes last although it has the most
// characters. B's two stand 1400 and 1600 from the focus, between the two limits.
TEST_F(CharObserverTest, TeamsRankByTheirCharactersNearTheFollowedAgent) {
    Player(1, 1, 'A', 100);   // followed: 100
    Player(2, 2, 'A', 4000);  // far: 0.25
    Player(3, 3, 'B', 1500);  // within 2000: 0.5
    Player(4, 4, 'B', 1700);  // within 2000: 0.5
    Player(5, 5, 'C', 4000);  // far: 0.25 each, 0.75 in all
    Player(6, 6, 'C', 4100);
    Player(7, 7, 'C', 4200);
    AgentAdvance(0);
    // The last word is 0, so agent 1 is followed but not selected.
    Receive({171, 1, 0});
    ASSERT_EQ(s_rankings.size(), 1u);
    EXPECT_EQ(s_rankings[0], (std::vector<uint32_t>{'A', 'B', 'C'}));
    EXPECT_TRUE(ICharCliGetContext()->observer.IsLinked());
    // Five seconds later the ranking runs again.
    Frame(4900);
    // 4900 ms is still short of the 5000 ms period.
    EXPECT_EQ(s_rankings.size(), 1u);
    // Reaches the due time exactly, and a difference of zero already counts as due.
    Frame(100);
    EXPECT_EQ(s_rankings.size(), 2u);
}

TEST_F(CharObserverTest, WithNothingToFollowTheRankingPostsNothingAndStops) {
    Player(1, 1, 'A', 100);
    AgentAdvance(0);
    // Marker 99 was never set, so there is no focus and the ranking returns before it posts or
    // arms.
    Receive({172, 99, 0});
    EXPECT_TRUE(s_rankings.empty());
    EXPECT_FALSE(ICharCliGetContext()->observer.IsLinked());
}

TEST_F(CharObserverTest, MoraleIsKeptPerAgentAndEachReportPosts) {
    EXPECT_EQ(CharCliAgentGetMorale(9), 0u);
    Receive({155, 9, 5});
    // Overwrites the first value, yet both reports post.
    Receive({155, 9, 7});
    EXPECT_EQ(CharCliAgentGetMorale(9), 7u);
    EXPECT_EQ(s_moralePosts, 2u);
}

TEST_F(CharObserverTest, ARankingDueInThePastRunsAndIsSetAfterTheClock) {
    Player(1, 1, 'A', 100);
    AgentAdvance(0);
    Receive({171, 1, 0});
    // A due time the clock has passed: the timer fires at once and must land after the clock.
    CharCliObserver& observer = ICharCliGetContext()->observer;
    // Stays armed from the ranking above, and only the due time moves behind the clock.
    observer.due = AgentGetTime() - 10;
    AgentTimerSetEarliest(&observer, 1, 1, &observer.due);
    Frame(1);
    // One ranking came from message 171, the second from the overdue timer.
    EXPECT_EQ(s_rankings.size(), 2u);
    // The ranking set a new due time five seconds ahead, so the signed difference is not negative.
    EXPECT_GE(int32_t(observer.GetTargetMs() - AgentGetTime()), 0);
}

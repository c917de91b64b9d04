// The observe table through its receive entries: games gathered until the list completes, then
// listed in order and by key; list requests at most every 15 seconds.
#include "client/mission/missionobserve.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/mission/missioncliui.h"
#include "client/mission/missionmsg_test.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"

namespace {

// Drives the observe table with hand-built message records and counts the change notices it posts.
// The fixture sets up a property context, a clock and a frame root, then subscribes a listener
// frame whose procedure adds to the running test's counter through a static pointer. The tests
// feed entries and list ends through the receive table, then check the queries and the count.
const uint32_t TEAM_NAME_WORDS = 24;  // 48 characters

int* s_observePosts = nullptr;

// Counts only while a test has its counter registered; everything else takes the default path.
uint32_t ObserveProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId != UI_MSG_OBSERVE_LIST_CHANGED || !s_observePosts)
        return FrameDefProc(hdr, data, result);
    ++*s_observePosts;
    return 0;
}

class MissionObserveTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        TimeSetContextTime(1, 1000);
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        m_listener = FrameCreate(0, 0, 0, ObserveProc, nullptr, nullptr);
        FrameSubscribe(m_listener, UI_MSG_OBSERVE_LIST_CHANGED);
        s_observePosts = &m_posts;
    }
    void TearDown() override {
        // Cleared first, since the counter is a member of the fixture and dies with it.
        s_observePosts = nullptr;
        FrameDestroy(m_listener);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    static void Receive(std::vector<uint32_t> words) { MissionTestReceive(std::move(words)); }
    // Message 0x19C of `teams` teams named "T".
    static void Entry(uint32_t key, uint32_t teams) {
        std::vector<uint32_t> words = {0x19C, key, 300, 12, 1, 2, 3, teams};
        for (uint32_t t = 0; t < teams; ++t) {
            // One word per field: flags 3 set both flag bits, 9 is value, 1 to 5 fill values, then
            // 600 and 7 for value16 and value8. The last word holds the name's first two
            // characters, 'T' and the terminator.
            words.insert(words.end(), {3, 9, 1, 2, 3, 4, 5, 600, 7, 'T'});
            // 'T' already took one of the 24 name words, so 23 zero words complete the team at 33
            // words.
            words.resize(words.size() + TEAM_NAME_WORDS - 1);
        }
        Receive(words);
    }

    PropContext* m_context = nullptr;
    uint32_t m_listener = 0;
    int m_posts = 0;
};

TEST_F(MissionObserveTest, GamesShowOnceTheListCompletes) {
    Entry(70, 1);
    Entry(80, 2);
    EXPECT_EQ(MissionCliObserveGetCount(), 0u) << "not before the list's end";
    Receive({0x19D});
    EXPECT_EQ(m_posts, 1);
    ASSERT_EQ(MissionCliObserveGetCount(), 2u);
    const MissionCliObserveEntry* first = MissionCliObserveGetEntry(0);
    EXPECT_EQ(first->gameKey, 70u);
    EXPECT_EQ(first->teamCount, 1u);
    EXPECT_EQ(first->teams[0].flagA, 1u);
    EXPECT_EQ(first->teams[0].flagB, 1u);
    EXPECT_EQ(first->teams[0].value16, 600u);
    EXPECT_STREQ(first->teams[0].name, L"T");
    EXPECT_EQ(first->teams[1].name, nullptr) << "a missing team is zero";
    EXPECT_EQ(MissionCliObserveFind(80), MissionCliObserveGetEntry(1));
    EXPECT_EQ(MissionCliObserveFind(90), nullptr);
    // With nothing pending, the list end still frees both games, so `first` must not be read after
    // this.
    Receive({0x19D});
    EXPECT_EQ(MissionCliObserveGetCount(), 0u) << "an empty list";
}

// A game the server lists twice in one list is listed once, where it came first.
TEST_F(MissionObserveTest, AGameListedTwiceIsListedOnce) {
    Entry(70, 1);
    Entry(80, 1);
    // Differs from the first 70 in its team count, which shows below which of the two was kept.
    Entry(70, 2);
    Receive({0x19D});
    ASSERT_EQ(MissionCliObserveGetCount(), 2u);
    EXPECT_EQ(MissionCliObserveGetEntry(0)->gameKey, 70u);
    EXPECT_EQ(MissionCliObserveGetEntry(0)->teamCount, 1u);
    EXPECT_EQ(MissionCliObserveGetEntry(1)->gameKey, 80u);
    EXPECT_EQ(MissionCliObserveFind(70), MissionCliObserveGetEntry(0));
}

TEST_F(MissionObserveTest, ListRequestsComeAtMostEveryFifteenSeconds) {
    MissionCliObserveRequestList();
    EXPECT_EQ(m_posts, 0) << "asked the server";
    // 14000 ms after the request is still under the limit, so the list at hand is announced and
    // the count rises.
    TimeAdvance(14000);
    MissionCliObserveRequestList();
    EXPECT_EQ(m_posts, 1) << "answered from the table";
    // Makes it exactly 15000 ms, which is no longer less than the limit; a request posts nothing
    // itself, so the count stays at 1.
    TimeAdvance(1000);
    MissionCliObserveRequestList();
    EXPECT_EQ(m_posts, 1) << "asked the server again";
}

}  // namespace

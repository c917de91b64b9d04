#include "ui/uidistrictcountscontext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/rtl/time.h"
#include "engine/event/event.h"
#include "engine/frame/frame.h"
#include "engine/net/gamelib/gc.h"
#include "ui/uicontext.h"
#include "ui/uiint.h"

namespace {

// The requests sent, as (map, territory).
std::vector<std::pair<uint32_t, uint32_t>> s_districtRequests;

void RecordDistrictRequest(uint32_t, uint32_t map, uint32_t territory) {
    s_districtRequests.push_back({map, territory});
}

// What a subscriber heard of the counts.
std::vector<UiMsgDistrictCounts> s_countsChanged;

uint32_t DistrictListenProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId != UI_MSG_DISTRICT_COUNTS_CHANGED)
        return FrameDefProc(hdr, data, result);
    s_countsChanged.push_back(*static_cast<const UiMsgDistrictCounts*>(data));
    return 0;
}

// The login server's answer as the game-server client posts it: {error, game type, map,
// territory, total, 11 counts}.
void Answer(uint32_t error, uint32_t map, int32_t territory, int32_t firstCount) {
    struct {
        EventAppHead head;
        uint32_t words[5];
        int32_t counts[DISTRICT_COUNT_LANGUAGES];
    } event = {{0, GC_EVENT_DISTRICTS, sizeof(event) - sizeof(EventAppHead)},
               {error, 1, map, uint32_t(territory), 0},
               {firstCount, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}};
    IUiDistrictCountsOnEvent(nullptr, &event);
}

class UiDistrictCountsTest : public ::testing::Test {
protected:
    void SetUp() override {
        UiContextCreate();
        m_listener = FrameCreate(0, 0, 0, DistrictListenProc, nullptr, nullptr);
        FrameSubscribe(m_listener, UI_MSG_DISTRICT_COUNTS_CHANGED);
        s_countsChanged.clear();
        s_districtRequests.clear();
        DistrictCountsTestSetRequest(RecordDistrictRequest);
        DistrictCountsTestSetSignIn([] {});
    }
    void TearDown() override {
        FrameDestroy(m_listener);
        UiContextDestroy();
        DistrictCountsTestSetRequest(nullptr);
        DistrictCountsTestSetSignIn(nullptr);
    }

    uint32_t m_listener = 0;
};

TEST_F(UiDistrictCountsTest, AnsweredCountsAreKeptAndAnnounced) {
    EXPECT_EQ(DistrictCountsFind(148, 2), DISTRICT_COUNTS_NONE);
    DistrictCountsRequest(148, 2);
    DistrictCountsRequest(148, 2);
    EXPECT_EQ(s_districtRequests.size(), 1u);
    // Waiting for the first answer: nothing to show, nothing to ask again.
    EXPECT_EQ(DistrictCountsFind(148, 2), DISTRICT_COUNTS_CURRENT);
    EXPECT_EQ(DistrictCountsGetRecord(148, 2, 0), 0);
    Answer(0, 148, 2, 41);
    EXPECT_EQ(DistrictCountsFind(148, 2), DISTRICT_COUNTS_CURRENT);
    EXPECT_EQ(DistrictCountsGetRecord(148, 2, 0), 41);
    EXPECT_EQ(DistrictCountsGetRecord(148, 2, 10), 11);
    ASSERT_EQ(s_countsChanged.size(), 1u);
    EXPECT_EQ(s_countsChanged[0].map, 148u);
    EXPECT_EQ(s_countsChanged[0].territory, 2);
    // Another key's answer, or one nobody asked for, changes nothing here.
    Answer(0, 149, 2, 5);
    EXPECT_EQ(DistrictCountsGetRecord(148, 2, 0), 41);
    EXPECT_EQ(s_countsChanged.size(), 1u);
    // Fresh counts are not asked for again.
    DistrictCountsRequest(148, 2);
    EXPECT_EQ(s_districtRequests.size(), 1u);
}

// A refused request changes nothing: its record keeps waiting, so its key is not asked for again
// until the trim has freed it.
TEST_F(UiDistrictCountsTest, ARefusalChangesNothingAndTheKeyWaitsForTheTrim) {
    DistrictCountsRequest(200, -2);
    Answer(7, 200, -2, 99);
    EXPECT_TRUE(s_countsChanged.empty());
    EXPECT_EQ(DistrictCountsFind(200, -2), DISTRICT_COUNTS_CURRENT);
    EXPECT_EQ(DistrictCountsGetRecord(200, -2, 0), 0);
    DistrictCountsRequest(200, -2);
    EXPECT_EQ(s_districtRequests.size(), 1u);
    DistrictCountsTrim();
    EXPECT_EQ(DistrictCountsFind(200, -2), DISTRICT_COUNTS_NONE);
    DistrictCountsRequest(200, -2);
    EXPECT_EQ(s_districtRequests.size(), 2u);
}

// Answered counts, on the game clock the test moves, are fresh for 31 seconds, then asked for again on the next
// request; the trim keeps them until they are 301 seconds old.
TEST_F(UiDistrictCountsTest, CountsGoStaleAfter31SecondsAndAreTrimmedAfter301) {
    DistrictCountsRequest(5, 1);
    Answer(0, 5, 1, 8);
    TimeAdvance(30999);
    EXPECT_EQ(DistrictCountsFind(5, 1), DISTRICT_COUNTS_CURRENT);
    DistrictCountsRequest(5, 1);
    EXPECT_EQ(s_districtRequests.size(), 1u);
    TimeAdvance(1);
    EXPECT_EQ(DistrictCountsFind(5, 1), DISTRICT_COUNTS_STALE);
    DistrictCountsRequest(5, 1);
    EXPECT_EQ(s_districtRequests.size(), 2u);
    // The second request is refused: the first answer's counts and time stay.
    Answer(3, 5, 1, 0);
    TimeAdvance(301000 - 31000 - 1);
    DistrictCountsTrim();
    ASSERT_EQ(DistrictCountsFind(5, 1), DISTRICT_COUNTS_STALE);
    EXPECT_EQ(DistrictCountsGetRecord(5, 1, 0), 8);
    TimeAdvance(1);
    DistrictCountsTrim();
    EXPECT_EQ(DistrictCountsFind(5, 1), DISTRICT_COUNTS_NONE);
}

// A request signs in first when the player is not signed in; a request that sends nothing does not.
TEST_F(UiDistrictCountsTest, ARequestThatGoesOutSignsInFirst) {
    static std::vector<std::string> s_steps;
    s_steps.clear();
    DistrictCountsTestSetSignIn([] { s_steps.push_back("sign in"); });
    DistrictCountsTestSetRequest([](uint32_t, uint32_t, uint32_t) { s_steps.push_back("request"); });
    DistrictCountsRequest(7, 0);
    DistrictCountsRequest(7, 0);
    DistrictCountsTestSetSignIn(nullptr);
    EXPECT_EQ(s_steps, (std::vector<std::string>{"sign in", "request"}));
}

TEST_F(UiDistrictCountsTest, TrimFreesRecordsNeverAnswered) {
    DistrictCountsRequest(10, 0);
    DistrictCountsRequest(11, 0);
    Answer(0, 11, 0, 3);
    DistrictCountsTrim();
    EXPECT_EQ(DistrictCountsFind(10, 0), DISTRICT_COUNTS_NONE);
    EXPECT_EQ(DistrictCountsFind(11, 0), DISTRICT_COUNTS_CURRENT);
}

TEST_F(UiDistrictCountsTest, AnotherAccountEmptiesTheCache) {
    const uint8_t first[UI_CONTEXT_KEY_BYTES] = {1};
    const uint8_t second[UI_CONTEXT_KEY_BYTES] = {2};
    UiContextSetIdentity(first);
    DistrictCountsRequest(10, 0);
    Answer(0, 10, 0, 3);
    UiContext before = *UiContextGet();
    UiContextSetIdentity(first);
    EXPECT_EQ(DistrictCountsFind(10, 0), DISTRICT_COUNTS_CURRENT);
    EXPECT_EQ(UiContextGet()->playStartMinutes, before.playStartMinutes);
    UiContextSetIdentity(second);
    EXPECT_EQ(DistrictCountsFind(10, 0), DISTRICT_COUNTS_NONE);
    EXPECT_EQ(UiContextGet()->identity[0], 2);
}

}  // namespace

// The tournaments through their receive entries: batches that keep the old table readable, entries,
// stage matches and their requests, the reminder, and what is dropped of a server's mistakes.
#include "client/mission/missiontourn.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/item/itemtree_test.h"
#include "client/mission/missioncliui.h"
#include "client/mission/missionmsg_test.h"
#include "client/party/partycliui.h"
#include "client/party/partymsg.h"
#include "engine/const/constmission.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"
#include "testkit/logcapture.h"

namespace {

// Points at the running fixture's m_posts from the end of SetUp to the start of TearDown. Outside
// that span it is null, and TournProc hands every message to the default procedure.
std::vector<std::string>* s_tournPosts = nullptr;

// Turns each subscribed message into one string, in order of arrival, so that a test checks both
// what was posted and in which order by comparing vectors of text.
uint32_t TournProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (!s_tournPosts)
        return FrameDefProc(hdr, data, result);
    const uint32_t* words = static_cast<const uint32_t*>(data);
    switch (hdr->msgId) {
    case UI_MSG_PARTY_BATTLES_CHANGED:
        s_tournPosts->push_back("battles");
        return 0;
    case UI_MSG_TOURNAMENT_TABLE_CHANGED:
        s_tournPosts->push_back("table");
        return 0;
    case UI_MSG_TOURNAMENT_MATCHES_CHANGED:
        // The data words are read in this case alone, so the two messages above may come without
        // data.
        s_tournPosts->push_back("matches " + std::to_string(words[0]) + " " + std::to_string(words[1]));
        return 0;
    case UI_MSG_TOURNAMENT_REMINDER: {
        const wchar_t* text = *static_cast<const wchar_t* const*>(data);
        // The reminder's data is a pointer followed by three words. Stepping over sizeof(void*)
        // finds the words on 32-bit and 64-bit builds alike.
        const uint32_t* after = reinterpret_cast<const uint32_t*>(static_cast<const char*>(data) + sizeof(void*));
        s_tournPosts->push_back("reminder " + (text ? CTreeReader(text).Body() : "none") + " " +
                                std::to_string(after[0]) + " " + std::to_string(after[1]) + " " +
                                std::to_string(after[2]));
        return 0;
    }
    default:
        return FrameDefProc(hdr, data, result);
    }
}

class MissionTournTest : public ::testing::Test {
protected:
    // The property context must be current before the clock and the frames are set up in it.
    // Recording starts last, so nothing the listener receives while it is created or subscribed
    // ends up in m_posts.
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        TimeSetContextTime(TIME_FILE_TIME_2001 + 1000000000ull, 1000);
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        m_listener = FrameCreate(0, 0, 0, TournProc, nullptr, nullptr);
        for (uint32_t id : {UI_MSG_PARTY_BATTLES_CHANGED, UI_MSG_TOURNAMENT_REMINDER, UI_MSG_TOURNAMENT_TABLE_CHANGED,
                            UI_MSG_TOURNAMENT_MATCHES_CHANGED})
            FrameSubscribe(m_listener, id);
        s_tournPosts = &m_posts;
    }
    // Undoes SetUp backwards. The pointer is cleared first so that messages sent while the
    // listener is destroyed no longer reach m_posts, and the context goes last because the frames
    // are released while it is current.
    void TearDown() override {
        s_tournPosts = nullptr;
        FrameDestroy(m_listener);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    static void Receive(std::vector<uint32_t> words) { MissionTestReceive(std::move(words)); }
    // Message 0x170 (or 0x173) of tournament `id` in `state`, due in `delay` seconds, relevant on
    // maps of type 4 (selector 1), of format kind 1 with the numbers 2 and 3 (values 1 to 3), and
    // values 6 and 8 of 6 and 8.
    static void Tournament(uint32_t id, uint32_t state = 1, uint32_t delay = 600, uint32_t msg = 0x170,
                           uint32_t selector = 1) {
        // The message has 24 words: nine here, ten from the loop and five at the end. 5000 is what
        // the reminders show as c10.
        std::vector<uint32_t> words = {msg, id, selector, 5000, 1, 0, 2, 3, delay};
        for (uint32_t i = 4; i <= 13; ++i)
            words.push_back(i);
        // The message carries 16 before 15. A receiver that stored the values in message order
        // would hold 15 in values[16], which the batch test would notice.
        words.insert(words.end(), {14, 16, 15, 17, state});
        Receive(words);
    }
    // Adds an entry to tournament `key`. The last word is its one-letter name, which appears as
    // s8='E' in the texts that name the entry.
    static void Entry(uint32_t key, uint32_t value, uint32_t kind = 1) { Receive({0x174, key, value, kind, 'E'}); }
    // Swapping empties m_posts, so each call gives only what was posted since the one before.
    std::vector<std::string> Posts() {
        std::vector<std::string> posts;
        posts.swap(m_posts);
        return posts;
    }

    PropContext* m_context = nullptr;
    uint32_t m_listener = 0;
    std::vector<std::string> m_posts;
};

TEST_F(MissionTournTest, ABatchKeepsTheOldTableUntilItEnds) {
    Tournament(3);
    EXPECT_EQ(Posts(), std::vector<std::string>{"table"});
    // 0x16E opens a batch and 0x16F ends it. What is added in between goes to a new table and
    // posts nothing; the end puts that table in place of the old one.
    Receive({0x16E});
    Tournament(4);
    EXPECT_NE(MissionCliTournGetEntry(3), nullptr) << "the old table is read meanwhile";
    EXPECT_EQ(MissionCliTournGetEntry(4), nullptr);
    EXPECT_EQ(Posts(), std::vector<std::string>{});
    Receive({0x16F});
    EXPECT_EQ(Posts(), (std::vector<std::string>{"battles", "table"}));
    EXPECT_EQ(MissionCliTournGetEntry(3), nullptr);
    ASSERT_NE(MissionCliTournGetEntry(4), nullptr);
    // Shows that the values which cross over in the message are stored under their own numbers.
    EXPECT_EQ(MissionCliTournGetEntry(4)->values[16], 16u);
    EXPECT_EQ(MissionCliGetTournamentCount(), 1u);
    // The walk starts from a cursor of 0, moves it on with each call and answers null after the
    // last tournament.
    uint32_t cursor = 0;
    EXPECT_EQ(MissionCliTournNext(&cursor)->id, 4u);
    EXPECT_EQ(MissionCliTournNext(&cursor), nullptr);
}

TEST_F(MissionTournTest, MistakenBatchesAndUnknownTournamentsAreLoggedAndDropped) {
    Tournament(3);
    CTestLogCapture capture;
    Receive({0x16F});  // alone
    Receive({0x16E});
    Receive({0x16E});  // twice
    Receive({0x171, 9});
    Receive({0x172, 9});
    Tournament(9, 1, 600, 0x173);
    Tournament(0x10000);
    // One line for each mistake: the end without a start, the second start, the three messages for
    // tournament 9, which does not exist, and the id 0x10000, one more than 16 bits hold.
    EXPECT_EQ(capture.Lines().size(), 6u);
    // One end is enough after two starts. Tournament 3 goes with the old table.
    Receive({0x16F});
    EXPECT_EQ(MissionCliGetTournamentCount(), 0u) << "the batch was empty";
}

TEST_F(MissionTournTest, EntriesAndStageMatches) {
    Tournament(3);
    Entry(3, 7);
    Entry(3, 8);
    // With two entries the first one added answers; removing it brings 8 forward.
    EXPECT_EQ(MissionCliTournGetEntryValue(3), 7u);
    Receive({0x175, 3, 0});  // any value
    EXPECT_EQ(MissionCliTournGetEntryValue(3), 8u);
    Receive({0x176, 3, 9, 1, 'N'});
    EXPECT_EQ(MissionCliTournGetEntryValue(3), 9u);
    EXPECT_EQ(MissionCliTournGetEntryValue(4), 0u);
    std::vector<uint32_t> match = {0x177, 5, 'M'};
    // Adds 34 zero words: 31 after the letter of the name, and three more before the match's own
    // values begin.
    match.resize(3 + 31 + 3);
    match.push_back(0xFFFF);
    for (uint32_t i = 2; i <= 17; ++i)
        match.push_back(i);
    Receive(match);
    Receive(match);
    // The matches received so far become those of tournament 3, stage 2. The same match sent twice
    // is kept twice, with sequences 1 and 2.
    Receive({0x178, 3, 2, 11});
    ASSERT_EQ(MissionCliTournGetMatchCount(3, 2), 2u);
    const MissionCliTournMatch* second = MissionCliTournGetMatch(3, 2, 1);
    // Match values are signed 16-bit numbers, so 0xFFFF reads as -1. Places 6 and 7 of the message
    // cross over when stored, as the next two checks show.
    EXPECT_EQ(second->values[1], -1);
    EXPECT_EQ(second->values[6], 7) << "m7";
    EXPECT_EQ(second->values[7], 6) << "m6";
    EXPECT_EQ(second->sequence, 2u);
    EXPECT_STREQ(second->name, L"M");
    EXPECT_EQ(MissionCliTournGetMatch(3, 1, 0), nullptr);
    // A request within two seconds answers the time since the last and sends nothing.
    TimeAdvance(1500);
    // Nothing was requested before, so the 1500 ms count from the arrival of the matches.
    EXPECT_EQ(MissionCliTournRequestMatches(3, 2), 1500u);
    TimeAdvance(500);
    // 1500 + 500 reaches the two seconds, so this call sends. Its 0 looks the same as the next
    // one, where 0 is the time since a request made in the same millisecond.
    EXPECT_EQ(MissionCliTournRequestMatches(3, 2), 0u);
    EXPECT_EQ(MissionCliTournRequestMatches(3, 2), 0u + 0u) << "asked just now";
}

TEST_F(MissionTournTest, NoReminderShowsOnMapsOfOtherTypes) {
    // Map 1 is of type 1: tournaments remind on maps of types 4 and 15 only.
    ASSERT_EQ(ConstMissionGetClientData(1)->kind, 1u);
    Receive({408, 12, 1, 1, 4, 2, 0});
    Tournament(3, 1, 600);
    Entry(3, 1, 1);
    for (const std::string& post : Posts())
        EXPECT_EQ(post.find("reminder"), std::string::npos) << post;
}

// On maps of their own: map 1 of type 4, map 2 of type 15, map 3 of type 1.
class MissionTournReminderTest : public MissionTournTest {
protected:
    static const uint32_t MAP_OF_TYPE_4 = 1;
    static const uint32_t MAP_OF_TYPE_15 = 2;
    static const uint32_t MAP_OF_OTHER_TYPE = 3;

    void SetUp() override {
        MissionTournTest::SetUp();
        const ConstMissionClientData* generated = ConstMissionGetClientData(0);
        // The row of map 0 is the start of an array of MISSIONS rows. The tests change a copy, so
        // the generated data stays as it is for other tests.
        m_maps.assign(generated, generated + MISSIONS);
        m_maps[MAP_OF_TYPE_4].kind = 4;
        m_maps[MAP_OF_TYPE_15].kind = 15;
        m_maps[MAP_OF_OTHER_TYPE].kind = 1;
        ConstMissionTestSetClientData(m_maps.data());
    }
    void TearDown() override {
        // The override is taken back while m_maps still exists, before the base class tears down
        // the rest.
        ConstMissionTestSetClientData(nullptr);
        MissionTournTest::TearDown();
    }
    static void EnterMap(uint32_t map) { Receive({408, 12, map, 1, 4, 2, 0}); }
    // The reminders posted since the last look.
    std::vector<std::string> Reminders() {
        std::vector<std::string> reminders;
        // Posts() empties the whole list, so the table and battles posts of the same span are
        // dropped here too.
        for (const std::string& post : Posts()) {
            if (post.rfind("reminder", 0) == 0)
                reminders.push_back(post);
        }
        return reminders;
    }

private:
    std::vector<ConstMissionClientData> m_maps;
};

TEST_F(MissionTournReminderTest, EachStateRemindsWithItsTextTheFormatOfValuesOneToThreeAndValuesSixAndEight) {
    EnterMap(MAP_OF_TYPE_4);
    // A reminder reads as its text, then a number that differs by situation (4, 5 or 6 in these
    // tests), the tournament's id and the seconds left. n1=6 and n2=8 are values 6 and 8, and
    // 73499{n1=2 n2=3} is the format.
    const struct {
        uint32_t state;
        uint32_t entryKind;
        std::string reminder;
    } cases[] = {
        {1, 1, "reminder 59884{c10=[5000]} 4 3 600"},
        {1, 33, "reminder 59884{c10=[5000]} 4 3 600"},  // kinds count modulo 32
        {3, 4, "reminder 59901{c10=[5000] c11=[73499{n1=2 n2=3}] n1=6 n2=8} 4 3 600"},
        {2, 1, "reminder 63053{n1=6 n2=8 c10=[5000] s8='E' c12=[73499{n1=2 n2=3}]} 4 3 600"},
        // Without a party whose start is pending.
        {2, 12, "reminder 61782{n1=6 n2=8 c10=[5000] s8='E' c12=[73499{n1=2 n2=3}]} 5 3 600"},
    };
    for (const auto& c : cases) {
        Tournament(3, c.state);
        Reminders();  // the check of the addition, which finds no entry yet
        Entry(3, 1, c.entryKind);
        EXPECT_EQ(Reminders(), std::vector<std::string>{c.reminder}) << c.state << " " << c.entryKind;
        // Takes the tournament away so that the next case starts with its own state and entry.
        // Whatever this posts is dropped by the next round's first Reminders().
        Receive({0x171, 3});
    }
    // Other states and entry kinds remind of nothing.
    const struct {
        // First two states with an entry kind that reminds elsewhere, then four entry kinds in
        // state 1, where kind 1 does remind.
        uint32_t state, entryKind;
    } silent[] = {{4, 1}, {0, 1}, {1, 2}, {1, 3}, {1, 5}, {1, 13}};
    for (const auto& c : silent) {
        Tournament(3, c.state);
        Reminders();
        Entry(3, 1, c.entryKind);
        EXPECT_EQ(Reminders(), std::vector<std::string>{}) << c.state << " " << c.entryKind;
        Receive({0x171, 3});
    }
}

TEST_F(MissionTournReminderTest, APartyWhoseStartIsPendingIsRemindedToStartAndItsLeaderMayStartIt) {
    EnterMap(MAP_OF_TYPE_4);
    Tournament(3, 2);
    Entry(3, 1, 4);
    const MsgTables* party = PartyMsgGetTables();
    auto partyMessage = [party](std::vector<uint32_t> words) {
        // Padded with zeros to 64 words, so that a handler may read fields the test does not spell
        // out.
        words.resize(64);
        for (uint32_t i = 0; i < party->recvCount; ++i) {
            if (party->recvDefs[i].fields[0] == words[0])
                party->recvDefs[i].dispatch(words.data(), nullptr);
        }
    };
    Reminders();
    const std::string params = "{n1=6 n2=8 c10=[5000] s8='E' c12=[73499{n1=2 n2=3}]}";
    // The party's start becomes pending (engagement 3): the check runs with it.
    partyMessage({472, 3, 0, 0});
    EXPECT_EQ(Reminders(), std::vector<std::string>{"reminder 59885" + params + " 4 3 600"});
    partyMessage({457, 1});
    // Writes the entry again with the value and kind it already has, which runs the check now that
    // the player leads the party; the number turns from 4 to 6.
    Receive({0x176, 3, 1, 4, 'E'});
    EXPECT_EQ(Reminders(), std::vector<std::string>{"reminder 59885" + params + " 6 3 600"});
    // With no start pending the text falls back to the one that entry kind 12 gets in state 2.
    partyMessage({472, 0, 0, 0});
    EXPECT_EQ(Reminders(), std::vector<std::string>{"reminder 61782" + params + " 5 3 600"});
}

TEST_F(MissionTournReminderTest, TheSoonestTournamentOfTheMapsTypeIsShownUntilACheckThereFindsNone) {
    EnterMap(MAP_OF_TYPE_15);
    Receive({0x16E});
    Tournament(3, 1, 100);            // maps of type 4 only
    Tournament(4, 1, 500, 0x170, 0);  // maps of type 15 only
    Tournament(5, 1, 300, 0x170, 2);  // every map
    Tournament(6, 1, 50, 0x170, 2);   // soonest, but nobody entered it
    Tournament(7, 1, 400, 0x170, 2);  // later than 5
    Receive({0x16F});
    for (uint32_t id : {3u, 4u, 5u, 7u})
        Entry(id, 1);
    // The entries arrive one by one and each may post, so only the last reminder counts. On type
    // 15 the entered ones are 4 (500 s), 5 (300 s) and 7 (400 s), so 5 is shown.
    EXPECT_EQ(Reminders().back(), "reminder 59884{c10=[5000]} 4 5 300");
    TimeAdvance(1000 * 1000);
    // Removes the entry of 5. Both 4 and 7 are past due by now and count as 0 seconds, so 7's
    // earlier time no longer puts it ahead of 4.
    Receive({0x175, 5, 0});
    EXPECT_EQ(Reminders(), std::vector<std::string>{"reminder 59884{c10=[5000]} 4 4 0"}) << "past due";
    EnterMap(MAP_OF_TYPE_4);
    Entry(8, 1);  // of no tournament: only the check
    EXPECT_EQ(Reminders(), std::vector<std::string>{"reminder 59884{c10=[5000]} 4 3 0"});
    // Elsewhere a check changes nothing; back on such a map, one that finds none hides it.
    EnterMap(MAP_OF_OTHER_TYPE);
    // Removes the last entries that could remind on type 4. The shown reminder stays until a check
    // on a fitting map, which the removal for 8 runs below.
    Receive({0x175, 3, 0});
    Receive({0x175, 7, 0});
    EXPECT_EQ(Reminders(), std::vector<std::string>{});
    EnterMap(MAP_OF_TYPE_4);
    Receive({0x175, 8, 0});
    EXPECT_EQ(Reminders(), std::vector<std::string>{"reminder none 0 0 0"});
}

}  // namespace

// The mission's scores and team parties through their receive entries: scores set, replaced,
// removed and timed; team parties with their account and guild information, read on a game map
// only; and what is dropped of a server's mistakes.
#include "client/mission/missionscore.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/mission/missioncliui.h"
#include "client/mission/missionmsg_test.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"
#include "engine/text/text.h"
#include "testkit/logcapture.h"

namespace {

// Words taken by each of the two text fields in message 0x1A5. Score builds the record from it by
// hand, so a change of the message's text size has to be made here too.
const uint32_t SCORE_TEXT_WORDS = 61;

// Set to the running test's m_posts from the end of SetUp to the start of TearDown. ScoreProc is a
// plain function and reaches the fixture through it; while it is null, messages go to
// FrameDefProc.
std::vector<std::string>* s_scorePosts = nullptr;

// Turns a score post into a short line that a test can compare, such as "set 2 v10 text" or
// "removed 2". Both payloads are read as starting with the score's id.
uint32_t ScoreProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if ((hdr->msgId != UI_MSG_MISSION_SCORE_UPDATED && hdr->msgId != UI_MSG_MISSION_SCORE_REMOVED) || !s_scorePosts)
        return FrameDefProc(hdr, data, result);
    std::string line = (hdr->msgId == UI_MSG_MISSION_SCORE_UPDATED ? "set " : "removed ") +
                       std::to_string(*static_cast<const uint32_t*>(data));
    if (hdr->msgId == UI_MSG_MISSION_SCORE_UPDATED) {
        const MissionCliScore* copy = static_cast<const MissionCliScoreUpdate*>(data)->score;
        // Only the presence of text 1 is recorded. The first test expects a message with an empty
        // text to arrive here as a null pointer, shown as "none".
        line += " v" + std::to_string(copy->value1) + (copy->text1 ? " text" : " none");
    }
    s_scorePosts->push_back(line);
    return 0;
}

class MissionScoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        // Time starts from a known value and the tests move it with TimeAdvance, so the timed
        // scores can be compared exactly.
        TimeSetContextTime(1, 1000);
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        m_listener = FrameCreate(0, 0, 0, ScoreProc, nullptr, nullptr);
        FrameSubscribe(m_listener, UI_MSG_MISSION_SCORE_UPDATED);
        FrameSubscribe(m_listener, UI_MSG_MISSION_SCORE_REMOVED);
        s_scorePosts = &m_posts;
    }
    void TearDown() override {
        // Cleared before the frame goes, so that a message sent during the teardown is not
        // recorded.
        s_scorePosts = nullptr;
        FrameDestroy(m_listener);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    static void Receive(std::vector<uint32_t> words) { MissionTestReceive(std::move(words)); }
    // Message 0x1A5: score `id` with `flags`, `limit` and value 1; text 1 "T" when `text`.
    static void Score(uint32_t id, uint32_t flags, uint32_t limit, uint32_t value, bool text = false) {
        std::vector<uint32_t> words = {0x1A5, id, flags, limit, text ? uint32_t('T') : 0};
        // Text 1 takes words 4 to 64, so the record is filled up to 65 words. The value follows at
        // word 65, the empty second text at 66 to 126 and the last three values at 127 to 129.
        words.resize(5 + SCORE_TEXT_WORDS - 1);
        words.push_back(value);
        words.resize(words.size() + SCORE_TEXT_WORDS);
        words.insert(words.end(), {2, 3, 4});
        Receive(words);
    }
    static void GameMap() { Receive({408, 12, 300, 1, 4, 2, 0}); }
    // Message 0x1AC: party `party` of team `team` named "P".
    static void Party(uint32_t party, uint32_t team, uint32_t flags) {
        std::vector<uint32_t> words = {0x1AC, party, team, flags, 3, 5, 'P'};
        // The name starts in word 6 and is padded with zeros, which makes a record of 16 words.
        words.resize(7 + 9);
        Receive(words);
    }

    PropContext* m_context = nullptr;
    uint32_t m_listener = 0;
    std::vector<std::string> m_posts;
};

TEST_F(MissionScoreTest, ScoresAreReplacedRemovedAndTimed) {
    Score(2, 0, 0, 10, true);
    Score(2, 0, 0, 11);
    Receive({0x1A6, 2});
    // Score 9 was never set, yet its removal is posted like the one of a known score.
    Receive({0x1A6, 9});
    EXPECT_EQ(m_posts, (std::vector<std::string>{"set 2 v10 text", "set 2 v11 none", "removed 2", "removed 9"}));
    Score(3, MISSION_SCORE_TIMED, 30000, 0);
    TimeAdvance(4000);
    // The limit less the time passed: 30000 - 4000 = 26000.
    EXPECT_EQ(MissionCliScoreGetTime(3), 26000u);
    // Stops the score with 10000 ms elapsed, so 20000 are left however much time passes
    // afterwards.
    Receive({0x1A8, 3, 10000});
    TimeAdvance(5000);
    EXPECT_EQ(MissionCliScoreGetTime(3), 20000u) << "stopped at 10 s";
    // The score runs on from the 10000 ms it stopped at. 10000 + 25000 is beyond the limit of
    // 30000, and the answer stays at 0 instead of wrapping below it.
    Receive({0x1A7, 3});
    TimeAdvance(25000);
    EXPECT_EQ(MissionCliScoreGetTime(3), 0u) << "the limit reached";
    Score(4, MISSION_SCORE_TIMED, 0, 0);
    TimeAdvance(700);
    EXPECT_EQ(MissionCliScoreGetTime(4), 700u) << "counting up";
    // An unknown score answers 0, the same as one whose limit is reached.
    EXPECT_EQ(MissionCliScoreGetTime(5), 0u);
}

TEST_F(MissionScoreTest, TeamPartiesAnswerOnAGameMapOnly) {
    EXPECT_EQ(MissionCliPartyGetValue3(6), 7u) << "before the party is known";
    Party(6, 100, TEAM_PARTY_FLAG_GUILD | TEAM_PARTY_FLAG_EMBLEM);
    Party(7, 100, TEAM_PARTY_FLAG_ACCOUNT);
    Party(8, 200, 0);
    // The three parties are already received here. The answers change once GameMap is called,
    // without a party being sent again, so parties are kept on any map and only the reading
    // depends on it.
    EXPECT_EQ(MissionCliTeamGetPartyCount(), 0u) << "not a game map";
    EXPECT_EQ(MissionCliTeamGetPartyId(100, 0), 0u);
    GameMap();
    EXPECT_EQ(MissionCliTeamGetPartyCount(), 3u);
    EXPECT_EQ(MissionCliTeamGetPartyId(100, 0), 6u);
    EXPECT_EQ(MissionCliTeamGetPartyId(100, 1), 7u);
    // An index past the team's last party answers 0. Callers count on this to end their loop over
    // a team, as TeamOf in missionstatus.cpp does.
    EXPECT_EQ(MissionCliTeamGetPartyId(200, 1), 0u) << "a team of one party";
    EXPECT_EQ(MissionCliValidateTeam(200), 1u);
    EXPECT_EQ(MissionCliValidateTeam(300), 0u);
    EXPECT_EQ(MissionCliPartyGetTeamColor(6), 3u);
    EXPECT_EQ(MissionCliPartyGetEmblem(6), nullptr) << "no guild information yet";
    // After the party come seven emblem words, 1 to 7, then the two values 40 and 41 and the
    // guild's name; the resize pads the rest of the record.
    std::vector<uint32_t> guild = {0x1AD, 6, 1, 2, 3, 4, 5, 6, 7, 40, 41, 'G'};
    guild.resize(guild.size() + 15 + 3);
    Receive(guild);
    Receive({0x1AB, 7, 50, 51, 'A'});
    ASSERT_NE(MissionCliPartyGetEmblem(6), nullptr);
    EXPECT_EQ(MissionCliPartyGetEmblem(6)[6], 7u);
    EXPECT_EQ(MissionCliPartyGetValue1(6), 40u);
    EXPECT_EQ(MissionCliPartyGetValue2(7), 51u);
    // Party 7 has account information and is named by it, party 8 has none and falls back to its
    // own name, and the unknown party 9 gets a fixed text.
    EXPECT_EQ(std::wstring(MissionCliPartyGetName(7)), TextEncodeArgs(8, TEXT_PARAM_STR1, L"A", TEXT_PARAM_END));
    EXPECT_EQ(std::wstring(MissionCliPartyGetName(8)), TextEncodeArgs(2656, TEXT_PARAM_STR1, L"P", TEXT_PARAM_END));
    EXPECT_EQ(std::wstring(MissionCliPartyGetName(9)), TextEncode(3));
    TArray<uint32_t> teams;
    MissionCliTeamGetAll(&teams);
    EXPECT_EQ(teams.Count(), 3u);
}

TEST_F(MissionScoreTest, TeamPartyMistakesAreLoggedAndDropped) {
    GameMap();
    Party(6, 100, 0);
    // Capturing starts after the valid messages, so the four lines expected below belong to the
    // four mistakes.
    CTestLogCapture capture;
    Party(6, 200, 0);                // twice
    Receive({0x1AB, 6, 1, 2, 'A'});  // without the account flag
    Receive({0x1AD, 6});             // without the guild flag
    Receive({0x1AB, 9, 1, 2, 'A'});  // unknown
    EXPECT_EQ(capture.Lines().size(), 4u);
    // The first record of party 6 stands: it is still in team 100, and the dropped one has not
    // created team 200.
    EXPECT_EQ(MissionCliTeamGetPartyId(100, 0), 6u);
    EXPECT_EQ(MissionCliValidateTeam(200), 0u);
}

}  // namespace

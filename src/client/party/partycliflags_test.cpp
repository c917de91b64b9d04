// The party's flags, battles, engagement and texts through its receive entries and requests: what
// each posts, which checks refuse a request, and what the chat shows of it.
#include "client/party/partycli_test.h"

#include "client/party/partycliint.h"
#include "testkit/logcapture.h"

namespace {

// Feeds received messages to the party client as lists of 32-bit words led by the message id,
// calls its requests, then compares the posted lines, the flag bits and the stored battles and
// missions. Heard hands over the lines gathered since its last call, so a bare call throws away
// those of the set-up and an expectation covers just the steps before it. OwnParty provides the
// party that the requests require and discards its own lines.
class PartyFlagsTest : public PartyCliTest {
protected:
    // An own party 2 of players 1 and 2, led by the local player unless `leads` is false.
    void OwnParty(bool leads = true) {
        Build(2, {1, 2});
        Receive({433, 2, leads ? 1u : 0u});
        Heard();
    }
    static void Battle(uint32_t id, uint32_t slot, uint32_t type, uint32_t tournament = 0) {
        std::vector<uint32_t> words = {id, slot, type};
        std::vector<uint32_t> name = PartyTextWords(L"B");
        // Two characters share a word and the name field has a fixed length, so the padding puts
        // the words after it where the record expects them.
        name.resize(PARTY_BATTLE_NAME_CHARS / 2);
        words.insert(words.end(), name.begin(), name.end());
        words.insert(words.end(), {7, 8, tournament});
        Receive(words);
    }
    static std::vector<uint32_t> Words(uint32_t id, const std::wstring& text) {
        std::vector<uint32_t> words = {id};
        for (uint32_t word : PartyTextWords(text))
            words.push_back(word);
        return words;
    }
    static uint32_t Flags() { return IPartyCliGetContext()->partyFlags; }
};

TEST_F(PartyFlagsTest, TheBattleListRequestsAreRefusedByTheirChecksWithTheirTexts) {
    OwnParty(false);
    PartyCliBattleListOpen();
    std::string notLeader = PartyCoded(2610);
    EXPECT_EQ(Heard(), (PartyLines{"7E 10 " + notLeader, "117 55 " + notLeader}));
    // Gives the local player the lead, so that the checks other than leadership decide from here
    // on.
    Receive({457, 1});
    Heard();
    PartyCliBattleListClose();  // not open
    PartyCliBattleListOpen();   // sent: now pending
    EXPECT_EQ(Flags() & PARTY_FLAG_BATTLE_LIST_PENDING, PARTY_FLAG_BATTLE_LIST_PENDING);
    PartyCliBattleListOpen();
    std::string generic = PartyCoded(2599);
    // Codes 42 and 2 share the generic text. The close is refused because the list is not open,
    // the second open because the first still waits.
    EXPECT_EQ(Heard(), (PartyLines{"7E 10 " + generic, "117 42 " + generic, "7E 10 " + generic, "117 2 " + generic}));
    Receive({440});
    EXPECT_EQ(Heard(), (PartyLines{"128 1", "116 1"}));
    EXPECT_EQ(PartyCliIsMembershipLocked(), 1u);
    EXPECT_EQ(Flags() & PARTY_FLAG_BATTLE_LIST_PENDING, 0u);
    // Message 440 cleared the pending bit, so the code is 42 here and not 2 again.
    PartyCliBattleListOpen();  // open already
    EXPECT_EQ(Heard(), (PartyLines{"7E 10 " + generic, "117 42 " + generic}));
    Receive({441});
    EXPECT_EQ(Heard(), (PartyLines{"114", "116 0", "128 0"}));
    EXPECT_EQ(PartyCliIsMembershipLocked(), 0u);
}

TEST_F(PartyFlagsTest, ABatchOfBattlesIsAnnouncedAtItsEndAndTheTableStopsAtTwenty) {
    OwnParty();
    Battle(434, 3, 1);
    Battle(434, 4, PARTY_BATTLE_TYPE_ENTERED);
    Battle(436, 5, 1);
    EXPECT_EQ(Heard(), PartyLines{"114"});
    Receive({437});
    EXPECT_EQ(Heard(), PartyLines{"114"});
    ASSERT_NE(PartyCliBattleGet(3), nullptr);
    EXPECT_STREQ(PartyCliBattleGet(3)->name, L"B");
    EXPECT_EQ(PartyCliBattleGet(3)->tournament, 0u);
    // Slot 19 makes the table twenty entries long although only four slots are filled. The limit
    // looks at that length, so even the empty slot 10 is refused next.
    Battle(436, 19, 1);
    Battle(436, 10, 1);  // the table is twenty long: nothing is added
    EXPECT_EQ(PartyCliBattleGet(10), nullptr);
    // Visible: the battles of no tournament; those of an entered tournament need its record.
    std::vector<uint32_t> visible;
    for (uint32_t cursor = 0; const PartyCliBattle* battle = PartyCliBattleNextVisible(&cursor);)
        visible.push_back(battle->battleId);
    EXPECT_EQ(visible, (std::vector<uint32_t>{3, 5, 19}));
    Receive({438, 5});
    EXPECT_EQ(PartyCliBattleGet(5), nullptr);
    Receive({435});
    EXPECT_EQ(PartyCliBattleGet(3), nullptr);
    // Message 435 emptied the table, so slot 10 fits again.
    Battle(434, 10, 1);
    EXPECT_NE(PartyCliBattleGet(10), nullptr);
}

TEST_F(PartyFlagsTest, JoiningABattleNeedsTheLeaderTheOpenListAndNoEngagement) {
    OwnParty();
    Receive({440});
    Battle(434, 3, 1);
    Heard();
    PartyCliBattleJoin(4, L"");  // empty slot
    PartyCliBattleJoin(0, L"");  // slot 0 is never a battle
    std::string generic = PartyCoded(2599);
    EXPECT_EQ(Heard(), (PartyLines{"138 42 8 " + generic, "138 42 8 " + generic}));
    // Engages the party. The lead, the open list and the battle in slot 3 are all in order by now,
    // so engagement alone refuses the join.
    Receive({472, 1, 0, 0});
    Heard();
    PartyCliBattleJoin(3, L"");
    PartyCliEnterMission(0);
    EXPECT_EQ(Heard(), (PartyLines{"138 42 8 " + generic, "138 42 8 " + generic}));
    EXPECT_EQ(Flags() & PARTY_FLAG_PENDING_MASK, 0u) << "a refusal leaves no request pending";
}

TEST_F(PartyFlagsTest, EngagementLocksOnceAndPostsOnlyOnChange) {
    OwnParty();
    PartyCliAbort();
    EXPECT_EQ(Flags() & PARTY_FLAG_ABORT_PENDING, PARTY_FLAG_ABORT_PENDING);
    // The words are the message id, the engagement state, the waiting flag and then the text.
    // State 3 is PARTY_ENGAGEMENT_STARTING, which PartyCliIsStartPending reports.
    std::vector<uint32_t> wait = {472, 3, 1};
    for (uint32_t word : PartyTextWords(L"Go"))
        wait.push_back(word);
    Receive(wait);
    EXPECT_EQ(Heard(), (PartyLines{"128 1", "12E 1", "12B 47.6f. 1 0"}));
    EXPECT_EQ(Flags() & (PARTY_FLAG_PENDING_MASK | PARTY_FLAG_WAITING), PARTY_FLAG_WAITING);
    EXPECT_EQ(PartyCliIsStartPending(), 1u);
    // Sets the abort bit again, so that the repeated state below can be seen to clear it.
    PartyCliAbort();
    Heard();
    wait[1] = 3;
    wait[2] = 0;
    wait[3] = 'X';  // another text
    Receive(wait);
    EXPECT_EQ(Heard(), PartyLines{}) << "the same state again";
    EXPECT_EQ(Flags() & (PARTY_FLAG_PENDING_MASK | PARTY_FLAG_WAITING), 0u);
    Receive({472, 2, 1, 0});
    EXPECT_EQ(Heard(), PartyLines{}) << "between two engaged states";
    // Leaving engagement posts the state first and the lock second, the reverse of entering. One
    // unlock is enough, as the change from state 3 to 2 took no second lock.
    Receive({472, 0, 0, 0});
    EXPECT_EQ(Heard(), (PartyLines{"12E 0", "128 0"}));
    EXPECT_EQ(PartyCliIsEngaged(), 0u);
}

TEST_F(PartyFlagsTest, AnswersAndNoticesCarryTheirTexts) {
    OwnParty();
    // Code 55 gives the same text as the local refusal for a missing lead. Code 90 lies past the
    // 80 text codes and falls back to the generic text.
    const struct {
        std::vector<uint32_t> words;
        std::string line;
    } cases[] = {
        {{439, 55}, "115 55 " + PartyCoded(2610)},
        {{443, 0}, "117 0 " + PartyCoded(59896)},
        {{443, 90}, "117 90 " + PartyCoded(2599)},  // beyond the table
        {{469, 3}, "12A 3 " + PartyCoded(2582)},
        {{481, 70},
         "138 70 8 " + PartyTextLine(TextEncodeArgs(82876, TEXT_PARAM_SEG1, TextEncode(82779), TEXT_PARAM_END))},
        {Words(482, L"hi"), "138 80 8 68.69."},
        {{483, 1}, "138 80 1 " + PartyCoded(2620)},
        {{484, 7}, "13C 7 " + PartyCoded(51804)},
        {Words(467, L"ok"), "A8 6f.6b."},
        {{445, 1}, "118 1"},
        {{468}, "129"},
        {{471}, "12D"},
    };
    for (const auto& entry : cases) {
        Receive(entry.words);
        // Just the last line is compared; lines that a message posts before it are not checked.
        PartyLines heard = Heard();
        ASSERT_FALSE(heard.empty()) << entry.words[0];
        EXPECT_EQ(heard.back(), entry.line) << entry.words[0];
    }
    // Texts with map values: none without a map.
    Receive({481, 46});
    EXPECT_EQ(Heard(), PartyLines{"138 46 8 " + PartyCoded(2601)});
    // Capturing starts here so that the count of 2 covers just the two notices. Index 8 is the
    // first one past PARTY_NOTICES.
    CTestLogCapture capture;
    Receive({484, 8});
    Receive({483, 8});
    EXPECT_EQ(Heard(), PartyLines{}) << "notices beyond the table show nothing";
    EXPECT_EQ(PartyDroppedLines(capture), 2u);
}

TEST_F(PartyFlagsTest, TheMissionListIsKeptAndPostedAgainOnRequest) {
    OwnParty();
    std::vector<uint32_t> words = {470, 3};
    words.resize(2 + 8);  // sixteen u16 values in eight words
    uint16_t missions[3] = {7, 300, 876};
    // Two ids go into a word: 7 and 300 fill word 2, 876 starts word 3 and the rest stays zero.
    // The count of 3 keeps those zeros out of the list.
    std::memcpy(&words[2], missions, sizeof(missions));
    words.push_back(1);
    words.insert(words.end(), {4, 5, 6});
    Receive(words);
    EXPECT_EQ(Heard(), PartyLines{"12C 7 300 876"});
    // Answered from the stored list, since its arrival set PARTY_CONTEXT_MISSION_LIST.
    PartyCliRequestMissionList();
    EXPECT_EQ(Heard(), PartyLines{"12C 7 300 876"});
    EXPECT_EQ(IPartyCliGetContext()->missionList.triples.Count(), 1u);
    PartyCliReset();
    EXPECT_EQ(IPartyCliGetContext()->missionList.missions.Count(), 0u);
}

TEST_F(PartyFlagsTest, ServerMistakesAboutTheBattleListAreLoggedAndDropped) {
    OwnParty();
    CTestLogCapture capture;
    // With no open list there is no lock to release; an unlock here would trip the assertion in
    // IPartyUnlockMembership.
    Receive({441});  // not open
    // Makes the table four slots long, so slot 9 below lies outside it.
    Battle(434, 3, 1);
    Heard();
    Receive({438, 9});  // outside the table
    EXPECT_EQ(Heard(), PartyLines{});
    EXPECT_EQ(PartyDroppedLines(capture), 2u);
    EXPECT_EQ(PartyCliIsMembershipLocked(), 0u);
}

}  // namespace

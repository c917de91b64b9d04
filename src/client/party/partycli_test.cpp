// The party client through its receive entries: building, membership, the member list and its
// lookups, invitations, minions and targets, the UI messages each posts, and what it drops of a
// server's mistakes.
#include "client/party/partycli_test.h"

#include "client/party/partycliint.h"
#include "testkit/logcapture.h"

namespace {

using Lines = PartyLines;

TEST_F(PartyCliTest, WithoutAnOwnPartyEveryAccessorAnswersNothing) {
    EXPECT_EQ(PartyCliGetPlayerPartyId(), 0u);
    EXPECT_EQ(PartyCliPartyGetPlayerCount(0), 0u);
    EXPECT_EQ(PartyCliPartyGetPlayer(0, 0), nullptr);
    EXPECT_EQ(PartyCliPartyGetMember(0, 0), nullptr);
    EXPECT_EQ(PartyCliPartyFindMemberByPlayer(0, 1), nullptr);
    EXPECT_EQ(PartyCliPartyGetPlayerToggle(0, 1), 1u);
    EXPECT_EQ(PartyCliGetTargetPlayer(0), nullptr);
    EXPECT_EQ(PartyCliPartyGetMinion(9, 0), nullptr);
}

TEST_F(PartyCliTest, ABuiltPartyBecomesTheOwnPartyAndIsReadAsPartyZero) {
    Receive({465, 3});
    Receive({458, 3, 10, 7});
    Henchman(3, 40);
    Receive({449, 3, 10, 50, 2, 9});
    Receive({466, 3});
    EXPECT_EQ(Heard(), Lines{}) << "building posts nothing";
    Receive({433, 3, 1});
    EXPECT_EQ(Heard(), (Lines{"112 3", "120"}));
    EXPECT_EQ(PartyCliGetPlayerPartyId(), 3u);
    EXPECT_EQ(PartyCliIsLeader(), 1u);
    ASSERT_EQ(PartyCliPartyGetPlayerCount(0), 1u);
    EXPECT_EQ(PartyCliPartyGetPlayer(0, 0)->flags, 3u) << "flags beyond bits 0 and 1 are not taken";
    EXPECT_EQ(PartyCliPartyGetPlayer(3, 0), PartyCliPartyGetPlayer(0, 0));
    EXPECT_STREQ(PartyCliPartyGetHenchman(0, 0)->name, L"H");
    uint32_t owner = 0;
    EXPECT_EQ(PartyCliPartyFindHero(0, 50, &owner), 1u);
    EXPECT_EQ(owner, 10u);
    Receive({433, 0, 0});
    EXPECT_EQ(PartyCliGetPlayerPartyId(), 3u) << "party 0 keeps the own party";
    EXPECT_EQ(PartyCliIsLeader(), 0u);
    EXPECT_EQ(Heard(), Lines{"112 3"});
    // Messages about the own party name it 0.
    Receive({458, 3, 11, 0});
    Receive({464, 3, 11, 1});
    EXPECT_EQ(Heard(), (Lines{"121 0 11", "127 0 11"}));
    EXPECT_EQ(PartyCliPartyGetPlayerToggle(0, 11), 1u);
}

// Whether a player is flagged answers 0 rather than failing for a party or player not known.
TEST_F(PartyCliTest, APlayerIsFlaggedByItsToggleAndUnknownOnesAreNot) {
    Build(4, {20, 21});
    Receive({433, 4, 1});
    Receive({464, 4, 21, 1});
    const struct {
        uint32_t party, player, flagged;
    } cases[] = {{4, 21, 1}, {0, 21, 1}, {4, 20, 0}, {4, 99, 0}, {7, 21, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(PartyCliPartyIsPlayerFlagged(c.party, c.player), c.flagged) << c.party << " " << c.player;
}

TEST_F(PartyCliTest, TheMemberListPutsHeroesAfterTheirOwnersThenHenchmenThenMinions) {
    Build(4, {20, 21});
    Receive({449, 4, 21, 60, 1, 0});
    Receive({449, 4, 20, 61, 2, 0});
    Receive({449, 4, 99, 62, 3, 0});  // its owner is not in the party
    Henchman(4, 70);
    PartyCliMinionAdd(4, 80);
    EXPECT_EQ(Members(4), (Lines{"p20", "a61", "p21", "a60", "a70", "a80"}));
    EXPECT_EQ(PartyCliPartyGetHeroCount(4), 3u) << "counted, without a member entry";
    EXPECT_EQ(PartyCliPartyFindMemberByAgent(4, 62), nullptr);
    ASSERT_NE(PartyCliPartyFindMemberByAgent(4, 60), nullptr);
    EXPECT_EQ(PartyCliPartyFindMemberByAgent(4, 60)->position, 3u);
    EXPECT_EQ(PartyCliPartyFindMemberByPlayer(4, 21)->position, 2u);
    // A lookup right after a change reads the new membership.
    Receive({463, 4, 20});
    EXPECT_EQ(PartyCliPartyFindMemberByAgent(4, 61), nullptr);
    EXPECT_EQ(PartyCliPartyFindMemberByPlayer(4, 21)->position, 0u);
    EXPECT_EQ(Members(4), (Lines{"p21", "a60", "a70", "a80"}));
}

TEST_F(PartyCliTest, DuplicatesOfHenchmenAreIgnoredButHeroesAndPlayersRepeat) {
    Build(5, {30});
    Heard();
    Henchman(5, 40);
    Henchman(5, 40);
    Receive({449, 5, 30, 41, 1, 0});
    Receive({449, 5, 30, 41, 1, 0});
    Receive({458, 5, 31, 0});
    Receive({458, 5, 31, 0});
    EXPECT_EQ(PartyCliPartyGetHenchmanCount(5), 1u);
    EXPECT_EQ(PartyCliPartyGetHeroCount(5), 2u);
    EXPECT_EQ(PartyCliPartyGetPlayerCount(5), 3u);
    EXPECT_EQ(Heard(), (Lines{"119 5 40", "11C 5 41", "11C 5 41", "121 5 31", "121 5 31"}));
    // Removing something absent: 450 posts nothing, 447 changes nothing.
    Receive({450, 5, 30, 77});
    Receive({447, 5, 77});
    Receive({450, 5, 30, 41});
    Receive({447, 5, 40});
    Receive({448, 5});
    EXPECT_EQ(Heard(), (Lines{"11D 5 41 30 1", "11A 5 40", "11B 5"}));
}

TEST_F(PartyCliTest, ARebuiltPartyKeepsItsMinionsExtraCountAndInvitation) {
    Build(6, {1, 2});
    PartyCliMinionAdd(6, 90);
    Receive({473, 6, 4});
    Receive({452, 6});
    Receive({465, 6});
    Receive({458, 6, 3, 0});
    Henchman(6, 91);
    Receive({447, 6, 91});  // acts on the stored record, which has no such henchman
    EXPECT_EQ(PartyCliPartyGetPlayerCount(6), 2u) << "the stored record is read while building";
    Receive({466, 6});
    EXPECT_EQ(Members(6), (Lines{"p3", "a91", "a90"}));
    EXPECT_EQ(PartyCliPartyGetExtraCount(6), 4u);
    EXPECT_EQ(Invites(true), std::vector<uint32_t>{6});
}

TEST_F(PartyCliTest, AMinionOfAnUnknownPartyMakesItsRecord) {
    PartyCliMinionAdd(12, 100);
    PartyCliMinionAdd(12, 100);
    EXPECT_EQ(PartyCliPartyGetMinionCount(12), 1u);
    EXPECT_EQ(*PartyCliPartyGetMinion(12, 0), 100u);
    PartyCliMinionRemove(12, 100);
    PartyCliMinionRemove(12, 100);
    EXPECT_EQ(Heard(), (Lines{"139 12 100", "13A 12 100"}));
    PartyCliMinionAdd(PARTY_ID_LIMIT, 1);
    EXPECT_EQ(PartyCliPartyGetMinionCount(PARTY_ID_LIMIT), 0u);
}

TEST_F(PartyCliTest, InvitationListsKeepArrivalOrderAndTheHoldingListsCount) {
    for (uint32_t party : {7u, 8u, 9u})
        Build(party, {party * 10});
    Receive({452, 7});
    Receive({452, 8});
    Receive({451, 9});
    EXPECT_EQ(Invites(true), (std::vector<uint32_t>{7, 8}));
    EXPECT_EQ(Invites(false), std::vector<uint32_t>{9});
    EXPECT_EQ(PartyCliIsPlayerInvited(90), 1u);
    EXPECT_EQ(PartyCliIsPlayerInvited(70), 0u);
    Heard();
    Receive({455, 7});
    // 453 means the outgoing list, yet party 8 is in the incoming one: that list's count falls.
    Receive({453, 8});
    Receive({456, 9});
    EXPECT_EQ(Heard(), (Lines{"12F 7 2", "12F 8 1", "12F 9 3"}));
    const PartyCliContext* context = IPartyCliGetContext();
    EXPECT_EQ(context->inviteCounts[0], 0u);
    EXPECT_EQ(context->inviteCounts[1], 0u);
    EXPECT_EQ(Invites(true), std::vector<uint32_t>{});
}

TEST_F(PartyCliTest, TheTargetOrderFollowsTheLatestTarget) {
    Build(2, {1, 2, 3});
    Receive({433, 2, 1});
    Heard();
    PartyCliSetPlayerTarget(1, 100);
    PartyCliSetPlayerTarget(2, 200);
    PartyCliSetPlayerTarget(1, 101);  // moves to the end
    EXPECT_EQ(PartyCliGetTargetPlayer(0)->playerId, 1u);
    EXPECT_EQ(PartyCliGetTargetPlayer(1)->playerId, 2u);
    EXPECT_EQ(PartyCliGetTargetPlayer(2), nullptr);
    PartyCliSetPlayerTarget(1, 0);  // the latest goes: the one before it is current
    PartyCliSetPlayerTarget(9, 5);  // not in the party
    EXPECT_EQ(Heard(), (Lines{"113 1 100 0", "113 2 200 0", "113 1 101 0", "113 2 200 1"}));
    // A player who leaves takes its target with it.
    Receive({463, 2, 2});
    EXPECT_EQ(PartyCliGetTargetPlayer(0), nullptr);
}

TEST_F(PartyCliTest, ResetForgetsEveryPartyAndPostsNothing) {
    Build(2, {1});
    Receive({433, 2, 1});
    Receive({452, 2});
    PartyCliMinionAdd(3, 5);
    Receive({465, 4});
    Heard();
    PartyCliReset();
    EXPECT_EQ(Heard(), Lines{});
    EXPECT_EQ(PartyCliGetPlayerPartyId(), 0u);
    EXPECT_EQ(PartyCliIsLeader(), 0u);
    EXPECT_EQ(PartyCliPartyGetMinionCount(3), 0u);
    EXPECT_EQ(Invites(true), std::vector<uint32_t>{});
    Build(4, {1});  // no longer building
    EXPECT_EQ(PartyCliPartyGetPlayerCount(4), 1u);
}

TEST_F(PartyCliTest, MessagesThatContradictTheRecordsAreLoggedAndDropped) {
    Build(2, {1});
    Receive({452, 2});
    Receive({465, 3});
    Heard();
    const std::vector<std::vector<uint32_t>> drops = {
        {465, 4},        // while building 3
        {466, 4},        // not the party being built
        {433, 9, 1},     // unknown party
        {451, 2},        // already in a list
        {452, 9},        // unknown party
        {454, 9},        // unknown party
        {458, 9, 1, 0},  // unknown party
        {459, 2, 7},     // player not in the party
        {460, 9, 1},     // unknown party
        {461, 2, 7},     // player not in the party
        {463, 2, 7},     // player not in the party
        {464, 2, 7, 1},  // player not in the party
    };
    for (const std::vector<uint32_t>& words : drops) {
        CTestLogCapture capture;
        Receive(words);
        EXPECT_EQ(PartyDroppedLines(capture), 1u) << words[0];
    }
    Receive({466, 3});
    Receive({453, 3});  // in no list
    EXPECT_EQ(Heard(), Lines{});
    {
        CTestLogCapture capture;
        PartyCliReset();
        Receive({433, 0, 1});  // no own party to keep
        EXPECT_EQ(PartyDroppedLines(capture), 1u);
    }
}

}  // namespace

// The party windows' shared answers: the search type order, member keys, the map rules and the
// counts of a party the party client built from its messages.
#include "ui/game/party/ptutil.h"

#include "ui/game/party/pt_test.h"

namespace {

TEST(PtUtil, SearchTypesFollowTheirOrderAndTypeFiveEndsIt) {
    // The last three rows lie past the end. 0xFFFFFFFF shows that the position is compared
    // unsigned and not used as an index.
    const struct {
        uint32_t position, type;
    } order[] = {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 3}, {5, 5}, {6, 5}, {0xFFFFFFFF, 5}};
    for (const auto& c : order)
        EXPECT_EQ(PtGetSearchTypeAt(c.position), c.type) << c.position;
    // The same pairs the other way round, then types 5 and 6: type 5 must give -1 although it is
    // the value that ends the order.
    const struct {
        uint32_t type;
        int32_t position;
    } positions[] = {{1, 0}, {2, 1}, {0, 2}, {4, 3}, {3, 4}, {5, -1}, {6, -1}};
    for (const auto& c : positions)
        EXPECT_EQ(PtSearchTypeToPosition(c.type), c.position) << c.type;
    // Listed by type, not by position; the sixth entry is the answer for the first type out of
    // range.
    const uint32_t texts[] = {57782, 57784, 57785, 57786, 57833, 100298};
    for (uint32_t type = 0; type < 6; ++type)
        EXPECT_EQ(PtGetSearchTypeText(type), texts[type]) << type;
}

TEST(PtUtil, AMemberKeyPacksPlayerAndHeroAndSplitsBack) {
    // The largest allowed ids fill both halves without one spilling into the other.
    EXPECT_EQ(PtMakeMemberKey(0xFFFE, 0xFFFE), 0xFFFEFFFEu);
    EXPECT_EQ(PtMakeMemberKey(3, 0x20), 0x30020u);
    uint32_t player = 0, hero = 0;
    PtSplitMemberKey(0xFFFEFFFE, &player, &hero);
    EXPECT_EQ(player, 0xFFFEu);
    EXPECT_EQ(hero, 0xFFFEu);
    // The null out skips the player half and must not stop the hero half from being written.
    PtSplitMemberKey(0x30020, nullptr, &hero);
    EXPECT_EQ(hero, 0x20u);
    // The server's ids reach 0xFFFF, which no key holds.
    EXPECT_TRUE(PtCanMakeMemberKey(0xFFFE, 0xFFFE));
    EXPECT_FALSE(PtCanMakeMemberKey(0xFFFF, 1));
    EXPECT_FALSE(PtCanMakeMemberKey(1, 0xFFFF));
}

TEST(PtUtil, OnlyTheEightPartyChangeMessagesCount) {
    // Walks the 48 ids from 0x10000110 to 0x1000013F, so the neighbours of the eight messages are
    // checked to be refused as well.
    for (uint32_t msgId = 0x10000110; msgId < 0x10000140; ++msgId) {
        const bool change = msgId == 0x10000119 || msgId == 0x1000011A || msgId == 0x1000011B ||
                            msgId == 0x1000011C || msgId == 0x1000011D || msgId == 0x10000121 ||
                            msgId == 0x10000126 || msgId == 0x10000130;
        EXPECT_EQ(PtIsPartyChangeMsg(msgId), change) << std::hex << msgId;
    }
}

using PtUtilTest = PtTest;

// Each row isolates a rule. The third differs from the first in its map kind alone, which turns
// off useParty and nothing else. Type 9 has its enter bit set and loses the button to the flag,
// while types 2 and 10 have no bit at all.
TEST_F(PtUtilTest, TheMapRulesFollowTheMapTypeKindAndFlags) {
    const struct {
        uint32_t kind, type, flags;
        bool useParty, formation, enterButton;
    } cases[] = {
        {MISSION_MAP_OUTPOST, 4, 0, true, true, true},
        {MISSION_MAP_OUTPOST, 15, 0, true, true, true},
        {MISSION_MAP_GAME, 4, 0, false, true, true},
        {MISSION_MAP_OUTPOST, 2, 0x80000, false, false, false},
        {MISSION_MAP_OUTPOST, 9, 0x1000000, false, true, false},
        {MISSION_MAP_OUTPOST, 12, 0, false, true, true},
        {MISSION_MAP_OUTPOST, 10, 0, false, true, false},
        {MISSION_MAP_OUTPOST, 33, 0, false, true, true},  // taken modulo 32
    };
    for (const auto& c : cases) {
        // Kind, type and flags are all written for each row, so nothing carries over from the row
        // before.
        IMissionCliGetContext()->mapKind = c.kind;
        Map().kind = c.type;
        Map().flags = c.flags;
        EXPECT_EQ(PtCanUseParty(), c.useParty) << c.type;
        EXPECT_EQ(PtIsFormationMap(), c.formation) << c.type;
        EXPECT_EQ(PtMapHasEnterButton(), c.enterButton) << c.type;
    }
    // MISSIONS is the first id outside the table. The last row left type 33 and no flags, which
    // would still allow formation and the enter button, so these answers can only be false because
    // the record is missing.
    IMissionCliGetContext()->mapId = MISSIONS;
    EXPECT_FALSE(PtCanUseParty());
    EXPECT_FALSE(PtIsFormationMap());
    EXPECT_FALSE(PtMapHasEnterButton());
    EXPECT_EQ(PtGetMissionPartySize(), 0u);
}

// Builds a party with 2 players, 1 hero, 2 henchmen and an extra count of 2, so each kind of
// member contributes to the sums.
TEST_F(PtUtilTest, CountsTakePlayersHeroesHenchmenAndTheExtraCount) {
    Map().partyMax = 8;
    Receive({465, 3});
    Receive({458, 3, LOCAL_PLAYER, 0});
    Receive({458, 3, 11, 0});
    AddHero(3, LOCAL_PLAYER, 50, 2);
    Henchman(3, 40);
    Henchman(3, 41);
    Receive({466, 3});
    Receive({433, 3, 1});
    Receive({473, 3, 2});
    // Party 0 stands for the own party, which was built under id 3. The test stops here if the
    // extra count did not arrive, as the sums below depend on it.
    ASSERT_EQ(PartyCliPartyGetExtraCount(0), 2u);
    EXPECT_EQ(PtGetPartySize(0), 2u + 1 + 2);
    EXPECT_EQ(PtGetPartyCountAll(0), PtGetPartySize(0) + 2);
    EXPECT_EQ(PtGetMissionPartySize(), 8u);
    EXPECT_EQ(PtGetPartyCountAll(9), 0u) << "an unknown party has nobody";
}

TEST_F(PtUtilTest, APartyWithoutPlayersHasNoLeaderName) {
    Receive({465, 3});
    Receive({466, 3});
    // Capturing starts after the party is built, so the one line counted comes from the leader
    // lookup.
    CTestLogCapture capture;
    EXPECT_EQ(PtGetPartyLeaderName(3), nullptr);
    EXPECT_EQ(capture.Lines().size(), 1u);
}

}  // namespace

// The hero commander slots: heroes keep their slots while the party changes around them, numbers
// follow the party order, and the panels of slots left open are asked for again.
#include "ui/game/gmherocommander.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/time.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncliint.h"
#include "client/party/partycli_test.h"
#include "client/pref/pref_test.h"
#include "testkit/child.h"

namespace {

// Exercises the commander slots against a simulated party. Join and Leave change only the party
// and hero data; each test then calls the commander functions itself and compares the result as
// strings from Slots. A listener frame records the open and refresh broadcasts in m_published,
// reached through s_published because PublishedProc is a free function without a fixture. SetUp
// builds the archive, preferences, game context and party before that listener, and TearDown
// removes the listener first.
const uint32_t OWN_PLAYER = 10;
const uint32_t OTHER_PLAYER = 11;
const uint32_t OWN_PARTY = 3;
const uint32_t FIRST_HERO_AGENT = 100;
// The preference of slot index 3, the first of the second block: 91 + 3.
const uint32_t PREF_SLOT_3 = 94;

std::vector<std::pair<uint32_t, uint32_t>>* s_published;

uint32_t PublishedProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_HERO_COMMANDER_OPEN || hdr->msgId == UI_MSG_AGENT_COMMANDER_REFRESH) {
        // Both messages carry a single number, a hero id when opening and an agent id when
        // refreshing.
        s_published->push_back({hdr->msgId, *static_cast<const uint32_t*>(data)});
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

class GmHeroCommanderTest : public PartyCliTest {
protected:
    void SetUp() override {
        // The preferences start from an archive; an empty one gives them their defaults.
        const std::wstring archivePath = TestScratchFile(L"herocommander.dat");
        // Removes what an earlier run may have left, so the archive starts out empty.
        FileDelete(archivePath.c_str(), nullptr);
        m_archive = ArchiveOpen(archivePath.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
        ASSERT_TRUE(m_archive);
        ArchiveSetDefault(m_archive);
        PartyCliTest::SetUp();
        // The preferences read the context's clock when they change.
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        PrefTestInitializeOnce();
        GmContextCreate();
        // Heroes count as the local player's only when their owner equals this id, so it must
        // match the owner that Join uses by default.
        IMissionCliGetContext()->playerId = OWN_PLAYER;
        Build(OWN_PARTY, {OWN_PLAYER, OTHER_PLAYER});
        Receive({433, OWN_PARTY, 1});
        s_published = &m_published;
        m_listener = FrameCreate(0, 0, 0, PublishedProc, nullptr, nullptr);
        FrameSubscribe(m_listener, UI_MSG_HERO_COMMANDER_OPEN);
        FrameSubscribe(m_listener, UI_MSG_AGENT_COMMANDER_REFRESH);
    }
    void TearDown() override {
        // Destroyed before s_published is cleared, so no broadcast can reach PublishedProc with a
        // null list.
        FrameDestroy(m_listener);
        s_published = nullptr;
        for (uint32_t agent : m_heroAgents)
            HeroRemoveAgent(agent);
        CharCliContextReset();
        IMissionCliGetContext()->playerId = 0;
        GmContextDestroy();
        PartyCliTest::TearDown();
        HandleClose(m_archive);
    }
    // Hero `hero` of `owner` joins the party, activated as an agent of its own.
    void Join(uint32_t hero, uint32_t owner = OWN_PLAYER) {
        // The agent id follows from the hero id, 108 for hero 8, so Leave and the expected
        // broadcasts can work it out again without a lookup.
        const uint32_t agent = FIRST_HERO_AGENT + hero;
        CharCliHeroData data = {};
        data.hero = hero;
        HeroDataAdd(&data);
        HeroActivate(hero, agent, 0, 0);
        // Noted so that TearDown can remove the agent, even of a hero that has left the party.
        m_heroAgents.push_back(agent);
        Receive({449, OWN_PARTY, owner, agent, hero, 0});
    }
    // Changes the party alone; the commander record stays until the test calls GmHeroCommanderSync
    // or GmHeroCommanderRemove.
    void Leave(uint32_t hero, uint32_t owner = OWN_PLAYER) {
        Receive({450, OWN_PARTY, owner, FIRST_HERO_AGENT + hero});
    }
    // The hero id in each slot and each record's roster index, as "hero:roster" by slot.
    static std::vector<std::string> Slots() {
        std::vector<std::string> slots;
        for (uint32_t slot = 0; slot < GM_HERO_COMMANDER_SLOTS; ++slot) {
            const GmHeroCommander* commander = GmHeroCommanderBySlot(slot);
            // The cast to a signed number makes an unknown roster index read as -1.
            slots.push_back(commander ? std::to_string(commander->heroId) + ":" +
                                            std::to_string(int32_t(commander->rosterIndex))
                                      : "-");
        }
        return slots;
    }

    std::vector<std::pair<uint32_t, uint32_t>> m_published;
    std::vector<uint32_t> m_heroAgents;
    uint32_t m_listener = 0;
    HArchive m_archive = nullptr;
};

TEST_F(GmHeroCommanderTest, SyncingSevenOwnHeroesFillsTheSlotsInPartyOrder) {
    // The ids are out of numeric order on purpose: slots must follow the party, although the
    // records are sorted by id. Hero 12 of the other player joins in between and must not use up a
    // number, so hero 7 is numbered 4.
    for (uint32_t hero : {9u, 2u, 30u, 4u})
        Join(hero);
    Join(12, OTHER_PLAYER);
    for (uint32_t hero : {7u, 1u, 5u})
        Join(hero);
    GmHeroCommanderSync();
    EXPECT_EQ(Slots(), (std::vector<std::string>{"9:0", "2:1", "30:2", "4:3", "7:4", "1:5", "5:6"}));
    EXPECT_EQ(GmHeroCommanderFind(12), nullptr) << "another player's hero";
}

TEST_F(GmHeroCommanderTest, AnEighthOwnHeroGetsNoSlotAndTheOthersKeepTheirs) {
    for (uint32_t hero = 1; hero <= 8; ++hero)
        Join(hero);
    GmHeroCommanderSync();
    EXPECT_EQ(Slots(), (std::vector<std::string>{"1:0", "2:1", "3:2", "4:3", "5:4", "6:5", "7:6"}));
    // Fails because no slot is free, although hero 8 is in the party.
    EXPECT_EQ(GmHeroCommanderAddFromParty(8), nullptr);
    EXPECT_EQ(GmHeroCommanderFind(8), nullptr);
}

TEST_F(GmHeroCommanderTest, RemovingTheSecondOfThreeRenumbersTheThirdInItsOwnSlot) {
    for (uint32_t hero : {6u, 3u, 8u}) {
        Join(hero);
        GmHeroCommanderAddFromParty(hero);
    }
    EXPECT_EQ(Slots(), (std::vector<std::string>{"6:0", "3:1", "8:2", "-", "-", "-", "-"}));
    Leave(3);
    GmHeroCommanderRemove(3);
    // Hero 8 keeps slot 2 while its number falls from 2 to 1. Hero 6, numbered before the removed
    // one, is unchanged, so only agent 108 is refreshed.
    EXPECT_EQ(Slots(), (std::vector<std::string>{"6:0", "-", "8:1", "-", "-", "-", "-"}));
    EXPECT_EQ(m_published, (std::vector<std::pair<uint32_t, uint32_t>>{
                               {UI_MSG_AGENT_COMMANDER_REFRESH, FIRST_HERO_AGENT + 8}}));
    // The next hero takes the freed slot.
    Join(11);
    // Slot 1 is now the lowest free one, but the party lists 6, 8, 11, so hero 11 is numbered 2:
    // slot and number need not agree.
    GmHeroCommanderAddFromParty(11);
    EXPECT_EQ(Slots(), (std::vector<std::string>{"6:0", "11:2", "8:1", "-", "-", "-", "-"}));
}

TEST_F(GmHeroCommanderTest, ARecordNotYetNumberedIsNotRenumbered) {
    Join(6);
    GmHeroCommanderAddFromParty(6);
    // Hero 20 never joined the party, so its record has no number that removing hero 6 could
    // lower.
    GmHeroCommanderAdd(20);
    GmHeroCommanderRemove(6);
    EXPECT_EQ(Slots(), (std::vector<std::string>{"-", "20:-1", "-", "-", "-", "-", "-"}));
    EXPECT_TRUE(m_published.empty());
}

TEST_F(GmHeroCommanderTest, SyncDropsHeroesGoneFromThePartyAndReopensTheSlotsLeftOpen) {
    for (uint32_t hero : {1u, 2u, 3u, 4u, 5u})
        Join(hero);
    GmHeroCommanderSync();
    Leave(1);
    Leave(3);
    // Slot 3 holds hero 4, which is therefore the one hero whose panel the second sync asks for.
    PrefSetWindowShown(PREF_SLOT_3, true);
    GmHeroCommanderSync();
    // Set back at once, so that slot 3 is not left marked as shown for whatever runs next.
    PrefSetWindowShown(PREF_SLOT_3, false);
    // The heroes that stay keep slots 1, 3 and 4 while their numbers close up from 1, 3, 4 to 0,
    // 1, 2.
    EXPECT_EQ(Slots(), (std::vector<std::string>{"-", "2:0", "-", "4:1", "5:2", "-", "-"}));
    EXPECT_EQ(m_published, (std::vector<std::pair<uint32_t, uint32_t>>{{UI_MSG_HERO_COMMANDER_OPEN, 4}}));
}

TEST_F(GmHeroCommanderTest, HeroIdsOutOfRangeAreRefused) {
    // CHAR_HEROES itself is the first id past the valid range.
    for (uint32_t hero : {0u, CHAR_HEROES, 0xFFFFFFFFu})
        EXPECT_EQ(GmHeroCommanderAdd(hero), nullptr) << hero;
    EXPECT_EQ(GmContextGet()->heroCommanders.Count(), 0u);
}

TEST_F(GmHeroCommanderTest, NextWalksTheOccupiedSlotsInOrder) {
    for (uint32_t hero : {6u, 3u, 8u})
        GmHeroCommanderAdd(hero);
    // Empties slot 0, so the walk has to begin by skipping a free slot.
    GmHeroCommanderRemove(6);
    std::vector<uint32_t> heroes;
    uint32_t slot = 0;
    while (const GmHeroCommander* commander = GmHeroCommanderNext(&slot))
        heroes.push_back(commander->heroId);
    EXPECT_EQ(heroes, (std::vector<uint32_t>{3, 8}));
    // The last call finds nothing more and leaves the position past the last slot.
    EXPECT_EQ(slot, GM_HERO_COMMANDER_SLOTS);
}

}  // namespace

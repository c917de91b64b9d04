// Mutated streams of party messages on a game connection without a socket: decoded by the message
// layer, handled by the party client, then read back as the interface reads it. Nothing may
// crash, hang or assert.
#include <gtest/gtest.h>

#include <string>

#include "base/rtl/prop.h"
#include "client/party/partycli.h"
#include "client/party/partycliint.h"
#include "client/party/partymsg.h"
#include "engine/net/msg/msgfeed_test.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"

namespace {

// Two parties built, the own one led, invitations both ways, members changed and removed.
std::string PartyFuzzSample() {
    // The messages form one stream and later ones act on what earlier ones added, so their order
    // matters.
    std::string s;
    // The ids follow from the party: 2 gets players 20 and 21, hero agent 102 and henchman 202; 3
    // gets 30, 31, 103 and 203. Message 465 begins the record and 466 ends it.
    for (uint32_t party : {2u, 3u}) {
        s += CTestWire(465).U16(party);
        s += CTestWire(458).U16(party).U16(party * 10).U8(1);
        s += CTestWire(458).U16(party).U16(party * 10 + 1).U8(2);
        s += CTestWire(449).U16(party).U16(party * 10).U16(100 + party).U8(4).U8(1);
        s += CTestWire(446).U16(party).U16(200 + party).Text(L"Henchman").U8(1).U8(2);
        s += CTestWire(466).U16(party);
    }
    s += CTestWire(433).U16(2).U8(1);
    s += CTestWire(452).U16(3);
    s += CTestWire(461).U16(2).U16(21);
    s += CTestWire(464).U16(2).U16(20).U8(1);
    s += CTestWire(460).U16(3).U16(30);
    s += CTestWire(473).U16(3).U8(5);
    // This and the next message take away the henchman of party 2 and the hero of party 3, hence
    // the counts of 0 that the sample test expects.
    s += CTestWire(447).U16(2).U16(202);
    s += CTestWire(450).U16(3).U16(30).U16(103);
    s += CTestWire(463).U16(2).U16(21);
    s += CTestWire(454).U16(3);
    s += CTestWire(451).U16(3);
    s += CTestWire(448).U16(3);
    // Opens the battle list. The 441 further down closes it again, which clears the battles and
    // releases the membership lock.
    s += CTestWire(440);
    s += CTestWire(434).U8(3).U8(1).Text(L"Battle").U32(7).U8(8).U32(0);
    s += CTestWire(436).U8(4).U8(6).Text(L"Entered").U32(7).U8(8).U32(9);
    s += CTestWire(437);
    s += CTestWire(438).U8(4);
    // Two missions, 7 and 300, then one triple of 1, 2 and 3.
    s += CTestWire(470).U16(2).U16(7).U16(300).U8(1).U32(1).U32(2).U32(3);
    s += CTestWire(472).U8(1).U8(1).Text(L"Wait");
    s += CTestWire(442).U16(5).U8(1).Text(L"Text");
    s += CTestWire(481).U8(3);
    s += CTestWire(482).Text(L"Answer");
    s += CTestWire(483).U8(1);
    s += CTestWire(484).U8(2);
    s += CTestWire(441);
    s += CTestWire(472).U8(0).U8(0).Text(L"");
    for (uint32_t id : {1u, 2u})
        s += CTestWire(476)
                 .U16(id)
                 .U16(4)
                 .U8(1)
                 .U8(3)
                 .U8(2)
                 .U8(1)
                 .U8(0)
                 .Text(L"Looking")
                 .Text(L"Leader")
                 .U8(5)
                 .U8(6)
                 .U8(20)
                 .U32(1000);
    s += CTestWire(477).U16(1);
    s += CTestWire(474).U16(1).U16(2);
    s += CTestWire(479).U16(2).U8(6).U8(1);
    s += CTestWire(480).U16(2).U8(3).U8(1);
    s += CTestWire(475).U16(1).U16(2);
    // Entry 2 goes again after the messages above have named it, so the sample ends with entry 1
    // alone.
    s += CTestWire(478).U16(2);
    // Takes back the lead that 433 gave, which is why the sample test expects no leader.
    s += CTestWire(457).U8(0);
    return s;
}

// Reads back what the stream left, as the interface would.
void PartyReadBack() {
    // Party 0 reads the own party, and ids without a record exercise the answers for a missing
    // party.
    for (uint32_t party = 0; party < 8; ++party) {
        for (uint32_t i = 0; const PartyCliMember* member = PartyCliPartyGetMember(party, i); ++i) {
            if (member->kind == PARTY_MEMBER_PLAYER)
                PartyCliPartyGetPlayerToggle(party, member->id);
            PartyCliPartyFindMemberByAgent(party, member->id);
        }
        // Indexing the last character reaches the far end of each name field.
        for (uint32_t i = 0; i < PartyCliPartyGetHenchmanCount(party); ++i)
            PartyCliPartyGetHenchman(party, i)->name[PARTY_NAME_CHARS - 1];
        PartyCliPartyGetExtraCount(party);
    }
    TArray<uint32_t> ids;
    PartyCliGetInvitesIn(&ids);
    PartyCliGetInvitesOut(&ids);
    for (uint32_t party : ids)
        PartyCliPartyGetPlayerCount(party);
    PartyCliIsPlayerInvited(30);
    // The body is empty because the call itself is what gets exercised. The loop ends at the first
    // null, at the latest one past the oldest target.
    for (uint32_t i = 0; PartyCliGetTargetPlayer(i); ++i) {
    }
    for (uint32_t cursor = 0; const PartyCliBattle* battle = PartyCliBattleNextVisible(&cursor);)
        PartyCliBattleGet(battle->battleId);
    PartyCliRequestMissionList();
    for (uint32_t cursor = 0; const PartyCliSearchEntry* entry = PartyCliSearchNext(&cursor);) {
        PartyCliSearchHasIncoming(entry->searchId);
        PartyCliSearchHasOutgoing(entry->searchId);
    }
}

// The fuzz run comes through here for every input, while the static's initializer registers the
// tables once per process.
void RegisterPartyTablesOnce() {
    static const bool s_registered = [] {
        PartyMsgRegister();
        return true;
    }();
    (void)s_registered;
}

void FeedPartyStream(const uint8_t* data, size_t bytes) {
    RegisterPartyTablesOnce();
    // A fresh property context for each input keeps the party state left by one stream out of the
    // next.
    PropContext* context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    PropContextSet(context);
    {
        // The inner block ends the feed's life while the property context is still current.
        CTestGameFeed feed;
        feed.Feed(data, bytes);
        // Targets of the players the stream left, then what the interface reads.
        for (uint32_t player = 20; player < 32; ++player)
            PartyCliSetPlayerTarget(player, player & 1);
        // Even ids from 20 to 31 were just given target 0 and odd ones 1, so both clearing and
        // setting are tried on players still in the own party.
        PartyReadBack();
        // The context's destructor frees the parties again later, so this also covers destruction
        // after a reset.
        PartyCliReset();
        // The party texts live in the thread's temporary buffers until flushed, as every frame does.
        TextFlushTempBuffers();
    }
    // ContextDestroy works on the pointer it is given, so it does not look the record up through a
    // current context.
    PropContextSet(nullptr);
    PropContextDestroy(context);
}

}  // namespace

TEST(PartyCliFuzzTest, TheSampleStreamAppliesWhole) {
    RegisterPartyTablesOnce();
    PropContext* context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    PropContextSet(context);
    {
        CTestGameFeed feed;
        // The expectations below depend on the last messages too, so a stream applied only in part
        // would fail them.
        EXPECT_EQ(feed.Feed(PartyFuzzSample()), 1u);
        EXPECT_EQ(PartyCliGetPlayerPartyId(), 2u);
        EXPECT_EQ(PartyCliIsLeader(), 0u);
        EXPECT_EQ(PartyCliPartyGetPlayerCount(0), 1u);
        EXPECT_EQ(PartyCliPartyGetHenchmanCount(0), 0u);
        EXPECT_EQ(PartyCliPartyGetHeroCount(3), 0u);
        EXPECT_EQ(PartyCliPartyGetExtraCount(3), 5u);
        EXPECT_EQ(PartyCliIsPlayerInvited(31), 1u);
        EXPECT_EQ(PartyCliIsMembershipLocked(), 0u);
        EXPECT_EQ(PartyCliBattleGet(3), nullptr) << "the list closed";
        EXPECT_EQ(PartyCliIsEngaged(), 0u);
        const PartyCliContext* party = IPartyCliGetContext();
        EXPECT_EQ(party->missionList.missions.Count(), 2u);
        EXPECT_EQ(party->missionList.missions[1], 300u);
        EXPECT_EQ(party->missionList.triples.Count(), 1u);
        EXPECT_NE(PartyCliSearchGetEntry(1), nullptr);
        EXPECT_EQ(PartyCliSearchGetEntry(2), nullptr);
        EXPECT_EQ(PartyCliSearchGetOwnId(), 1u);
    }
    PropContextSet(nullptr);
    PropContextDestroy(context);
}

TEST(PartyCliFuzzTest, MutatedPartyMessageStreamsDoNoHarm) {
    TestFuzz({PartyFuzzSample()}, 0x50, 1500, FeedPartyStream);
}

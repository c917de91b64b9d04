// Mutated streams of guild messages on a game connection without a socket: decoded by the message
// layer, handled by the guild client, then read back as the interface reads it. Nothing may
// crash, hang or assert.
#include <gtest/gtest.h>

#include <string>

#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/guild/guildcli.h"
#include "client/guild/guildmsg.h"
#include "engine/net/msg/msgfeed_test.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"

namespace {

// Builds a stream of encoded guild messages, feeds it to the guild client and reads the resulting
// state back through the public accessors. GuildFuzzSample puts the messages together, and
// FeedGuildStream runs one stream inside a fresh prop context, with a check of the caller's choice
// before the read-back. One test demands exact values from the sample; the other sends mutated
// copies of it.
std::string GuildGuidBytes(char seed) {
    std::string guid;
    // Seed 5 gives the bytes 5, 6, 7 and so on, so the same seed names the same guild again in a
    // later message.
    for (char i = 0; i < char(GUILD_GUID_BYTES); ++i)
        guid += char(seed + i);
    return guid;
}

CTestWire& Emblem(CTestWire& wire) {
    return wire.U8(1).U8(2).U8(3).U8(4).U8(5).U16(6).U8(7);
}

// Guild records, the own guild, an alliance, territories, members with an update, invitations,
// history and the message of the day, then clears.
std::string GuildFuzzSample() {
    std::string s;
    for (uint32_t guild : {5u, 6u}) {
        CTestWire record(287);
        record.U16(guild).Bytes(GuildGuidBytes(char(guild))).Text(L"Guild").Text(L"TAG").U8(40);
        s += Emblem(record).U8(1).U32(100).U8(3);
    }
    CTestWire full(288);
    full.U16(7).Bytes(GuildGuidBytes(7)).Text(L"Full").Text(L"FULL").U8(20).U8(3);
    s += Emblem(full).U8(2).U32(5).U32(6).U32(7).U32(8).U8(1);
    s += CTestWire(279).U16(5).Bytes(GuildGuidBytes(9)).U8(5);
    // The allies follow their records, since IGuildAllianceSet ignores an index without one.
    s += CTestWire(277).U16(6).Bytes(GuildGuidBytes(6)).U8(3).U32(1);
    s += CTestWire(277).U16(7).Bytes(GuildGuidBytes(7)).U8(2).U32(2);
    CTestWire territory(281);
    territory.U16(30).U8(1).U8(0).U32(2).Text(L"Holder").Text(L"HOLD");
    s += Emblem(territory);
    s += CTestWire(282).U32(1).U8(2);
    s += CTestWire(290).Bytes(GuildGuidBytes(6)).Text(L"Guild").Text(L"TAG").Text(L"someone").U32(1).U32(2).U8(1);
    s += CTestWire(294).Text(L"m1").Text(L"").Text(L"third").Text(L"text").U32(0).U32(5).U32(6).U32(1).U8(3);
    s += CTestWire(294).Text(L"m2").Text(L"c2").Text(L"").Text(L"").U32(0).U32(5).U32(6).U32(0).U8(1);
    // The new name, text and rank come ahead of the message that names m1; the first test expects
    // them on member 1.
    s += CTestWire(296).Text(L"renamed");
    s += CTestWire(298).U32(0).Text(L"new text");
    s += CTestWire(299).U32(9).U32(2);
    s += CTestWire(300).U8(4);
    s += CTestWire(297).Text(L"m1");
    s += CTestWire(295).Text(L"m2");
    s += CTestWire(286).U32(0x10000).Text(L"event");
    s += CTestWire(302).Text(L"motd").Text(L"author");
    s += CTestWire(285).U16(5).U32(1);
    s += CTestWire(289).U16(6).U8(2).U32(3);
    s += CTestWire(292).U16(5).U32(4);
    s += CTestWire(293).U16(6).U8(50);
    s += CTestWire(303).U16(7).U32(5);
    s += CTestWire(283);
    s += CTestWire(284).U8(4);
    s += CTestWire(301).U16(300);
    s += CTestWire(305).U32(1).U8(2);
    s += CTestWire(306).U32(3);
    s += CTestWire(307);
    s += CTestWire(291).Bytes(GuildGuidBytes(6)).U8(1);
    // The guid of guild 6 again: this ally leaves, and the first test then expects guild 5 as the
    // leader.
    s += CTestWire(278).Bytes(GuildGuidBytes(6));
    // Has to stay last and without fields, because the first test cuts off the final two bytes to
    // keep the own guild.
    s += CTestWire(280);
    return s;
}

// Reads back what the stream left, as the interface would.
void GuildReadBack() {
    // The range covers 0 for the own guild, the sample's indexes 5 to 7 and others that the sample
    // gives no record.
    for (uint32_t guild = 0; guild < 10; ++guild) {
        if (const uint8_t* guid = GuildCliAllianceGetGuid(guild))
            GuildCliFindGuildByGuid(guid);
        GuildCliGuildGetName(guild);
        GuildCliGuildGetEmblem(guild);
    }
    for (const GuildCliAllianceEntry* entry = GuildCliAllianceNext(nullptr); entry; entry = GuildCliAllianceNext(entry))
        GuildCliGuildGetName(entry->guildIndex);
    uint32_t faction = 0, points = 0;
    GuildCliGetAllianceFaction(&faction, &points);
    GuildCliIsAllianceLeader();
    for (uint32_t cursor = 0; const GuildCliMemberView* member = GuildCliNextMember(&cursor);)
        GuildCliGetMember(member->index);
    GuildCliCountRanks3To5();
    for (uint32_t cursor = 0; const GuildCliInvite* invite = GuildCliNextInvite(&cursor);)
        GuildCliGetInviteGuid(invite->slot);
    for (uint32_t i = 0; GuildCliGetEvent(i); ++i) {
    }
    GuildCliTerritoryFind(30);
    GuildCliGetHallMap();
    GuildCliGetMotdAuthor();
}

void RegisterGuildTablesOnce() {
    // The static's initializer runs once per process, however many streams are fed, so the message
    // tables are registered a single time.
    static const bool s_registered = [] {
        GuildMsgRegister();
        return true;
    }();
    (void)s_registered;
}

template <class Check>
void FeedGuildStream(const std::string& data, Check check) {
    RegisterGuildTablesOnce();
    // Each stream gets a new context, so no guild state carries over from the stream before it.
    PropContext* context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    PropContextSet(context);
    TimeSetContextTime(1, 1000);
    {
        // The feed's scope ends before the prop context is taken away, so it is destroyed while
        // the context still stands.
        CTestGameFeed feed;
        feed.Feed(data);
        check();
        GuildReadBack();
        GuildCliReleaseGuilds();
        // Reads again with the records gone and the remaining alliance entries at index 0, which
        // takes the accessors through their detached cases.
        GuildReadBack();
        GuildCliReset();
        // The chat lines' texts live in the thread's temporary buffers until flushed, as every
        // frame does.
        TextFlushTempBuffers();
    }
    PropContextSet(nullptr);
    PropContextDestroy(context);
}

}  // namespace

TEST(GuildCliFuzzTest, TheSampleStreamAppliesWhole) {
    std::string sample = GuildFuzzSample();
    // Without its last message, which clears the own guild.
    std::string kept = sample.substr(0, sample.size() - 2);
    FeedGuildStream(kept, [] {
        EXPECT_EQ(GuildCliGetPlayerGuild(), 5u);
        EXPECT_EQ(GuildCliGetPlayerRank(), 4u);
        EXPECT_EQ(GuildCliGuildGetLevel(6), 50u);
        EXPECT_EQ(GuildCliGuildGetStatusB(7), 5u);
        // Guild 7 is still in the list but not at leading rank, so GuildCliGetAllianceLeader falls
        // back to the own entry.
        EXPECT_EQ(GuildCliGetAllianceLeader(), 5u) << "the leading ally left";
        // A failed ASSERT returns from this lambda only: it guards the pointer uses below, while
        // the release and reset in FeedGuildStream still run.
        ASSERT_NE(GuildCliGetMember(1), nullptr);
        EXPECT_STREQ(GuildCliGetMember(1)->characterName, L"renamed");
        EXPECT_STREQ(GuildCliGetMember(1)->text, L"new text");
        EXPECT_EQ(GuildCliGetMember(1)->rank, 4u);
        EXPECT_EQ(GuildCliGetMember(2), nullptr);
        EXPECT_EQ(GuildCliGetInviteCount(1), 0u);
        ASSERT_NE(GuildCliTerritoryFind(30), nullptr);
        EXPECT_STREQ(GuildCliTerritoryFind(30)->name, L"Holder");
        EXPECT_STREQ(GuildCliGetMotd(), L"motd");
        EXPECT_EQ(GuildCliGetTravelValue(), 3u);
        EXPECT_EQ(GuildCliGetHallMap(), 300u);
        EXPECT_STREQ(GuildCliGetEvent(0)->text, L"event");
    });
}

TEST(GuildCliFuzzTest, MutatedGuildMessageStreamsDoNoHarm) {
    // The check is empty because a mutated stream has no predictable end state to compare with.
    TestFuzz({GuildFuzzSample()}, 0x47, 1500, [](const uint8_t* data, size_t bytes) {
        FeedGuildStream(std::string(reinterpret_cast<const char*>(data), bytes), [] {});
    });
}

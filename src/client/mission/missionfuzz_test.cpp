// Mutated streams of the mission's observe and progress messages on a game connection without a
// socket, then read back and advanced as the interface does. Nothing may crash, hang or assert.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/mission/missionmsg.h"
#include "client/mission/missionobserve.h"
#include "client/mission/missionprogress.h"
#include "client/mission/missionscore.h"
#include "client/mission/missionstatus.h"
#include "client/mission/missiontourn.h"
#include "engine/net/msg/msgfeed_test.h"
#include "engine/text/text.h"
#include "testkit/child.h"
#include "testkit/fuzz.h"

namespace {

// Builds one well-formed stream of mission messages, has it mutated, and runs each result through
// the receive handlers and the getters of the interface. RegisterMissionTablesOnce limits the
// handlers to the ids in IsFuzzedMessage, and each id listed there occurs in this sample at least
// once. The order matters: entries, bars, parties and tournaments are sent before the messages
// that change or remove them, so later handlers find something to work on. ReadBackMission then
// walks whatever state the stream left behind. Each input gets a property context of its own, so
// nothing carries over from one stream to the next.
std::string MissionFuzzSample() {
    std::string s;
    for (uint32_t key : {70u, 80u}) {
        CTestWire entry(0x19C);
        entry.U32(key).U16(300).U16(12).U8(1).U8(2).U8(3).U8(2);
        for (int team = 0; team < 2; ++team)
            entry.U8(3).U8(9).U8(1).U8(2).U8(3).U8(4).U8(5).U16(600).U8(7).Text(L"Team");
        s += entry;
    }
    s += CTestWire(0x19D);
    s += CTestWire(0x19F).U8(3).Text(L"Capture").Text(L"").U8(0xFF).U32(0x3F000000).U32(0x3F666666).U32(7).U32(8);
    s += CTestWire(0x19F).U8(4).Text(L"").Text(L"Escort").U8(1).U32(0xC0000000).U32(0x3F000000).U32(1).U32(2);
    s += CTestWire(0x1A1).U8(4).U8(2).U32(0x3E800000).U32(0x3F000000).U32(1).U32(2);
    s += CTestWire(0x1A2).U8(3).Text(L"Renamed").Text(L"Second");
    s += CTestWire(0x1A0).U8(4);
    s += CTestWire(0x1A5).U8(2).U8(2).U32(30000).Text(L"Score").U32(5).Text(L"").U32(6).U8(1).U8(2);
    s += CTestWire(0x1A8).U8(2).U32(1000);
    s += CTestWire(0x1A7).U8(2).U32(0);
    s += CTestWire(0x1A5).U8(3).U8(0).U32(0).Text(L"").U32(1).Text(L"Two").U32(2).U8(0).U8(0);
    s += CTestWire(0x1A6).U8(3);
    // 408 is 0x198, written in decimal here while the other ids are in hexadecimal.
    s += CTestWire(408).U32(12).U16(300).U8(1).U32(4).U8(2).U8(0);
    s += CTestWire(0x1AC).U16(6).U32(100).U8(7).U8(3).U8(5).Text(L"Party");
    s += CTestWire(0x1AC).U16(7).U32(100).U8(1).U8(2).U8(5).Text(L"Other");
    s += CTestWire(0x1AB).U16(7).U32(50).U32(51).Text(L"Account");
    s += CTestWire(0x17F).Text(L"Clock").U8(1).U32(500).U32(60000);
    s += CTestWire(0x17E).U32(100);
    s += CTestWire(0x181).Text(L"Caption").U8(0);
    s += CTestWire(0x180).U32(900);
    s += CTestWire(0x1AE).Text(L"status");
    s += CTestWire(0x179).U8(1);
    s += CTestWire(0x1AE).Text(L"more");
    s += CTestWire(0x17A);
    s += CTestWire(0x186).U32(42);
    s += CTestWire(0x18F).U8(16).U32(6);
    s += CTestWire(0x18F).U8(2).U32(0);
    // The leading fields are group 5, value 1, subGroup 2 and index 3, which is why
    // ReadBackMission asks for entry (5, 2, 3). The next message completes that same group.
    s += CTestWire(0x191).U16(5).U8(1).U8(2).U8(3).U32(99).Text(L"Feat").U8(2).Text(L"a").Text(L"b");
    s += CTestWire(0x192).U16(5).U8(2);
    s += CTestWire(0x17D);
    // One body goes out under three ids, with 0x170 sent twice, so a repeat of the same tournament
    // is part of the sample. The loops below write the bytes 4 to 8 and then the words 9 to 13.
    for (uint16_t id : {0x170, 0x16E, 0x170, 0x173}) {
        CTestWire tournament(id);
        tournament.U32(3).U8(1).U32(5000).U32(1).U32(0).U32(2).U32(3).U32(600);
        for (int i = 0; i < 5; ++i)
            tournament.U8(4 + i);
        for (int i = 0; i < 5; ++i)
            tournament.U16(9 + i);
        s += tournament.U32(14).U8(16).U8(15).U32(17).U8(2);
    }
    s += CTestWire(0x16F);
    s += CTestWire(0x174).U32(3).U16(7).U8(1).Text(L"Entry");
    s += CTestWire(0x176).U32(3).U16(8).U8(4).Text(L"Changed");
    CTestWire match(0x177);
    match.U16(5)
        .Text(L"Match")
        .Text(L"TAG")
        .U16(0xFFFF)
        .U8(1)
        .U8(2)
        .U8(3)
        .U8(4)
        .U16(5)
        .U16(6)
        .U8(7)
        .U8(8)
        .U8(9)
        .U8(10)
        .U16(11)
        .U16(12)
        .U32(13)
        .U32(14)
        .U32(15)
        .U8(16);
    s += match;
    s += CTestWire(0x178).U32(3).U16(2).U8(1);
    s += CTestWire(0x172).U32(3);
    s += CTestWire(0x175).U32(3).U16(0);
    s += CTestWire(0x171).U32(3);
    s += CTestWire(0x1AD).U16(6).U8(1).U8(2).U8(3).U8(4).U8(5).U16(6).U8(7).U32(40).U32(41).Text(L"Guild").Text(L"TAG");
    return s;
}

void ReadBackMission() {
    // The walk has no count to go by: it ends at the first index for which the getter returns
    // null.
    for (uint32_t i = 0; const MissionCliObserveEntry* entry = MissionCliObserveGetEntry(i); ++i) {
        MissionCliObserveFind(entry->gameKey);
        for (uint32_t t = 0; t < entry->teamCount; ++t)
            (void)entry->teams[t].name[0];
    }
    MissionCliProgressAdvance(0.5f);
    for (uint32_t id = 0; id < 8; ++id)
        MissionCliScoreGetTime(id);
    TArray<uint32_t> teams;
    MissionCliTeamGetAll(&teams);
    for (uint32_t team : teams) {
        // A party id of 0 ends the list of a team, so the loop needs no count.
        for (uint32_t i = 0; uint32_t party = MissionCliTeamGetPartyId(team, i); ++i) {
            MissionCliPartyGetName(party);
            MissionCliPartyGetEmblem(party);
            MissionCliPartyGetValue1(party);
        }
    }
    uint32_t ms = 0;
    MissionCliClockGet(&ms);
    MissionCliFeatGetEntry(5, 2, 3);
    // MissionCliTournNext moves the cursor itself, which is why the loop has no step of its own.
    for (uint32_t cursor = 0; const MissionCliTournament* tournament = MissionCliTournNext(&cursor);) {
        for (uint32_t i = 0; i < MissionCliTournGetMatchCount(tournament->id, 2); ++i)
            MissionCliTournGetMatch(tournament->id, 2, i);
        MissionCliTournRequestMatches(tournament->id, 2);
    }
    MissionCliTournCheckReminder();
    TextFlushTempBuffers();
    // The bound is inclusive on purpose of coverage: the id MISSION_PROGRESS_BARS is asked for
    // too, besides the smaller ones. The caption is looked at only after the getter has returned
    // true.
    for (uint32_t id = 0; id <= MISSION_PROGRESS_BARS; ++id) {
        MissionCliProgress bar;
        if (MissionCliProgressGet(id, &bar) && bar.caption1)
            (void)bar.caption1[0];
    }
}

// The messages of the mission's status, observe table, progress bars, scores and team parties,
// with the map information that makes a game map: the others travel and connect, which needs a
// login server.
bool IsFuzzedMessage(uint32_t id) {
    // These are the sample's ids in decimal: 366 is 0x16E and 430 is 0x1AE. A message added to the
    // sample needs its id here as well, or no handler is registered for it.
    static const uint32_t FUZZED[] = {366, 367, 368, 369, 370, 371, 372, 373, 374, 375, 376, 377, 378,
                                      381, 382, 383, 384, 385, 390, 399, 401, 402, 408, 412, 413, 415,
                                      416, 417, 418, 421, 422, 423, 424, 427, 428, 429, 430};
    for (uint32_t fuzzed : FUZZED) {
        if (fuzzed == id)
            return true;
    }
    return false;
}

void RegisterMissionTablesOnce() {
    // The initializer of a function's static runs once per process, so repeated calls neither
    // reopen the archive nor register the tables again.
    static const bool s_registered = [] {
        // The default archive is a file in the test's scratch folder, so what the handlers store
        // by default lands there.
        ArchiveSetDefault(
            ArchiveOpen((TestScratchFolder() + L"mission.dat").c_str(), FILE_OPEN_WRITE, nullptr, nullptr));
        // The vector is static because s_tables points into its storage, which has to outlive this
        // lambda.
        static std::vector<MsgRecvDef> s_recvDefs;
        const MsgTables* all = MissionMsgGetTables();
        for (uint32_t i = 0; i < all->recvCount; ++i) {
            // The first field of a definition is its message id.
            if (IsFuzzedMessage(all->recvDefs[i].fields[0]))
                s_recvDefs.push_back(all->recvDefs[i]);
        }
        // Built after the loop, since push_back can move the storage and change the address that
        // data() returns. The first pair is left empty, so only receive definitions are
        // registered.
        static const MsgTables s_tables = {nullptr, 0, s_recvDefs.data(), uint32_t(s_recvDefs.size())};
        MsgTablesRegister(MSG_CHANNEL_GAME, &s_tables);
        return true;
    }();
    (void)s_registered;
}

}  // namespace

TEST(MissionFuzzTest, MutatedObserveAndProgressStreamsDoNoHarm) {
    RegisterMissionTablesOnce();
    TestFuzz({MissionFuzzSample()}, 0x19C, 1500, [](const uint8_t* data, size_t bytes) {
        // The handlers keep their state in the current context, so it must be set before the feed
        // exists.
        PropContext* context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(context);
        TimeSetContextTime(1, 1000);
        {
            // The inner scope destroys the feed while the context is still current; its teardown
            // must not run after the context is gone.
            CTestGameFeed feed;
            feed.Feed(data, bytes);
            ReadBackMission();
        }
        // The context is unset before it is destroyed, so the current context never refers to a
        // destroyed one.
        PropContextSet(nullptr);
        PropContextDestroy(context);
    });
}

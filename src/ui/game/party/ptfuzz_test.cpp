// Mutated streams of party messages through the party client's handlers into open party windows:
// the outpost panel with its rosters, the game-map party window and the party search, laid out
// after the stream as the interface lays them out every frame. Nothing may crash, hang or assert.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/download/dnarchive_test.h"
#include "client/mission/missioncli.h"
#include "client/mission/missioncliint.h"
#include "client/party/partycli.h"
#include "client/party/partymsg.h"
#include "client/pref/pref_test.h"
#include "engine/const/constmission.h"
#include "engine/frame/frameint.h"
#include "engine/net/msg/msgfeed_test.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "ui/game/gmcontext.h"
#include "ui/game/party/pt_test.h"
#include "ui/game/party/ptframe.h"
#include "ui/game/party/ptsearch.h"

namespace {

const uint32_t FUZZ_MAP = 30;
const uint32_t FUZZ_LOCAL_PLAYER = 20;

// The own party 2 led by the local player, party 3 inviting it and invited by it, heroes,
// henchmen and players added and removed, parties and ids at the edges of a member key.
std::string PtFuzzSample() {
    std::string s;
    for (uint32_t party : {2u, 3u, 0xFFFFu}) {
        s += CTestWire(465).U16(party);
        s += CTestWire(458).U16(party).U16(party * 10).U8(1);
        s += CTestWire(458).U16(party).U16(party * 10 + 1).U8(2);
        s += CTestWire(449).U16(party).U16(party * 10).U16(100 + party).U8(4).U8(1);
        s += CTestWire(449).U16(party).U16(party * 10).U16(0xFFFF).U8(5).U8(1);
        s += CTestWire(446).U16(party).U16(200 + party).Text(L"Henchman").U8(1).U8(2);
        s += CTestWire(466).U16(party);
    }
    s += CTestWire(433).U16(2).U8(1);
    s += CTestWire(452).U16(3);
    s += CTestWire(452).U16(0xFFFF);
    s += CTestWire(449).U16(2).U16(20).U16(104).U8(6).U8(1);
    s += CTestWire(446).U16(2).U16(204).Text(L"Second").U8(1).U8(2);
    s += CTestWire(461).U16(2).U16(21);
    s += CTestWire(462).U16(2).U16(20);
    s += CTestWire(464).U16(2).U16(20).U8(1);
    s += CTestWire(473).U16(3).U8(5);
    s += CTestWire(445).U8(1);
    s += CTestWire(447).U16(2).U16(202);
    s += CTestWire(450).U16(2).U16(20).U16(102);
    s += CTestWire(463).U16(2).U16(21);
    s += CTestWire(454).U16(3);
    s += CTestWire(451).U16(3);
    s += CTestWire(448).U16(2);
    s += CTestWire(440);
    s += CTestWire(443).U8(3);
    s += CTestWire(441);
    s += CTestWire(457).U8(0);
    s += CTestWire(453).U16(3);
    return s;
}

// The own party 2 of the local player posting search 5; entries of every type and some of none,
// of other languages, with requests both ways, resized, retyped and removed, ids at the edge.
std::string PtFuzzSearchSample() {
    std::string s;
    s += CTestWire(465).U16(2);
    s += CTestWire(458).U16(2).U16(FUZZ_LOCAL_PLAYER).U8(1);
    s += CTestWire(466).U16(2);
    s += CTestWire(433).U16(2).U8(1);
    for (uint32_t searchId : {5u, 6u, 7u, 8u, 9u, 0xFFFFu}) {
        s += CTestWire(476).U16(searchId).U16(1).U8(searchId % 3).U8(searchId % 9).U8(searchId % 2)
                 .U8(searchId % 7).U8(searchId % 2).Text(L"Looking").Text(L"Leader").U8(1).U8(2).U8(20).U32(searchId);
    }
    s += CTestWire(477).U16(5);
    s += CTestWire(474).U16(5).U16(6);
    s += CTestWire(474).U16(7).U16(5);
    s += CTestWire(474).U16(5).U16(7);
    s += CTestWire(479).U16(8).U8(7).U8(1);
    s += CTestWire(480).U16(5).U8(4).U8(1);
    s += CTestWire(480).U16(9).U8(2).U8(0);
    s += CTestWire(475).U16(5).U16(6);
    s += CTestWire(478).U16(7);
    s += CTestWire(477).U16(6);
    s += CTestWire(478).U16(0xFFFF);
    return s;
}

// Opens the party window of map kind `mapKind` (in an outpost the party search when `search`) and
// feeds the stream into it.
void FeedWindow(const uint8_t* data, size_t bytes, uint32_t mapKind, bool search = false) {
    PtRegisterPartyTablesOnce();
    std::vector<ConstMissionClientData> maps(MISSIONS);
    maps[FUZZ_MAP].kind = 1;
    maps[FUZZ_MAP].partyMax = 8;
    maps[FUZZ_MAP].small[1] = 8;
    ConstMissionTestSetClientData(maps.data());
    PropContext* context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    PropContextSet(context);
    IFrameUiScaleUpdate(1024, 768);
    IFrameRootCreate();
    // The party search's rows are timed by the context's clock and read the game UI context.
    TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
    GmContextCreate();
    MissionCliContext* mission = IMissionCliGetContext();
    mission->mapId = FUZZ_MAP;
    mission->mapKind = mapKind;
    mission->playerId = FUZZ_LOCAL_PLAYER;
    {
        // The game-map window reads the own party when it opens; the outpost panel follows it.
        CTestGameFeed feed;
        if (mapKind == MISSION_MAP_GAME) {
            std::string own;
            own += CTestWire(465).U16(2);
            own += CTestWire(466).U16(2);
            own += CTestWire(433).U16(2).U8(1);
            feed.Feed(own);
        }
        uint32_t window = search ? FrameCreate(0, 0x20, 47, PtSearchProc, nullptr, nullptr)
                                 : FrameCreate(0, 0x20, 89, PtFrameProc, nullptr, L"Party");
        FrameSetRect(window, Vec2{0, 0}, Vec2{300, 400});
        feed.Feed(data, bytes);
        IFrameLayoutPass();
        if (!search)
            PtWindowFit(window);
        IFrameLayoutPass();
        FrameDestroy(window);
        PartyCliReset();
        TextFlushTempBuffers();
    }
    mission->mapId = MISSIONS;
    mission->mapKind = MISSION_MAPS;
    mission->playerId = 0;
    GmContextDestroy();
    IFrameRootDestroy();
    IFrameReleaseParkedIds();
    PropContextSet(nullptr);
    PropContextDestroy(context);
    ConstMissionTestSetClientData(nullptr);
}

}  // namespace

TEST(PtFuzzTest, MutatedPartyStreamsDoNoHarmToTheOutpostPanel) {
    // The controls read their art and forms from the content archive.
    CTestContentArchive archive(L"ptfuzz.dat");
    PrefTestInitializeOnce();
    TestFuzz({PtFuzzSample()}, 0x5054, 60,
             [](const uint8_t* data, size_t bytes) { FeedWindow(data, bytes, MISSION_MAP_OUTPOST); });
}

TEST(PtFuzzTest, MutatedPartyStreamsDoNoHarmToTheGameMapRoster) {
    CTestContentArchive archive(L"ptfuzz.dat");
    PrefTestInitializeOnce();
    TestFuzz({PtFuzzSample()}, 0x5055, 60,
             [](const uint8_t* data, size_t bytes) { FeedWindow(data, bytes, MISSION_MAP_GAME); });
}

TEST(PtFuzzTest, MutatedSearchStreamsDoNoHarmToThePartySearch) {
    CTestContentArchive archive(L"ptfuzz.dat");
    PrefTestInitializeOnce();
    TestFuzz({PtFuzzSearchSample()}, 0x5056, 30, [](const uint8_t* data, size_t bytes) {
        FeedWindow(data, bytes, MISSION_MAP_OUTPOST, true);
    });
}

// A mutation whose search entry's leader text held a character a literal cannot carry, which once
// reached the text parser's assertion as the search's status line was encoded.
TEST(PtFuzzTest, ASearchEntryWithAnUnfitTextLeavesThePartySearchWhole) {
    CTestContentArchive archive(L"ptfuzz.dat");
    PrefTestInitializeOnce();
    std::string stream = TestFuzzMutate(PtFuzzSearchSample(), 0x5056, 122);
    FeedWindow(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), MISSION_MAP_OUTPOST, true);
}

// For the party windows' tests: the party client's fixture (a property context, the frame root and
// a listener of the party's UI messages) with a content archive for the controls' art and forms,
// a current map of the test's own and a local player.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/download/dnarchive_test.h"
#include "client/mission/missioncli.h"
#include "client/mission/missioncliint.h"
#include "client/party/partycli_test.h"
#include "client/party/partymsg.h"
#include "client/pref/pref_test.h"
#include "engine/const/constmission.h"
#include "engine/frame/frameint.h"

// Party search entry `searchId` (message 476) of `type` and `size` in district 1 of `language`,
// ordered by `order`, led by "Leader".
inline void PtTestSearchEntry(uint32_t searchId, uint32_t type, uint32_t size, uint32_t language = 2,
                              uint32_t order = 0, const wchar_t* description = L"Looking") {
    std::vector<uint32_t> words = {476, searchId, 1, language, size, 0, type, 0};
    std::vector<uint32_t> text = PartyTextWords(description);
    text.resize(PARTY_SEARCH_TEXT_CHARS / 2);
    words.insert(words.end(), text.begin(), text.end());
    text = PartyTextWords(L"Leader");
    text.resize(PARTY_NAME_CHARS / 2);
    words.insert(words.end(), text.begin(), text.end());
    words.insert(words.end(), {5, 6, 20, order});
    PartyCliTestReceive(words);
}

// Makes outpost `map` of `maps` (one record for each mission, all zero) the current map and
// `localPlayer` the local player, in the current property context; leaving clears both.
inline void PtTestEnterOutpost(std::vector<ConstMissionClientData>* maps, uint32_t map, uint32_t localPlayer) {
    maps->assign(MISSIONS, ConstMissionClientData{});
    ConstMissionTestSetClientData(maps->data());
    MissionCliContext* mission = IMissionCliGetContext();
    mission->mapId = map;
    mission->mapKind = MISSION_MAP_OUTPOST;
    mission->playerId = localPlayer;
}

inline void PtTestLeaveOutpost() {
    MissionCliContext* mission = IMissionCliGetContext();
    mission->mapId = MISSIONS;
    mission->mapKind = MISSION_MAPS;
    mission->playerId = 0;
    ConstMissionTestSetClientData(nullptr);
}

class PtTest : public PartyCliTest {
protected:
    static const uint32_t MAP = 30;
    static const uint32_t LOCAL_PLAYER = 10;
    // The id the party search tests give the own party's entry.
    static const uint32_t OWN_SEARCH = 50;

    void SetUp() override {
        // The preferences live in the content archive.
        m_archive.emplace(L"party.dat");
        PrefTestInitializeOnce();
        PartyCliTest::SetUp();
        PtTestEnterOutpost(&m_maps, MAP, LOCAL_PLAYER);
    }
    void TearDown() override {
        PtTestLeaveOutpost();
        PartyCliTest::TearDown();
        m_archive.reset();
    }
    ConstMissionClientData& Map() { return m_maps[MAP]; }
    // The own party `party` of `players`, the local player leading when he is the first.
    static void BuildOwn(uint32_t party, std::vector<uint32_t> players) {
        Build(party, players);
        Receive({433, party, players.empty() || players[0] != LOCAL_PLAYER ? 0u : 1u});
    }
    static void AddHero(uint32_t party, uint32_t owner, uint32_t agent, uint32_t hero) {
        Receive({449, party, owner, agent, hero, 0});
    }

    std::vector<ConstMissionClientData> m_maps;

private:
    std::optional<CTestContentArchive> m_archive;
};

// Registers the party client's message tables on the game channel, once in a program: the fuzz
// tests feed the windows through the wire, and a second registration is a fatal error.
inline void PtRegisterPartyTablesOnce() {
    static const bool s_registered = (PartyMsgRegister(), true);
    (void)s_registered;
}

// The party windows' world inside the program that a run against the loopback game server starts,
// where no frame root stands yet: `Body` makes and presses the windows within it, and the program's
// own property context is current again afterwards.
class PtPeerWorld : public PtTest {
public:
    using PartyCliTest::Build;
    using PartyCliTest::Receive;
    using PtTest::LOCAL_PLAYER;
    using PtTest::OWN_SEARCH;
    using PtTest::Map;

    // The world a body runs in.
    static PtPeerWorld*& Current() {
        static PtPeerWorld* s_current = nullptr;
        return s_current;
    }

    void TestBody() override {}
    void Run(void (*body)()) {
        PropContext* program = PropContextGet();
        PropContextSet(nullptr);
        Current() = this;
        SetUp();
        // Invitations are counted against the clock, which a fresh context has yet to be given.
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        body();
        TearDown();
        Current() = nullptr;
        PropContextSet(program);
    }
};

// The script of such a run.
template <void (*Body)()>
void PtPeerScript() {
    static PtPeerWorld s_world;
    s_world.Run(Body);
}

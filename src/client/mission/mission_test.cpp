// The mission client: its record's values for none, the game-type table, and a stay on a map
// against the loopback game server (tools/peers/loginpeer.py --game-script travel).
#include "client/mission/missioncli.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/agent/agent_test.h"
#include "client/char/cli/chclimsg.h"
#include "client/comm/commcli.h"
#include "client/mission/missioncliint.h"
#include "client/mission/missionjoin.h"
#include "client/mission/missionmsg.h"
#include "client/pref/pref.h"
#include "engine/const/constmisc.h"
#include "engine/const/constmission.h"
#include "engine/event/event.h"
#include "engine/event/event_test.h"
#include "engine/frame/frame.h"
#include "engine/gr/grdx9_test.h"
#include "engine/lang/lang.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/mapquery.h"
#include "engine/map/path/path.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcrequest.h"
#include "engine/net/msg/msg_test.h"
#include "sound/sound.h"
#include "testkit/child.h"
#include "testkit/death.h"
#include "testkit/guard.h"
#include "testkit/hex.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"
#include "testkit/peer.h"

namespace {

class MissionContextTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
    }
    void TearDown() override {
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    PropContext* m_context = nullptr;
};

// The first map of map type `type`, MISSIONS when none has it.
uint32_t MapOfType(uint32_t type) {
    for (uint32_t map = 0; map < MISSIONS; ++map) {
        if (ConstMissionGetClientData(map)->kind == type)
            return map;
    }
    return MISSIONS;
}

}  // namespace

TEST_F(MissionContextTest, AFreshRecordAnswersTheValuesForNone) {
    EXPECT_EQ(MissionCliGetMap(), MISSION_MAPS);
    EXPECT_EQ(MissionCliGetMapId(), MISSIONS);
    EXPECT_EQ(MissionCliGetParticipantMapId(), MISSIONS);
    EXPECT_EQ(MissionCliGetDistrict(), -1);
    EXPECT_EQ(MissionCliGetDistrictLanguage(), uint32_t(LANGUAGES));
    EXPECT_EQ(MissionCliGetPlayerId(), 0u);
    EXPECT_FALSE(MissionCliIsConnected());
    EXPECT_FALSE(MissionCliIsObserver());
    EXPECT_FALSE(MissionCliIsTravelPending());
    EXPECT_FALSE(MissionCliIsRegion5Map());
}

TEST_F(MissionContextTest, ObservingKeepsTheParticipantMap) {
    MissionCliSetMapInfo(12, 300, MISSION_MAP_GAME, 4, 2, 0);
    MissionCliSetMapInfo(12, 301, MISSION_MAP_GAME, 5, 3, 1);
    EXPECT_EQ(MissionCliGetMapId(), 301u);
    EXPECT_EQ(MissionCliGetParticipantMapId(), 300u);
    EXPECT_TRUE(MissionCliIsObserver());
}

// No map of the table keeps the player alone: none carries map flag 1.
TEST_F(MissionContextTest, NoMapOrASharedMapIsNotExclusive) {
    EXPECT_FALSE(MissionCliIsExclusiveMap());
    for (uint32_t map = 0; map < MISSIONS; ++map) {
        IMissionCliGetContext()->mapId = map;
        EXPECT_EQ(MissionCliIsExclusiveMap(), (ConstMissionGetClientData(map)->flags & 1) != 0) << map;
    }
}

TEST_F(MissionContextTest, TheFirstRowOfTheGameTypeTableWins) {
    const struct {
        uint32_t mapType;
        uint32_t outpost;
        uint32_t gameType;
    } cases[] = {
        {13, 0, 0},  // rows (0, 1, 13) and (3, 1, 13): the first wins
        {13, 1, GAME_TYPES}, {2, 1, 1}, {2, 0, GAME_TYPES},
        {1, 0, 5},           {1, 1, 6}, {21, 0, GAME_TYPES},  // a map type that no row lists
    };
    for (const auto& c : cases) {
        uint32_t map = MapOfType(c.mapType);
        ASSERT_LT(map, MISSIONS) << "no map of type " << c.mapType;
        EXPECT_EQ(MissionCliGetGameType(map, c.outpost), c.gameType) << c.mapType << " " << c.outpost;
    }
}

TEST_F(MissionContextTest, ServerFlagsLeaveTheConnectedAndObserverBits) {
    MissionCliSetMapInfo(12, 300, MISSION_MAP_GAME, 4, 2, 1);
    MissionCliSetServerFlags(7);
    EXPECT_TRUE(MissionCliIsPrivileged());
    EXPECT_TRUE(MissionCliIsGameMaster());
    MissionCliSetServerFlags(0);
    EXPECT_FALSE(MissionCliIsPrivileged());
    EXPECT_FALSE(MissionCliIsGameMaster());
    EXPECT_TRUE(MissionCliIsObserver());
}

// The server's flags on a map whose paths were built unlike the server's: the position checks
// that then differ log nothing more; on a map in step they still log.
class MissionPathSyncTest : public AgentTest {
protected:
    uint32_t ContextFlags() const override { return PROP_CONTEXT_INTERACTIVE; }
};

TEST_F(MissionPathSyncTest, PathsOutOfStepWithTheServerStopThePositionLog) {
    const uint32_t POSITION_CHECK = 35;
    for (bool outOfStep : {false, true}) {
        // Made before the map, whose ground the standing point is not.
        Create(CreateArgs());
        ASSERT_TRUE(MapCreate(L"(null)", nullptr, 0));
        MapGetCurrent()->path->staticData->outOfSync = outOfStep ? 1 : 0;
        MissionCliSetServerFlags(0);
        s_logged.clear();
        // The standing agent's check word is 0 (x and y alike): 1 differs.
        Send({POSITION_CHECK, 1, 1});
        EXPECT_EQ(s_logged.size(), outOfStep ? 0u : 1u) << outOfStep;
        AgentClear(1);
        MapDestroy();
    }
}

TEST_F(MissionContextTest, TheServersSecondPlayerFlagLetsThePlayerTravelWithTheParty) {
    const struct {
        uint32_t flags;
        bool party;
    } cases[] = {{0, false}, {1, false}, {2, true}, {4, false}, {7, true}};
    for (const auto& c : cases) {
        MissionCliSetServerFlags(c.flags);
        EXPECT_EQ(MissionCliIsPartyTravel(), c.party) << c.flags;
    }
}

TEST_F(MissionContextTest, TheCharacterNameKeepsNineteenCharacters) {
    MissionCliSetCharacterName(L"abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(std::wstring(MissionCliGetCharacterName()), L"abcdefghijklmnopqrs");
}

// --- A stay on a map against the loopback game server ---

namespace {

const float STAY_SECONDS = 40.0f;

struct Stay {
    bool acceptLoad = false;
    HGrDevice device = nullptr;  // the frames' device while loads are accepted
    TestPeer peer;
    CTestLogCapture* log = nullptr;
    std::vector<std::string> trace;
};

Stay* s_stay = nullptr;

void OnTimeout(const EventHdr*, const void*);

void Finish() {
    EventKillTimer(OnTimeout, 0);
    MissionCliShutdown();
    GcApiShutdown();
    if (s_stay->device) {
        FrameShutdown();
        HandleClose(s_stay->device);
    }
    // A trace entry holds 255 characters: longer lines go in pieces.
    for (const std::string& line : s_stay->trace) {
        for (size_t at = 0; at < line.size(); at += 200)
            TestTraceAdd("%s", line.substr(at, 200).c_str());
        TestTraceAdd("|");
    }
    EventContextQuit();
}

void OnTimeout(const EventHdr*, const void*) {
    s_stay->trace.push_back("timeout");
    Finish();
}

// The reset calls of the client modules, in the order they came.
void TraceResets() {
    for (const std::wstring& line : s_stay->log->Lines()) {
        if (line.find(L"Reset (interim)") != std::wstring::npos ||
            line.find(L"Disconnect (interim)") != std::wstring::npos || line.find(L"Release") != std::wstring::npos)
            s_stay->trace.push_back(std::string(line.begin(), line.end()));
    }
}

// What the game server received, summed up on the Linux side.
std::string PeerSummary() {
    const char* script =
        "import json, sys\n"
        "out = []\n"
        "for line in open(sys.argv[1]):\n"
        "    e = json.loads(line)\n"
        "    m = e.get('msg')\n"
        "    if m in (0x87, 0x8A, 0x8E, 0x8F, 14, 41, 72, 75):\n"
        "        out.append('%x %s' % (m, e['values']))\n"
        "print(' '.join(out))\n";
    std::string path = LinuxPathOf(s_stay->peer.folder + L"events");
    LinuxResult result = LinuxRun({"python3"}, "/usr/bin/python3 -c " + LinuxQuote(script) + " " + LinuxQuote(path));
    return result.out.substr(0, result.out.find('\n'));
}

// Character requests whose records are built with a clamp, packed knots and quantities: 20
// attributes (16 go), a knot of x 1 and y -1, a transaction with quantities on the receiving side.
void SendCharacterRequests() {
    uint32_t ids[20], levels[20];
    for (uint32_t i = 0; i < 20; ++i) {
        ids[i] = i;
        levels[i] = 100 + i;
    }
    CharMsgSendAttribSetAll(5, 20, ids, levels);
    const CharKnot knot = {1, -1};
    CharMsgSendCompassDraw(3, 1, &knot);
    const uint32_t give[2] = {41, 42};
    const uint32_t receive[1] = {43};
    const uint8_t quantities[1] = {7};
    CharMsgSendVendorTransact(12, 500, 2, give, nullptr, 0, 1, receive, quantities);
    CharMsgSendVendorTransact(13, 0, 1, give, nullptr, 0, 0, nullptr, nullptr);
}

void OnApp(const EventHdr*, const void* data) {
    EventAppHead head;
    std::memcpy(&head, data, sizeof(head));
    if (head.sourceId)
        return;
    Stay& stay = *s_stay;
    if (head.code == GC_EVENT_GAME_TRANSFER) {
        stay.trace.push_back(std::string("connected ") + (MissionCliIsConnected() ? "yes" : "no") + " map " +
                             std::to_string(MissionCliGetMapId()));
        SendCharacterRequests();
    } else if (head.code == GC_EVENT_GAME_CLOSED) {
        TraceResets();
        stay.trace.push_back(std::string("after the stay: connected ") + (MissionCliIsConnected() ? "yes" : "no") +
                             " map " + std::to_string(MissionCliGetMapId()) + " participant " +
                             std::to_string(MissionCliGetParticipantMapId()) + " sent lines " +
                             (CommCliTestGetSentLine(0) ? "kept" : "emptied"));
        // The machine's identity is this run's own: the trace names it.
        uint8_t guid[16];
        GcGetMachineIdCopy(guid);
        std::string summary = PeerSummary();
        size_t at = summary.find(TestHex(guid, sizeof(guid)));
        if (at != std::string::npos)
            summary.replace(at, 32, "machine id");
        stay.trace.push_back("peer " + summary);
        Finish();
    }
}

void OnFrame(const EventHdr*, const void*) {
    GcFlushOutgoing(16);
}

// The travel answer as the game-server client posts it: the game server on the loopback address,
// map 300.
void PostTravelAnswer() {
    GcTravelResult answer = {};
    ExeAddrParse(&answer.address, L"127.0.0.1", 1);
    answer.selector = 7;
    answer.mapId = 300;
    answer.serverValue = 9;
    EventPost(EventContextGetActive(), 0, GC_EVENT_TRAVEL, &answer, sizeof(answer));
}

// The interface's part of a map load: take it.
uint32_t AcceptLoadProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId != UI_MSG_MAP_LOAD)
        return FrameDefProc(hdr, data, result);
    *static_cast<MissionMapLoad*>(data)->accept = 1;
    return 0;
}

void AcceptMapLoads() {
    s_stay->device = GrTestDevice();
    FrameInit(s_stay->device);
    FrameSubscribe(FrameCreate(0, 0, 0, AcceptLoadProc, nullptr, nullptr), UI_MSG_MAP_LOAD);
}

void OnStart(const EventHdr*, const void*) {
    if (s_stay->acceptLoad)
        AcceptMapLoads();
    GcSetAuthServer((L"127.0.0.1:" + std::to_wstring(TestClosedPort())).c_str());
    uint32_t gamePort = uint32_t(std::atoi(s_stay->peer.File(L"gameport", 5000).c_str()));
    EXPECT_TRUE(GcApiInitialize(gamePort));
    PrefInitialize();
    // Text in the extra language, which the arrival cannot name, and audio in Chinese.
    PrefSetValue(10, LANGUAGE_EXTRA);
    PrefSetValue(11, LANGUAGE_CHINESE_SIMPLIFIED);
    MissionCliStartup();
    EventRegisterHandler(EVENT_APP, OnApp, 0);
    EventRegisterHandler(EVENT_FRAME, OnFrame, 0);
    EventSetTimer(STAY_SECONDS, OnTimeout, 0);
    CommCliSend(L"#first line", 0);
    PostTravelAnswer();
}

}  // namespace

namespace {

// Runs a stay against the game server's script `script` (loginpeer.py --game-script) and ends
// with the trace.
void RunStay(const std::string& script, bool acceptLoad = false) {
    static Stay stay;
    s_stay = &stay;
    stay.acceptLoad = acceptLoad;
    stay.log = new CTestLogCapture;
    CharMsgRegister();
    MissionMsgRegister();
    stay.peer = TestPeerStart({"python3", "python3-cryptography", "openssl"}, KV_SOURCE_ROOT, "loginpeer.py",
                              "--game --game-script " + script + " --seconds 60");
    uint32_t error = 0;
    ArchiveSetDefault(ArchiveOpen((TestScratchFolder() + L"Kv.dat").c_str(), FILE_OPEN_WRITE, &error, nullptr));
    TestRunProgram(OnStart);
}

// The trace of a stay whose connection result found the map `mapAtConnection` current; the
// arrival (0x8F) goes as soon as both are there, before the requests sent at the connection when
// the map information came first; the load's answer is `loadAnswer`.
std::string StayTrace(const char* mapAtConnection, bool infoFirst, const std::string& loadAnswer = "8a []") {
    const char* arrival = "8f [0, 7] ";
    return TestLiteralPattern(std::string("trace: ") + "connected yes map " + mapAtConnection + "|" +
                              "after the stay: connected no map 877 participant 300 sent lines emptied|"
                              "peer " + (infoFirst ? arrival : "") +
                              "e [5, [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15], [100, 101, 102, "
                              "103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115]] "
                              "29 [3, [4294901761]] 4b [12, 500, [41, 42], [1, 1], 0, [43], [7]] "
                              "48 [13, 0, [41], 0, []] " + (infoFirst ? "" : arrival) + loadAnswer + "|\n");
}

}  // namespace

TEST(MissionTravelTest, ATravelAnswerConnectsArrivesRefusesTheLoadAndTheEndResetsTheClients) {
    EXPECT_EXIT(RunStay("travel"), ::testing::ExitedWithCode(0), StayTrace("877", false));
}

// The map information read before the connection result: the arrival still goes once.
TEST(MissionTravelTest, MapInformationBeforeTheConnectionResultArrivesOnce) {
    EXPECT_EXIT(RunStay("travel-early-info"), ::testing::ExitedWithCode(0), StayTrace("300", true));
}

// An accepted load in place tells the server with the machine's identity.
TEST(MissionTravelTest, AnAcceptedLoadInPlaceSendsTheMachineIdentity) {
    EXPECT_EXIT(RunStay("travel", true), ::testing::ExitedWithCode(0),
                StayTrace("877", false, "8e ['machine id']"));
}

// --- Fireworks ---

// Dispatches the game-server message `record`, its id first, one word a field.
void Dispatch(const std::vector<uint32_t>& record) {
    const MsgTables* tables = MissionMsgGetTables();
    for (uint32_t i = 0; i < tables->recvCount; ++i) {
        const MsgRecvDef& def = tables->recvDefs[i];
        if (def.fields[0] != record[0])
            continue;
        EXPECT_EQ(def.dispatch(record.data(), nullptr), 1);
        return;
    }
    ADD_FAILURE() << "no receive entry " << record[0];
}

// Dispatches game-server message `id` whose only field is the 32-bit `value`.
void DispatchValue(uint32_t id, uint32_t value) {
    Dispatch({id, value});
}

float GlobalSunIntensity() {
    uint32_t lights[5];
    MapGetEnvColors(MAP_ENV_COLORS_BASE, lights);
    float intensity;
    std::memcpy(&intensity, &lights[3], sizeof intensity);
    return intensity;
}

// The server's figures (message 409) are what the root's net graph reads.
TEST_F(MissionContextTest, TheServersFiguresReachTheNetGraph) {
    const uint32_t SERVER_STATS_MESSAGE = 409;
    Dispatch({SERVER_STATS_MESSAGE, FloatBits(0.75f), 30});
    float value = 0;
    uint32_t count = 0;
    GcGetNetGraphValues(&value, &count);
    EXPECT_EQ(value, 0.75f);
    EXPECT_EQ(count, 30u);
}

TEST_F(MissionContextTest, FireworksStartAndStopOnTheCurrentMapOnly) {
    const uint32_t FIREWORKS_MESSAGE = 425;
    // The show opens its archive files by id (the archive lacks them); the default archive is
    // set outside any property context.
    PropContextSet(nullptr);
    const std::wstring path = TestScratchFolder() + L"fireworks.dat";
    FileDelete(path.c_str(), nullptr);
    HArchive archive = ArchiveOpen(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    ASSERT_TRUE(archive);
    ArchiveSetDefault(archive);
    PropContextSet(m_context);
    CTestLogCapture log;
    DispatchValue(FIREWORKS_MESSAGE, 1);
    EXPECT_TRUE(log.Has(L"MapStartFireworks: no map"));
    MapCreate(L"(null)", nullptr, 0);
    const float day = GlobalSunIntensity();
    // The show's night: the global sun at 0.89609402 until it stops.
    DispatchValue(FIREWORKS_MESSAGE, 0);
    EXPECT_EQ(GlobalSunIntensity(), 0.89609402f);
    DispatchValue(FIREWORKS_MESSAGE, 3);
    EXPECT_EQ(GlobalSunIntensity(), 0.89609402f);
    DispatchValue(FIREWORKS_MESSAGE, 2);
    EXPECT_EQ(GlobalSunIntensity(), day);
    MapDestroy();
    PropContextSet(nullptr);
    HandleClose(archive);
    PropContextSet(m_context);
}

// --- Music ---

TEST_F(MissionContextTest, AMusicThemeSetsItsPresetsMusicParametersAndOnePastThemIsIgnored) {
    const uint32_t MUSIC_THEME_MESSAGE = 410;
    const uint32_t themes[] = {0, 5, 22, 23, 0xFFFF};
    for (uint32_t theme : themes) {
        SndSetMusicParams(-1, -1);
        int32_t first = -1, second = -1;
        if (theme < CONST_MUSIC_PRESETS)
            ConstMusicGetPreset(theme, &first, &second);
        DispatchValue(MUSIC_THEME_MESSAGE, theme);
        EXPECT_EQ(SndGetMusicParam(), first) << theme;
        EXPECT_EQ(SndGetParam(SND_PARAM_MUSIC_B), second) << theme;
    }
    SndSetMusicParams(0, 0);
}

// --- Every receive entry over drawn records ---

TEST_F(MissionContextTest, EveryReceiveEntryTakesDrawnRecordsWithoutHarm) {
    // The default archive is set outside any property context; travel requests go to a login
    // server that is not there.
    PropContextSet(nullptr);
    uint32_t error = 0;
    ArchiveSetDefault(ArchiveOpen((TestScratchFolder() + L"Kv.dat").c_str(), FILE_OPEN_WRITE, &error, nullptr));
    PropContextSet(m_context);
    GcSetAuthServer((L"127.0.0.1:" + std::to_wstring(TestClosedPort())).c_str());
    TimeSetContextTime(TIME_FILE_TIME_2001 + 1000000000ull, 1000);
    std::mt19937 random(0x5918);
    const uint32_t extremes[] = {0, 1, 2, 876, 877, 0xFFFF, 0x10000000, 0x7FC00000, 0xFFFFFFFF};
    auto draw = [&](uint32_t bound) -> uint32_t {
        switch (random() % 3) {
        case 0:
            return bound ? random() % (bound + 1) : random() % 900;
        case 1:
            return extremes[random() % std::size(extremes)];
        default:
            return uint32_t(random());
        }
    };
    const MsgTables* tables = MissionMsgGetTables();
    CTestLogCapture log;
    std::string record;
    uint32_t dispatched = 0;
    for (uint32_t step = 0; step < 8000; ++step) {
        const MsgRecvDef& def = tables->recvDefs[random() % tables->recvCount];
        if (!MsgTestDrawRecord(def, draw, &record))
            continue;
        uint8_t* guarded = TestGuardedAlloc(record.size());
        std::memcpy(guarded, record.data(), record.size());
        EXPECT_EQ(def.dispatch(guarded, nullptr), 1) << def.fields[0];
        TestGuardedFree(guarded);
        ++dispatched;
    }
    EXPECT_GT(dispatched, 5000u);
}

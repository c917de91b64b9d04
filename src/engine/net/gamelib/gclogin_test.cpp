// The game-server client against the loopback login and game servers (tools/peers/loginpeer.py)
// and the login-client stand-in: each test is a whole program in a child process that runs the
// main event context, logs in and traces the result events it receives.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/profile.h"
#include "engine/event/event_test.h"
#include "engine/net/cli/portal.h"
#include "engine/net/filecli/fc.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcaccount.h"
#include "engine/net/gamelib/gcint.h"
#include "engine/net/gamelib/gckeys_test.h"
#include "engine/net/gamelib/gcrequest.h"
#include "engine/net/msg/msgint.h"
#include "testkit/child.h"
#include "testkit/fuzz.h"
#include "testkit/hex.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"
#include "testkit/peer.h"

namespace {

// OnStart arms a timer of this length. When it runs out, OnTimeout adds the fact "timeout" and
// finishes, so a scenario whose awaited event never comes ends with a trace that fails to match
// instead of hanging.
const float SCENARIO_SECONDS = 40.0f;

// What the login peer saw, one word per event, summarised on the Linux side: the login
// connection's events in their order, then the game connection's, whose sends may overtake the
// login connection's last ones.
const char* const SUMMARY_SCRIPT =
    "import json, sys\n"
    "out = []\n"
    "for line in open(sys.argv[1]):\n"
    "    e = json.loads(line)\n"
    "    server = e.get('server', '')\n"
    "    if 'initial' in e:\n"
    "        out.append((server, '%s-hello:%s' % (server, ','.join('%x' % w for w in e['initial']))))\n"
    "    elif 'error' in e:\n"
    "        out.append((server, 'error:' + e['error']))\n"
    "    elif 'msg' in e:\n"
    "        m, v = e['msg'], e['values']\n"
    "        detail = {2: lambda: '%d:%d' % (v[0], len(bytes.fromhex(v[1]))),\n"
    "                  15: lambda: '%d:%d' % (len(v[0]), len(bytes.fromhex(v[1]))),\n"
    "                  32: lambda: '%d' % len(v[1]), 33: lambda: '%d' % v[1], 9: lambda: '%d' % v[0],\n"
    "                  56: lambda: v[3], 17: lambda: '%d' % len(v[0]), 50: lambda: '%d:%s' % (len(v[1]), v[1]),\n"
    "                  38: lambda: '%d' % v[0], 3: lambda: v[1] + ':' + v[3]}.get(m)\n"
    "        out.append((server, '%s%d' % (server[0], m) + (':' + detail() if detail else '')))\n"
    "print(' '.join(text for _, text in sorted(out, key=lambda event: event[0] != 'login')))\n";

// The state of one scenario, built in the child process that runs it. A test fills in `begin` and
// `onResult` and may set the ports or the record file; RunScenario fills in the folder, the log
// capture and, when it starts a peer, the peer and its ports. Ports left at 0 are handed on as 0.
struct Scenario {
    TestPeer peer;
    std::wstring folder;
    std::wstring authHost = L"127.0.0.1";
    uint32_t authPort = 0;
    uint32_t gamePort = 0;
    std::function<void()> begin;
    std::function<void(uint32_t code, const std::string& data)> onResult;
    std::wstring record;  // records the run into this file when set
    std::vector<std::string> facts;  // traced sorted at the end: events of two servers interleave
    CTestLogCapture* log = nullptr;
};

// The event handlers are plain functions that get no pointer to the scenario, so they reach it
// here. RunScenario sets it before the program runs; Fact, Finish and PeerSummary depend on it.
Scenario* s_scenario = nullptr;

// Copies with memcpy because the bytes of a string need not be aligned for a 32-bit read. A
// payload that ends before `at` + 4 yields 0 instead of a read past its end.
uint32_t Word(const std::string& data, size_t at = 0) {
    uint32_t value = 0;
    if (data.size() >= at + 4)
        std::memcpy(&value, data.data() + at, 4);
    return value;
}

// Keeps the low byte of each character, which is exact for the ASCII names and addresses these
// tests use. The text must end in a null character.
std::string Narrow(const wchar_t* text) {
    std::string narrow;
    for (; *text; ++text)
        narrow += char(*text);
    return narrow;
}

// Only collects. Nothing reaches the trace until Finish sorts the facts, so an expected trace
// lists them in alphabetical order and not in the order they happened: "account values" comes
// before "login" though the login came first.
void Fact(const std::string& fact) {
    s_scenario->facts.push_back(fact);
}

// Declared ahead because the two need each other: Finish cancels the timer by naming its handler,
// and the handler ends in Finish.
void OnTimeout(const EventHdr*, const void*);

// The one regular way out of a scenario. The timer goes first so that it cannot fire any more, and
// the client is shut down before the facts are sorted, so a fact that a notification adds during
// the shutdown is still traced. Every fact is followed by "|", the last one too, and then the
// event context is told to quit.
void Finish() {
    EventKillTimer(OnTimeout, 0);
    GcApiShutdown();
    std::sort(s_scenario->facts.begin(), s_scenario->facts.end());
    for (const std::string& fact : s_scenario->facts)
        TestTraceAdd("%s|", fact.c_str());
    EventContextQuit();
}

// Ends through Finish like a normal run, so the facts gathered so far stand beside "timeout" in
// the trace and show how far the scenario got.
void OnTimeout(const EventHdr*, const void*) {
    Fact("timeout");
    Finish();
}

// An application event is an EventAppHead followed directly by head.bytes bytes of payload. The
// head is copied out, and the payload goes to `onResult` as a string of its own, which the
// scenario may keep.
void OnApp(const EventHdr*, const void* data) {
    EventAppHead head;
    std::memcpy(&head, data, sizeof(head));
    // The results these scenarios wait for carry source id 0; events of any other source are
    // dropped before they reach `onResult`.
    if (head.sourceId)
        return;
    std::string payload(static_cast<const char*>(data) + sizeof(head), head.bytes);
    s_scenario->onResult(head.code, payload);
}

// What the user interface does every frame.
void OnFrame(const EventHdr*, const void*) {
    GcFlushOutgoing(16);
}

// The program's start handler. `begin` comes last, so the requests it makes find the client
// initialised, the handlers registered and the time limit running.
void OnStart(const EventHdr*, const void*) {
    Scenario& scenario = *s_scenario;
    PortalTestSetFolder(scenario.folder.c_str());
    // Must come before GcApiInitialize, which already makes a first connection attempt: the test
    // of the unreachable server counts one at start-up and one for the login.
    GcSetAuthServer((scenario.authHost + L":" + std::to_wstring(scenario.authPort)).c_str());
    EXPECT_TRUE(GcApiInitialize(scenario.gamePort));
    EventRegisterHandler(EVENT_APP, OnApp, 0);
    EventRegisterHandler(EVENT_FRAME, OnFrame, 0);
    EventSetTimer(SCENARIO_SECONDS, OnTimeout, 0);
    scenario.begin();
}

// Starts the login peer with `options` (empty: none), makes the archive that holds the stand-in
// library, and runs the program; for the statement of a death test. A peer of a fresh group is a
// deployment of its own, whose parameters the settings give; the others play the loopback group.
[[noreturn]] void RunScenario(const std::string& options, Scenario* scenario) {
    s_scenario = scenario;
    // Capturing starts before the client does, so that messages logged at start-up are counted as
    // well; "retries 2" and "refused 2" both include one from there. It is never deleted, since
    // the process ends with the scenario.
    scenario->log = new CTestLogCapture;
    scenario->folder = TestScratchFolder();
    uint32_t error = 0;
    HArchive archive = ArchiveOpen((scenario->folder + L"Kv.dat").c_str(), FILE_OPEN_WRITE, &error, nullptr);
    std::string library = TestReadFile(TestProgramFolder() + L"standin\\" KV_STANDIN_LOGINCLIENT);
    HFile file = FileOpenArchiveId(archive, PORTAL_ARCHIVE_FILE_ID, 0, FILE_OPEN_WRITE, nullptr);
    FileWrite(file, library.data(), uint32_t(library.size()));
    HandleClose(file);
    ArchiveSetDefault(archive);
    if (!options.empty()) {
        // The peer picks its port, so the scenario takes it over here. Without options no peer is
        // started and the `authPort` the test chose stays, which is how the tests with a closed
        // port work.
        scenario->peer =
            TestPeerStart({"python3", "python3-cryptography", "openssl"}, KV_SOURCE_ROOT, "loginpeer.py", options);
        scenario->authPort = scenario->peer.port;
        if (options.find("--game") != std::string::npos)
            scenario->gamePort = uint32_t(std::atoi(scenario->peer.File(L"gameport", 5000).c_str()));
        if (options.find("--fresh-group") != std::string::npos)
            TestStoreKeyExchangeSettings(scenario->peer.File(L"dhparams", 5000));
    }
    // A null record path means that the run is not recorded.
    TestRunProgram(OnStart, scenario->record.empty() ? nullptr : scenario->record.c_str());
}

// The peer's events as SUMMARY_SCRIPT sums them up.
std::string PeerSummary() {
    // Reads the events file at the moment of the call, so it belongs after the last answer a test
    // waits for. The first line of the output is the summary; if there is none, the script's error
    // text takes its place and shows up in the failed comparison.
    std::string path = LinuxPathOf(s_scenario->peer.folder + L"events");
    LinuxResult result =
        LinuxRun({"python3"}, "/usr/bin/python3 -c " + LinuxQuote(SUMMARY_SCRIPT) + " " + LinuxQuote(path));
    std::string out = result.out.substr(0, result.out.find('\n'));
    return out.empty() ? "no summary: " + result.err : out;
}

ExeSockAddr Loopback() {
    ExeSockAddr address = {};
    ExeAddrParse(&address, L"127.0.0.1", 1);
    return address;
}

// Gives "login 0 Kest Ravel", or just "login 248" when the result names no character. The result
// starts zeroed and at most its own size is copied in, so a shorter payload leaves the remaining
// fields empty.
std::string LoginFact(const std::string& data) {
    GcLoginResult result = {};
    std::memcpy(&result, data.data(), std::min(data.size(), sizeof(result)));
    return "login " + std::to_string(result.error) + (result.characterName[0] ? " " + Narrow(result.characterName) : "");
}

// A scenario that logs in with the peer's account as "Kest Ravel", traces the login's result and
// then runs `after`.
void LoginThen(Scenario* scenario, void (*after)()) {
    // Sets both `begin` and `onResult`. A test that needs another start assigns `begin` again
    // after this call and keeps the handling of the result, as the recorded login does. `after` is
    // a plain function pointer, so the lambda passed for it cannot capture and uses s_scenario
    // instead.
    scenario->begin = [] { GcLogin(L"player@example.com", L"secret", L"Kest Ravel"); };
    scenario->onResult = [after](uint32_t code, const std::string& data) {
        if (code != GC_EVENT_LOGIN)
            return;
        Fact(LoginFact(data));
        after();
    };
}

}  // namespace

// Runs `statement` (RunScenario) in a child that must end normally after tracing `trace`.
#define EXPECT_SCENARIO_TRACE(statement, trace) \
    EXPECT_EXIT(statement(), ::testing::ExitedWithCode(0), TestLiteralPattern("trace: " + std::string(trace) + "\n"))

namespace {

// What the module registered for the game connection hears of it.
void TellGameConn(MsgConn* conn) {
    // A null connection reports the end of the game connection. Otherwise the pointer is compared
    // with GcGameGetConn, so the trace shows whether the client already answers with the same
    // connection while it is telling of it.
    if (!conn)
        Fact("told the game connection is gone");
    else
        Fact(conn == GcGameGetConn() ? "told of the game connection" : "told of another connection");
}

}  // namespace

// Each result starts the next step: the login stores the preferences, their answer starts the
// transfer, and the close of the game connection ends the run. The ping and the server text arrive
// on the way, at no fixed point, which the sorting of the facts makes harmless.
TEST(GcLoginTest, LogsInThroughTheLibraryThenStoresPreferencesAndTransfersToTheGameServer) {
    auto statement = [] {
        static Scenario scenario;
        scenario.begin = [] {
            GcSetGameConnNotify(TellGameConn);
            // The null character name goes out as an empty text, "l56:" in the summary; the name
            // Kest Ravel in the traced result comes back with the answer.
            GcLogin(L"Player@Example.com", L"secret", nullptr);
        };
        scenario.onResult = [](uint32_t code, const std::string& data) {
            switch (code) {
            case GC_EVENT_LOGIN: {
                Fact(LoginFact(data) + (GcIsLoggedIn() ? " logged in" : ""));
                // Two keys are read to show that they are kept apart: the trace expects 0 for key
                // 1 and 6 for key 2.
                Fact("account values " + std::to_string(GcGetAccountValue(1)) + " " +
                     std::to_string(GcGetAccountValue(2)));
                // Long enough to be split: the peer sees the total announced as l33:1300 and then
                // three pieces, 512 + 512 + 276 = 1300, so the short last piece is covered too.
                std::string prefs(1300, '\x5A');
                GcStoreAuthData(uint32_t(prefs.size()), prefs.data());
                break;
            }
            case GC_EVENT_STORE_AUTH_DATA: {
                Fact("prefs " + std::to_string(Word(data)));
                ExeSockAddr address = Loopback();
                // Five different small numbers, so that the peer's greeting shows where each one
                // lands: 7, 8 and 9 follow one another, and 10 and 11 stand at the end as
                // hexadecimal a and b.
                GcGameTransfer(7, 8, &address, 9, 10, 11);
                break;
            }
            case GC_EVENT_GAME_TRANSFER:
                Fact("transfer " + std::to_string(Word(data)) + (GcGameGetConn() ? " connected" : ""));
                break;
            case GC_EVENT_LATENCY: {
                uint32_t latest = 0, average = 0;
                GcGetPing(&latest, &average);
                Fact("ping " + std::to_string(latest) + " " + std::to_string(average));
                break;
            }
            case GC_EVENT_SERVER_TEXT: {
                // Zeroed first and filled with no more than its own size, so a short payload
                // leaves empty texts rather than stray ones.
                GcServerText text = {};
                std::memcpy(&text, data.data(), std::min(data.size(), sizeof(text)));
                Fact("text " + std::to_string(text.values[0]) + " " + std::to_string(text.values[1]) + " " +
                     Narrow(text.texts[0]) + " " + Narrow(text.texts[1]));
                break;
            }
            case GC_EVENT_GAME_CLOSED:
                // The reason is the 9 that --game-reason gave the peer. Finish is called here and
                // nowhere else in the scenario except on a timeout, so the ping and the text must
                // have arrived before the close to be in the trace.
                Fact("game closed " + std::to_string(Word(data)));
                Fact("peer " + PeerSummary());
                Finish();
                break;
            default:
                break;
            }
        };
        RunScenario("--fresh-group --game --game-reason 9 --seconds 60", &scenario);
    };
    // A word of the summary is the first letter of the server, the number of the message and, for
    // some messages, a detail after a colon: "l33:1300" is message 33 to the login server with the
    // value 1300, "g9:40" message 9 to the game server with the value 40.
    EXPECT_SCENARIO_TRACE(statement,
                          "account values 0 6|game closed 9|login 0 Kest Ravel logged in|"
                          "peer login-hello:c0400,91f7,1,4 l1 l2:37367:16 l0 l35 l56: l15:92:16 l14 l33:1300 l32:512 "
                          "l32:512 l32:276 game-hello:c0500,91f7,1,7,8,9,aaaaaaaa,aaaaaaaa,aaaaaaaa,aaaaaaaa,"
                          "cccccccc,cccccccc,cccccccc,cccccccc,a,b g9:40|"
                          "ping 120 120|prefs 0|text 1 2 first second|told of the game connection|"
                          "told the game connection is gone|transfer 0 connected|");
}

namespace {

// Shared by the recording child, the playback child and the parent.
std::wstring KeyRecordPath() {
    return TestProgramFolder() + L"login.rec";
}

std::wstring KeySeedsPath() {
    return TestProgramFolder() + L"login.seeds";
}

// Returns a pointer into `payload`, valid only while that string lives unchanged. For another
// event it returns null and leaves `payload` alone; for a connection record of an unexpected size
// it also returns null but has filled `payload`, so a caller can still see the length.
const GcConnected* ConnectedRecord(const void* data, std::string* payload) {
    EventAppHead head;
    std::memcpy(&head, data, sizeof(head));
    if (head.sourceId || head.code != GC_NET_CONNECTED)
        return nullptr;
    payload->assign(static_cast<const char*>(data) + sizeof(head), head.bytes);
    return payload->size() == sizeof(GcConnected) ? reinterpret_cast<const GcConnected*>(payload->data()) : nullptr;
}

// Runs before the connection code takes the record: keeps every key seed a connection got.
void KeepSeed(const EventHdr*, const void* data) {
    // The string grows over the life of the process and the whole file is rewritten each time. It
    // therefore holds the seeds end to end, GC_RANDOM_BYTES apiece, which is how the parent
    // process takes them apart again.
    static std::string s_seeds;
    std::string payload;
    if (const GcConnected* connected = ConnectedRecord(data, &payload)) {
        s_seeds.append(reinterpret_cast<const char*>(connected->random), GC_RANDOM_BYTES);
        TestWriteFile(KeySeedsPath(), s_seeds);
    }
}

// What a replay delivers of the connections: their record's length and whether it kept anything.
void TraceReplayedConnection(const EventHdr*, const void* data) {
    // Goes by the payload and not by the returned pointer: empty means some other event, while a
    // record of the wrong length is still traced with that length and so fails the comparison.
    std::string payload;
    ConnectedRecord(data, &payload);
    if (payload.empty())
        return;
    bool zeroed = payload.find_first_not_of('\0') == std::string::npos;
    TestTraceAdd("%s", ("connected " + std::to_string(payload.size()) + (zeroed ? " zeroed|" : " kept|")).c_str());
}

// Set by StartReplay and read when the replay quits; a playback has no Scenario whose capture
// could serve.
CTestLogCapture* s_replayLog = nullptr;

void TraceReplayWarnings(const EventHdr*, const void*) {
    // Runs at the quit event, after the replayed connections. A zeroed record reads as connection
    // 0 of protocol 0, which the connection code refuses with this message, so the count should
    // equal the number of connections.
    TestTraceAdd("warned %u", unsigned(s_replayLog->Count(
                                  L"Network event: connection 0 of protocol 0 cannot be taken up; ignored")));
}

// The replay runs the connection code, which must take the zeroed records without a fault.
void StartReplay(const EventHdr*, const void*) {
    // Registers the connection code alone and does not initialise the client, so a replay starts
    // no login and needs no peer; what it delivers comes from the record.
    s_replayLog = new CTestLogCapture;
    EventRegisterHandler(EVENT_APP, TraceReplayedConnection, 2);
    EventRegisterHandler(EVENT_QUIT, TraceReplayWarnings, 0);
    GcRegisterNetEvent();
}

}  // namespace

// Three processes take part: a child logs in while being recorded and keeps its seeds in a file,
// this process searches the record for them, and a second child plays the record back.
TEST(GcLoginTest, ARecordedLoginHoldsNoKeySeedAndItsReplayDeliversTheConnectionAtItsLength) {
    auto statement = [] {
        static Scenario scenario;
        scenario.record = KeyRecordPath();
        LoginThen(&scenario, [] { Finish(); });
        // Replaces the `begin` that LoginThen has just set, to register KeepSeed ahead of the
        // login; the result is still handled by LoginThen's `onResult`.
        scenario.begin = [] {
            EventRegisterHandler(EVENT_APP, KeepSeed, 2);
            GcLogin(L"player@example.com", L"secret", L"Kest Ravel");
        };
        RunScenario("--seconds 60", &scenario);
    };
    EXPECT_SCENARIO_TRACE(statement, "login 0 Kest Ravel|");
    std::string record = TestReadFile(KeyRecordPath());
    std::string seeds = TestReadFile(KeySeedsPath());
    // Without these checks an empty record or an empty seed file would pass, as the search below
    // would have nothing to find or nothing to look for.
    ASSERT_GT(record.size(), 8u);
    ASSERT_FALSE(seeds.empty());
    ASSERT_EQ(seeds.size() % GC_RANDOM_BYTES, 0u);
    for (size_t at = 0; at < seeds.size(); at += GC_RANDOM_BYTES) {
        // Any four bytes of a seed in the file would be a leak, or a 1 in 4 billion chance.
        for (size_t part = 0; part < GC_RANDOM_BYTES; part += 4)
            EXPECT_EQ(record.find(seeds.substr(at + part, 4)), std::string::npos) << TestHex(seeds.substr(at, 20));
    }
    // The seed file tells how many connections there were, so the test does not fix their number.
    // Two connections would give two "connected ... zeroed|" entries followed by "warned 2".
    std::string connected = "connected " + std::to_string(sizeof(GcConnected)) + " zeroed|";
    std::string expected;
    size_t connections = seeds.size() / GC_RANDOM_BYTES;
    for (size_t i = 0; i < connections; ++i)
        expected += connected;
    expected += "warned " + std::to_string(connections);
    // This child builds its own program instead of using RunScenario, so it prints the "trace: "
    // line itself. Its entries are traced as they happen and are not sorted. If the record cannot
    // be opened for playback, the line starts with "refused " and does not match.
    EXPECT_EXIT(
        {
            bool created = EventContextCreatePlayback(StartReplay, KeyRecordPath().c_str());
            if (created)
                ExeRun();
            std::fprintf(stderr, "trace: %s%s\n", created ? "" : "refused ", TestTrace().c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), TestLiteralPattern("trace: " + expected + "\n"));
}

TEST(GcLoginTest, AWrongPasswordGetsTheServersErrorAndRequestsRunOneAtATime) {
    auto statement = [] {
        static Scenario scenario;
        // Numbers the three answers, so that the sorted facts still show which came first, and
        // tells when the last one is in.
        static int validations = 0;
        scenario.begin = [] { GcLogin(L"player@example.com", L"wrong", L"Someone"); };
        scenario.onResult = [](uint32_t code, const std::string& data) {
            if (code == GC_EVENT_LOGIN) {
                Fact(LoginFact(data));
                // Texts longer than their fields are cut to them, and the licence agreement's
                // version to its byte (the rest of the word is the interface's).
                GcSendText(std::wstring(300, L't').c_str());
                // 0x1117 is cut to its low byte 0x17, which is 23: the peer reports l38:23.
                GcSendLoginChoice(0x1117);
                // Fifteen letters, of which nine arrive: l50:9:ABCDEFGHI.
                GcSendLoginCode(L"ABCDEFGHIJKLMNO");
                // Two requests cancelled while they wait behind the code, and one that runs.
                GcRequestValidation();
                GcRequestValidation();
                GcCancelRequest(3);
                // Asked for after the cancelling, so it is left to run: the answers are 1, 1 and
                // 0, and a single l23 reaches the peer.
                GcRequestValidation();
            } else if (code == GC_EVENT_LOGIN_CODE) {
                Fact("login code " + std::to_string(Word(data)));
            } else if (code == GC_EVENT_VALIDATION) {
                Fact("validation " + std::to_string(++validations) + ": " + std::to_string(Word(data)));
                if (validations == 3) {
                    Fact("peer " + PeerSummary());
                    Finish();
                }
            }
        };
        RunScenario("--seconds 60", &scenario);
    };
    EXPECT_SCENARIO_TRACE(statement,
                          "login 24 Someone|login code 0|"
                          "peer login-hello:c0400,91f7,1,4 l1 l2:37367:16 l0 l35 l56:Someone l17:255 l38:23 "
                          "l50:9:ABCDEFGHI l23|validation 1: 1|validation 2: 1|validation 3: 0|");
}

TEST(GcLoginTest, APeerThatClosesMidMessageIsReportedOnce) {
    auto statement = [] {
        static Scenario scenario;
        LoginThen(&scenario, [] {
            // Anything reported twice would arrive meanwhile.
            EventKillTimer(OnTimeout, 0);
            // Takes the place of the scenario's own time limit. A second login result within these
            // 1.5 seconds would add another "login 7 Kest Ravel" fact and spoil the trace.
            EventSetTimer(1.5f, [](const EventHdr*, const void*) { Finish(); }, 0);
        });
        RunScenario("--mode close-mid-message --seconds 60", &scenario);
    };
    EXPECT_SCENARIO_TRACE(statement, "login 7 Kest Ravel|");
}

TEST(GcLoginTest, AServerMessageWithOutOfRangeValuesIsLoggedAndIgnored) {
    auto statement = [] {
        static Scenario scenario;
        LoginThen(&scenario, [] {
            // The login must still succeed after the refused message, so the trace expects both
            // error 0 and exactly one warning.
            Fact("warned " + std::to_string(s_scenario->log->Count(
                                 L"Login message 26: district index 12 out of range; ignored")));
            Finish();
        });
        RunScenario("--mode bad-districts --seconds 60", &scenario);
    };
    EXPECT_SCENARIO_TRACE(statement, "login 0 Kest Ravel|warned 1|");
}

TEST(GcLoginTest, TheLibrarysAnswersBecomeLoginResults) {
    auto statement = [] {
        static Scenario scenario;
        // Runs through three results: 245 offers a list of game accounts, choosing the second one
        // logs in with error 0, and a further login with the migrating address ends in 243. The
        // facts are sorted, so the expected trace shows them in a different order.
        scenario.begin = [] { GcLogin(L"two.player@example.com", L"secret", L"Kest Ravel"); };
        scenario.onResult = [](uint32_t code, const std::string& data) {
            if (code != GC_EVENT_LOGIN)
                return;
            std::string fact = LoginFact(data);
            Fact(fact);
            if (fact == "login 245 Kest Ravel" || fact == "login 245") {
                const wchar_t* const* names = nullptr;
                uint32_t count = 0;
                GcGetGameAccountList(&names, &count);
                Fact("accounts " + std::to_string(count) + " " + Narrow(names[1]));
                GcChooseGameAccount(names[1]);
            } else if (Word(data) == 0) {
                GcLogin(L"migrate.player@example.com", L"secret", nullptr);
            } else {
                Fact("warned " + std::to_string(s_scenario->log->Count(
                                     L"Unknown PortalNotify code = PORTAL_NOTIFY_MIGRATE_ACCOUNT")));
                Finish();
            }
        };
        RunScenario("--account two.player@example.com --seconds 60", &scenario);
    };
    EXPECT_SCENARIO_TRACE(statement, "accounts 2 second|login 0 Kest Ravel|login 243|login 245|warned 1|");
}

TEST(GcLoginTest, EachConnectToAnUnreachableLoginServerIsRetriedOnceThenReported) {
    auto statement = [] {
        static Scenario scenario;
        // Nothing listens on this port, and with empty options RunScenario starts no peer that
        // would replace it.
        scenario.authPort = TestClosedPort();
        LoginThen(&scenario, [] {
            Fact("retries " + std::to_string(s_scenario->log->Count(L"Retrying auth server connection")));
            Finish();
        });
        RunScenario("", &scenario);
    };
    // One attempt at start-up and one for the login, each retried once.
    EXPECT_SCENARIO_TRACE(statement, "login 58 Kest Ravel|retries 2|");
}

TEST(GcLoginTest, ALoginServerOffLoopbackIsRefusedWithoutKeyExchangeSettings) {
    auto statement = [] {
        static Scenario scenario;
        // A multicast address, which TCP refuses on this machine: even a client that wrongly
        // connected would send nothing beyond it.
        scenario.authHost = L"224.0.0.1";
        // No settings are stored in this scenario, and for an address off loopback GcKeysGetParams
        // does not fall back to the built-in group. It returns null, so the client must give up
        // before it connects.
        scenario.authPort = TestClosedPort();
        LoginThen(&scenario, [] {
            Fact("refused " + std::to_string(s_scenario->log->Count(
                                  L"Login server: no key-exchange parameters in the settings (Login/KeyExchange), "
                                  L"and the server is not on a loopback address; not connecting")));
            Finish();
        });
        RunScenario("", &scenario);
    };
    // Once at start-up and once for the login.
    EXPECT_SCENARIO_TRACE(statement, "login 250 Kest Ravel|refused 2|");
}

namespace {

// A rename reply: the event, its result and the new and old names as they arrive.
std::string RenameFact(uint32_t code, const std::string& data) {
    // The reply is a 4-byte result followed by two name fields of fixed size, the new name first.
    // Both stay empty when the payload is too short to hold them whole.
    wchar_t names[2][GC_CHARACTER_NAME_CHARS] = {};
    if (data.size() >= 4 + sizeof(names))
        std::memcpy(names, data.data() + 4, sizeof(names));
    return "rename " + std::to_string(code) + " " + std::to_string(Word(data)) + " " + Narrow(names[0]) + "/" +
           Narrow(names[1]);
}

}  // namespace

// The character summary stored on an arrival is answered, and a journey asked for behind it then
// goes out: requests wait for the one before them.
TEST(GcLoginTest, AJourneyAskedBehindTheStoredSummaryGoesOutOnceTheSummaryIsAnswered) {
    auto statement = [] {
        static Scenario scenario;
        scenario.begin = [] { GcLogin(L"player@example.com", L"secret", L"Kest Ravel"); };
        scenario.onResult = [](uint32_t code, const std::string& data) {
            if (code == GC_EVENT_LOGIN) {
                Fact(LoginFact(data));
                const uint8_t id[GC_ID_BYTES] = {1, 2, 3};
                const uint8_t summary[8] = {6, 0, 44, 1};
                GcStoreCharacterSummary(L"Kest Ravel", id, sizeof(summary), summary);
                // Asked for in the same handler, while the summary is still unanswered, so that it
                // has to wait its turn.
                GcTravel(5, 301, 0, -3, L"Kest Ravel", id, nullptr, 0);
            } else if (code == GC_EVENT_CHARACTER_SUMMARY) {
                Fact("summary " + std::to_string(Word(data)));
            } else if (code == GC_EVENT_TRAVEL) {
                // The run ends on this result, so "summary 0" can be in the trace only if the
                // summary was answered before the journey.
                Fact("travel " + std::to_string(Word(data)));
                Fact("peer " + PeerSummary());
                Finish();
            }
        };
        RunScenario("--seconds 60", &scenario);
    };
    EXPECT_SCENARIO_TRACE(statement,
                          "login 0 Kest Ravel|peer login-hello:c0400,91f7,1,4 l1 l2:37367:16 l0 l35 l56:Kest Ravel "
                          "l15:92:16 l9:2 l41|summary 0|travel 0|");
}

// The rename the player asks for and the forced one go out as the same request; each answer comes
// as its own event, and the listed character takes the new name.
TEST(GcLoginTest, BothRenamesRenameTheListedCharacterEachAnsweredByItsOwnEvent) {
    auto statement = [] {
        static Scenario scenario;
        scenario.begin = [] { GcLogin(L"player@example.com", L"secret", L"Kest Ravel"); };
        scenario.onResult = [](uint32_t code, const std::string& data) {
            if (code == GC_EVENT_LOGIN) {
                Fact(LoginFact(data));
                // Both rename calls take the new name first and the old one second, the order in
                // which the replies name them.
                GcRenameCharacterService(L"Rowan Ash", L"Kest Ravel");
            } else if (code == GC_EVENT_RENAME_CHARACTER_SERVICE) {
                Fact(RenameFact(code, data));
                GcCharacterEntry entry;
                Fact(GcFindCharacter(L"Rowan Ash", &entry) ? "listed" : "unlisted");
                // Renames the character back through the other call. This works only if the list
                // took over the first new name, which the lookup above has just checked.
                GcRenameCharacter(L"Kest Ravel", L"Rowan Ash");
            } else if (code == GC_EVENT_RENAME_CHARACTER) {
                Fact(RenameFact(code, data));
                Finish();
            }
        };
        RunScenario("--seconds 60", &scenario);
    };
    EXPECT_SCENARIO_TRACE(statement,
                          "listed|login 0 Kest Ravel|rename 203 0 Rowan Ash/Kest Ravel|rename 37 0 Kest Ravel/Rowan Ash|");
}

// A new account is asked for before any sign-in, with its address lower-cased and the digest of the
// password with it, which the server checks; each request is answered by its own result.
TEST(GcLoginTest, ANewAccountIsAskedForWithTheDigestOfItsLowerCasedAddress) {
    auto statement = [] {
        static Scenario scenario;
        static int results = 0;
        scenario.begin = [] {
            // The two requests are made back to back and differ only in the password: the first is
            // answered with error 24, the second with 0.
            GcCreateAccount(L"New@Example.org", L"not the one");
            GcCreateAccount(L"New@Example.org", L"secret");
        };
        scenario.onResult = [](uint32_t code, const std::string& data) {
            if (code != GC_EVENT_ACCOUNT_CREATED)
                return;
            // Serves merely as a buffer with an account name field of the right size. The payload
            // is the 4-byte error followed by that name, 4 + 128 = 132 bytes, and the size is
            // traced to pin the layout.
            GcLoginResult named = {};
            std::memcpy(&named.accountName, data.data() + 4, std::min(data.size() - 4, sizeof(named.accountName)));
            Fact("created " + std::to_string(++results) + ": " + std::to_string(Word(data)) + " " +
                 Narrow(named.accountName) + " " + std::to_string(data.size()));
            if (results == 2) {
                Fact("peer " + PeerSummary());
                Finish();
            }
        };
        RunScenario("--seconds 60", &scenario);
    };
    EXPECT_SCENARIO_TRACE(statement,
                          "created 1: 24 new@example.org 132|created 2: 0 new@example.org 132|"
                          "peer login-hello:c0400,91f7,1,4 l1 l2:37367:16 l0 l35 "
                          "l3:new@example.org: l3:new@example.org:|");
}

TEST(GcLoginTest, WithoutTheLibraryALoginFailsAtOnce) {
    auto statement = [] {
        static Scenario scenario;
        scenario.authPort = TestClosedPort();
        LoginThen(&scenario, [] { Finish(); });
        scenario.begin = [] {
            // Takes the library away after the client has started and before the login. The login
            // is then answered with error 248 and no character name.
            GcPortalShutdown();
            GcLogin(L"player@example.com", L"secret", L"Kest Ravel");
        };
        RunScenario("", &scenario);
    };
    EXPECT_SCENARIO_TRACE(statement, "login 248|");
}

// The program shuts the library down on every way out, also when it ended before starting it.
TEST(GcLoginTest, ALibraryThatNeverStartedShutsDownQuietly) {
    // Runs in the test process itself, where GcApiInitialize was never called; the second call
    // covers a shutdown that follows another one.
    GcApiShutdown();
    GcApiShutdown();
}

namespace {

// Valid login-server streams whose mutations the login link must survive.
std::vector<std::string> LoginSamples() {
    // Packs pairs of value and width in bytes, low byte first: {0x1234, 4} becomes 34 12 00 00.
    auto le = [](std::initializer_list<std::pair<uint32_t, int>> fields) {
        std::string out;
        for (auto [value, width] : fields) {
            for (int i = 0; i < width; ++i)
                out += char(value >> (8 * i));
        }
        return out;
    };
    // A text is a 2-byte count of characters followed by 2 bytes for each of them, without a
    // terminator: "Kest" takes 2 + 4 * 2 = 10 bytes.
    auto text = [&](const std::wstring& s) {
        std::string out = le({{uint32_t(s.size()), 2}});
        for (wchar_t c : s)
            out += le({{uint32_t(c), 2}});
        return out;
    };
    // Messages open with their number in 2 bytes. The returned streams all start with this
    // greeting, and the groups of messages behind it are spread over three streams.
    std::string greeting = le({{1, 2}, {0x1234, 4}, {5, 4}, {6, 4}, {0, 4}});
    std::string character = le({{7, 2}, {0, 4}}) + std::string(16, 'c') + le({{9, 4}}) + text(L"Kest") +
                            le({{3, 2}}) + "abc";
    std::string accepted = le({{17, 2}, {0, 4}, {1, 4}, {2, 4}}) + std::string(48, 'i') + le({{3, 4}, {2, 2}}) +
                           "xy" + le({{4, 1}, {5, 4}});
    std::string profile = le({{23, 2}, {12, 2}}) + le({{4, 4}, {0, 4}}) + "abcd" + le({{23, 2}, {0, 2}});
    std::string districts = le({{26, 2}, {0, 4}, {2, 1}, {1, 1}, {50, 1}, {3, 1}, {60, 1}});
    std::string texts = le({{12, 2}, {1, 4}}) + text(L"name") + text(L"hello") + le({{13, 2}, {1, 4}, {2, 4}}) +
                        text(L"a") + text(L"b") + le({{4, 2}, {0, 4}}) + text(L"reply");
    std::string contact = le({{16, 2}, {1, 4}, {2, 4}}) + std::string(16, 'k') + text(L"one") + text(L"two") +
                          text(L"note") + le({{19, 2}, {0, 4}});
    return {greeting + character + accepted, greeting + profile + districts, greeting + texts + contact};
}

}  // namespace

TEST(GcLoginFuzzTest, MutatedLoginServerStreamsNeverCrashTheLoginLink) {
    auto statement = [] {
        static Scenario scenario;
        scenario.authPort = TestClosedPort();
        scenario.begin = [] {
            // Without a parameter block the key is the server's bytes alone, which the test knows.
            uint8_t noGroup[MSG_DH_PARAMS_BYTES] = {2};
            // Set directly, past the check of the settings: ParseBlock would refuse this block,
            // whose version reads as 2 and whose prime and server value are zero.
            MsgSetDhParams(noGroup);
            const uint8_t serverKey[20] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
            size_t cases = 0;
            TestFuzz(LoginSamples(), 0x10C1, 1500, [&](const uint8_t* data, size_t bytes) {
                // Each case plays a connection of its own by calling the connection procedure
                // directly: code 1 hands over the connection record, code 4 the received bytes,
                // and code 3 closes the case. `slot` carries the procedure's state from one call
                // to the next.
                GcConnected connected = {};
                connected.protocol = 3;
                connected.connId = 1000;
                void* slot = nullptr;
                if (!GcAuthConnProc(1, nullptr, sizeof(connected), &connected, &slot))
                    return;
                std::string stream = std::string("\x01\x16", 2) + std::string(reinterpret_cast<const char*>(serverKey), 20);
                ICryptRc4 server;
                // The cipher's state advances with every byte, so each case needs a new one.
                // Encrypting the mutated bytes under the key the client will use lets the
                // mutations arrive intact at the message decoding; sent unencrypted, they would be
                // decrypted into noise.
                IMsgKeyInit(&server, 20, serverKey);
                std::string cipher(bytes, '\0');
                ICryptRc4Apply(&server, &cipher[0], data, uint32_t(bytes));
                stream += cipher;
                // Counts the streams the link accepted. If it turned every one away, the run would
                // prove little, so the trace demands that at least one was taken.
                if (GcAuthConnProc(4, nullptr, uint32_t(stream.size()), stream.data(), &slot))
                    ++cases;
                GcAuthConnProc(3, nullptr, 0, nullptr, &slot);
            });
            Fact(cases ? "some streams taken" : "no stream taken");
            Finish();
        };
        // OnApp calls `onResult` without checking it, and calling an empty std::function throws,
        // so a scenario that expects no results still has to set one.
        scenario.onResult = [](uint32_t, const std::string&) {};
        RunScenario("", &scenario);
    };
    EXPECT_SCENARIO_TRACE(statement, "some streams taken|");
}

// Requests of a client module against the loopback game server (tools/peers/loginpeer.py), which
// reads them by its own field lists: once the game connection stands, the test's script sends its
// requests, then a move request, which the server answers with a text; the run ends by tracing the
// module's requests as the server read them, one "id [fields]|" each, in order.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/rtl/file.h"
#include "client/char/cli/chclimsg.h"
#include "engine/event/event_test.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcrequest.h"
#include "testkit/child.h"
#include "testkit/linux.h"
#include "testkit/peer.h"

struct TestGameRequestRun {
    void (*registerTables)();  // the module's message tables
    void (*script)();          // sends the requests
    uint32_t firstId;          // the module's request ids
    uint32_t lastId;
};

namespace gcpeertest {

const float RUN_SECONDS = 40.0f;

struct State {
    TestGameRequestRun run;
    TestPeer peer;
    std::string trace;
};

inline State& Current() {
    static State s_state;
    return s_state;
}

void OnTimeout(const EventHdr*, const void*);

inline void Finish(const std::string& trace) {
    EventKillTimer(OnTimeout, 0);
    GcApiShutdown();
    // The trace takes a line of at most 255 characters at a time.
    for (size_t start = 0, end; (end = trace.find('|', start)) != std::string::npos; start = end + 1)
        TestTraceAdd("%s|", trace.substr(start, end - start).c_str());
    EventContextQuit();
}

inline void OnTimeout(const EventHdr*, const void*) {
    Finish("timeout|");
}

inline std::string Requests() {
    State& state = Current();
    std::string script =
        "import json, sys\n"
        "for line in open(sys.argv[1]):\n"
        "    e = json.loads(line)\n"
        "    if " +
        std::to_string(state.run.firstId) + " <= e.get('msg', 0) <= " + std::to_string(state.run.lastId) +
        ":\n"
        "        print('%d %s|' % (e['msg'], e['values']), end='')\n";
    std::string path = LinuxPathOf(state.peer.folder + L"events");
    return LinuxRun({"python3"}, "/usr/bin/python3 -c " + LinuxQuote(script) + " " + LinuxQuote(path)).out;
}

inline void OnApp(const EventHdr*, const void* data) {
    EventAppHead head;
    std::memcpy(&head, data, sizeof(head));
    if (head.sourceId)
        return;
    if (head.code == GC_EVENT_GAME_TRANSFER) {
        Current().run.script();
        const AgentPoint point = {{1, 2}, 0, 0};
        CharMsgSendMoveToPoint(&point);
    } else if (head.code == GC_EVENT_SERVER_TEXT) {
        Finish(Requests());
    }
}

inline void OnFrame(const EventHdr*, const void*) {
    GcFlushOutgoing(16);
}

inline void OnStart(const EventHdr*, const void*) {
    GcSetAuthServer((L"127.0.0.1:" + std::to_wstring(TestClosedPort())).c_str());
    uint32_t gamePort = uint32_t(std::atoi(Current().peer.File(L"gameport", 5000).c_str()));
    EXPECT_TRUE(GcApiInitialize(gamePort));
    EventRegisterHandler(EVENT_APP, OnApp, 0);
    EventRegisterHandler(EVENT_FRAME, OnFrame, 0);
    EventSetTimer(RUN_SECONDS, OnTimeout, 0);
    ExeSockAddr address = {};
    ExeAddrParse(&address, L"127.0.0.1", 1);
    GcGameTransfer(1, 2, &address, 3, 4, 5);
}

}  // namespace gcpeertest

// Runs `run` in a program of its own (for EXPECT_EXIT), which ends tracing what the server read.
[[noreturn]] inline void TestGameRequestsRun(const TestGameRequestRun& run) {
    gcpeertest::State& state = gcpeertest::Current();
    state.run = run;
    CharMsgRegister();
    run.registerTables();
    state.peer = TestPeerStart({"python3", "python3-cryptography", "openssl"}, KV_SOURCE_ROOT, "loginpeer.py",
                               "--game --game-script moves --seconds 60");
    uint32_t error = 0;
    ArchiveSetDefault(ArchiveOpen((TestScratchFolder() + L"Kv.dat").c_str(), FILE_OPEN_WRITE, &error, nullptr));
    TestRunProgram(gcpeertest::OnStart);
}

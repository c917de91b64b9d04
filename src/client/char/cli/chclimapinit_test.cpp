// The explored map as the game server sends it: random bitmaps that the loopback game peer
// compresses and sends in chunks end up in the client's bits as numpy packs them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chclimsg.h"
#include "engine/event/event_test.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcrequest.h"
#include "testkit/child.h"
#include "testkit/peer.h"

namespace {

// Runs the client in a child process against a loopback peer and checks each map it receives. The
// start handler connects, a server text then names the map to compare, and the reply sent after
// the comparison lets the peer go on; the text "done" or the timer ends the run. The handlers
// share one run object through a file-level pointer, and the results gathered there are printed at
// the end for the parent to match.
const float EXPLORED_PEER_SECONDS = 40.0f;

struct ExploredPeerRun {
    TestPeer peer;
    std::vector<std::string> trace;
};

ExploredPeerRun* s_exploredRun = nullptr;

void OnExploredTimeout(const EventHdr*, const void*);

void FinishExplored() {
    EventKillTimer(OnExploredTimeout, 0);
    GcApiShutdown();
    for (const std::string& line : s_exploredRun->trace)
        TestTraceAdd("%s|", line.c_str());
    EventContextQuit();
}

void OnExploredTimeout(const EventHdr*, const void*) {
    s_exploredRun->trace.push_back("timeout");
    FinishExplored();
}

// The client's bits as the hexadecimal bytes the peer wrote for map `index`.
std::string CompareMap(const std::string& index) {
    const uint32_t* bits = CharCliMapGetBits();
    if (!bits)
        return "map " + index + " missing";
    const CharCliMapDims* dims = CharCliMapGetDims();
    std::string hex;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(bits);
    // The words are read as bytes in memory order, so on a little-endian machine cell 0 is the
    // lowest bit of the first byte. A map of 64 by 32 cells gives 256 bytes, hence 512 digits.
    for (uint32_t i = 0; i < dims->x * dims->y / 8; ++i) {
        static const char s_digits[] = "0123456789abcdef";
        hex += s_digits[bytes[i] >> 4];
        hex += s_digits[bytes[i] & 15];
    }
    std::string expected = s_exploredRun->peer.File(L"map" + std::wstring(index.begin(), index.end()), 5000);
    return "map " + index + (hex == expected ? " equal" : " differs");
}

void OnExploredApp(const EventHdr*, const void* data) {
    EventAppHead head;
    std::memcpy(&head, data, sizeof(head));
    if (head.sourceId || head.code != GC_EVENT_SERVER_TEXT)
        return;
    GcServerText text;
    std::memcpy(&text, static_cast<const uint8_t*>(data) + sizeof(head), sizeof(text));
    // The second text carries either the map's index, which also names the peer's file to compare
    // with, or the word that ends the run.
    std::wstring which = text.texts[1];
    if (which == L"done") {
        FinishExplored();
        return;
    }
    s_exploredRun->trace.push_back(CompareMap(std::string(which.begin(), which.end())));
    // The peer sends the next map once the client has looked at this one.
    CharMsgSendChallengeClearCurrent();
}

void OnExploredFrame(const EventHdr*, const void*) {
    GcFlushOutgoing(16);
}

void OnExploredStart(const EventHdr*, const void*) {
    GcSetAuthServer((L"127.0.0.1:" + std::to_wstring(TestClosedPort())).c_str());
    uint32_t gamePort = uint32_t(std::atoi(s_exploredRun->peer.File(L"gameport", 5000).c_str()));
    EXPECT_TRUE(GcApiInitialize(gamePort));
    EventRegisterHandler(EVENT_APP, OnExploredApp, 0);
    EventRegisterHandler(EVENT_FRAME, OnExploredFrame, 0);
    // This limit is shorter than the 60 seconds given to the peer, so a stalled run ends with
    // "timeout" in the trace while the peer's own time is still running.
    EventSetTimer(EXPLORED_PEER_SECONDS, OnExploredTimeout, 0);
    ExeSockAddr address = {};
    ExeAddrParse(&address, L"127.0.0.1", 1);
    GcGameTransfer(1, 2, &address, 3, 4, 5);
}

}  // namespace

TEST(CharExploredPeerTest, RandomMapsSentInChunksEqualTheirBitsAsNumpyPacksThem) {
    auto statement = [] {
        // Static, because the handlers reach the run through the pointer for as long as the
        // program runs.
        static ExploredPeerRun run;
        s_exploredRun = &run;
        CharMsgRegister();
        run.peer = TestPeerStart({"python3", "python3-cryptography", "openssl", "python3-numpy"}, KV_SOURCE_ROOT,
                                 "loginpeer.py", "--game --game-script explored-map --seconds 60");
        uint32_t error = 0;
        ArchiveSetDefault(ArchiveOpen((TestScratchFolder() + L"Kv.dat").c_str(), FILE_OPEN_WRITE, &error, nullptr));
        TestRunProgram(OnExploredStart);
    };
    // The exit code alone proves little, since a map that differs also ends in the normal way; the
    // trace on standard error has to show all three as equal.
    EXPECT_EXIT(statement(), ::testing::ExitedWithCode(0),
                TestLiteralPattern("trace: map 0 equal|map 1 equal|map 2 equal|\n"));
}

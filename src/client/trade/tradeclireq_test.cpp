// The trade requests against the loopback game server, which reads them by its own definitions:
// what each sends, the answer to a partner's request among them, and that refused ones send
// nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "client/char/cli/chclimsg.h"
#include "client/trade/tradecli.h"
#include "client/trade/trademsg.h"
#include "engine/event/event_test.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcrequest.h"
#include "testkit/child.h"
#include "testkit/linux.h"
#include "testkit/peer.h"

namespace {

// Shorter than the 60 seconds given to the peer script, so a stuck run ends by this timer first.
const float TRADE_PEER_SECONDS = 40.0f;

struct TradePeerRun {
    TestPeer peer;
    std::vector<std::string> trace;
};

// The event handlers are plain functions and find the run through this pointer.
TradePeerRun* s_tradeRun = nullptr;

// Feeds a server message straight into the client's dispatch. The answers in TradeRequests are
// made here, so the peer only has to record what arrives. Missing fields are zero.
void TradeReceive(std::vector<uint32_t> words) {
    words.resize(8);
    const MsgTables* tables = TradeMsgGetTables();
    for (uint32_t i = 0; i < tables->recvCount; ++i) {
        if (tables->recvDefs[i].fields[0] == words[0])
            tables->recvDefs[i].dispatch(words.data(), nullptr);
    }
}

// A trade from a partner's request to its cancellation; each request is answered at once.
void TradeRequests() {
    // The partner's request makes the client send message 0 with the same agent, which is the
    // first line of the expected trace.
    TradeReceive({0, 9});
    EXPECT_EQ(TradeCliOfferSubmit(500), 1u);
    EXPECT_EQ(TradeCliItemAdd(5, 3), 0u);
    TradeReceive({1, 0});
    // The quantity travels as one byte, so 0x103 reaches the server as 3.
    EXPECT_EQ(TradeCliItemAdd(5, 0x103), 1u);
    TradeReceive({1, 0});
    EXPECT_EQ(TradeCliItemRemove(6), 0u);
    EXPECT_EQ(TradeCliItemRemove(5), 1u);
    TradeReceive({1, 0});
    EXPECT_EQ(TradeCliOfferModify(), 1u);
    TradeReceive({1, 0});
    // Modifying the offer left only the open flag, so there is no acceptance to cancel.
    EXPECT_EQ(TradeCliAcceptCancel(), 0u);
    EXPECT_EQ(TradeCliAccept(), 1u);
    TradeReceive({1, 0});
    EXPECT_EQ(TradeCliAcceptCancel(), 1u);
    TradeReceive({1, 0});
    EXPECT_EQ(TradeCliClose(), 1u);
    // Status 2 ends the trade. The close below then answers 1 without sending, which is why the
    // trace holds a single message 1.
    TradeReceive({1, 2});
    EXPECT_EQ(TradeCliClose(), 1u);
}

void OnTradeTimeout(const EventHdr*, const void*);

// Ends the run for both outcomes: stops the timer so it cannot finish the run a second time,
// writes the trace with a bar after each line, and leaves the event loop.
void FinishTradeRun() {
    EventKillTimer(OnTradeTimeout, 0);
    GcApiShutdown();
    for (const std::string& line : s_tradeRun->trace)
        TestTraceAdd("%s|", line.c_str());
    EventContextQuit();
}

void OnTradeTimeout(const EventHdr*, const void*) {
    // This extra line makes the trace differ from the expected one, so a silent server fails the
    // test instead of hanging it.
    s_tradeRun->trace.push_back("timeout");
    FinishTradeRun();
}

// The trade requests the game server received, one a line in order.
std::string TradeSummary() {
    // Keeps the ids 0 to 7, the client's trade messages, and prints each as its id and value list,
    // such as "3 [500]". An event without an id counts as 99 and drops out with the move request.
    const char* script =
        "import json, sys\n"
        "out = []\n"
        "for line in open(sys.argv[1]):\n"
        "    e = json.loads(line)\n"
        "    if e.get('msg', 99) <= 7:\n"
        "        out.append('%d %s' % (e['msg'], e['values']))\n"
        "print('\\n'.join(out))\n";
    std::string path = LinuxPathOf(s_tradeRun->peer.folder + L"events");
    return LinuxRun({"python3"}, "/usr/bin/python3 -c " + LinuxQuote(script) + " " + LinuxQuote(path)).out;
}

void OnTradeApp(const EventHdr*, const void* data) {
    EventAppHead head;
    std::memcpy(&head, data, sizeof(head));
    if (head.sourceId)
        return;
    if (head.code == GC_EVENT_GAME_TRANSFER) {
        TradeRequests();
        // The move request ends the script: the server answers it with a text.
        const AgentPoint point = {{1, 2}, 0, 0};
        CharMsgSendMoveToPoint(&point);
    } else if (head.code == GC_EVENT_SERVER_TEXT) {
        // The move request was sent after the trade requests, so its answer shows that the server
        // has read them all.
        std::string summary = TradeSummary();
        // Takes only lines that end in a newline; the script's print ends the last one too.
        for (size_t start = 0, end; (end = summary.find('\n', start)) != std::string::npos; start = end + 1)
            s_tradeRun->trace.push_back(summary.substr(start, end - start));
        FinishTradeRun();
    }
}

void OnTradeFrame(const EventHdr*, const void*) {
    GcFlushOutgoing(16);
}

void OnTradeStart(const EventHdr*, const void*) {
    GcSetAuthServer((L"127.0.0.1:" + std::to_wstring(TestClosedPort())).c_str());
    uint32_t gamePort = uint32_t(std::atoi(s_tradeRun->peer.File(L"gameport", 5000).c_str()));
    EXPECT_TRUE(GcApiInitialize(gamePort));
    // The handlers and the timer are in place before the transfer starts, so its events cannot be
    // missed.
    EventRegisterHandler(EVENT_APP, OnTradeApp, 0);
    EventRegisterHandler(EVENT_FRAME, OnTradeFrame, 0);
    EventSetTimer(TRADE_PEER_SECONDS, OnTradeTimeout, 0);
    ExeSockAddr address = {};
    ExeAddrParse(&address, L"127.0.0.1", 1);
    GcGameTransfer(1, 2, &address, 3, 4, 5);
}

}  // namespace

TEST(TradeRequestPeerTest, TheTradeRequestsReachTheGameServerAsTheirFields) {
    auto statement = [] {
        // Static, because the handlers use the run through s_tradeRun for as long as the event
        // loop lasts.
        static TradePeerRun run;
        s_tradeRun = &run;
        // Both message sets are registered before the first connection; the character messages
        // supply the closing move request.
        CharMsgRegister();
        TradeMsgRegister();
        run.peer = TestPeerStart({"python3", "python3-cryptography", "openssl"}, KV_SOURCE_ROOT, "loginpeer.py",
                                 "--game --game-script moves --seconds 60");
        uint32_t error = 0;
        ArchiveSetDefault(ArchiveOpen((TestScratchFolder() + L"Kv.dat").c_str(), FILE_OPEN_WRITE, &error, nullptr));
        TestRunProgram(OnTradeStart);
    };
    // In order: the reply to the partner, submit, add, remove, modify, accept, cancel the
    // acceptance, close. Refused requests would show up as extra entries.
    EXPECT_EXIT(statement(), ::testing::ExitedWithCode(0),
                TestLiteralPattern(std::string("trace: ") + "0 [9]|3 [500]|2 [5, 3]|5 [5, 3]|6 []|7 []|4 []|1 []|\n"));
}

// The item requests against the loopback game server, which reads them by its own definitions:
// what each sends, and which send nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "client/char/cli/chclimsg.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliint.h"
#include "client/item/itemmsg.h"
#include "engine/event/event_test.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcrequest.h"
#include "testkit/child.h"
#include "testkit/linux.h"
#include "testkit/peer.h"

namespace {

// A base name field holding the coded string of text 900 (its one word, then the terminator).
const uint32_t REQUEST_BASE_NAME = 0x100 + 900;

// This is shorter than the 60 seconds given to the peer when it is started, so a stalled run ends
// through the client's own timer.
const float REQUEST_PEER_SECONDS = 40.0f;
const uint32_t REQUEST_OWNER = 7;

// The event handlers share this state: the peer gives the port and the events file, and trace
// collects one entry for each reported request, or "timeout".
struct RequestPeerRun {
    TestPeer peer;
    std::vector<std::string> trace;
};

// The handlers read the run through this pointer, so it must be set before TestRunProgram starts
// them.
RequestPeerRun* s_requestRun = nullptr;

// Hands a message straight to its handler, with no connection involved. Each numeric field takes a
// full word, whatever its width on the wire, and the padding makes trailing fields that the caller
// leaves out read as zero. A number with no row in the table is silently dropped.
void ReceiveItemMessage(std::vector<uint32_t> words) {
    words.resize(512);
    const MsgTables* tables = ItemMsgGetTables();
    for (uint32_t i = 0; i < tables->recvCount; ++i) {
        if (tables->recvDefs[i].fields[0] == words[0])
            tables->recvDefs[i].dispatch(words.data(), nullptr);
    }
}

// Items 5 (a stack of 3) and 6 in the full backpack of slot 0 (bag 101); bag item 7 provides the
// bag of slot 1 (bag 104); bag item 8 provides none; bag 106 lies in slot 6.
void BuildInventory() {
    // The order matters: the inventory comes first, then the items, then the bags, because the
    // placements at the end refer to all three by id.
    ReceiveItemMessage({323, REQUEST_OWNER, 0});
    for (uint32_t item : {5u, 6u})
        ReceiveItemMessage({349, item, 0x80000001, 2, 0, 0, 0, 0, 0, 0});
    for (uint32_t item : {7u, 8u})
        ReceiveItemMessage({349, item, 0x80000001, ITEM_TYPE_BAG, 0, 0, 0, 0, 0, 0});
    // The 3 is the stack size that later makes a request for 4 fail and one for 2 succeed.
    ReceiveItemMessage({351, 5, 900, 3, REQUEST_BASE_NAME});
    // After the owner come the bag's kind, slot, id, capacity and bag item. Capacity 2 is what
    // makes bag 101 full once items 5 and 6 are placed in it.
    ReceiveItemMessage({318, REQUEST_OWNER, ITEM_BAG_BASIC, 0, 101, 2, 0});
    ReceiveItemMessage({318, REQUEST_OWNER, ITEM_BAG_BASIC, 1, 104, 3, 7});
    ReceiveItemMessage({318, REQUEST_OWNER, ITEM_BAG_SLOT6, 6, 106, 3, 0});
    ReceiveItemMessage({317, REQUEST_OWNER, 5, 101, 0});
    ReceiveItemMessage({317, REQUEST_OWNER, 6, 101, 1});
}

// The calls run in ascending message number, and the expected trace lists their results in the
// same order. A call that must send nothing shows up only as the absence of an entry.
void SendRequests() {
    ItemCliBookRequest(5);
    ItemCliBookItemRequest(5, 6, 2);
    // ITEM_BAG_SLOTS stands for no bag and sends bag id 0. Slot 1 sends its bag id, 104, and the
    // empty slot 2 sends nothing, so three calls leave two entries for 101.
    ItemCliBookPageRequest(5, 3, int32_t(ITEM_BAG_SLOTS), 1);
    ItemCliBookPageRequest(5, 3, 1, 1);
    ItemCliBookPageRequest(5, 3, 2, 1);
    ItemCliDestroyItem(6);
    const uint32_t dyes[] = {6, 7};
    ItemCliDye(5, 2, dyes);
    ItemCliBagEquipRequest(8, 1);
    ItemCliApplyItem(5, 6);
    ItemCliUseItemWith(5, 9);
    ItemCliItemRequest(5);
    EXPECT_EQ(ItemCliMoveToBag(5, -1, 1), 1u) << "the full backpack of slot 0 is passed over";
    EXPECT_EQ(ItemCliMoveToBag(5, 0, 0), 0u) << "where it lies already";
    EXPECT_EQ(ItemCliMoveToBag(5, 2, 0), 0u) << "no bag in slot 2";
    // Slot 5 holds no bag, so only the call for slot 6 sends, and it sends the bag's id, 106.
    ItemCliAuxiliaryBagRequest(5);
    ItemCliAuxiliaryBagRequest(6);
    // Of these three only the first sends: slot 2 has no bag, and a negative second argument is
    // dropped even though slot 1 has one.
    ItemCliBagSlotRequest(1, 3);
    ItemCliBagSlotRequest(2, 3);
    ItemCliBagSlotRequest(1, -1);
    EXPECT_EQ(ItemCliMoveQuantityToBag(5, 4, 1, 0), 0u) << "a stack of 3 cannot give 4";
    EXPECT_EQ(ItemCliMoveQuantityToBag(5, 2, 1, 0), 1u);
    ItemCliMoveToItem(5, REQUEST_OWNER, 6);
    ItemCliToolCancel();
    ItemCliToolAcknowledge();
    ItemCliToolConfirm();
    ItemCliToolChoose(4);
    ItemCliStorageGoldRequest(1, 2);
    ItemCliBagMoveRequest(7, 1, 0);
    EXPECT_EQ(ItemCliMoveBagItem(8, 1, 2), 1u);
    EXPECT_EQ(ItemCliMoveBagItem(8, 2, 0), 0u) << "no bag in slot 2";
    ItemCliItemAction(5);
    ItemCliUpgradeRequest(3, 5);
    ItemCliTargetItemRequest(REQUEST_OWNER, 5);
    ItemCliUpgradeConfirm();
    ItemCliUpgradeCancel();
    ItemCliSetSlotColor(2, 3);
    ItemCliRequestEquipSpec(REQUEST_OWNER);
    const uint32_t unlocks[] = {1, 2, 389};
    ItemCliPvpEquipRequest(REQUEST_OWNER, 12, 3, unlocks, 4, 5, 6);
}

// Declared ahead because FinishRequestRun and the timeout handler refer to each other.
void OnRequestTimeout(const EventHdr*, const void*);

// Both endings of the run, the server's answer and the timeout, come through here, so the trace is
// written out once, just before the event loop is told to quit.
void FinishRequestRun() {
    EventKillTimer(OnRequestTimeout, 0);
    GcApiShutdown();
    for (const std::string& line : s_requestRun->trace)
        TestTraceAdd("%s|", line.c_str());
    EventContextQuit();
}

void OnRequestTimeout(const EventHdr*, const void*) {
    s_requestRun->trace.push_back("timeout");
    FinishRequestRun();
}

// The item requests the game server received, one a line in order.
std::string RequestSummary() {
    // Events without a msg count as 0 and fall outside the range. print ends the last line with a
    // newline, which the splitting loop in OnRequestApp relies on.
    const char* script =
        "import json, sys\n"
        "out = []\n"
        "for line in open(sys.argv[1]):\n"
        "    e = json.loads(line)\n"
        "    if 99 <= e.get('msg', 0) <= 133:\n"
        "        out.append('%d %s' % (e['msg'], e['values']))\n"
        "print('\\n'.join(out))\n";
    std::string path = LinuxPathOf(s_requestRun->peer.folder + L"events");
    return LinuxRun({"python3"}, "/usr/bin/python3 -c " + LinuxQuote(script) + " " + LinuxQuote(path)).out;
}

void OnRequestApp(const EventHdr*, const void* data) {
    EventAppHead head;
    std::memcpy(&head, data, sizeof(head));
    if (head.sourceId)
        return;
    if (head.code == GC_EVENT_GAME_TRANSFER) {
        // The inventory must exist before the requests, since they turn bag slots into bag ids and
        // check stacks against it.
        BuildInventory();
        SendRequests();
        // The move request ends the script: the server answers it with a text.
        const AgentPoint point = {{1, 2}, 0, 0};
        CharMsgSendMoveToPoint(&point);
    } else if (head.code == GC_EVENT_SERVER_TEXT) {
        // The text answers the last message sent, so the test relies on the earlier requests being
        // in the peer's events file by now.
        std::string summary = RequestSummary();
        for (size_t start = 0, end; (end = summary.find('\n', start)) != std::string::npos; start = end + 1)
            s_requestRun->trace.push_back(summary.substr(start, end - start));
        FinishRequestRun();
    }
}

void OnRequestFrame(const EventHdr*, const void*) {
    GcFlushOutgoing(16);
}

void OnRequestStart(const EventHdr*, const void*) {
    GcSetAuthServer((L"127.0.0.1:" + std::to_wstring(TestClosedPort())).c_str());
    uint32_t gamePort = uint32_t(std::atoi(s_requestRun->peer.File(L"gameport", 5000).c_str()));
    EXPECT_TRUE(GcApiInitialize(gamePort));
    // The handlers are in place before the transfer starts, so its completion event finds
    // OnRequestApp listening.
    EventRegisterHandler(EVENT_APP, OnRequestApp, 0);
    EventRegisterHandler(EVENT_FRAME, OnRequestFrame, 0);
    EventSetTimer(REQUEST_PEER_SECONDS, OnRequestTimeout, 0);
    ExeSockAddr address = {};
    ExeAddrParse(&address, L"127.0.0.1", 1);
    GcGameTransfer(1, 2, &address, 3, 4, 5);
}

}  // namespace

TEST(ItemRequestPeerTest, TheItemRequestsReachTheGameServerAsTheirFields) {
    auto statement = [] {
        // Static storage keeps the run alive after the lambda's own frame, for as long as
        // s_requestRun points to it.
        static RequestPeerRun run;
        s_requestRun = &run;
        // Both tables are needed: the item requests use one, and the closing move request uses the
        // other.
        CharMsgRegister();
        ItemMsgRegister();
        run.peer = TestPeerStart({"python3", "python3-cryptography", "openssl"}, KV_SOURCE_ROOT, "loginpeer.py",
                                 "--game --game-script moves --seconds 60");
        uint32_t error = 0;
        ArchiveSetDefault(ArchiveOpen((TestScratchFolder() + L"Kv.dat").c_str(), FILE_OPEN_WRITE, &error, nullptr));
        TestRunProgram(OnRequestStart);
    };
    // The statement runs in a child process, which must exit with code 0 and print this trace.
    // Each entry is the message number and the values the server decoded, so a wrong field width
    // or order shows up here.
    EXPECT_EXIT(statement(), ::testing::ExitedWithCode(0),
                TestLiteralPattern(std::string("trace: ") +
                                   "99 [5]|100 [5, 6, 2]|101 [5, 3, 0, 1]|101 [5, 3, 104, 1]|103 [6]|"
                                   "104 [5, [6, 7]]|105 [8, 2]|106 [5, 6]|107 [5, 9]|110 [5]|112 [5, 104, 1]|"
                                   "113 [106]|114 [1, 3]|115 [5, 2, 104, 0]|117 [7, 5, 6]|118 []|119 []|120 []|"
                                   "121 [4]|122 [1, 2]|123 [7, 104, 1]|123 [8, 104, 3]|124 [5]|125 [3, 5]|126 [7, 5]|"
                                   "127 []|128 []|"
                                   "130 [2, 3]|131 [7]|132 [7, 12, [1, 2, 389], 4, 5, 6]|\n"));
}

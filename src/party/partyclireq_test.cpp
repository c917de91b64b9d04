// The party requests against the loopback game server, which reads them by its own definitions:
// what each sends, and which send nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "char/cli/chclimsg.h"
#include "engine/event/event_test.h"
#include "net/gamelib/gc.h"
#include "net/gamelib/gcrequest.h"
#include "party/partycli.h"
#include "party/partymsg.h"
#include "testkit/child.h"
#include "testkit/linux.h"
#include "testkit/peer.h"

namespace {

// Shorter than the 60 seconds the peer is started with, so a stuck run ends by this timer while
// the peer is still up.
const float PARTY_PEER_SECONDS = 40.0f;

struct PartyPeerRun {
    TestPeer peer;
    // What the run reports, one request a line, printed only at its end.
    std::vector<std::string> trace;
};

// The event handlers are plain functions without a parameter for the run, so they find it here; it
// must be set before the program starts.
PartyPeerRun* s_partyRun = nullptr;

// Hands a server message straight to its handler, without the wire: the table entry whose first
// field equals the message id is looked up and its dispatch called. The padding to 512 words lets
// a handler read fields that the caller left out; they are zero.
void ReceivePartyMessage(std::vector<uint32_t> words) {
    words.resize(512);
    const MsgTables* tables = PartyMsgGetTables();
    for (uint32_t i = 0; i < tables->recvCount; ++i) {
        if (tables->recvDefs[i].fields[0] == words[0])
            tables->recvDefs[i].dispatch(words.data(), nullptr);
    }
}

// The players are added between the begin and end messages, as the server would send them.
void BuildParty(uint32_t party, std::vector<uint32_t> players) {
    ReceivePartyMessage({465, party});
    for (uint32_t player : players)
        ReceivePartyMessage({458, party, player, 0});
    ReceivePartyMessage({466, party});
}

// The own party 2 of players 1 and 2, led by the local player; party 5 invited it, it invited 6.
void SendMembershipRequests() {
    BuildParty(2, {1, 2});
    ReceivePartyMessage({433, 2, 1});
    BuildParty(5, {50});
    ReceivePartyMessage({452, 5});
    BuildParty(6, {60});
    ReceivePartyMessage({451, 6});
    PartyCliInviteAccept(5);
    PartyCliInviteDecline(5);
    PartyCliInviteCancel(6);
    PartyCliInviteHenchman(40);
    PartyCliInvitePlayer(70);
    // 25 letters go in and the server reads 19, up to the s: the name is cut to its field.
    PartyCliInvitePlayerByName(L"abcdefghijklmnopqrstuvwxy");
    PartyCliLeave();
    PartyCliKickHenchman(41);
    PartyCliKickPlayer(2);
    PartyCliSetPlayerToggle(1);
    // No longer the leader: only the toggle goes.
    ReceivePartyMessage({457, 0});
    // Of these five calls only the toggle appears in the expected trace, as 173 [0].
    PartyCliInviteAccept(5);
    PartyCliInvitePlayer(71);
    PartyCliInvitePlayerByName(L"x");
    PartyCliKickPlayer(2);
    PartyCliSetPlayerToggle(0);
    // Alone in a party: leaving sends nothing.
    BuildParty(3, {1});
    // Party 3 becomes the own one with player 1 as its sole member, so 160 stays a single entry in
    // the trace.
    ReceivePartyMessage({433, 3, 1});
    PartyCliLeave();
}

// As the leader of party 3: the battle list, mission, abort, redirect and travel requests, each
// answered where the next needs its pending flag cleared; then the refusals, which send nothing.
void SendPartyRequests() {
    PartyCliBattleListOpen();
    ReceivePartyMessage({440});
    PartyCliBattleListClose();
    ReceivePartyMessage({439, 0});
    PartyCliRequestMissionList();
    PartyCliSetModeFlag(1);
    PartyCliAbort();
    PartyCliAbort();  // an abort is waiting
    ReceivePartyMessage({469, 0});
    // Puts battle 3 on the list, so that the join below names a battle the client knows.
    ReceivePartyMessage({434, 3, 1, 'B', 0});
    // The text arrives cut to 63 characters, ending in "can".
    PartyCliBattleJoin(3, L"a text of more than sixty-three characters, which the field cannot hold");
    // Answers the request so that the next one is not held back by it; the same message follows
    // the two mission requests.
    ReceivePartyMessage({481, 0});
    PartyCliEnterMission(1);
    ReceivePartyMessage({481, 0});
    PartyCliEnterMissionAt(300, 9, 0);
    PartyCliAcceptRedirect();  // no redirect offered, and a request is waiting
    ReceivePartyMessage({481, 0});
    // Offers the redirect, after which the same call that sent nothing before goes out as 165.
    ReceivePartyMessage({471});
    PartyCliAcceptRedirect();
    PartyCliSearchLeaderAction();
    const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    PartyCliTravelByKey(key, 1);
    PartyCliTravelToDistrict(300, 2, 7, 1, 0);
    PartyCliTravelOther(1);
    // The lead is gone again, so the calls from here on add nothing to the trace.
    ReceivePartyMessage({457, 0});
    PartyCliBattleListOpen();
    PartyCliSearchLeaderAction();
    PartyCliBattleJoin(3, L"");
    ReceivePartyMessage({472, 1, 0, 0});
    PartyCliEnterMission(1);
}

void OnPartyTimeout(const EventHdr*, const void*);

void FinishPartyRun() {
    // The timer goes first, so that it cannot finish the run a second time.
    EventKillTimer(OnPartyTimeout, 0);
    GcApiShutdown();
    for (const std::string& line : s_partyRun->trace)
        TestTraceAdd("%s|", line.c_str());
    EventContextQuit();
}

void OnPartyTimeout(const EventHdr*, const void*) {
    // The extra entry spoils the expected trace, so a run that hangs is reported as a failure.
    s_partyRun->trace.push_back("timeout");
    FinishPartyRun();
}

// The party requests the game server received, one a line in order.
std::string PartyRequestSummary() {
    // Keeps the ids 150 to 176 only, which leaves out the closing move request. The values are
    // printed as Python lists, hence the brackets and single quotes in the expected text.
    const char* script =
        "import json, sys\n"
        "out = []\n"
        "for line in open(sys.argv[1]):\n"
        "    e = json.loads(line)\n"
        "    if 150 <= e.get('msg', 0) <= 176:\n"
        "        out.append('%d %s' % (e['msg'], e['values']))\n"
        "print('\\n'.join(out))\n";
    std::string path = LinuxPathOf(s_partyRun->peer.folder + L"events");
    return LinuxRun({"python3"}, "/usr/bin/python3 -c " + LinuxQuote(script) + " " + LinuxQuote(path)).out;
}

void OnPartyApp(const EventHdr*, const void* data) {
    EventAppHead head;
    std::memcpy(&head, data, sizeof(head));
    if (head.sourceId)
        return;
    if (head.code == GC_EVENT_GAME_TRANSFER) {
        SendMembershipRequests();
        SendPartyRequests();
        // The move request ends the script: the server answers it with a text.
        const AgentPoint point = {{1, 2}, 0, 0};
        CharMsgSendMoveToPoint(&point);
    } else if (head.code == GC_EVENT_SERVER_TEXT) {
        // The requests travel in order on one connection, so the answer to the last one means the
        // server has read those before it.
        std::string summary = PartyRequestSummary();
        // Python's print ends the last line too, so cutting at line ends loses no request.
        for (size_t start = 0, end; (end = summary.find('\n', start)) != std::string::npos; start = end + 1)
            s_partyRun->trace.push_back(summary.substr(start, end - start));
        FinishPartyRun();
    }
}

void OnPartyFrame(const EventHdr*, const void*) {
    // The script does no flushing of its own; the frame events push its requests out.
    GcFlushOutgoing(16);
}

void OnPartyStart(const EventHdr*, const void*) {
    // A closed local port stands in for the login server, which this test does not need.
    GcSetAuthServer((L"127.0.0.1:" + std::to_wstring(TestClosedPort())).c_str());
    uint32_t gamePort = uint32_t(std::atoi(s_partyRun->peer.File(L"gameport", 5000).c_str()));
    EXPECT_TRUE(GcApiInitialize(gamePort));
    EventRegisterHandler(EVENT_APP, OnPartyApp, 0);
    EventRegisterHandler(EVENT_FRAME, OnPartyFrame, 0);
    // Set before the transfer starts, so a connection that never comes about also ends the run.
    EventSetTimer(PARTY_PEER_SECONDS, OnPartyTimeout, 0);
    ExeSockAddr address = {};
    ExeAddrParse(&address, L"127.0.0.1", 1);
    // The outcome comes back as the transfer event, which starts the script.
    GcGameTransfer(1, 2, &address, 3, 4, 5);
}

}  // namespace

TEST(PartyRequestPeerTest, ThePartyRequestsReachTheGameServerAsTheirFields) {
    auto statement = [] {
        // Static, because the handlers reach the run through a pointer after it is set up here.
        static PartyPeerRun run;
        s_partyRun = &run;
        CharMsgRegister();
        PartyMsgRegister();
        run.peer = TestPeerStart({"python3", "python3-cryptography", "openssl"}, KV_SOURCE_ROOT, "loginpeer.py",
                                 "--game --game-script moves --seconds 60");
        uint32_t error = 0;
        ArchiveSetDefault(ArchiveOpen((TestScratchFolder() + L"Kv.dat").c_str(), FILE_OPEN_WRITE, &error, nullptr));
        TestRunProgram(OnPartyStart);
    };
    // The statement runs in a child process, which keeps its registrations and connections away
    // from other tests. The pattern holds the requests in sending order, so a missing, additional
    // or reordered one fails.
    EXPECT_EXIT(statement(), ::testing::ExitedWithCode(0),
                TestLiteralPattern(std::string("trace: ") +
                                   "154 [5]|156 [5]|155 [6]|157 [40]|158 [70]|159 ['abcdefghijklmnopqrs']|160 []|"
                                   "166 [41]|167 [2]|173 [1]|173 [0]|"
                                   "150 []|151 []|152 []|153 [1]|161 []|"
                                   "162 [3, 'a text of more than sixty-three characters, which the field can']|"
                                   "163 [1]|164 [300, 9, 0]|165 []|169 []|"
                                   "174 ['0102030405060708090a0b0c0d0e0f10', 1]|175 [300, 2, 7, 1, 0]|176 [1]|\n"));
}

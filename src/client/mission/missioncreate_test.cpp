// The creation character's preparation: the request the mission client keeps and repeats, its
// refusal, and the ready word of the game server (tools/peers/loginpeer.py --game-script creation)
// reaching the interface.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "client/char/cli/chclimsg.h"
#include "client/mission/missioncli.h"
#include "client/mission/missioncliint.h"
#include "client/mission/missionmsg.h"
#include "engine/event/event.h"
#include "engine/event/event_test.h"
#include "engine/frame/frame.h"
#include "engine/gr/grdx9_test.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcrequest.h"
#include "testkit/child.h"
#include "testkit/linux.h"
#include "testkit/peer.h"

namespace {

const float PREPARE_SECONDS = 40.0f;

struct Preparation {
    TestPeer peer;
    HGrDevice device = nullptr;
    uint32_t refusals = 0;
    std::string trace;
};

Preparation* s_preparation = nullptr;

void PrepareOnTimeout(const EventHdr*, const void*);

void PrepareFinish() {
    EventKillTimer(PrepareOnTimeout, 0);
    MissionCliShutdown();
    GcApiShutdown();
    FrameShutdown();
    HandleClose(s_preparation->device);
    TestTraceAdd("%s", s_preparation->trace.c_str());
    EventContextQuit();
}

void PrepareOnTimeout(const EventHdr*, const void*) {
    s_preparation->trace += "timeout|";
    PrepareFinish();
}

// The request the mission client keeps for a repeat.
std::string KeptRequest() {
    const MissionRequest& request = IMissionCliGetContext()->request;
    return "kind " + std::to_string(request.kind) + " value " + std::to_string(request.value) +
           (MissionCliIsTravelPending() ? " pending" : "");
}

// What the game server read of the client's own messages.
std::string PreparePeerSummary() {
    const char* script =
        "import json, sys\n"
        "print(' '.join('%x' % e['msg'] for e in map(json.loads, open(sys.argv[1])) if e.get('msg') == 0x88))\n";
    std::string path = LinuxPathOf(s_preparation->peer.folder + L"events");
    LinuxResult result = LinuxRun({"python3"}, "/usr/bin/python3 -c " + LinuxQuote(script) + " " + LinuxQuote(path));
    return result.out.substr(0, result.out.find('\n'));
}

// The login server's answer to the preparation: the game server on the loopback address, map 300.
void PostPreparedAnswer() {
    GcTravelResult answer = {};
    ExeAddrParse(&answer.address, L"127.0.0.1", 1);
    answer.selector = 3;
    answer.mapId = 300;
    EventPost(EventContextGetActive(), 0, GC_EVENT_TRAVEL, &answer, sizeof(answer));
}

// The interface's part: the travel errors, the map connection and the ready word.
uint32_t PrepareWatchProc(const FrameMsgHdr* hdr, void* data, void* result) {
    Preparation& preparation = *s_preparation;
    switch (hdr->msgId) {
    case UI_MSG_MISSION_TRAVEL_ERROR: {
        const MissionTravelError& error = *static_cast<const MissionTravelError*>(data);
        if (error.error == 0) {
            preparation.trace += "connected|";
            break;
        }
        // The refusal carries the request as the login server would have read it.
        preparation.trace += "refused " + std::to_string(error.error) + " game type " + std::to_string(error.words[0]) +
                             " value " + std::to_string(error.words[4]) + "|";
        // The first refusal is asked again, the second answered by the stand-in login server.
        if (++preparation.refusals == 1) {
            MissionCliRetryRequest();
            preparation.trace += "again: " + KeptRequest() + "|";
        } else {
            PostPreparedAnswer();
        }
        break;
    }
    case UI_MSG_MAP_TRAVEL_START:
        preparation.trace += "map " + std::to_string(static_cast<const MissionTravelStart*>(data)->mapId) + "|";
        break;
    case UI_MSG_GAME_VIEW_CLOSE: preparation.trace += "ready|"; break;
    default: return FrameDefProc(hdr, data, result);
    }
    return 0;
}

void PrepareOnApp(const EventHdr*, const void* data) {
    EventAppHead head;
    std::memcpy(&head, data, sizeof(head));
    if (!head.sourceId && head.code == GC_EVENT_GAME_CLOSED) {
        s_preparation->trace += "peer " + PreparePeerSummary() + "|";
        PrepareFinish();
    }
}

void PrepareOnFrame(const EventHdr*, const void*) {
    GcFlushOutgoing(16);
}

void PrepareOnStart(const EventHdr*, const void*) {
    Preparation& preparation = *s_preparation;
    preparation.device = GrTestDevice();
    FrameInit(preparation.device);
    uint32_t watch = FrameCreate(0, 0, 0, PrepareWatchProc, nullptr, nullptr);
    for (uint32_t msgId : {UI_MSG_MISSION_TRAVEL_ERROR, UI_MSG_MAP_TRAVEL_START, UI_MSG_GAME_VIEW_CLOSE})
        FrameSubscribe(watch, msgId);
    // No login server listens: the requests are refused.
    GcSetAuthServer((L"127.0.0.1:" + std::to_wstring(TestClosedPort())).c_str());
    uint32_t gamePort = uint32_t(std::atoi(preparation.peer.File(L"gameport", 5000).c_str()));
    EXPECT_TRUE(GcApiInitialize(gamePort));
    MissionCliStartup();
    EventRegisterHandler(EVENT_APP, PrepareOnApp, 0);
    EventRegisterHandler(EVENT_FRAME, PrepareOnFrame, 0);
    EventSetTimer(PREPARE_SECONDS, PrepareOnTimeout, 0);
    MissionCliPrepareCreationCharacter(1);
    preparation.trace += "asked: " + KeptRequest() + "|";
}

[[noreturn]] void RunPreparation() {
    static Preparation preparation;
    s_preparation = &preparation;
    CharMsgRegister();
    MissionMsgRegister();
    preparation.peer = TestPeerStart({"python3", "python3-cryptography", "openssl"}, KV_SOURCE_ROOT, "loginpeer.py",
                                     "--game --game-script creation --seconds 60");
    uint32_t error = 0;
    ArchiveSetDefault(ArchiveOpen((TestScratchFolder() + L"Kv.dat").c_str(), FILE_OPEN_WRITE, &error, nullptr));
    TestRunProgram(PrepareOnStart);
}

}  // namespace

// Refused twice by an unreachable login server (58), asked again after the first refusal with the
// PvP flag kept; answered, the client connects, and the game server's ready word reaches the
// interface and is answered.
TEST(MissionCreationTest, APreparationIsKeptRepeatedAndItsReadyWordReachesTheInterface) {
    EXPECT_EXIT(RunPreparation(), ::testing::ExitedWithCode(0),
                TestLiteralPattern("trace: asked: kind 4 value 1 pending|refused 58 game type 11 value 1|"
                                   "again: kind 4 value 1 pending|refused 58 game type 11 value 1|map 300|"
                                   "connected|ready|peer 88|\n"));
}

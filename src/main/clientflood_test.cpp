// A busy map from the loopback game server (tools/peers/floodscene.py): ten minutes of the agent
// clock in which 1,000 characters appear, walk, change speed and go, some of them twice, with
// messages for those already gone, and the rest of a busy map's traffic beside them: 200 chat
// lines a second, item, party search and guild member updates at 100 a second each, notices and
// hints at 50 a second each; paced by the client's frames. The client takes it through its message
// handlers into its agent world and character views on the agent-view tests' map, its chat log,
// its item, party and guild tables, and the in-game view's routing into the notices' and hints'
// queues; every frame the test steps the frame time by the server's slice and updates and renders
// the views on the null back end. It must end without an assertion, crash or hang, with every line,
// notice and hint arrived, no agent, view, search entry or guild member left, no queue past its
// bound and the process's private bytes within a tenth of what they were before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "client/agent/agentint.h"
#include "client/agentview/avmanager.h"
#include "client/guild/guildcliint.h"
#include "engine/event/event_test.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcrequest.h"
#include "main/clientfloodworld_test.h"
#include "testkit/child.h"
#include "testkit/heapuse.h"
#include "testkit/linux.h"
#include "testkit/peer.h"
#include "ui/uiframequeue.h"

// Named: the test files of this program are compiled together.
namespace clientflood {

// Far more than the flood takes on a loaded machine: a hang ends the program with "timeout".
const float FLOOD_SECONDS = 900.0f;
// The frames the test runs once the flood's end is announced, for removals still on their way.
const uint32_t SETTLING_FRAMES = 8;
// The least peak of views that shows the flood's characters were given views.
const uint32_t LEAST_PEAK_VIEWS = 200;

struct Flood {
    TestPeer peer;
    FloodWorld world;
    size_t privateBefore = 0;
    size_t heapBefore = 0;
    uint32_t peakAgents = 0;
    uint32_t peakViews = 0;
    uint32_t peakQueued = 0;  // frames in one queue, the one shown and those waiting behind it
    uint32_t frames = 0;
    uint32_t serverTime = 0;  // the synchronized world's clock at the frame before
    uint32_t settling = 0;    // frames left once the end is announced; 0 before
};

Flood* s_flood = nullptr;

void OnTimeout(const EventHdr*, const void*);

// The count `name` of the server's record of what it sent; -1 when it is not there.
int64_t SentCount(const std::string& events, const char* name) {
    const std::string key = std::string("\"") + name + "\": ";
    const size_t scene = events.find("\"scene\": \"flood\"");
    const size_t at = scene == std::string::npos ? scene : events.find(key, scene);
    return at == std::string::npos ? -1 : std::atoll(events.c_str() + at + key.size());
}

// Whether everything the server sent of the traffic reached the interface, once.
bool AllTrafficArrived(const Flood& flood) {
    const std::string events = flood.peer.File(L"events", 5000);
    bool all = true;
    for (size_t i = 0; i < FLOOD_TRAFFIC_KINDS; ++i) {
        const int64_t sent = SentCount(events, FLOOD_TRAFFIC[i].name);
        const uint32_t arrived = flood.world.arrived[i];
        std::fprintf(stderr, "flood: %s sent %lld, arrived %u\n", FLOOD_TRAFFIC[i].name, static_cast<long long>(sent),
                     arrived);
        all = all && sent > 0 && sent == arrived;
    }
    return all;
}

void Finish(const std::string& outcome) {
    Flood& flood = *s_flood;
    EventKillTimer(OnTimeout, 0);
    GcApiShutdown();
    // The peer would play on for the rest of its seconds after a flood that failed.
    TestPeerEnd(&flood.peer);
    TestTraceAdd("%s|", outcome.c_str());
    if (outcome == "done") {
        const uint32_t agents = AgentGetLiveCount();
        const uint32_t views = ManagerGetViewCount();
        FloodWorldClearQueues(flood.world);
        const size_t privateAfter = TestPrivateBytes();
        std::fprintf(stderr,
                     "flood: %u frames, peak %u agents and %u views; after it %u agents and %u views; private bytes "
                     "%zu before, %zu after; heap bytes in use %zu before, %zu after; handle chunks %u\n",
                     flood.frames, flood.peakAgents, flood.peakViews, agents, views, flood.privateBefore, privateAfter,
                     flood.heapBefore, TestHeapBytesInUse(), HandleTestChunkCount());
        TestTraceAdd("agents %u views %u|", agents, views);
        TestTraceAdd("peak views %s|", flood.peakViews >= LEAST_PEAK_VIEWS ? "enough" : "too few");
        TestTraceAdd("traffic %s|", AllTrafficArrived(flood) ? "all arrived" : "lost or doubled");
        TestTraceAdd("search entries %u guild members %u|", FloodWorldSearchEntries(),
                     IGuildCliGetContext()->memberCount);
        // The one shown and those waiting behind it.
        TestTraceAdd("queues %s|", flood.peakQueued <= UI_FRAME_QUEUE_WAITING_MAX + 1 ? "bounded" : "unbounded");
        std::fprintf(stderr, "flood: at most %u frames in a queue\n", flood.peakQueued);
        const double grown = double(privateAfter) / double(flood.privateBefore);
        TestTraceAdd("private bytes %s|", grown >= 0.9 && grown <= 1.1 ? "within a tenth" : "changed");
    }
    FloodWorldStop(&flood.world);
    EventContextQuit();
}

void OnTimeout(const EventHdr*, const void*) {
    Finish("timeout");
}

// The server's first text ends its warm-up wave: "before" is the size a busy map has given the
// process (a heap keeps the pages of its busiest moment). Its second text ends the flood.
void OnApp(const EventHdr*, const void* data) {
    EventAppHead head;
    std::memcpy(&head, data, sizeof(head));
    if (head.sourceId || head.code != GC_EVENT_SERVER_TEXT)
        return;
    Flood& flood = *s_flood;
    if (!flood.privateBefore) {
        FloodWorldClearQueues(flood.world);
        std::fill(std::begin(flood.world.arrived), std::end(flood.world.arrived), 0);
        flood.privateBefore = TestPrivateBytes();
        flood.heapBefore = TestHeapBytesInUse();
    } else if (!flood.settling) {
        flood.settling = SETTLING_FRAMES;
    }
}

// A frame of the client: what it sends, the views' update (which steps the agents) and the
// in-game view's render hook and composition, by as much time as the server's clock has gone on since the frame before:
// the server's slices are the frames' time, however fast the machine runs them.
void OnFrame(const EventHdr*, const void*) {
    Flood& flood = *s_flood;
    GcFlushOutgoing(16);
    const uint32_t serverTime = IAgentWorldTime(WORLD_SYNC);
    const float elapsed = float(serverTime - flood.serverTime) / 1000;
    flood.serverTime = serverTime;
    FloodWorldFrame(&flood.world, elapsed);
    ++flood.frames;
    flood.peakAgents = std::max(flood.peakAgents, AgentGetLiveCount());
    flood.peakViews = std::max(flood.peakViews, ManagerGetViewCount());
    flood.peakQueued = std::max(flood.peakQueued, FloodWorldMostQueued(flood.world));
    if (flood.settling && !--flood.settling)
        Finish("done");
}

void OnStart(const EventHdr*, const void*) {
    Flood& flood = *s_flood;
    FloodWorldStart(&flood.world);
    GcSetAuthServer((L"127.0.0.1:" + std::to_wstring(TestClosedPort())).c_str());
    const uint32_t gamePort = uint32_t(std::atoi(flood.peer.File(L"gameport", 5000).c_str()));
    EXPECT_TRUE(GcApiInitialize(gamePort));
    EventRegisterHandler(EVENT_APP, OnApp, 0);
    EventRegisterHandler(EVENT_FRAME, OnFrame, 0);
    EventSetTimer(FLOOD_SECONDS, OnTimeout, 0);
    ExeSockAddr address = {};
    ExeAddrParse(&address, L"127.0.0.1", 1);
    GcGameTransfer(1, 2, &address, 3, 4, 5);
}

}  // namespace clientflood

TEST(GameMsgFloodTest, ABusyMapsAgentsComeAndGoLeavingNoAgentNoViewAndTheMemoryTheyHad) {
    auto statement = [] {
        using namespace clientflood;
        static Flood flood;
        s_flood = &flood;
        flood.peer = TestPeerStart({"python3", "python3-cryptography", "openssl"}, KV_SOURCE_ROOT, "loginpeer.py",
                                   "--game --game-script flood --seconds 900");
        // The client runs without the login-client library: an archive without it.
        uint32_t error = 0;
        ArchiveSetDefault(ArchiveOpen((TestScratchFolder() + L"Kv.dat").c_str(), FILE_OPEN_WRITE, &error, nullptr));
        TestRunProgram(OnStart);
    };
    EXPECT_EXIT(statement(), ::testing::ExitedWithCode(0),
                TestLiteralPattern(std::string("trace: ") +
                                   "done|agents 0 views 0|peak views enough|traffic all arrived|search entries 0 guild "
                                   "members 0|queues bounded|private bytes within a tenth|\n"));
}

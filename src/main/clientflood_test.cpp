// A busy map from the loopback game server (tools/peers/floodscene.py): ten minutes of the agent
// clock in which 1,000 characters appear, walk, change speed and go, some of them twice, with
// messages for those already gone, paced by the client's frames. The client takes it through its
// message handlers into its agent world and character views on the agent-view tests' map; every
// frame the test steps the frame time by the server's slice and updates and renders the views
// on the null back end. It must end without an assertion, crash or hang, with no agent and no
// view left and the process's private bytes within a tenth of what they were before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "client/agent/agentint.h"
#include "client/agentview/avview_test.h"
#include "engine/event/event_test.h"
#include "engine/frame/frameint.h"
#include "engine/gr/grdevice.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcrequest.h"
#include "testkit/heapuse.h"
#include "testkit/linux.h"
#include "testkit/peer.h"
#include "ui/game/gmviewint.h"

// Named: the test files of this program are compiled together.
namespace clientflood {

// Far more than the flood takes on a loaded machine: a hang ends the program with "timeout".
const float FLOOD_SECONDS = 900.0f;
// The frames the test runs once the flood's end is announced, for removals still on their way.
const uint32_t SETTLING_FRAMES = 8;
// The in-game view's camera: above the map's square, looking at its middle.
const Vec3 EYE = {-600.0f, 150.0f, -700.0f};
const Vec3 TARGET = {150.0f, 150.0f, 0.0f};
const float FOV = 1.0f;
const float VIEW_WIDTH = 1024.0f, VIEW_HEIGHT = 768.0f;
// The least peak of views that shows the flood's characters were given views.
const uint32_t LEAST_PEAK_VIEWS = 200;

// The agent-view tests' map (a square with a hole, 3072 across) as the flood's world.
struct FloodMap : AvTest {
    using AvTest::PrepareMap;
    void TestBody() override {}
};

struct Flood {
    TestPeer peer;
    HGrDevice device = nullptr;
    uint32_t view = 0;  // the frame the in-game view renders for
    size_t privateBefore = 0;
    size_t heapBefore = 0;
    uint32_t peakAgents = 0;
    uint32_t peakViews = 0;
    uint32_t frames = 0;
    uint32_t serverTime = 0;  // the synchronized world's clock at the frame before
    uint32_t settling = 0;    // frames left once the end is announced; 0 before
};

Flood* s_flood = nullptr;

void OnTimeout(const EventHdr*, const void*);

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
        const size_t privateAfter = TestPrivateBytes();
        std::fprintf(stderr,
                     "flood: %u frames, peak %u agents and %u views; after it %u agents and %u views; private bytes "
                     "%zu before, %zu after; heap bytes in use %zu before, %zu after; handle chunks %u\n",
                     flood.frames, flood.peakAgents, flood.peakViews, agents, views, flood.privateBefore, privateAfter,
                     flood.heapBefore, TestHeapBytesInUse(), HandleTestChunkCount());
        TestTraceAdd("agents %u views %u|", agents, views);
        TestTraceAdd("peak views %s|", flood.peakViews >= LEAST_PEAK_VIEWS ? "enough" : "too few");
        const double grown = double(privateAfter) / double(flood.privateBefore);
        TestTraceAdd("private bytes %s|", grown >= 0.9 && grown <= 1.1 ? "within a tenth" : "changed");
    }
    GmViewRenderForget();
    FrameDestroy(flood.view);
    IFrameRootDestroy();
    AvShutdown();
    MapDestroy();
    HandleClose(flood.device);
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
    AvUpdate(elapsed);
    GmViewState* state = IGmViewGet();
    GmViewApplyCamera(flood.view, state->eye, state->target, FOV);
    GmViewRender(flood.view, elapsed);
    GmViewComposeWorld();
    GrDeviceEndFrame(flood.device);
    ++flood.frames;
    flood.peakAgents = std::max(flood.peakAgents, AgentGetLiveCount());
    flood.peakViews = std::max(flood.peakViews, ManagerGetViewCount());
    if (flood.settling && !--flood.settling)
        Finish("done");
}

int32_t AcceptEveryCommand(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_OK;
}

void OnStart(const EventHdr*, const void*) {
    Flood& flood = *s_flood;
    GrDeviceTestSetDdi(GR_INTERFACE_NULL, AcceptEveryCommand);
    flood.device = GrDeviceCreate(GR_INTERFACE_NULL, 0, nullptr);
    MapCreate(L"(null)", nullptr, 0);
    FloodMap::PrepareMap();
    const float bounds[4] = {0, 0, 3072, 3072};
    AgentSetWorldBounds(bounds);
    PrefTestInitializeOnce();
    AvStartup();
    IFrameUiScaleUpdate(uint32_t(VIEW_WIDTH), uint32_t(VIEW_HEIGHT));
    IFrameRootCreate();
    flood.view = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
    FrameSetRect(flood.view, Vec2{0, 0}, Vec2{VIEW_WIDTH, VIEW_HEIGHT});
    IFrameLayoutPass();
    GmViewState* state = IGmViewGet();
    state->eye = EYE;
    state->target = TARGET;
    state->fov = FOV;
    AvSetCamera(EYE, TARGET);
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
                                   "done|agents 0 views 0|peak views enough|private bytes within a tenth|\n"));
}

#include "main/clientfloodworld_test.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "client/agentview/avview_test.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/chat/chatcli.h"
#include "client/comm/commcli.h"
#include "client/mission/missioncliui.h"
#include "client/party/partycliint.h"
#include "engine/frame/frameint.h"
#include "ui/game/gmroute.h"
#include "ui/game/gmviewint.h"
#include "ui/uiframequeue.h"
#include "ui/uiroot.h"

const FloodTraffic FLOOD_TRAFFIC[FLOOD_TRAFFIC_KINDS] = {
    {"chatLines", UI_MSG_CHAT_PRINT}, {"notices", UI_MSG_MISSION_TEXT_FLUSH}, {"hints", UI_MSG_HINT}};

// Named: the test files of the program are compiled together.
namespace clientfloodworld {

// The in-game view's camera: above the map's square, looking at its middle.
const Vec3 EYE = {-600.0f, 150.0f, -700.0f};
const Vec3 TARGET = {150.0f, 150.0f, 0.0f};
const float FOV = 1.0f;
const float VIEW_WIDTH = 1024.0f, VIEW_HEIGHT = 768.0f;
// The in-game view's queues of hints and of notices, by their child codes, with priorities of
// their own; the view routes hints and notices into them by those codes.
const uint32_t HINT_QUEUE_CODE = 95;
const uint32_t HINT_PRIORITY = 2, NOTICE_PRIORITY = 0;
const uint32_t QUEUE_CODES[] = {HINT_QUEUE_CODE, GM_VIEW_CHILD_NOTICES};
// The chat messages the UI root writes to the chat log.
const uint32_t CHAT_MESSAGES[] = {UI_MSG_CHAT_PRINT, UI_MSG_CHAT_SERVER_MESSAGE, UI_MSG_CHAT_SERVER_TEXT,
                                  UI_MSG_CHAT_PLAYER_TEXT};

// The agent-view tests' map (a square with a hole, 3072 across) as the world.
struct FloodMap : AvTest {
    using AvTest::PrepareMap;
    void TestBody() override {}
};

FloodWorld* s_world = nullptr;

uint32_t FramesUnder(uint32_t frame) {
    uint32_t count = 0;
    for (uint32_t child = FrameGetRelative(frame, FRAME_REL_FIRST_CHILD, 0); child;
         child = FrameGetRelative(frame, FRAME_REL_NEXT_SIBLING, child))
        ++count;
    return count;
}

// The in-game view as far as the traffic reaches it: the chat lines go to the chat log as the UI
// root writes them, hints and notices the view's routing takes into its queues; each is counted.
uint32_t FloodViewProc(const FrameMsgHdr* hdr, void* data, void* result) {
    for (size_t i = 0; i < FLOOD_TRAFFIC_KINDS; ++i)
        s_world->arrived[i] += hdr->msgId == FLOOD_TRAFFIC[i].msgId;
    if (std::find(std::begin(CHAT_MESSAGES), std::end(CHAT_MESSAGES), hdr->msgId) != std::end(CHAT_MESSAGES))
        return UiRootOnChatMessage(hdr->frameId, hdr->msgId, data);
    if (hdr->msgId == UI_MSG_HINT || hdr->msgId == UI_MSG_MISSION_TEXT_FLUSH)
        return GmViewRouteUiMessage(hdr->frameId, hdr->msgId, data, uintptr_t(result));
    return FrameDefProc(hdr, data, result);
}

int32_t AcceptEveryCommand(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_OK;
}

}  // namespace clientfloodworld

using namespace clientfloodworld;

void FloodWorldStart(FloodWorld* world) {
    s_world = world;
    GrDeviceTestSetDdi(GR_INTERFACE_NULL, AcceptEveryCommand);
    world->device = GrDeviceCreate(GR_INTERFACE_NULL, 0, nullptr);
    MapCreate(L"(null)", nullptr, 0);
    FloodMap::PrepareMap();
    const float bounds[4] = {0, 0, 3072, 3072};
    AgentSetWorldBounds(bounds);
    PrefTestInitializeOnce();
    AvStartup();
    IFrameUiScaleUpdate(uint32_t(VIEW_WIDTH), uint32_t(VIEW_HEIGHT));
    IFrameRootCreate();
    world->view = FrameCreate(0, 0, 0, FloodViewProc, nullptr, nullptr);
    FrameSetRect(world->view, Vec2{0, 0}, Vec2{VIEW_WIDTH, VIEW_HEIGHT});
    FrameCreate(world->view, 0, HINT_QUEUE_CODE, UiFrameQueueProc, const_cast<uint32_t*>(&HINT_PRIORITY), L"Hint");
    FrameCreate(world->view, 0, GM_VIEW_CHILD_NOTICES, UiFrameQueueProc, const_cast<uint32_t*>(&NOTICE_PRIORITY),
                L"NotifyText");
    for (uint32_t message : CHAT_MESSAGES)
        FrameSubscribe(world->view, message);
    FrameSubscribe(world->view, UI_MSG_HINT);
    FrameSubscribe(world->view, UI_MSG_MISSION_TEXT_FLUSH);
    ChatCliStartup();
    IFrameLayoutPass();
    GmViewState* state = IGmViewGet();
    state->eye = EYE;
    state->target = TARGET;
    state->fov = FOV;
    AvSetCamera(EYE, TARGET);
}

void FloodWorldStop(FloodWorld* world) {
    GmViewRenderForget();
    FrameDestroy(world->view);
    ChatCliShutdown();
    IFrameRootDestroy();
    AvShutdown();
    MapDestroy();
    HandleClose(world->device);
    s_world = nullptr;
}

void FloodWorldFrame(FloodWorld* world, float elapsed) {
    // As the in-game view does first: among them the text system's temporary strings taken back,
    // which every chat line, notice and hint takes.
    UiRunFrameServices(elapsed);
    // The frame toolkit's time step, which among others gives the ids of the frames destroyed
    // since (every notice and hint that left its queue) back for reuse.
    IFrameTimeStep(uint32_t(std::lround(elapsed * 1000)));
    AvUpdate(elapsed);
    GmViewState* state = IGmViewGet();
    GmViewApplyCamera(world->view, state->eye, state->target, FOV);
    GmViewRender(world->view, elapsed);
    GmViewComposeWorld();
    GrDeviceEndFrame(world->device);
}

uint32_t FloodWorldMostQueued(const FloodWorld& world) {
    uint32_t most = 0;
    for (uint32_t code : QUEUE_CODES)
        most = std::max(most, FramesUnder(FrameGetChild(world.view, code)));
    return most;
}

void FloodWorldClearQueues(const FloodWorld& world) {
    for (uint32_t code : QUEUE_CODES)
        FrameSendMessage(FrameGetChild(world.view, code), UI_FRAME_QUEUE_MSG_CLEAR, nullptr, nullptr);
}

uint32_t FloodWorldSearchEntries() {
    const TArray<PartyCliSearchEntry*>& entries = IPartyCliGetContext()->searchEntries;
    uint32_t count = 0;
    for (uint32_t i = 0; i < entries.Count(); ++i)
        count += entries[i] != nullptr;
    return count;
}

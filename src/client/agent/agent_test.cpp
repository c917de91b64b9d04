// The agent context and worlds: bounds, the predicted world's rate control, creation, removal,
// notifications and the queries of absent agents.
#include "client/agent/agent_test.h"

namespace {

using AgentWorldTest = AgentTest;

uint32_t AsyncClock() {
    return IAgentWorldTime(WORLD_ASYNC);
}

TEST_F(AgentWorldTest, WorldBoundsAreWidenedAndCutIntoCells) {
    const float bounds[4] = {0, 0, 4096, 4096};
    AgentSetWorldBounds(bounds);
    const AgentContext* context = IAgentContextGet();
    EXPECT_EQ(context->worldDims[0], -1024.0f);
    EXPECT_EQ(context->worldDims[1], -1024.0f);
    EXPECT_EQ(context->worldDims[2], 5120.0f);
    EXPECT_EQ(context->worldDims[3], 5120.0f);
    for (const AgentWorld& world : context->world) {
        const AgentCellRect& dims = world.cellMap.m_dims;
        EXPECT_EQ(dims.x0, -1);
        EXPECT_EQ(dims.y0, -1);
        EXPECT_EQ(dims.x1, 3);
        EXPECT_EQ(dims.y1, 3);
        EXPECT_EQ(world.cellMap.cells[0].Count(), 16u);
        EXPECT_EQ(world.cellMap.cells[1].Count(), 16u);
    }
}

TEST_F(AgentWorldTest, PredictedWorldRunsFasterWhileItTrails) {
    Time(300);  // the server's clock is now 300 ms ahead
    AgentAdvance(16);
    EXPECT_EQ(AsyncClock(), 16u);  // 16 x 33 / 32 = 16, remainder 16
    AgentAdvance(16);
    EXPECT_EQ(AsyncClock(), 33u);  // 17 more
}

TEST_F(AgentWorldTest, PredictedWorldSlowsWithoutTimeMessagesAndStops) {
    Time(0);
    AgentAdvance(2250);  // rate 16 of 32 at 2250 ms since the last time message
    EXPECT_EQ(AsyncClock(), 1125u);
    AgentAdvance(1000);  // 3250 ms: standing still
    EXPECT_EQ(AsyncClock(), 1125u);
    Time(0);
    AgentAdvance(32);
    EXPECT_EQ(AsyncClock(), 1125u + 31u);  // it leads now by more than 50 ms: 31 of 32
}

TEST_F(AgentWorldTest, CreateNotifiesTheOwnerAndPlacesBothCopies) {
    Create({});
    ASSERT_EQ(s_notes.size(), 1u);
    EXPECT_EQ(s_notes[0].code, uint32_t(NOTIFY_CREATE));
    EXPECT_EQ(s_notes[0].targetAgent, 1u);
    EXPECT_EQ(s_notes[0].targetDef, KV_AGENTDEF_CHAR);
    EXPECT_EQ(s_notes[0].targetData, OwnerData(1));
    EXPECT_EQ(AgentValidate(1), 1);
    AgentPoint point;
    AgentGetPoint(&point, 1);
    EXPECT_EQ(point.position.x, 1000.0f);
    EXPECT_EQ(point.position.y, 1000.0f);
    ASSERT_TRUE(Sync(1));
    EXPECT_TRUE(Sync(1)->IsInWorld());
    EXPECT_TRUE(Async(1)->IsInWorld());
}

TEST_F(AgentWorldTest, AbsentAgentsAreReportedWithoutAsserting) {
    Create({});
    uint32_t def = 7;
    void* data = &def;
    EXPECT_EQ(AgentGetDef(2, &def, &data), 0);
    EXPECT_EQ(def, 0u);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(AgentGetDef(1, &def, &data), 1);
    EXPECT_EQ(def, KV_AGENTDEF_CHAR);
    EXPECT_EQ(data, OwnerData(1));
    EXPECT_EQ(AgentValidate(0), 0);
    EXPECT_EQ(AgentValidate(2), 0);
    EXPECT_EQ(AgentValidate(70000), 0);
}

TEST_F(AgentWorldTest, ClearWithoutProcessingKeepsAgentsUntilTheNextDelivery) {
    Create({});
    AgentClear(0);
    EXPECT_EQ(AgentValidate(1), 0);
    ASSERT_TRUE(Sync(1));
    EXPECT_TRUE(Sync(1)->IsDestroying());
    EXPECT_EQ(NoteCount(NOTIFY_DESTROY, 1), 0u);
    AgentAdvance(0);
    EXPECT_EQ(NoteCount(NOTIFY_DESTROY, 1), 1u);
    EXPECT_FALSE(Sync(1));
    EXPECT_FALSE(Async(1));
}

TEST_F(AgentWorldTest, NotificationsAboutAnAgentBeingRemovedAreDropped) {
    Create({});
    AgentClear(0);
    IAgentNotifyPost(NOTIFY_MOVE_DONE, Async(1), nullptr, 5);
    AgentAdvance(0);
    EXPECT_EQ(NoteCount(NOTIFY_MOVE_DONE, 1), 0u);
    EXPECT_EQ(NoteCount(NOTIFY_DESTROY, 1), 1u);
}

TEST_F(AgentWorldTest, ClearWithProcessingDeletesBeforeItReturns) {
    Create({});
    AgentClear(1);
    EXPECT_EQ(NoteCount(NOTIFY_DESTROY, 1), 1u);
    EXPECT_FALSE(Sync(1));
    EXPECT_FALSE(Async(1));
}

TEST_F(AgentWorldTest, RemoveMessageDeliversTheRemovalAndDeletesBothCopies) {
    Create({});
    Send({33, 1});
    EXPECT_EQ(NoteCount(NOTIFY_DESTROY, 1), 1u);
    EXPECT_FALSE(Sync(1));
    EXPECT_FALSE(Async(1));
    uint32_t def;
    void* data;
    EXPECT_EQ(AgentGetDef(1, &def, &data), 0);
}

// A notice for agent 0 clears the worlds without delivering; a create for a cleared id delivers
// the pending removal first instead of meeting the old agent in its slot.
TEST_F(AgentWorldTest, CreateAfterAClearingNoticeDeliversTheRemovalFirst) {
    Create({});
    Send({34, 0, 0});
    EXPECT_EQ(NoteCount(NOTIFY_DESTROY, 1), 0u);
    CreateArgs again;
    again.x = 3000;
    Create(again);
    EXPECT_EQ(NoteCount(NOTIFY_DESTROY, 1), 1u);
    EXPECT_EQ(NoteCount(NOTIFY_CREATE, 1), 2u);
    ASSERT_EQ(AgentValidate(1), 1);
    Vec2 position;
    AgentGetPosition(&position, 1);
    EXPECT_EQ(position.x, 3000.0f);
}

TEST_F(AgentWorldTest, NoticeReachesTheOwnerWithTheAgentAsBothParties) {
    Create({});
    Send({34, 1, 99});
    Send({34, 5, 98});  // absent: nothing
    ASSERT_EQ(s_notes.size(), 2u);
    EXPECT_EQ(s_notes[1].code, uint32_t(NOTIFY_SERVER));
    EXPECT_EQ(s_notes[1].targetAgent, 1u);
    EXPECT_EQ(s_notes[1].otherAgent, 1u);
    EXPECT_EQ(s_notes[1].otherData, OwnerData(1));
    EXPECT_EQ(s_notes[1].value, 99u);
}

// Owners may act from their callbacks: what they post in a first pass comes in the second pass of
// the same delivery, what they post in a second pass waits for the next delivery.
TEST_F(AgentWorldTest, NotificationsPostedByACallbackComeInTheNextPass) {
    Create({});
    static std::vector<uint32_t> s_codes;
    s_codes.clear();
    IAgentNotifyRegister(1, [](const AgentNotify* notify) {
        s_codes.push_back(notify->code);
        if (notify->code == NOTIFY_SERVER)
            IAgentNotifyPost(NOTIFY_TEAM, IAgentFind(WORLD_ASYNC, 1), nullptr, 5);
        if (notify->code == NOTIFY_TEAM)
            IAgentNotifyPost(NOTIFY_MOVE_STOPPED, IAgentFind(WORLD_ASYNC, 1), nullptr, 6);
    }, OwnerData(1));
    IAgentNotifyPost(NOTIFY_SERVER, Sync(1), nullptr, 0);
    IAgentNotifyFlush();
    EXPECT_EQ(s_codes, (std::vector<uint32_t>{NOTIFY_SERVER, NOTIFY_TEAM}));
    IAgentNotifyFlush();
    EXPECT_EQ(s_codes, (std::vector<uint32_t>{NOTIFY_SERVER, NOTIFY_TEAM, NOTIFY_MOVE_STOPPED}));
}

TEST_F(AgentWorldTest, PositionCheckIsTheExclusiveOrOfTheStoredBits) {
    // Python's struct gives the bit patterns: 1.0 XOR 2.0 is the pattern of +infinity.
    LinuxResult reference = LinuxRun({"python3"}, "python3 -c \"import struct; b=lambda f: struct.unpack('<I', "
                                                  "struct.pack('<f', f))[0]; print(b(1.0) ^ b(2.0))\"");
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    uint32_t expected = uint32_t(std::stoul(reference.out));
    EXPECT_EQ(expected, 0x7F800000u);
    CreateArgs args;
    args.x = 1.0f;
    args.y = 2.0f;
    Create(args);
    Send({35, 1, expected});
    EXPECT_TRUE(s_logged.empty());
    Send({35, 1, expected ^ 1});
    EXPECT_EQ(s_logged, (std::vector<std::wstring>{L"Agent 1 position out of sync with server"}));
    AgentSuppressSyncLog();
    Send({35, 1, 0});
    EXPECT_EQ(s_logged.size(), 1u);
}

}  // namespace

// Items lying on the ground: the agents of their definition and what the item client asks of their
// views as the server creates, assigns, changes, queues and removes them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/prop.h"
#include "client/agent/agent.h"
#include "client/agent/agentmsg.h"
#include "client/item/itemcliint.h"
#include "client/item/itemmsg.h"
#include "engine/frame/frameint.h"
#include "testkit/logcapture.h"

namespace {

using ViewCalls = std::vector<std::string>;

// Hands item and agent messages straight to their receive entries and checks what the item client
// then asks of the agent views. A recording sink turns each request into a line of text in this
// shared list. Calls takes the lines out, so each comparison covers only what happened since the
// previous one, in order.
ViewCalls s_viewCalls;

void Note(const char* what, uint32_t a, uint32_t b) {
    s_viewCalls.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b));
}

// Requests that carry only an agent are noted with 0 as their second number, so "remove 20 0"
// names agent 20 alone.
const ItemCliAgentViewSink s_recordingViews = {
    [](AgentId agent, uint32_t item) { Note("create", agent, item); },
    [](AgentId agent, AgentId assignee) { Note("assignee", agent, assignee); },
    [](AgentId agent) { Note("remove", agent, 0); },
    [](AgentId agent) { Note("refresh", agent, 0); },
    [](AgentId agent, AgentId other) { Note("queue", agent, other); },
    [](AgentId agent, AgentId holder) { Note("pair", agent, holder); },
};

uint32_t GroundFloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

class ItemGroundTest : public ::testing::Test {
protected:
    // The property context comes first, since the item client keeps its record there. The list
    // outlives a test, so it is emptied before the sink goes in.
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        const float bounds[4] = {0, 0, 8192, 8192};
        AgentSetWorldBounds(bounds);
        s_viewCalls.clear();
        ItemCliSetAgentViewSink(&s_recordingViews);
    }
    // The sink is withdrawn first, so that clearing the agents records nothing; the context goes
    // last, because the steps before it still work within it.
    void TearDown() override {
        ItemCliSetAgentViewSink(nullptr);
        AgentClear(1);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    // Word 0 is the message id that picks the entry. The words are padded with zeros to 512, so
    // fields a test leaves out read as 0. An id without an entry fails the test.
    static void Dispatch(const MsgTables* tables, std::vector<uint32_t> words) {
        words.resize(512);
        for (uint32_t i = 0; i < tables->recvCount; ++i) {
            if (tables->recvDefs[i].fields[0] == words[0]) {
                EXPECT_EQ(tables->recvDefs[i].dispatch(words.data(), nullptr), 1) << words[0];
                return;
            }
        }
        ADD_FAILURE() << "no receive entry " << words[0];
    }
    static void Item(std::vector<uint32_t> words) { Dispatch(ItemMsgGetTables(), words); }
    static void Agent(std::vector<uint32_t> words) { Dispatch(AgentMsgGetTables(), words); }

    // A detailed item `itemId`.
    static void MakeItem(uint32_t itemId) {
        Item({349, itemId, 0x80000000 | 55, 2, 1, 2, 0, 3, 0, 10});
        std::vector<uint32_t> details = {351, itemId, 900, 1, 0x100 + 900};
        // The base name starts at word 4 and is zero from its second unit on; the modifier count,
        // 0 here, follows as word 36.
        details.resize(36);
        details.push_back(0);
        Item(details);
    }
    static void Assign(uint32_t itemId, AgentId agent, float seconds) {
        Item({308, itemId, agent, GroundFloatBits(seconds)});
    }
    // The server puts agent `agent` of the ground-item definition into the world, showing `itemId`.
    static void Drop(AgentId agent, uint32_t itemId) {
        const float x = 1000, y = 1000;
        Agent({32, agent, itemId, KV_AGENTDEF_ITEM, 0, GroundFloatBits(x), GroundFloatBits(y), 0, GroundFloatBits(1), 0,
               0, GroundFloatBits(200), GroundFloatBits(1), GroundFloatBits(20), 0, GroundFloatBits(10)});
    }
    static void Lift(AgentId agent) { Agent({33, agent}); }
    // Assignments run on agent time, so this message lets them expire without real waiting.
    static void Elapse(uint32_t ms) { Agent({30, ms}); }
    // The item must exist, as the lookup gives null otherwise.
    static uint32_t GroundAgentOf(uint32_t itemId) { return IItemFind(itemId)->groundAgent; }

    static ViewCalls Calls() {
        ViewCalls calls;
        calls.swap(s_viewCalls);
        return calls;
    }

private:
    PropContext* m_context = nullptr;
};

}  // namespace

// Item 5 is assigned before it is dropped, so its view hears of the assignee right after its
// creation; item 6 has none and gets only the creation.
TEST_F(ItemGroundTest, AGroundAgentShowsItsItemWithItsAssigneeUntilItLeaves) {
    MakeItem(5);
    MakeItem(6);
    Assign(5, 9, 2.0f);
    Drop(20, 5);
    Drop(21, 6);
    EXPECT_EQ(Calls(), (ViewCalls{"create 20 5", "assignee 20 9", "create 21 6"}));
    EXPECT_EQ(GroundAgentOf(5), 20u);
    Item({312, 5, 4});
    // 2000 ms use up the 2.0 seconds of the assignment, which the view hears as assignee 0.
    Elapse(2000);
    EXPECT_EQ(Calls(), (ViewCalls{"refresh 20 0", "assignee 20 0"}));
    Lift(20);
    EXPECT_EQ(Calls(), (ViewCalls{"remove 20 0"}));
    EXPECT_EQ(GroundAgentOf(5), 0u);
    // Once it has left, changes and assignments no longer reach a view.
    Item({312, 5, 3});
    Assign(5, 9, 1.0f);
    Elapse(1000);
    EXPECT_EQ(Calls(), ViewCalls{});
}

TEST_F(ItemGroundTest, AQueuedItemEndsItsAssignmentAndHandsItsViewTheAgent) {
    MakeItem(5);
    MakeItem(6);
    Drop(20, 5);
    Assign(5, 9, 10.0f);
    // Drops the calls made by the setup above.
    Calls();
    Item({344, 5, 7});
    // An item lying nowhere has no view to tell.
    Item({344, 6, 7});
    // The pair is passed on by its agent ids alone: no agent 21 was dropped in this test.
    Item({359, 21, 30});
    EXPECT_EQ(Calls(), (ViewCalls{"assignee 20 0", "queue 20 7", "pair 21 30"}));
    EXPECT_FALSE(IItemFind(5)->internalFlags & ITEM_FLAG_INTERNAL_ASSIGNED);
}

TEST_F(ItemGroundTest, AgentsOfItemsTheClientDoesNotHoldAreLoggedAndGetNoView) {
    CTestLogCapture log;
    Drop(20, 77);
    MakeItem(5);
    Drop(21, 5);
    // The server deletes the item and makes a new one of the same id, shown by another agent.
    Item({350, 5, 0x80000000 | 55, 2, 1, 2, 0, 3, 0, 10});
    Drop(22, 5);
    // Item 5 now belongs to agent 22, so the leaving agent 21 must not clear the item's ground
    // agent.
    Lift(21);
    Lift(20);
    EXPECT_EQ(Calls(), (ViewCalls{"create 21 5", "create 22 5", "remove 21 0", "remove 20 0"}));
    EXPECT_EQ(GroundAgentOf(5), 22u);
    uint32_t logged = 0;
    for (const std::wstring& line : log.Lines())
        logged += line.find(L"item 77 unknown") != std::wstring::npos;
    // Item 77 is looked up once as agent 20 enters and once as it leaves; the view removal is
    // asked for even so.
    EXPECT_EQ(logged, 2u);
}

TEST_F(ItemGroundTest, BeforeTheViewsHandTheirTableOverNothingIsAskedOfThem) {
    // Takes away the sink SetUp installed; the messages below must then pass without any call.
    ItemCliSetAgentViewSink(nullptr);
    MakeItem(5);
    Drop(20, 5);
    Item({312, 5, 4});
    Item({344, 5, 7});
    Item({359, 20, 30});
    Lift(20);
    EXPECT_EQ(Calls(), ViewCalls{});
}

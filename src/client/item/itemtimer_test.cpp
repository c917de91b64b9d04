// Item timers on the agent clock, and the assignments of items to agents that they end.
#include "client/item/itemtimer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "client/agent/agent.h"
#include "client/agent/agentmsg.h"
#include "client/item/itemcliint.h"
#include "client/item/itemmsg.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"
#include "testkit/logcapture.h"

namespace {

// Records what its events did, in order.
class CRecordingTimer : public CItemTimer {
public:
    explicit CRecordingTimer(std::vector<std::string>* log) : CItemTimer(1), m_log(log) {}
    void Expire(uint32_t first, uint32_t second) override {
        m_log->push_back("expire " + std::to_string(first) + " " + std::to_string(second));
    }
    void Cancelled(uint32_t first, uint32_t second) override {
        m_log->push_back("cancel " + std::to_string(first) + " " + std::to_string(second));
    }

private:
    std::vector<std::string>* m_log;
};

// Runs the timers against a real property context and root frame, driven only by messages: Elapse
// moves the agent clock and ItemReceive feeds the item handlers. No real time passes, so the tests
// can check both sides of a single millisecond.
class ItemTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
    }
    // Undoes SetUp in reverse. The context stays current until the frames are gone and is
    // destroyed last.
    void TearDown() override {
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    // The server's clock moves on by `ms`: the agent timers due by then fire.
    static void Elapse(uint32_t ms) { DispatchTo(AgentMsgGetTables(), {30, ms}); }
    static void ItemReceive(std::vector<uint32_t> words) {
        // Pads the message with zeros, so tests give only the leading fields and a handler that
        // reads a longer message stays inside the buffer.
        words.resize(512);
        DispatchTo(ItemMsgGetTables(), words);
    }
    // Finds the handler by message number, the first field of each definition, and expects it to
    // return 1. A number without an entry fails the test.
    static void DispatchTo(const MsgTables* tables, const std::vector<uint32_t>& words) {
        for (uint32_t i = 0; i < tables->recvCount; ++i) {
            if (tables->recvDefs[i].fields[0] == words[0]) {
                EXPECT_EQ(tables->recvDefs[i].dispatch(words.data(), nullptr), 1) << words[0];
                return;
            }
        }
        ADD_FAILURE() << "no receive entry " << words[0];
    }
    // A detailed item `itemId`.
    static void MakeItem(uint32_t itemId) {
        ItemReceive({349, itemId, 0x80000000 | 55, 2, 1, 2, 0, 3, 0, 10});
        std::vector<uint32_t> details = {351, itemId, 900, 1, 0x100 + 900};
        details.resize(36);
        details.push_back(0);
        ItemReceive(details);
    }
    static void Assign(uint32_t itemId, uint32_t agent, float seconds) {
        uint32_t bits;
        // The message is made of 32-bit words, so the seconds travel as the bit pattern of the
        // float.
        std::memcpy(&bits, &seconds, sizeof(bits));
        ItemReceive({308, itemId, agent, bits});
    }
    static bool Assigned(uint32_t itemId) { return IItemFind(itemId)->internalFlags & ITEM_FLAG_INTERNAL_ASSIGNED; }
    static uint32_t Timers() { return IItemCliGetContext()->timers.Count(); }

    std::vector<std::string> m_log;

private:
    PropContext* m_context = nullptr;
};

}  // namespace

TEST_F(ItemTimerTest, EventsFireInDueOrderAndTheNewestFirstAmongEqualTimes) {
    // Made with MemNewObject because ItemTimerDestroy frees the timer with MemDeleteObject.
    CRecordingTimer* timer = MemNewObject<CRecordingTimer>(__FILE__, __LINE__, &m_log);
    ItemTimerAdd(timer, 1, 100, 10);
    ItemTimerAdd(timer, 2, 100, 20);
    ItemTimerAdd(timer, 3, 50, 30);
    ItemTimerAdd(timer, 4, 0, 40);
    // The delay of 0 expired inside ItemTimerAdd, before the clock moved.
    EXPECT_EQ(m_log, (std::vector<std::string>{"expire 4 40"}));
    Elapse(49);
    EXPECT_EQ(m_log.size(), 1u);
    Elapse(1);
    // Both events due at 100 fire in this one step, the one added last first.
    Elapse(50);
    EXPECT_EQ(m_log, (std::vector<std::string>{"expire 4 40", "expire 3 30", "expire 2 20", "expire 1 10"}));
    EXPECT_FALSE(timer->IsLinked());
    ItemTimerDestroy(timer);
}

TEST_F(ItemTimerTest, CancellingTakesTheFirstMatchAndDestroyingCancelsTheRest) {
    CRecordingTimer* timer = MemNewObject<CRecordingTimer>(__FILE__, __LINE__, &m_log);
    ItemTimerAdd(timer, 1, 50, 10);
    ItemTimerAdd(timer, 2, 100, 20);
    ItemTimerAdd(timer, 2, 150, 21);
    // Event 1 is the first entry, so this also moves the agent timer on to the next event.
    ItemTimerCancel(timer, 1);
    // Two events have the key 2; only the one due at 100 goes, and the one due at 150 stays.
    ItemTimerCancel(timer, 2);
    ItemTimerCancel(timer, 7);
    // Stops at 120, between the cancelled events and the one still pending at 150, so nothing
    // expires.
    Elapse(120);
    EXPECT_EQ(m_log, (std::vector<std::string>{"cancel 1 10", "cancel 2 20"}));
    ItemTimerAdd(timer, 3, 500, 30);
    ItemTimerDestroy(timer);
    EXPECT_EQ(m_log, (std::vector<std::string>{"cancel 1 10", "cancel 2 20", "cancel 2 21", "cancel 3 30"}));
    // Goes past both remaining due times (150 and 620) to show that the destroyed timer no longer
    // fires.
    Elapse(1000);
    EXPECT_EQ(m_log.size(), 4u);
}

TEST_F(ItemTimerTest, AnAssignmentEndsAfterItsSecondsOfAgentTime) {
    MakeItem(5);
    Assign(5, 9, 2.5f);
    EXPECT_TRUE(Assigned(5));
    EXPECT_EQ(Timers(), 1u);
    // 2.5 seconds are 2500 ms, so one millisecond is left.
    Elapse(2499);
    EXPECT_TRUE(Assigned(5));
    Elapse(1);
    EXPECT_FALSE(Assigned(5));
    EXPECT_EQ(Timers(), 0u);
}

TEST_F(ItemTimerTest, ASecondAssignmentReplacesTheFirst) {
    MakeItem(5);
    Assign(5, 9, 1.0f);
    Assign(5, 10, 3.0f);
    EXPECT_EQ(Timers(), 1u);
    // Past the first assignment's 1000 ms: had its timer survived, it would have ended the second
    // one here.
    Elapse(2000);
    EXPECT_TRUE(Assigned(5));
    Elapse(1000);
    EXPECT_FALSE(Assigned(5));
}

TEST_F(ItemTimerTest, EndingReplacingOrDeletingTheItemEndsItsAssignment) {
    for (uint32_t item : {5u, 6u, 7u}) {
        MakeItem(item);
        Assign(item, 9, 10.0f);
    }
    EXPECT_EQ(Timers(), 3u);
    // Three ways to end an assignment early: message 344 for item 5, message 349 sent again for
    // item 6, and message 350 for item 7.
    ItemReceive({344, 5, 9});
    EXPECT_FALSE(Assigned(5));
    ItemReceive({349, 6, 0x80000000 | 55, 2, 1, 2, 0, 3, 0, 10});
    EXPECT_FALSE(Assigned(6));
    ItemReceive({350, 7, 0x80000000 | 55, 2, 1, 2, 0, 3, 0, 10});
    EXPECT_EQ(Timers(), 0u);
    // Runs past the original 10 seconds, when a timer left behind would act on an assignment
    // already ended.
    Elapse(20000);
}

TEST_F(ItemTimerTest, DurationsOfNoTimeEndAtOnceAndOthersAreHeld) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Zero, negative and not-a-number durations, and one of a tenth of a millisecond, which is
    // less than the clock's step.
    const float cases[] = {0.0f, -3.0f, nan, 0.0001f};
    for (float seconds : cases) {
        MakeItem(5);
        Assign(5, 9, seconds);
        EXPECT_FALSE(Assigned(5)) << seconds;
        EXPECT_EQ(Timers(), 0u) << seconds;
    }
    // Past the longest assignment (4194 s) a duration is held there.
    for (float seconds : {std::numeric_limits<float>::infinity(), 1e9f}) {
        Assign(5, 9, seconds);
        // One millisecond short of 4194 seconds.
        Elapse(4193999);
        EXPECT_TRUE(Assigned(5));
        Elapse(1);
        EXPECT_FALSE(Assigned(5));
    }
}

TEST_F(ItemTimerTest, AssignmentsOfUnknownOrUndetailedItemsOrToNoAgentAreIgnored) {
    CTestLogCapture log;
    // Each of the three is refused for its own reason: item 5 was never received, item 6 has no
    // details because message 351 was not sent, and item 7 is complete but the agent is 0.
    Assign(5, 9, 1.0f);
    ItemReceive({349, 6, 0x80000000 | 55, 2, 1, 2, 0, 3, 0, 10});
    Assign(6, 9, 1.0f);
    MakeItem(7);
    Assign(7, 0, 1.0f);
    EXPECT_FALSE(Assigned(6));
    EXPECT_FALSE(Assigned(7));
    EXPECT_EQ(Timers(), 0u);
    // Counts the log lines that name message 308, so a refusal that left no trace would fail the
    // test.
    uint32_t refused = 0;
    for (const std::wstring& line : log.Lines())
        refused += line.find(L"Game message 308") != std::wstring::npos;
    EXPECT_EQ(refused, 3u);
}

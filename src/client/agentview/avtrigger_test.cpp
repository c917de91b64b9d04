// View triggers: due order against Python's heapq over seeded random delays and frames, triggers
// created and cancelled by handlers, NaN delays, and triggers of views that are gone.
#include "client/agentview/avtrigger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "client/agentview/avview_test.h"
#include "testkit/linux.h"

using IAgentView::CTrigger;

namespace {

std::vector<uintptr_t> s_fired;

void TriggerTestNote(CTrigger* trigger) {
    s_fired.push_back(trigger->value);
}

// Reads the delays and the frames, fires due triggers frame by frame as the views' clock does
// (due = float32(float32(clock) + delay), clock a double), prints each frame's fired ids.
const char* HEAPQ_TRIGGERS = R"(
import heapq, sys
import numpy as np
lines = sys.stdin.read().split("\n")
delays = [np.float32(float.fromhex(x)) for x in lines[0].split()]
frames = [float(np.float32(float.fromhex(x))) for x in lines[1].split()]
clock = 0.0
heap = []
for i, d in enumerate(delays):
    heapq.heappush(heap, (float(np.float32(np.float32(clock) + d)), i))
out = []
for f in frames:
    clock += f
    fired = []
    while heap and heap[0][0] <= clock:
        fired.append(str(heapq.heappop(heap)[1]))
    out.append(" ".join(fired))
print("\n".join(out))
)";

std::string TriggerHex(float value) {
    char text[64];
    std::snprintf(text, sizeof(text), "%a", double(value));
    return text;
}

class TriggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_fired.clear();
        TriggerResetClock();
    }
    void TearDown() override { TriggerShutdown(); }
};

}  // namespace

TEST_F(TriggerTest, TriggersFireInHeapqsOrder) {
    // Distinct multiples of 1/1024 keep due times apart, so the order is the due order alone.
    std::mt19937 random(46);
    std::vector<uint32_t> steps(300);
    for (uint32_t i = 0; i < steps.size(); ++i)
        steps[i] = i * 7 + 1;
    std::shuffle(steps.begin(), steps.end(), random);
    std::string input;
    for (uint32_t i = 0; i < steps.size(); ++i) {
        float delay = float(steps[i]) / 1024.0f;
        TriggerCreateCallback(1, delay, i, nullptr, TriggerTestNote);
        input += TriggerHex(delay) + " ";
    }
    input += "\n";
    std::uniform_real_distribution<float> frame(0.0f, 0.05f);
    std::string ours;
    for (int i = 0; i < 60; ++i) {
        float elapsed = frame(random);
        input += TriggerHex(elapsed) + " ";
        s_fired.clear();
        TriggerUpdate(elapsed);
        for (size_t i = 0; i < s_fired.size(); ++i)
            ours += (i ? " " : "") + std::to_string(s_fired[i]);
        ours += "\n";
    }
    LinuxResult heapq = LinuxRun({"python3", "python3-numpy"}, "python3 -c " + LinuxQuote(HEAPQ_TRIGGERS), input);
    ASSERT_EQ(0, heapq.exitCode) << heapq.err;
    EXPECT_EQ(heapq.out, ours);
    EXPECT_GT(std::count(ours.begin(), ours.end(), ' '), 100);  // most of them fired
}

namespace {

CTrigger* s_cancelled;

// Creates a trigger due at once and cancels itself, which the dispatcher then frees once.
void TriggerTestChain(CTrigger* trigger) {
    s_fired.push_back(trigger->value);
    if (trigger->value == 1)
        TriggerCreateCallback(1, 0.0f, 2, nullptr, TriggerTestNote);
    if (s_cancelled)
        TriggerCancel(s_cancelled);
    TriggerCancel(trigger);
}

}  // namespace

TEST_F(TriggerTest, HandlersCreateAndCancelTriggersInTheSameUpdate) {
    CTrigger* later = TriggerCreateCallback(1, 0.5f, 9, nullptr, TriggerTestNote);
    s_cancelled = later;
    TriggerCreateCallback(1, 0.1f, 1, nullptr, TriggerTestChain);
    TriggerCreateCallback(1, NAN, 0, nullptr, TriggerTestNote);  // counts as due at once
    TriggerUpdate(0.2f);
    s_cancelled = nullptr;
    EXPECT_EQ((std::vector<uintptr_t>{0, 1, 2}), s_fired);
    // A trigger freed twice would come out of the pool twice.
    std::vector<CTrigger*> fresh;
    for (uintptr_t i = 0; i < 4; ++i)
        fresh.push_back(TriggerCreateCallback(1, 50.0f, 10 + i, nullptr, TriggerTestNote));
    EXPECT_EQ(4u, std::set<CTrigger*>(fresh.begin(), fresh.end()).size());
    for (CTrigger* trigger : fresh)
        TriggerCancel(trigger);
    TriggerUpdate(1.0f);  // the cancelled one never fires
    EXPECT_EQ(3u, s_fired.size());
    EXPECT_NEAR(1.2, TriggerGetClock(), 1e-6);
    CTrigger* fired = TriggerCreateCallback(1, 100.0f, 5, nullptr, TriggerTestNote);
    TriggerFire(fired);  // now, whatever its due time
    EXPECT_EQ(5u, s_fired.back());
}

namespace {

class AvTriggerTestView : public AvTestView {
public:
    using AvTestView::AvTestView;
    void OnTrigger(CTrigger* trigger) override {
        m_types.push_back(trigger->type);
        EXPECT_EQ(1u, trigger->fired);
    }
    std::vector<uint32_t> m_types;
};

}  // namespace

using AvTriggerTest = AvTest;

TEST_F(AvTriggerTest, AViewsTriggersReachItAndThoseOfAGoneViewAreDropped) {
    CreateArgs args;
    args.agent = 7;
    args.x = 50;
    args.y = 50;
    Create(args);
    AvTriggerTestView* view = MemNewObject<AvTriggerTestView>(__FILE__, __LINE__, AgentId(7), AV_KIND_GADGET);
    ManagerAddView(view);
    TriggerCreateForAgent(3, 0.1f, 0, nullptr, 7);
    TriggerCreateForAgent(4, 0.05f, 0, nullptr, 7);
    TriggerCreateForAgent(5, 0.5f, 0, nullptr, 7);
    AvUpdate(0.2f);
    EXPECT_EQ((std::vector<uint32_t>{4, 3}), view->m_types);
    ManagerRemoveView(view);
    AvUpdate(0.5f);  // the view is gone: its trigger is dropped without a call
}

// The agent timers: due order against Python's heapq over a wrapping clock, the clock reset, and
// timers set into the past or re-armed without end.
#include <memory>
#include <random>
#include <sstream>

#include "client/agent/agent_test.h"

namespace {

using AgentTimerTest = AgentTest;

// Logs each firing twice: its key in a list shared by all timers of a test, which shows the order
// between them, and the time in its own list. The shared list must outlive the timer's last
// firing.
class RecordingTimer : public AgentTimer {
public:
    RecordingTimer(uint32_t key, std::vector<uint32_t>* fired) : AgentTimer(key), m_fired(fired) {}
    void OnTimer(uint32_t time) override {
        m_fired->push_back(m_key);
        m_times.push_back(time);
    }
    uint32_t Key() const { return m_key; }
    std::vector<uint32_t> m_times;

private:
    std::vector<uint32_t>* m_fired;
};

// The keys go out in index order, each after a space, so that the script finds the key of timer i
// as its argument i.
std::string KeyList(const std::vector<std::unique_ptr<RecordingTimer>>& timers) {
    std::string keys;
    for (const auto& timer : timers)
        keys += " " + std::to_string(timer->Key());
    return keys;
}

TEST_F(AgentTimerTest, TimersFireInHeapqOrderAcrossTheClockWrap) {
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        std::mt19937 random(seed);
        AgentTimerQueue queue;
        // Seed 1 starts at 0xFFFFF061, 3999 ms before the wrap, so offsets of up to 7999 ms fall
        // on both sides of it. The reference sorts the plain offsets, which do not wrap.
        const uint32_t start = 0xFFFFF000u + seed * 97;
        queue.ResetClock(start);
        std::vector<uint32_t> fired;
        std::vector<std::unique_ptr<RecordingTimer>> timers;
        std::vector<uint32_t> offsets;
        for (uint32_t i = 0; i < 300; ++i) {
            // The index stays below 1000, so no two timers share a key: 7 and index 12 give 7012.
            // Equal due times therefore have one definite order in both heaps.
            uint32_t key = random() % 50 * 1000 + i;  // many ties of due time and of key
            offsets.push_back(random() % 8000);
            timers.push_back(std::make_unique<RecordingTimer>(key, &fired));
            queue.Set(timers.back().get(), start + offsets.back());
        }
        // Some timers move before anything fires, as agents reschedule.
        for (uint32_t i = 0; i < 300; i += 7) {
            // The new offset is stored as well, since the reference is fed only the final ones.
            offsets[i] = random() % 8000;
            queue.Set(timers[i].get(), start + offsets[i]);
        }
        std::string input;
        for (uint32_t i = 0; i < 300; ++i)
            input += std::to_string(offsets[i]) + " " + std::to_string(i) + "\n";
        // Steps of 0 to 96 ms end at arbitrary points between due times, and one step may fire
        // several timers or none.
        while (fired.size() < timers.size())
            queue.Advance(random() % 97);
        LinuxResult reference = LinuxRun({"python3"},
                                         "python3 -c \"import sys, heapq\n"
                                         "keys = sys.argv[1:]\n"
                                         "heap = []\n"
                                         "for line in sys.stdin:\n"
                                         "    offset, i = map(int, line.split())\n"
                                         "    heapq.heappush(heap, (offset, int(keys[i])))\n"
                                         "print(' '.join(str(heapq.heappop(heap)[1]) for _ in range(len(keys))))\" " +
                                             KeyList(timers),
                                         input);
        ASSERT_EQ(reference.exitCode, 0) << reference.err;
        std::ostringstream ours;
        for (size_t i = 0; i < fired.size(); ++i)
            ours << (i ? " " : "") << fired[i];
        EXPECT_EQ(ours.str() + "\n", reference.out) << "seed " << seed;
        // Firing leaves m_due as it was, so it can still be compared with the time handed to
        // OnTimer: the exact due time, not the end of the step.
        for (const auto& timer : timers)
            EXPECT_EQ(timer->m_times[0], timer->GetTargetMs());
    }
}

TEST_F(AgentTimerTest, AdvanceFiresInDueOrderAndAnswersTheWaitForTheNext) {
    AgentTimerQueue queue;
    queue.ResetClock(1000);
    std::vector<uint32_t> fired;
    RecordingTimer early(1, &fired), late(2, &fired);
    queue.Set(&late, 1130);
    queue.Set(&early, 1030);
    // `early` fires at 1030 with 70 ms left; `late` is 100 ms away, so the clock stops at 1100 and
    // 30 ms remain.
    EXPECT_EQ(queue.Advance(100), 30u);
    EXPECT_EQ(queue.GetTime(), 1100u);
    ASSERT_EQ(fired, (std::vector<uint32_t>{1}));
    EXPECT_EQ(early.m_times[0], 1030u);
    // The clock moves from 1100 by 3900, and so does the due time, from 1130 to 5030.
    queue.ResetClock(5000);
    EXPECT_EQ(late.GetTargetMs(), 5030u);
    EXPECT_EQ(queue.Advance(100), UINT32_MAX);
}

// Another module's timer set before the clock (from a server's time) fires at once.
TEST_F(AgentTimerTest, ATimerSetIntoThePastFiresAtOnce) {
    Time(5000);
    std::vector<uint32_t> fired;
    RecordingTimer timer(3, &fired);
    AgentTimerSet(&timer, 4000);
    EXPECT_EQ(timer.GetQueue(), &IAgentContextGet()->world[WORLD_SYNC].timerQueue);
    Time(0);
    ASSERT_EQ(fired, (std::vector<uint32_t>{3}));
    // OnTimer gets the queue's clock, not the missed due time of 4000.
    EXPECT_EQ(timer.m_times[0], 5000u);
    EXPECT_FALSE(timer.IsLinked());
}

class RearmingTimer : public AgentTimer {
public:
    RearmingTimer() : AgentTimer(0) {}
    void OnTimer(uint32_t time) override {
        ++m_count;
        GetQueueOf()->Set(this, time);
    }
    // GetQueue() answers null inside OnTimer, because the advance unlinks a timer before firing
    // it; the queue is therefore fetched from the context.
    AgentTimerQueue* GetQueueOf() { return &IAgentContextGet()->world[WORLD_SYNC].timerQueue; }
    uint32_t m_count = 0;
};

// A timer that keeps re-arming itself at the current time gives up the advance, not the program.
TEST_F(AgentTimerTest, EndlessFiringsAtOneTimeEndTheAdvanceWithALog) {
    RearmingTimer timer;
    AgentTimerSet(&timer, 0);
    Time(10);
    // The limit is checked before the firing, so the 4096th repetition is counted but does not
    // fire.
    EXPECT_EQ(timer.m_count, 4095u);
    EXPECT_EQ(AgentGetTime(), 10u);
    ASSERT_EQ(s_logged.size(), 1u);
    EXPECT_NE(s_logged[0].find(L"Agent timers fired"), std::wstring::npos);
    // The advance gave up with the timer still queued; it is taken out by its stored heap
    // position.
    IAgentContextGet()->world[WORLD_SYNC].timerQueue.RemoveAt(timer.GetHeapIndex());
}

}  // namespace

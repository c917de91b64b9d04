/*
 * Exercises the priority queue with nodes that embed a time link or a time-and-sequence link.
 * Fixed cases pin down the order across the 32-bit wrap and between equal times, a random run
 * compares the queue with a plain list, and the last test expects assertions on misuse. Draining a
 * queue from the top is how the tests observe its full order.
 */
#include "base/rtl/priqueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <random>
#include <vector>

#include "testkit/death.h"

namespace {

struct Timer {
    uint32_t id = 0;
    TPriLinkTime due;
};

struct Context {
    uint32_t id = 0;
    TPriLinkTimeSeq due;
};

// Passing this offset uses the integer constructor of TPriQueue; the Context test passes a member
// pointer instead.
const int32_t TIMER_LINK = PriqLinkOffset(&Timer::due);

// Empties the queue from the top and returns the ids in the order they came out.
std::vector<uint32_t> Drain(TPriQueue<Timer>& queue) {
    std::vector<uint32_t> ids;
    while (Timer* top = queue.Top()) {
        ids.push_back(top->id);
        queue.Remove(top);
    }
    return ids;
}

}  // namespace

TEST(PriQueueTest, TimesAcrossTheWrapKeepTheirOrder) {
    const uint32_t times[] = {0x00000010, 0xFFFFFFF0, 0x00000000, 0xFFFFFFFF, 0x00000008, 0xFFFFFFF8};
    Timer timers[6];
    TPriQueue<Timer> queue(TIMER_LINK);
    for (int i = 0; i < 6; ++i) {
        timers[i].id = times[i];
        timers[i].due.m_priority = int32_t(times[i]);
        queue.Add(&timers[i]);
    }
    EXPECT_EQ(queue.Count(), 6u);
    // 0xFFFFFFF0 minus 0x10 is -0x20 as a signed number, so the time just before the wrap comes
    // first although it is larger unsigned.
    EXPECT_EQ(Drain(queue), (std::vector<uint32_t>{0xFFFFFFF0, 0xFFFFFFF8, 0xFFFFFFFF, 0x00000000, 0x00000008, 0x00000010}));
    for (Timer& timer : timers)
        EXPECT_FALSE(timer.due.IsLinked());
}

TEST(PriQueueTest, RandomAddsAndRemovalsMatchAModelAcrossTheWrap) {
    // Times within a window that straddles 2^32, ordered by their distance from its start.
    const uint32_t base = 0xFFFFF000;
    // A fixed seed makes a failing run repeatable.
    std::mt19937 random(7);
    std::vector<std::unique_ptr<Timer>> timers;
    std::vector<uint32_t> model;  // distances from base of the queued timers
    TPriQueue<Timer> queue(TIMER_LINK);
    for (int round = 0; round < 3000; ++round) {
        uint32_t action = random() % 4;
        // Half of the actions add and the other half remove, so the queue tends to grow over the
        // rounds.
        if (action < 2 || timers.empty()) {
            auto timer = std::make_unique<Timer>();
            // Distances below 0x1000 stay under the wrap and the rest pass it; the largest,
            // 0x1FFF, gives time 0x00000FFF.
            uint32_t distance = random() % 0x2000;
            timer->id = distance;
            timer->due.m_priority = int32_t(base + distance);
            queue.Add(timer.get());
            model.push_back(distance);
            timers.push_back(std::move(timer));
        } else {
            // Take out an arbitrary timer: by Remove, or by destroying it.
            size_t victim = random() % timers.size();
            // For action 3 the timer stays queued, and erasing it below makes its link's
            // destructor take it out.
            if (action == 2) {
                queue.Remove(timers[victim].get());
            }
            // Erases one entry only, since several timers can have the same distance.
            model.erase(std::find(model.begin(), model.end(), timers[victim]->id));
            timers.erase(timers.begin() + std::ptrdiff_t(victim));
        }
        ASSERT_EQ(queue.Count(), model.size());
        if (!model.empty()) {
            // Compares ids, not nodes, because any of several timers with equal times may be on
            // top.
            ASSERT_EQ(queue.Top()->id, *std::min_element(model.begin(), model.end()));
        }
    }
    std::sort(model.begin(), model.end());
    EXPECT_EQ(Drain(queue), model);
}

TEST(PriQueueTest, EqualTimesFallBackToTheSequenceNumber) {
    Context contexts[4];
    const int32_t dues[] = {100, 100, 50, 100};
    const uint32_t sequences[] = {7, 0xFFFFFFFE, 9, 3};  // 0xFFFFFFFE precedes 3 and 7 across the wrap
    TPriQueue<Context> queue(&Context::due);
    for (int i = 0; i < 4; ++i) {
        contexts[i].id = uint32_t(i);
        contexts[i].due.m_priority = dues[i];
        contexts[i].due.m_sequence = sequences[i];
        queue.Add(&contexts[i]);
    }
    std::vector<uint32_t> order;
    while (Context* top = queue.Top()) {
        order.push_back(top->id);
        queue.Remove(top);
    }
    // Time 50 puts node 2 first. Among the three at 100, 0xFFFFFFFE - 3 is -5 as a signed number,
    // so node 1 precedes node 3, and node 0 with sequence 7 is last.
    EXPECT_EQ(order, (std::vector<uint32_t>{2, 1, 3, 0}));
}

TEST(PriQueueTest, RemovingTheOnlyNodeEmptiesTheQueue) {
    Timer timer;
    TPriQueue<Timer> queue(TIMER_LINK);
    queue.Add(&timer);
    EXPECT_TRUE(timer.due.IsLinked());
    // The only node is also the last in the array, so nothing has to be moved into its place.
    queue.RemoveAt(0);
    EXPECT_EQ(queue.Top(), nullptr);
    EXPECT_EQ(queue.Count(), 0u);
    EXPECT_FALSE(timer.due.IsLinked());
    // Unqueued, it can be queued again.
    queue.Add(&timer);
    EXPECT_EQ(queue.Top(), &timer);
    queue.Clear();
    EXPECT_FALSE(timer.due.IsLinked());
    EXPECT_EQ(queue.Top(), nullptr);
}

TEST(PriQueueTest, MisuseIsFatal) {
    // The second argument is the text of the assertion that must fire, so rewording a condition in
    // the queue breaks this test.
    EXPECT_ASSERTION(
        {
            Timer timer;
            TPriQueue<Timer> queue(TIMER_LINK);
            queue.Add(&timer);
            queue.Add(&timer);
        },
        "!priority->IsLinked()");
    EXPECT_ASSERTION(
        {
            TPriQueue<Timer> queue(TIMER_LINK);
            queue.SetLinkOffset(TIMER_LINK);
        },
        "m_linkOffset == LINK_OFFSET_UNINIT");
    EXPECT_ASSERTION(
        {
            TPriQueue<Timer> queue(TIMER_LINK);
            queue.RemoveAt(0);
        },
        "index < m_heap.Count()");
}

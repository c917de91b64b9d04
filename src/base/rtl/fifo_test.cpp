#include "base/rtl/fifo.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

#include "testkit/death.h"

TEST(FifoTest, PushFromEmptyDoublesThenGrowsBy64) {
    TFifo<uintptr_t> fifo;
    std::vector<uint32_t> allocs;
    for (uintptr_t i = 0; i < 400; ++i) {
        fifo.Push(i);
        if (allocs.empty() || allocs.back() != fifo.Alloc())
            allocs.push_back(fifo.Alloc());
    }
    EXPECT_EQ(allocs, (std::vector<uint32_t>{1, 2, 4, 8, 16, 32, 64, 128, 192, 256, 320, 384, 448}));
    for (uintptr_t i = 0; i < 400; ++i) {
        ASSERT_EQ(fifo.Peek(), i);
        fifo.Pop();
    }
    EXPECT_EQ(fifo.Count(), 0u);
    EXPECT_EQ(fifo.Alloc(), 448u);  // never shrinks
}

TEST(FifoTest, AllocationRuleFollowsItsFourCases) {
    struct Case {
        uint32_t wanted, alloc, chunk;
        uint32_t expectedAlloc, expectedChunk;
    } cases[] = {
        {5, 8, 0, 8, 0},        // enough already: never shrinks
        {5, 0, 0, 5, 0},        // first block: exactly what is asked
        {20, 8, 0, 20, 0},      // at least double: exactly what is asked
        {9, 8, 0, 16, 0},       // small: doubles
        {65, 64, 0, 128, 64},   // from 64 on: the chunk is set, one chunk more
        {130, 64, 64, 130, 64}, // at least double and past the chunk: exactly
        {300, 256, 64, 320, 64},  // one chunk more reaches it
        {400, 256, 64, 448, 64},  // beyond one chunk: rounded up to the chunk
        {70, 60, 0, 124, 64},     // not small any more: chunk set
    };
    for (const Case& c : cases) {
        uint32_t chunk = c.chunk;
        EXPECT_EQ(FifoCalcAlloc(c.wanted, c.alloc, &chunk), c.expectedAlloc) << c.wanted << " " << c.alloc;
        EXPECT_EQ(chunk, c.expectedChunk) << c.wanted << " " << c.alloc;
    }
}

TEST(FifoTest, GrowthOfWrappedContentsKeepsOldestFirst) {
    // A model queue beside the real one, with other blocks allocated between growths so that the
    // block sometimes grows in place and sometimes moves; both must keep the order.
    std::mt19937 random(3);
    int inPlaceWrapped = 0;
    int moved = 0;
    for (int trial = 0; trial < 200; ++trial) {
        TFifo<uintptr_t> fifo;
        std::deque<uintptr_t> model;
        std::vector<void*> neighbours;
        uintptr_t next = 1;
        for (int step = 0; step < 300; ++step) {
            if (random() % 3 != 0 || model.empty()) {
                uint32_t oldAlloc = fifo.Alloc();
                uintptr_t* oldHead = model.empty() ? nullptr : &fifo.Peek();
                fifo.Push(next);
                model.push_back(next++);
                if (fifo.Alloc() != oldAlloc && oldHead) {
                    uintptr_t* newHead = &fifo.Peek();
                    if (newHead == oldHead + (fifo.Alloc() - oldAlloc))
                        ++inPlaceWrapped;
                    else if (newHead != oldHead)
                        ++moved;
                }
                if (random() % 8 == 0)
                    neighbours.push_back(MemAlloc(random() % 64 + 8, 0, __FILE__, __LINE__));
            } else {
                ASSERT_EQ(fifo.Peek(), model.front());
                fifo.Pop();
                model.pop_front();
            }
            ASSERT_EQ(fifo.Count(), model.size());
        }
        while (!model.empty()) {
            ASSERT_EQ(fifo.Peek(), model.front());
            fifo.Pop();
            model.pop_front();
        }
        for (void* block : neighbours)
            MemFree(block);
    }
    EXPECT_GT(inPlaceWrapped, 0);
    EXPECT_GT(moved, 0);
}

TEST(FifoTest, SetSizeDropsTheOldest) {
    TFifo<uintptr_t> fifo;
    for (uintptr_t i = 0; i < 10; ++i)
        fifo.Push(i);
    fifo.FifoSetSize(fifo.Alloc(), 4);
    EXPECT_EQ(fifo.Count(), 4u);
    EXPECT_EQ(fifo.Peek(), 6u);
}

TEST(FifoTest, PopOrPeekOnEmptyIsFatal) {
    EXPECT_ASSERTION(
        {
            TFifo<uintptr_t> fifo;
            fifo.Pop();
        },
        "m_count");
    EXPECT_ASSERTION(
        {
            TFifo<uintptr_t> fifo;
            fifo.Push(1);
            fifo.Pop();
            fifo.Peek();
        },
        "m_count");
}

#include "base/services/space.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "testkit/death.h"

namespace {

std::vector<uint32_t> FreeSizes() {
    uint32_t sizes[64];
    uint32_t count = SpaceTestFreeSizes(sizes, 64);
    std::vector<uint32_t> list(sizes, sizes + std::min(count, 64u));
    std::sort(list.begin(), list.end());
    return list;
}

}  // namespace

TEST(SpaceTest, ReleasedBuffersAreReusedLargestFirst) {
    const int NEW = -1;
    struct {
        const char* what;
        std::vector<uint32_t> released;  // allocated, then released in this order
        uint32_t request;
        int reused;                      // index into `released`, or NEW
        uint32_t size;                   // what the pool records for the answer
        std::vector<uint32_t> freeAfter;
    } cases[] = {
        {"a smaller request takes a kept buffer as it is", {100}, 50, 0, 100, {}},
        {"the largest kept buffer goes first", {100, 300}, 200, 1, 300, {100}},
        {"the largest goes first even when a smaller would do", {300, 100}, 50, 0, 300, {100}},
        {"a kept buffer too small grows to exactly the request", {100}, 200, 0, 200, {}},
        {"nothing kept: a new buffer", {}, 64, NEW, 64, {}},
        {"64 KiB buffers are kept", {0x10000}, 0x10000, 0, 0x10000, {}},
        {"a request above 64 KiB always gets a new buffer", {100}, 0x10001, NEW, 0x10001, {100}},
    };
    for (const auto& c : cases) {
        SpaceTestDropFree();
        ASSERT_EQ(SpaceTestRecordCount(), 0u) << c.what;
        std::vector<void*> buffers;
        for (uint32_t size : c.released)
            buffers.push_back(SpaceAlloc(size, false));
        for (void* buffer : buffers)
            SpaceFree(buffer);

        void* buffer = SpaceAlloc(c.request, false);
        std::memset(buffer, 0x5A, c.request);  // every requested byte is usable
        uint32_t records = uint32_t(c.released.size()) + (c.reused == NEW ? 1 : 0);
        EXPECT_EQ(SpaceTestRecordCount(), records) << c.what;
        if (c.reused != NEW && c.size == c.released[c.reused]) {
            EXPECT_EQ(buffer, buffers[c.reused]) << c.what;
        }
        EXPECT_EQ(SpaceTestSizeOf(buffer), c.size) << c.what;
        EXPECT_EQ(FreeSizes(), c.freeAfter) << c.what;

        SpaceFree(buffer);
        // Buffers above 64 KiB go back to the heap.
        EXPECT_EQ(SpaceTestRecordCount(), records - (c.request > SPACE_KEEP_BYTES ? 1 : 0)) << c.what;
    }
    SpaceTestDropFree();
}

TEST(SpaceTest, ZeroFlagClearsTheRequestedBytes) {
    uint8_t* first = static_cast<uint8_t*>(SpaceAlloc(100, false));
    std::memset(first, 0xAB, 100);
    SpaceFree(first);
    uint8_t* again = static_cast<uint8_t*>(SpaceAlloc(80, true));
    ASSERT_EQ(again, first);
    EXPECT_EQ(std::count(again, again + 80, 0), 80);
    SpaceFree(again);
}

TEST(SpaceTest, ThreadsNeverShareABuffer) {
    // Threads take and give back buffers at once; each fills its buffers with its own mark and
    // checks the mark is intact before giving them back. With the lock broken, buffers get handed
    // out twice or the pool's tables fall apart.
    const int THREADS = 8;
    const int HELD = 3;
    std::atomic<int> damaged{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t, &damaged] {
            std::mt19937 random(uint32_t(t) + 1);
            struct Held {
                uint8_t* buffer;
                uint32_t bytes;
            } held[HELD] = {};
            for (int round = 0; round < 3000; ++round) {
                Held& slot = held[random() % HELD];
                if (slot.buffer) {
                    if (std::count(slot.buffer, slot.buffer + slot.bytes, uint8_t(t + 1)) != int64_t(slot.bytes))
                        ++damaged;
                    SpaceFree(slot.buffer);
                    slot.buffer = nullptr;
                    continue;
                }
                slot.bytes = random() % 16 == 0 ? SPACE_KEEP_BYTES + 1 + random() % 1000 : 1 + random() % 4000;
                slot.buffer = static_cast<uint8_t*>(SpaceAlloc(slot.bytes, random() % 2 == 0));
                std::memset(slot.buffer, t + 1, slot.bytes);
                std::this_thread::yield();
            }
            for (Held& slot : held)
                if (slot.buffer)
                    SpaceFree(slot.buffer);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(damaged, 0);
    // Everything came back, and the pool kept no more buffers than were ever held at once.
    uint32_t records = SpaceTestRecordCount();
    EXPECT_EQ(FreeSizes().size(), records);
    EXPECT_LE(records, uint32_t(THREADS * HELD));
    SpaceTestDropFree();
}

TEST(SpaceDeathTest, MisuseIsFatal) {
    EXPECT_ASSERTION(SpaceAlloc(0, false), "bytes > 0");
    int local = 0;
    EXPECT_ASSERTION(SpaceFree(&local), "space");
    // A buffer still out when the process ends.
    EXPECT_ASSERTION(
        {
            SpaceAlloc(10, false);
            std::exit(0);
        },
        "spaceReleased");
}

#include "base/rtl/mem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "base/os/win32/exe/heapint.h"
#include "testkit/death.h"

namespace {

bool AllZero(const void* block, size_t bytes) {
    const unsigned char* p = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < bytes; ++i)
        if (p[i])
            return false;
    return true;
}

}  // namespace

TEST(HeapTest, ZeroFlagZeroFillsNewBlocks) {
    void* block = MemAlloc(4096, MEM_ZERO, __FILE__, __LINE__);
    EXPECT_TRUE(AllZero(block, 4096));
    EXPECT_GE(MemSize(block), 4096u);
    MemFree(block);

    void* fromNull = MemRealloc(nullptr, 300, MEM_ZERO, __FILE__, __LINE__);
    EXPECT_TRUE(AllZero(fromNull, 300));
    MemFree(fromNull);

    void* inPlaceFromNull = MemRealloc(nullptr, 300, MEM_IN_PLACE | MEM_ZERO, __FILE__, __LINE__);
    ASSERT_NE(inPlaceFromNull, nullptr);
    EXPECT_TRUE(AllZero(inPlaceFromNull, 300));
    MemFree(inPlaceFromNull);
}

TEST(HeapTest, ReallocKeepsContentsWhenMoving) {
    char* block = static_cast<char*>(MemAlloc(16, 0, __FILE__, __LINE__));
    std::memcpy(block, "fifteen letters", 16);
    // A neighbour makes growing in place unlikely; the contents must survive either way.
    void* neighbour = MemAlloc(16, 0, __FILE__, __LINE__);
    block = static_cast<char*>(MemRealloc(block, 1 << 20, 0, __FILE__, __LINE__));
    EXPECT_STREQ(block, "fifteen letters");
    EXPECT_GE(MemSize(block), size_t(1) << 20);
    MemFree(block);
    MemFree(neighbour);
}

TEST(HeapTest, InPlaceReallocThatCannotGrowFailsAndKeepsTheBlock) {
    char* block = static_cast<char*>(MemAlloc(32, 0, __FILE__, __LINE__));
    std::memcpy(block, "still here", 11);
    void* neighbour = MemAlloc(32, 0, __FILE__, __LINE__);
    EXPECT_EQ(MemRealloc(block, 64 << 20, MEM_IN_PLACE, __FILE__, __LINE__), nullptr);
    EXPECT_STREQ(block, "still here");

    // Shrinking always works where the block lies.
    EXPECT_EQ(MemRealloc(block, 8, MEM_IN_PLACE, __FILE__, __LINE__), block);
    EXPECT_EQ(std::memcmp(block, "still he", 8), 0);
    MemFree(block);
    MemFree(neighbour);
}

TEST(HeapTest, AllocCopyCopiesTheSource) {
    const char text[] = "copied bytes";
    char* copy = static_cast<char*>(MemAllocCopy(text, sizeof(text), 0, __FILE__, __LINE__));
    EXPECT_STREQ(copy, text);
    MemFree(copy);
}

TEST(HeapTest, FreeOfNullDoesNothing) {
    MemFree(nullptr);
    SUCCEED();
}

TEST(HeapTest, SizeLimitIsBelowMaxAlloc) {
    // The check itself, not the allocation: a bounded heap answers the largest legal request with
    // "Out of memory", the first illegal one with the size assertion.
    EXPECT_ASSERTION(
        {
            MemTestUseBoundedHeap(1 << 20);
            MemAlloc(0x7FFFFFFE, 0, "caller.cpp", 5);
        },
        "Out of memory\nFile: caller.cpp\nLine: 5");
    EXPECT_ASSERTION(MemAlloc(0x7FFFFFFF, 0, __FILE__, __LINE__), "bytes < MAX_ALLOC");
    EXPECT_ASSERTION(
        {
            void* block = MemAlloc(8, 0, __FILE__, __LINE__);
            MemRealloc(block, MAX_ALLOC, 0, __FILE__, __LINE__);
        },
        "bytes < MAX_ALLOC");
}

TEST(HeapTest, RunningOutOfMemoryNamesTheAllocatingCaller) {
    EXPECT_ASSERTION(
        {
            MemTestUseBoundedHeap(1 << 20);
            for (;;)
                MemAlloc(64 << 10, 0, "p:\\code\\game\\loader.cpp", 321);
        },
        "Out of memory\nFile: p:\\code\\game\\loader.cpp\nLine: 321");
    EXPECT_ASSERTION(
        {
            MemTestUseBoundedHeap(1 << 20);
            void* block = MemAlloc(1024, 0, __FILE__, __LINE__);
            MemRealloc(block, 4 << 20, 0, "grower.cpp", 9);
        },
        "Out of memory\nFile: grower.cpp\nLine: 9");
}

TEST(HeapTest, InPlaceReallocNeverReportsOutOfMemory) {
    EXPECT_EXIT(
        {
            MemTestUseBoundedHeap(1 << 20);
            void* block = MemAlloc(1024, 0, __FILE__, __LINE__);
            bool refused = MemRealloc(block, 4 << 20, MEM_IN_PLACE, __FILE__, __LINE__) == nullptr;
            std::fprintf(stderr, refused ? "refused" : "grown");
            std::fflush(stderr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "refused");
}

TEST(HeapGuardTest, GuardedBlocksBehaveAsHeapBlocks) {
    MemTestUseGuardPages(true);
    char* zeroed = static_cast<char*>(MemAlloc(5000, MEM_ZERO, __FILE__, __LINE__));
    EXPECT_TRUE(AllZero(zeroed, 5000));
    EXPECT_EQ(MemSize(zeroed), 5000u);
    EXPECT_EQ(uintptr_t(zeroed) % MEM_ALIGNMENT, 0u);
    std::memcpy(zeroed, "kept", 5);
    char* grown = static_cast<char*>(MemRealloc(zeroed, 9000, 0, __FILE__, __LINE__));
    EXPECT_STREQ(grown, "kept");
    EXPECT_EQ(MemRealloc(grown, 9001, MEM_IN_PLACE, __FILE__, __LINE__), nullptr);
    EXPECT_EQ(MemRealloc(grown, 9000, MEM_IN_PLACE, __FILE__, __LINE__), grown);
    MemTestUseGuardPages(false);

    // Blocks cross between the modes both ways.
    char* plain = static_cast<char*>(MemRealloc(grown, 100, 0, __FILE__, __LINE__));
    EXPECT_STREQ(plain, "kept");
    MemTestUseGuardPages(true);
    char* guarded = static_cast<char*>(MemRealloc(plain, 64, 0, __FILE__, __LINE__));
    EXPECT_STREQ(guarded, "kept");
    MemFree(guarded);
    void* empty = MemAlloc(0, 0, __FILE__, __LINE__);
    MemFree(empty);
    MemTestUseGuardPages(false);
}

// An access violation ends a test program's child with the exception's code.
const int HEAP_ACCESS_VIOLATION = int(0xC0000005);

// A small block's range, once out of the quarantine of freed ranges, serves a later block of its
// size: that block must come as new, writable, zeroed when asked, and inaccessible once freed.
TEST(HeapGuardTest, ARangeFreedLongAgoServesALaterBlockAsNew) {
    MemTestUseGuardPages(true);
    uint8_t* first = static_cast<uint8_t*>(MemAlloc(3000, 0, __FILE__, __LINE__));
    std::memset(first, 0xAB, 3000);
    MemFree(first);
    for (int freed = 0; freed < 4096; ++freed)
        MemFree(MemAlloc(5000, 0, __FILE__, __LINE__));
    uint8_t* again = static_cast<uint8_t*>(MemAlloc(4000, MEM_ZERO, __FILE__, __LINE__));
    EXPECT_TRUE(AllZero(again, 4000));
    EXPECT_EQ(MemSize(again), 4000u);
    std::memset(again, 0xAB, 4000);
    MemFree(again);
    MemTestUseGuardPages(false);
    EXPECT_EXIT(
        {
            MemTestUseGuardPages(true);
            for (int freed = 0; freed < 4096; ++freed)
                MemFree(MemAlloc(5000, 0, __FILE__, __LINE__));
            volatile uint8_t* block = static_cast<uint8_t*>(MemAlloc(5000, 0, __FILE__, __LINE__));
            MemFree(const_cast<uint8_t*>(block));
            std::fprintf(stderr, "%u", block[0]);
        },
        ::testing::ExitedWithCode(HEAP_ACCESS_VIOLATION), "");
}

TEST(HeapGuardTest, OverrunsAndUsesAfterFreeFaultAtOnce) {
    struct Case {
        const char* name;
        void (*misuse)();
    } cases[] = {
        {"read past the end",
         [] {
             MemTestUseGuardPages(true);
             volatile uint8_t* block = static_cast<uint8_t*>(MemAlloc(4096, 0, __FILE__, __LINE__));
             std::fprintf(stderr, "%u", block[4096]);
         }},
        {"read after free",
         [] {
             MemTestUseGuardPages(true);
             volatile uint8_t* block = static_cast<uint8_t*>(MemAlloc(100, 0, __FILE__, __LINE__));
             MemFree(const_cast<uint8_t*>(block));
             std::fprintf(stderr, "%u", block[0]);
         }},
        {"read after free of a large block",
         [] {
             MemTestUseGuardPages(true);
             volatile uint8_t* block = static_cast<uint8_t*>(MemAlloc(100000, 0, __FILE__, __LINE__));
             MemFree(const_cast<uint8_t*>(block));
             std::fprintf(stderr, "%u", block[0]);
         }},
    };
    for (const Case& c : cases)
        EXPECT_EXIT(c.misuse(), ::testing::ExitedWithCode(HEAP_ACCESS_VIOLATION), "") << c.name;
}

TEST(HeapGuardTest, OverrunWithinTheAlignmentIsReported) {
    EXPECT_ASSERTION(
        {
            MemTestUseGuardPages(true);
            uint8_t* block = static_cast<uint8_t*>(MemAlloc(13, 0, __FILE__, __LINE__));
            block[13] = 0;
            MemFree(block);
        },
        "Heap block overrun");
}

TEST(HeapGuardTest, DoubleFreeIsReported) {
    struct Case {
        const char* name;
        size_t bytes;
        size_t freedAgainAt;  // from the block's start
    } cases[] = {
        {"small block", 13, 0},
        {"large block", 100000, 0},
        {"inside a large block, past its range's first 64 KB", 100000, 70000},
    };
    for (const Case& c : cases) {
        EXPECT_ASSERTION(
            {
                MemTestUseGuardPages(true);
                uint8_t* block = static_cast<uint8_t*>(MemAlloc(c.bytes, 0, __FILE__, __LINE__));
                MemFree(block);
                MemFree(block + c.freedAgainAt);
            },
            "Heap block freed twice")
            << c.name;
    }
}

// Each guarded block takes memory mappings of its own, of which a process has a bounded number
// (65530 under Linux, four a block under Wine): more blocks than that fit are no fault of the code
// under test. Past the guard's budget they come from the heap; once freed ranges are given back,
// blocks are guarded again.
TEST(HeapGuardTest, BlocksPastTheGuardsBudgetComeFromTheHeap) {
    MemTestUseGuardPages(true);
    const size_t BLOCKS = 20000;
    static uint8_t* blocks[BLOCKS];
    for (size_t i = 0; i < BLOCKS; ++i) {
        blocks[i] = static_cast<uint8_t*>(MemAlloc(16, 0, __FILE__, __LINE__));
        blocks[i][15] = 1;
    }
    EXPECT_TRUE(IHeapGuardOwns(blocks[0]));
    EXPECT_FALSE(IHeapGuardOwns(blocks[BLOCKS - 1]));
    // The guard leaves mappings to the rest of the process: a large block takes one of its own.
    MemTestUseGuardPages(false);
    MemFree(MemAlloc(16 << 20, 0, __FILE__, __LINE__));
    MemTestUseGuardPages(true);
    for (uint8_t* block : blocks)
        MemFree(block);
    void* later = MemAlloc(16, 0, __FILE__, __LINE__);
    EXPECT_TRUE(IHeapGuardOwns(later));
    MemFree(later);
    MemTestUseGuardPages(false);
}

// The guard tells its blocks from others by its own table of ranges: the table must answer for
// every live block while it grows, and never for an address that is not a guarded block's start.
TEST(HeapGuardTest, TellsItsBlocksFromOthers) {
    void* plain = MemAlloc(64, 0, __FILE__, __LINE__);
    MemTestUseGuardPages(true);
    // More ranges than the table's first size holds; every fifth spans two allocation granules.
    const size_t BLOCKS = 3000;
    static uint8_t* blocks[BLOCKS];
    auto sizeOf = [](size_t i) { return i % 5 ? 1 + i % 300 * 13 : 70000 + i; };
    for (size_t i = 0; i < BLOCKS; ++i)
        blocks[i] = static_cast<uint8_t*>(MemAlloc(sizeOf(i), 0, __FILE__, __LINE__));
    for (size_t i = 0; i < BLOCKS; ++i)
        ASSERT_EQ(MemSize(blocks[i]), sizeOf(i)) << i;
    int local = 0;
    EXPECT_EQ(MemSize(blocks[5] + 16), 0u) << "inside a guarded block";
    EXPECT_EQ(MemSize(blocks[5] + 66000), 0u) << "inside a guarded block, past its first 64 KB";
    EXPECT_EQ(MemSize(&local), 0u) << "on the stack";
    EXPECT_GE(MemSize(plain), 64u) << "a plain heap block";
    // The freed ranges leave the quarantine and the table between the ranges still in use.
    for (size_t i = 0; i < BLOCKS; i += 2)
        MemFree(blocks[i]);
    for (int freed = 0; freed < 4096; ++freed)
        MemFree(MemAlloc(40000, 0, __FILE__, __LINE__));
    for (size_t i = 1; i < BLOCKS; i += 2)
        EXPECT_EQ(MemSize(blocks[i]), sizeOf(i)) << i;
    for (size_t i = 1; i < BLOCKS; i += 2)
        MemFree(blocks[i]);
    MemFree(plain);
    MemTestUseGuardPages(false);
}

// The guard's table of ranges, driven with made-up ranges far above any real one: ranges at random
// places share probe runs, and forgetting half of them in a scrambled order must leave every other
// one found, from its first byte to its last.
TEST(HeapGuardTest, RangeTableFindsEveryRangeBetweenForgottenOnes) {
    const size_t RANGES = 20000;
    const uintptr_t GRANULE = 0x10000;
    static HeapGuardRange* ranges[RANGES];
    std::mt19937_64 random(11);
    for (size_t i = 0; i < RANGES; ++i) {
        uint8_t* base;
        do
            base =
                reinterpret_cast<uint8_t*>((uintptr_t(0x5000) << 32) + random() % (uintptr_t(1) << 22) * 4 * GRANULE);
        while (IHeapGuardRangeFind(base));
        size_t reserved = (1 + i % 3) * GRANULE - i % 2 * 4096;
        ranges[i] = IHeapGuardRangeAdd(base, reserved, reserved - 4096);
        ASSERT_NE(ranges[i], nullptr);
    }
    std::shuffle(std::begin(ranges), std::end(ranges), random);
    for (size_t i = 0; i < RANGES / 2; ++i) {
        uint8_t* base = ranges[i]->base;
        IHeapGuardRangeRemove(ranges[i]);
        EXPECT_EQ(IHeapGuardRangeFind(base), nullptr);
    }
    for (size_t i = RANGES / 2; i < RANGES; ++i) {
        const HeapGuardRange* range = ranges[i];
        ASSERT_EQ(IHeapGuardRangeFind(range->base), range) << i;
        ASSERT_EQ(IHeapGuardRangeFind(range->base + range->reserved - 1), range) << i;
        EXPECT_EQ(IHeapGuardRangeFind(range->base + range->reserved), nullptr) << i;
    }
    for (size_t i = RANGES / 2; i < RANGES; ++i)
        IHeapGuardRangeRemove(ranges[i]);
}

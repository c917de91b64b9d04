/*
 * Checks the byte routines on small buffers and the allocation functions against the real heap.
 * Plain new, MemAlloc and MemNewObject are each exercised, with MemSize confirming that a block
 * belongs to the heap.
 */
#include "base/rtl/mem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "testkit/death.h"

TEST(MemTest, CompareTakesBytesAsUnsignedInOrder) {
    struct Case {
        const char *a, *b;
        size_t bytes;
        int expected;
    } cases[] = {
        {"abcdefgh", "abcdefgh", 8, 0},
        {"abcdefgh", "abcdefgi", 8, -1},  // differs in the last of two words
        {"abcdefgh", "abcdefgi", 7, 0},   // ... which lies outside the range
        {"\x80", "\x7F", 1, 1},           // unsigned, not signed bytes
        {"abcde\x01", "abcde\xFF", 6, -1},
        {"b", "a", 1, 1},
        {"", "", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MemCmp(c.a, c.b, c.bytes), c.expected) << c.a << " " << c.b << " " << c.bytes;
}

TEST(MemTest, CopyMoveAndFill) {
    char buffer[16] = "0123456789";
    // The first eight characters move up by two. A plain forward copy would overwrite characters
    // before reading them.
    MemMove(buffer + 2, buffer, 8);  // overlapping
    EXPECT_STREQ(buffer, "0101234567");
    MemCopy(buffer, "abc", 3);
    EXPECT_STREQ(buffer, "abc1234567");
    MemSet(buffer, 'z', 2);
    EXPECT_STREQ(buffer, "zzc1234567");
    MemZero(buffer + 5, 11);
    EXPECT_STREQ(buffer, "zzc12");
}

TEST(MemTest, WipeZeroesEveryByte) {
    char secret[] = "hunter2-and-more";
    MemWipe(secret, sizeof(secret));
    // The array size counts the terminator, so that byte is compared as well.
    EXPECT_EQ(std::string(secret, sizeof(secret)), std::string(sizeof(secret), '\0'));
}

TEST(MemTest, GlobalNewAllocatesFromTheClientHeapUnderItsOwnTag) {
    std::unique_ptr<char[]> block(new char[100]);
    EXPECT_GE(MemSize(block.get()), 100u);
    // 200 characters are too long to be kept inside the string object, so its data is a heap block
    // of its own.
    auto text = std::make_unique<std::string>(200, 'x');
    EXPECT_GE(MemSize(text->data()), 200u);
    // The heap is capped at 1 MiB and 4 MiB are requested, so the allocation itself must fail and
    // report the fixed tag.
    EXPECT_ASSERTION(
        {
            MemTestUseBoundedHeap(1 << 20);
            char* tooMuch = new char[4 << 20];
            tooMuch[0] = 1;
        },
        "Out of memory\nFile: p:\\code\\base\\rtl\\mem.cpp\nLine: 25");
}

// Callers that take a block over check its size: what the heap does not hold has none.
TEST(MemTest, ABlockTheHeapDoesNotHoldHasNoSize) {
    char onTheStack[64] = {};
    EXPECT_EQ(0u, MemSize(onTheStack));
    void* block = MemAlloc(64, 0, __FILE__, __LINE__);
    EXPECT_GE(MemSize(block), 64u);
    MemFree(block);
}

// Empty arguments make MemNewObject value-initialize the record, which zeroes a plain struct.
// Default initialization would leave the 0xCD bytes in a reused block.
TEST(MemTest, ObjectMadeWithoutArgumentsIsZeroFilledInAReusedBlock) {
    struct Record {
        uint32_t count;
        void* items[7];
        wchar_t text[40];
    };
    // Blocks of the same size, dirtied and freed, so that the heap hands them out again.
    const int BLOCKS = 32;
    void* dirty[BLOCKS];
    for (void*& block : dirty) {
        block = MemAlloc(sizeof(Record), 0, __FILE__, __LINE__);
        std::memset(block, 0xCD, sizeof(Record));
    }
    for (void* block : dirty)
        MemFree(block);
    // All records are made before one is freed, so they occupy different blocks and have a better
    // chance of meeting the dirtied ones.
    Record* made[BLOCKS];
    for (Record*& record : made)
        record = MemNewObject<Record>(__FILE__, __LINE__);
    static const Record zero = {};
    for (Record* record : made) {
        // The comparison takes in padding too, which zero-initialization also clears.
        EXPECT_EQ(std::memcmp(record, &zero, sizeof(Record)), 0);
        MemDeleteObject(record);
    }
}

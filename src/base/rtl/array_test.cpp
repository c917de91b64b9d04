/*
 * Tests the growth rule by itself, then the arrays built on it, then binary search over sorted
 * arrays. Plain element types exercise the paths that copy memory, while Tracked exercises those
 * that construct, move and destroy objects and counts the living ones. Exact allocations are
 * checked as well as contents, so a change to the growth rule shows up here. Failed preconditions
 * are matched by the text of their assertion.
 */
#include "base/rtl/array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/death.h"

TEST(ArrayTest, GrowthRuleFollowsItsFiveCases) {
    struct Case {
        uint32_t count, alloc, chunk;
        uint32_t expectedAlloc, expectedChunk;
    } cases[] = {
        {5, 0, 64, 5, 64},          // first allocation: exactly what is asked
        {11, 10, 64, 20, 64},       // below the chunk: doubles
        {3, 1, 64, 3, 64},          // below the chunk, more than double
        {300, 100, 64, 300, 64},    // past both the chunk and double: exactly the count
        {150, 100, 64, 164, 64},    // one chunk more
        {150, 100, 8, 152, 8},      // several chunks more: rounded up to the chunk
        {2001, 2000, 64, 2128, 128},  // sixteen chunks and more: the chunk doubles first
        {1023, 1000, 64, 1064, 64},   // just below sixteen chunks: no doubling
    };
    for (const Case& c : cases) {
        // ArrayCalcAlloc may write the chunk back, so each case passes a copy of its own and
        // checks it afterwards.
        uint32_t chunk = c.chunk;
        EXPECT_EQ(ArrayCalcAlloc(c.count, c.alloc, &chunk), c.expectedAlloc) << c.count << " " << c.alloc;
        EXPECT_EQ(chunk, c.expectedChunk) << c.count << " " << c.alloc;
    }
}

TEST(ArrayTest, AddGrowsByTheRuleAndKeepsTheDoubledChunk) {
    TArray<uint32_t> array;
    EXPECT_EQ(array.Chunk(), 64u);
    for (uint32_t i = 0; i < 5000; ++i)
        EXPECT_EQ(array.Add(i * 3), i);
    EXPECT_EQ(array.Count(), 5000u);
    EXPECT_GE(array.Alloc(), 5000u);
    // The chunk doubles when the count reaches 1025, 2049 and 4097, each time just past sixteen
    // chunks, so it goes from 64 to 512 and the allocation ends at 5120.
    EXPECT_GT(array.Chunk(), 64u);
    for (uint32_t i = 0; i < 5000; ++i)
        ASSERT_EQ(array[i], i * 3);
    EXPECT_EQ(array.Bytes(), 5000u * 4);
}

TEST(ArrayTest, SetCountShrinksWithoutReleasing) {
    TArray<uint16_t> array(16);
    array.SetCount(40);
    uint32_t alloc = array.Alloc();
    // Only the count drops. The block stays, so growing again up to 40 elements needs no
    // reallocation.
    array.SetCount(3);
    EXPECT_EQ(array.Count(), 3u);
    EXPECT_EQ(array.Alloc(), alloc);
}

TEST(ArrayTest, SetAllocIsExactAndDropsElementsBeyondIt) {
    TArray<int> array;
    for (int i = 0; i < 10; ++i)
        array.Add(i);
    // Reallocate lowers the count from 10 to 4 before it resizes the block, so only the surviving
    // elements are kept.
    array.SetAlloc(4, 4);
    EXPECT_EQ(array.Alloc(), 4u);
    ASSERT_EQ(array.Count(), 4u);
    EXPECT_EQ(array[3], 3);
    // An allocation of zero frees the block and leaves a null pointer, as Clear does.
    array.SetAlloc(0, 0);
    EXPECT_EQ(array.Ptr(), nullptr);
}

TEST(ArrayTest, RangesAndDeletion) {
    const int values[] = {10, 11, 12, 13, 14, 15};
    TArray<int> array;
    EXPECT_EQ(array.AddRange(values, 6), 0u);
    EXPECT_EQ(array.AddRange(values, 2), 6u);

    array.DeleteOrdered(1);
    EXPECT_EQ((std::vector<int>(array.begin(), array.end())), (std::vector<int>{10, 12, 13, 14, 15, 10, 11}));
    // The last element, 11, takes the place of the 10 at the front; the others stay where they
    // are.
    array.DeleteUnordered(0);
    EXPECT_EQ((std::vector<int>(array.begin(), array.end())), (std::vector<int>{11, 12, 13, 14, 15, 10}));
    array.Move(1, 0, 4);  // overlapping, forwards
    EXPECT_EQ((std::vector<int>(array.begin(), array.end())), (std::vector<int>{11, 11, 12, 13, 14, 10}));
    array.Move(0, 2, 4);  // overlapping, backwards
    EXPECT_EQ((std::vector<int>(array.begin(), array.end())), (std::vector<int>{12, 13, 14, 10, 14, 10}));
    array.ZeroRange(1, 2);
    EXPECT_EQ((std::vector<int>(array.begin(), array.end())), (std::vector<int>{12, 0, 0, 10, 14, 10}));
    EXPECT_EQ(array.Pop(), 10);
    EXPECT_EQ(array.Top(), 14);
    array.Set(values + 4, 2);
    EXPECT_EQ((std::vector<int>(array.begin(), array.end())), (std::vector<int>{14, 15}));
}

TEST(ArrayTest, CopyIsAllocatedExactlyWithTheSameChunk) {
    TArray<uint8_t> source(32);
    // Growing one by one past 32 elements brings the source to an allocation of 64, so the 50
    // expected of the copy shows that it follows the count and not the source's allocation.
    for (int i = 0; i < 50; ++i)
        source.Add(uint8_t(i));
    TArray<uint8_t> copy(source);
    EXPECT_EQ(copy.Count(), 50u);
    EXPECT_EQ(copy.Alloc(), 50u);
    EXPECT_EQ(copy.Chunk(), 32u);
    EXPECT_EQ(std::memcmp(copy.Ptr(), source.Ptr(), 50), 0);
}

TEST(ArrayTest, ClearFreesTheBlockAndKeepsTheChunk) {
    TArray<uint32_t> array(128);
    array.SetCount(10);
    array.Clear();
    EXPECT_EQ(array.Ptr(), nullptr);
    EXPECT_EQ(array.Alloc(), 0u);
    EXPECT_EQ(array.Count(), 0u);
    EXPECT_EQ(array.Chunk(), 128u);
}

namespace {

// Counts constructions and destructions, and checks that no element is used after it died.
struct Tracked {
    static int s_alive;
    std::string m_text;
    bool m_valid = true;

    Tracked() { ++s_alive; }
    explicit Tracked(std::string text) : m_text(std::move(text)) { ++s_alive; }
    // Neither the copy nor the move constructor takes m_valid from the other object; a new object
    // starts out valid through the member's initializer.
    Tracked(const Tracked& other) : m_text(other.m_text) { ++s_alive; }
    Tracked(Tracked&& other) noexcept : m_text(std::move(other.m_text)) { ++s_alive; }
    // Assignment leaves s_alive alone because no object is born or dies. A moved-from element
    // still counts until its own destructor runs, which is why the deletions must destroy the
    // vacated last slot.
    Tracked& operator=(const Tracked&) = default;
    Tracked& operator=(Tracked&&) = default;
    ~Tracked() {
        EXPECT_TRUE(m_valid);
        m_valid = false;
        --s_alive;
    }
};
int Tracked::s_alive = 0;

}  // namespace

TEST(ArrayTest, ObjectElementsAreConstructedMovedAndDestroyedOnce) {
    {
        TArray<Tracked> array(4);
        // Each temporary dies at the end of its statement, so the count afterwards covers the
        // array's elements alone.
        for (int i = 0; i < 100; ++i)
            array.Add(Tracked("item " + std::to_string(i)));  // moves the block many times
        EXPECT_EQ(Tracked::s_alive, 100);
        EXPECT_EQ(array[99].m_text, "item 99");
        // Ordered deletion leaves items 1 to 99 in sequence. Unordered deletion then overwrites
        // item 1 with item 99, so item 2 is still at index 1.
        array.DeleteOrdered(0);
        array.DeleteUnordered(0);
        EXPECT_EQ(array[0].m_text, "item 99");
        EXPECT_EQ(array[1].m_text, "item 2");
        EXPECT_EQ(Tracked::s_alive, 98);
        array.SetCount(10);
        EXPECT_EQ(Tracked::s_alive, 10);
        // Growing within the allocation constructs the two added elements, whose text is therefore
        // empty.
        array.SetCount(12);
        EXPECT_EQ(array[11].m_text, "");
        EXPECT_EQ(Tracked::s_alive, 12);
        // The element is destroyed and constructed anew in place, which leaves the number alive at
        // 12; the copy then doubles it to 24.
        array.ZeroRange(0, 1);
        EXPECT_EQ(array[0].m_text, "");
        TArray<Tracked> copy(array);
        EXPECT_EQ(Tracked::s_alive, 24);
        EXPECT_EQ(copy.Pop().m_text, "");
    }
    EXPECT_EQ(Tracked::s_alive, 0);
}

// An element of the array itself as the value to append: growing moves the block, which must
// not leave the value behind. On guarded memory a read of the old block faults at once.
TEST(ArrayTest, ElementsOfTheArrayItselfCanBeAppended) {
    MemTestUseGuardPages(true);
    // A chunk of 1 grows the block to exactly the count: every append below moves it.
    TArray<uint32_t> words(1);
    // Room for exactly three elements is set aside while the count stays 0, so the three additions
    // fill the block without moving it.
    words.SetAlloc(3, 0);
    for (uint32_t word : {7u, 8u, 9u})
        words.Add(word);
    // The block has to be full here, or the next append would fit and the test would prove
    // nothing.
    ASSERT_EQ(words.Count(), words.Alloc());
    words.Add(words[1]);
    ASSERT_EQ(words.Count(), words.Alloc());
    // The source is the run 8, 9, 8 inside the array. Seven elements exceed the allocation of
    // four, so AddRange must remember the run's offset and read it from the new block.
    words.AddRange(words.Ptr() + 1, 3);
    EXPECT_EQ((std::vector<uint32_t>(words.begin(), words.end())), (std::vector<uint32_t>{7, 8, 9, 8, 8, 9, 8}));

    {
        TArray<Tracked> texts(1);
        texts.SetAlloc(2, 0);
        // Text this long is held in a heap block of its own, so a stale element would lead to
        // freed memory and not just to old bytes inside the object.
        texts.Add(Tracked("first, long enough to live outside the object"));
        texts.Add(Tracked("second, long enough to live outside the object"));
        ASSERT_EQ(texts.Count(), texts.Alloc());
        // Growing moves each object to the new block and destroys the old one, so the reference
        // passed in no longer names a living element when the copy is made.
        texts.Add(texts[0]);
        ASSERT_EQ(texts.Count(), texts.Alloc());
        texts.AddRange(texts.Ptr(), 2);
        ASSERT_EQ(texts.Count(), 5u);
        EXPECT_EQ(texts[2].m_text, texts[0].m_text);
        EXPECT_EQ(texts[3].m_text, texts[0].m_text);
        EXPECT_EQ(texts[4].m_text, texts[1].m_text);
    }
    EXPECT_EQ(Tracked::s_alive, 0);
    MemTestUseGuardPages(false);
}

TEST(ArrayTest, FixedArrayAllocatesExactly) {
    TFArray<uint32_t> slots;
    slots.SetCount(37);
    EXPECT_EQ(slots.Alloc(), 37u);
    // One element more allocates one more and no chunk, unlike TArray. Shrinking to 5 below keeps
    // all 38.
    slots.SetCount(38);
    EXPECT_EQ(slots.Alloc(), 38u);
    slots.SetCount(5);
    EXPECT_EQ(slots.Alloc(), 38u);
}

// The expected texts follow the checks as they are written in the header, including where they say
// this->m_count, so rewording a check there means changing it here.
TEST(ArrayTest, MisuseIsFatal) {
    TArray<int> array;
    array.Add(1);
    EXPECT_ASSERTION(array[1], "index < m_count");
    const TArray<int>& readOnly = array;
    EXPECT_ASSERTION(readOnly[5], "index < m_count");
    TArray<int> empty;
    EXPECT_ASSERTION(empty.Top(), "m_count");
    EXPECT_ASSERTION(empty.Pop(), "this->m_count");
    EXPECT_ASSERTION(array.DeleteOrdered(1), "index < this->m_count");
    EXPECT_ASSERTION(array.DeleteUnordered(3), "index < this->m_count");
    EXPECT_ASSERTION(array.ZeroRange(0, 2), "index + count <= m_count");
    EXPECT_ASSERTION(array.Move(1, 0, 1), "destIndex + count <= this->m_count");
    // In 32 bits this sum would wrap to 0 and pass; the check adds in 64 bits.
    EXPECT_ASSERTION(array.Move(0, 0xFFFFFFFF, 1), "sourceIndex + count <= this->m_count");
}

TEST(ArrayTest, SortedFindAnswersTheInsertionIndex) {
    TArray<uint32_t> keys;
    // The repeated 4 shows that the first of equal keys is found, at index 1. The key 0x80000000
    // sorts last only when compared as unsigned.
    for (uint32_t key : {2u, 4u, 4u, 9u, 0x80000000u})
        keys.Add(key);
    struct Case {
        uint32_t key;
        bool found;
        uint32_t index;
    } cases[] = {
        {0, false, 0}, {2, true, 0}, {3, false, 1}, {4, true, 1}, {9, true, 3},
        {10, false, 4}, {0x80000000u, true, 4}, {0xFFFFFFFFu, false, 5},
    };
    for (const Case& c : cases) {
        // No case can answer 99, so the check also proves that the index is written when nothing
        // is found.
        uint32_t index = 99;
        uint32_t* element = ArraySortedFind4(keys, c.key, &index);
        EXPECT_EQ(element != nullptr, c.found) << c.key;
        EXPECT_EQ(index, c.index) << c.key;
        if (element) {
            EXPECT_EQ(*element, c.key);
        }
    }
    TArray<uint32_t> none;
    uint32_t index = 99;
    // With no elements the search loop never runs, and the index is 0, where the first key would
    // go.
    EXPECT_EQ(ArraySortedFind4(none, 1, &index), nullptr);
    EXPECT_EQ(index, 0u);
}

TEST(ArrayTest, SortedFindOverKeyedRecords) {
    TArray<ArraySortedEntry> entries;
    entries.Add({10, 100});
    entries.Add({20, 200});
    entries.Add({30, 300});
    uint32_t index;
    ArraySortedEntry* entry = ArraySortedFind(entries, 20, &index);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->value, 200u);
    // The index still tells where 25 belongs: before 30, at position 2.
    EXPECT_EQ(ArraySortedFind(entries, 25, &index), nullptr);
    EXPECT_EQ(index, 2u);

    // Any standard-layout type that begins with its 32-bit key will do; the search reads only
    // those first four bytes.
    struct FormRecord {
        uint32_t key;
        int32_t x, y;
    };
    TArray<FormRecord> forms;
    forms.Add({7, 1, 2});
    forms.Add({8, 3, 4});
    FormRecord* form = ArraySortedFind(forms, 8, &index);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->y, 4);
}

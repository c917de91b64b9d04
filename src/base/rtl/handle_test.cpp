/*
 * Checks the handle registry through its public functions: handles count references on their
 * object, enforce their key, recycle closed records and fail fatally on misuse. CCounted counts
 * its destructions in s_destroyed, so a test can tell which close destroyed the object. The
 * recording procedures append to s_calls, which shows that they ran and with which handles. Some
 * tests compare absolute chunk counts of the one shared registry, so a handle left open by an
 * earlier test would break them.
 */
#include "base/rtl/handle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "testkit/death.h"

namespace {

const uint32_t FILE_KEY = HandleKey("file");
const uint32_t CRYPT_KEY = HandleKey("cryp");

// Atomic because the thread test destroys objects on four threads at once.
std::atomic<int> s_destroyed{0};

class CCounted : public CHandleObject {
public:
    ~CCounted() override { ++s_destroyed; }
};

// Has no lock, so only a single-threaded test may pass the two procedures that fill it.
std::vector<std::pair<HHandle, HHandle>> s_calls;  // (closed, 0) or (old, new)
void RecordClose(HHandle handle) {
    s_calls.push_back({handle, nullptr});
}
void RecordDuplicate(HHandle oldHandle, HHandle newHandle) {
    s_calls.push_back({oldHandle, newHandle});
}

}  // namespace

TEST(HandleTest, KeysAreFourCharactersMostSignificantFirst) {
    EXPECT_EQ(FILE_KEY, 0x66696C65u);
    EXPECT_EQ(HandleKey("cmd"), 0x00636D64u);
    // The trailing space counts as a character and fills the low byte with 0x20, whereas the
    // three-letter key above leaves the top byte 0.
    EXPECT_EQ(HandleKey("mdl "), 0x6D646C20u);
}

TEST(HandleTest, ReferencesKeepTheObjectUntilTheLastHandleCloses) {
    s_destroyed = 0;
    s_calls.clear();
    // Starts with a count of 0; the first handle takes the first reference, so the test itself has
    // nothing to release.
    CCounted* object = new CCounted;
    HHandle first = HandleCreate(object, "HFile", FILE_KEY, RecordClose, RecordDuplicate);
    EXPECT_EQ(object->RefCount(), 1);
    EXPECT_EQ(HandleGet(first, FILE_KEY), object);

    HHandle second = HandleDuplicate(first);
    EXPECT_NE(second, first);
    EXPECT_EQ(object->RefCount(), 2);
    EXPECT_EQ(HandleGet(second, FILE_KEY), object);
    // Stops the test on failure, because the next line reads s_calls[0].
    ASSERT_EQ(s_calls.size(), 1u);
    EXPECT_EQ(s_calls[0], std::make_pair(first, second));

    HandleClose(first);
    EXPECT_EQ(s_destroyed, 0);
    // The closed handle is only compared as a value here, not used.
    EXPECT_EQ(s_calls.back(), std::make_pair(first, HHandle(nullptr)));
    HandleClose(second);
    EXPECT_EQ(s_destroyed, 1);
    EXPECT_EQ(s_calls.back(), std::make_pair(second, HHandle(nullptr)));

    EXPECT_EQ(HandleGet(nullptr, FILE_KEY), nullptr);
    HandleCloseSafe(nullptr);
}

TEST(HandleTest, KeyZeroAnswersAnyKey) {
    HHandle handle = HandleCreate(new CCounted, "HAny", 0, nullptr, nullptr);
    EXPECT_NE(HandleGet(handle, FILE_KEY), nullptr);
    EXPECT_NE(HandleGet(handle, 0), nullptr);
    HandleClose(handle);
}

TEST(HandleTest, ClosedRecordsComeBackOnlyAfterTheOtherListIsUsedUp) {
    ASSERT_EQ(HandleTestChunkCount(), 0u);
    CCounted* object = new CCounted;
    object->AddRef();  // kept alive by the test
    std::vector<HHandle> open;
    for (int i = 0; i < 300; ++i)
        open.push_back(HandleCreate(object, "HFile", FILE_KEY, nullptr, nullptr));
    // 300 handles fill one chunk of 256 records and 44 of the next, which leaves 256 - 44 = 212
    // fresh ones.
    EXPECT_EQ(HandleTestChunkCount(), 2u);

    // 212 fresh records remain in the second chunk; the closed ones wait until they are gone.
    std::set<HHandle> closed;
    for (int i = 0; i < 10; ++i) {
        closed.insert(open.back());
        HandleClose(open.back());
        open.pop_back();
    }
    for (int i = 0; i < 212; ++i) {
        HHandle handle = HandleCreate(object, "HFile", FILE_KEY, nullptr, nullptr);
        EXPECT_EQ(closed.count(handle), 0u) << i;
        open.push_back(handle);
    }
    // With the fresh records used up, this must be one of the ten closed ones; which of them is
    // left open.
    HHandle reused = HandleCreate(object, "HFile", FILE_KEY, nullptr, nullptr);
    EXPECT_EQ(closed.count(reused), 1u);
    open.push_back(reused);
    EXPECT_EQ(HandleTestChunkCount(), 2u);

    // Closing the last handle frees every chunk.
    for (HHandle handle : open)
        HandleClose(handle);
    EXPECT_EQ(HandleTestChunkCount(), 0u);
    // Only the test's own reference is left, so the Release below destroys the object.
    EXPECT_EQ(object->RefCount(), 1);
    object->Release();
}

TEST(HandleTest, ThreadsReleaseEveryObjectExactlyOnce) {
    s_destroyed = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 2000; ++i) {
                HHandle handle = HandleCreate(new CCounted, "HFile", FILE_KEY, nullptr, nullptr);
                // Brings the object to four references; the original closes first, so the close of
                // the last copy destroys it.
                HHandle copies[3] = {HandleDuplicate(handle), HandleDuplicate(handle), HandleDuplicate(handle)};
                HandleClose(handle);
                for (HHandle copy : copies)
                    HandleClose(copy);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // 4 threads times 2000 objects. A lost decrement would leave the sum short.
    EXPECT_EQ(s_destroyed, 8000);
    EXPECT_EQ(HandleTestChunkCount(), 0u);
}

TEST(HandleTest, MisuseIsFatal) {
    EXPECT_ASSERTION(HandleCreate(nullptr, "HFile", FILE_KEY, nullptr, nullptr), "object");
    EXPECT_ASSERTION(HandleClose(nullptr), "handle");
    EXPECT_ASSERTION(HandleDuplicate(nullptr), "handle");
    // The expected text ends before the object's address, which can differ from run to run.
    EXPECT_ASSERTION(
        {
            CCounted* object = new CCounted;
            HHandle handle = HandleCreate(object, "HFile", FILE_KEY, nullptr, nullptr);
            HandleGet(handle, CRYPT_KEY);
        },
        "accessKey (0x63727970) != rec->accessKey (0x66696c65),  recObject (0x");
    // The wanted key 0 is checked like any other.
    EXPECT_ASSERTION(HandleGet(HandleCreate(new CCounted, "HFile", FILE_KEY, nullptr, nullptr), 0),
                     "accessKey (0x0) != rec->accessKey (0x66696c65)");
    // Closing the last handle frees the chunks, so without the keeper the stale handle would point
    // at freed memory instead of a closed record whose object field can be checked.
    EXPECT_ASSERTION(
        {
            HHandle keeper = HandleCreate(new CCounted, "HFile", FILE_KEY, nullptr, nullptr);  // keeps the chunk
            HHandle handle = HandleCreate(new CCounted, "HFile", FILE_KEY, nullptr, nullptr);
            HandleClose(handle);
            HandleGet(handle, FILE_KEY);
            HandleClose(keeper);
        },
        "rec->object");
    // The count is still 0, so this Release has no reference to drop.
    EXPECT_ASSERTION(
        {
            CCounted* object = new CCounted;
            object->Release();
        },
        "prevCount");
    // A direct delete bypasses Release; the base destructor finds the count at 1 and asserts.
    EXPECT_ASSERTION(
        {
            CCounted* object = new CCounted;
            object->AddRef();
            delete object;
        },
        "!m_refCount");
}

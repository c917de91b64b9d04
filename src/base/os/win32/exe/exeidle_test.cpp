#include "base/os/win32/exe/exeidle.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/exe/exeint.h"
#include "base/os/win32/exe/exefile_test.h"
#include "base/os/win32/exe/w9x/w9xworker.h"
#include "base/rtl/prop.h"
#include "testkit/death.h"

namespace {

std::atomic<uint32_t> s_calls{0};
std::atomic<bool> s_sawContext{false};
std::atomic<DWORD> s_idleThread{0};
std::atomic<uint32_t> s_idleWorker{0};

uint32_t WantsFifty(uint32_t, uint32_t) {
    ++s_calls;
    if (PropContextGet())
        s_sawContext = true;
    AssertCanWait();  // idle procedures may wait
    return 50;
}

uint32_t WantsSeven(uint32_t, uint32_t) {
    ++s_calls;
    return 7;
}

uint32_t HasNoWish(uint32_t, uint32_t) {
    ++s_calls;
    return EXE_IDLE_NO_WISH;
}

// Keeps the worker that holds the idle role to itself.
uint32_t WantsAtOnce(uint32_t, uint32_t worker) {
    s_idleThread = GetCurrentThreadId();
    s_idleWorker = worker;
    ++s_calls;
    return 0;
}

bool WaitFor(const std::atomic<uint32_t>& counter, uint32_t value) {
    for (int i = 0; i < 5000 && counter.load() < value; ++i)
        Sleep(1);
    return counter.load() >= value;
}

}  // namespace

TEST(ExeIdleTest, RunnerAnswersTheSmallestWishWithoutContextAndForbidsWaitsAfter) {
    EXPECT_EXIT(
        {
            ExeInitialize();
            // Called here on the test thread; the workers may call them too.
            PropContextSet(reinterpret_cast<PropContext*>(uintptr_t(0x1000)));
            uint32_t none = ExeIdleProcsRun(ExeClockMs(), 1);
            ExeIdleProcAdd(WantsFifty);
            ExeIdleProcAdd(HasNoWish);
            ExeIdleProcAdd(WantsSeven);
            ExeIdleProcAdd(WantsSeven);  // twice
            PropContextSet(reinterpret_cast<PropContext*>(uintptr_t(0x1000)));
            uint32_t before = s_calls.load();
            uint32_t smallest = ExeIdleProcsRun(ExeClockMs(), 1);
            uint32_t calls = s_calls.load() - before;
            bool contextCleared = !PropContextGet();
            ExeIdleProcRemove(WantsSeven);
            uint32_t afterOneRemoved = ExeIdleProcsRun(ExeClockMs(), 1);
            ExeIdleProcRemove(WantsSeven);
            ExeIdleProcRemove(WantsSeven);  // no longer there: ignored
            uint32_t afterBothRemoved = ExeIdleProcsRun(ExeClockMs(), 1);
            ExeIdleProcRemove(WantsFifty);
            ExeIdleProcRemove(HasNoWish);
            std::fprintf(stderr, "none %x smallest %u calls>=%u cleared %d context %d then %u then %u\n", none,
                         smallest, calls >= 4 ? 4 : calls, contextCleared, s_sawContext.load(), afterOneRemoved,
                         afterBothRemoved);
            AssertCanWait();  // the runner left waits forbidden
        },
        ::testing::ExitedWithCode(1),
        "none ffffffff smallest 7 calls>=4 cleared 1 context 0 then 7 then 50\nAssertion failed: !TlsGetValue");
}

TEST(ExeIdleTest, AProcedureWantingNoPauseKeepsOneWorkerWhileTheOtherServesFiles) {
    // The workers are already asleep with nothing to run: adding the procedure must wake one.
    ExeInitialize();
    Sleep(50);
    s_calls = 0;
    ExeIdleProcAdd(WantsAtOnce);
    ASSERT_TRUE(WaitFor(s_calls, 100));

    ExeFile* file = TestOpenFresh(L"idle.bin");
    ASSERT_TRUE(file);
    static const char bytes[64] = "work item";
    uint32_t last = 0;
    for (uint32_t i = 0; i < 32; ++i)
        last = ExeFileWrite(file, bytes, i * sizeof(bytes), sizeof(bytes), EXE_FILE_IO_NOTIFY, nullptr);
    EXPECT_TRUE(ExeFileWait(file, last, 5000));
    ExeFileClose(file, IO_FILE_DONT_TRUNCATE);

    std::vector<TestNotice> notices = TestNotices().Take();
    ASSERT_EQ(notices.size(), 32u);
    std::set<DWORD> threads;
    for (const TestNotice& notice : notices)
        threads.insert(notice.thread);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(threads.count(s_idleThread.load()), 0u);
    uint32_t worker = s_idleWorker.load();
    EXPECT_TRUE(worker == 1 || worker == 2) << worker;

    // The role holder never gave the role up meanwhile.
    uint32_t calls = s_calls.load();
    ASSERT_TRUE(WaitFor(s_calls, calls + 100));
    EXPECT_EQ(s_idleWorker.load(), worker);
    ExeIdleProcRemove(WantsAtOnce);
    DeleteFileW(TestScratchPath(L"idle.bin").c_str());
}

namespace {

std::atomic<bool> s_atOnceNow{false};

// Asks for nothing until told, then to run again at once.
uint32_t NoWishUntilTold(uint32_t, uint32_t) {
    ++s_calls;
    return s_atOnceNow ? 0 : EXE_IDLE_NO_WISH;
}

}  // namespace

TEST(ExeIdleTest, WorkQueuedAsTheIdleProceduresTurnToNoPauseStillRuns) {
    s_atOnceNow = false;
    s_calls = 0;
    ExeIdleProcAdd(NoWishUntilTold);
    // Both workers asleep without a time-out, the procedure having answered "no wish" since it
    // came: the signal of the next item is the only thing that can wake either of them.
    ASSERT_TRUE(WaitFor(s_calls, 1));
    for (int i = 0; i < 5000 && W9xTestSleepingWorkers() < 2; ++i)
        Sleep(1);
    ASSERT_EQ(W9xTestSleepingWorkers(), 2u);
    s_atOnceNow = true;

    ExeFile* file = TestOpenFresh(L"wakeup.bin");
    ASSERT_TRUE(file);
    static const char bytes[8] = "wake up";
    uint32_t id = ExeFileWrite(file, bytes, 0, sizeof(bytes), EXE_FILE_IO_NOTIFY, nullptr);
    // The worker the signal woke keeps the idle role and takes no work: the other one must run it.
    EXPECT_TRUE(ExeFileWait(file, id, 30000));
    ExeIdleProcRemove(NoWishUntilTold);
    ExeFileClose(file, IO_FILE_DONT_TRUNCATE);
    EXPECT_EQ(TestNotices().Take().size(), 1u);
    DeleteFileW(TestScratchPath(L"wakeup.bin").c_str());
}

TEST(ExeIdleTest, WorkItemIdsNeverTakeZero) {
    EXPECT_EQ(W9xWorkNextId(0), 1u);
    EXPECT_EQ(W9xWorkNextId(41), 42u);
    EXPECT_EQ(W9xWorkNextId(0xFFFFFFFE), 0xFFFFFFFFu);
    EXPECT_EQ(W9xWorkNextId(0xFFFFFFFF), 1u);
}

namespace {

HANDLE s_operationRelease;

// Holds the worker that runs the first operation of the file until the test lets it go.
void BlockingNotify(ExeFile* file, uint32_t operation, ExeFileIo* io, void* openParam) {
    if (io->param == reinterpret_cast<void*>(uintptr_t(1)))
        WaitForSingleObject(s_operationRelease, INFINITE);
    TestNotify(file, operation, io, openParam);
}

}  // namespace

TEST(ExeIdleTest, FileWaitTellsPendingFromDone) {
    s_operationRelease = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ExeFile* file = TestOpenFresh(L"wait.bin", BlockingNotify);
    ASSERT_TRUE(file);
    static const char bytes[16] = "pending";
    uint32_t held = ExeFileWrite(file, bytes, 0, sizeof(bytes), EXE_FILE_IO_NOTIFY, reinterpret_cast<void*>(1));
    uint32_t behind = ExeFileSync(file, 1, reinterpret_cast<void*>(2));
    EXPECT_NE(held, 0u);
    EXPECT_GT(behind, held);

    EXPECT_FALSE(ExeFileWait(file, held, 0));
    EXPECT_FALSE(ExeFileWait(file, behind, 0));
    EXPECT_FALSE(ExeFileWait(file, behind, 50));  // timed out: still queued and still notified later
    SetEvent(s_operationRelease);
    EXPECT_TRUE(ExeFileWait(file, behind, 5000));
    // Done, or about to be: the other worker may still be leaving the write it notified first.
    EXPECT_TRUE(ExeFileWait(file, held, 5000));
    EXPECT_TRUE(ExeFileWait(nullptr, 0x7FFFFFF0, 0));  // never queued
    ExeFileClose(file, IO_FILE_DONT_TRUNCATE);

    std::vector<TestNotice> notices = TestNotices().Take();
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].id, held);
    EXPECT_EQ(notices[1].id, behind);
    EXPECT_EQ(notices[1].operation, EXE_FILE_OP_SYNC);
    CloseHandle(s_operationRelease);
    DeleteFileW(TestScratchPath(L"wait.bin").c_str());
}

namespace {

std::atomic<uint32_t> s_notifyCount{0};

void CountNotify(ExeFile*, uint32_t, ExeFileIo*, void*) {
    ++s_notifyCount;
}

void PrintNotified() {
    std::fprintf(stderr, "notified %u\n", s_notifyCount.load());
}

}  // namespace

TEST(ExeIdleTest, DestroyRunsEveryQueuedItemBeforeEndingTheWorkers) {
    EXPECT_EXIT(
        {
            std::atexit(PrintNotified);  // runs after the executive's own exit handler
            ExeFile* file = TestOpenFresh(L"destroy.bin", CountNotify);
            static char bytes[4096];
            for (uint32_t i = 0; i < 200; ++i)
                ExeFileWrite(file, bytes, uint64_t(i) * sizeof(bytes), sizeof(bytes), EXE_FILE_IO_NOTIFY, nullptr);
            ExeFileClose(file, IO_FILE_DONT_TRUNCATE);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "notified 200\n");
}

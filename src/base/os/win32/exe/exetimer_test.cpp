#include "base/os/win32/exe/exetimer.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/exe/exeint.h"
#include "base/rtl/log.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "testkit/death.h"

namespace {

std::mutex s_orderMutex;
std::vector<uintptr_t> s_order;

int32_t RecordOnce(uintptr_t param) {
    std::lock_guard<std::mutex> guard(s_orderMutex);
    s_order.push_back(param);
    return EXE_TIMER_STOP;
}

std::vector<uintptr_t> Order() {
    std::lock_guard<std::mutex> guard(s_orderMutex);
    return s_order;
}

bool WaitUntil(const std::atomic<int>& counter, int value, DWORD ms = 5000) {
    for (DWORD waited = 0; waited < ms && counter.load() < value; ++waited)
        Sleep(1);
    return counter.load() >= value;
}

std::atomic<int> s_runs{0};

// Runs four times, 10 ms apart, then stops itself.
int32_t FourTimes(uintptr_t) {
    return ++s_runs < 4 ? 10 : EXE_TIMER_STOP;
}

std::atomic<int> s_zeroRuns{0};

int32_t AgainAtOnce(uintptr_t) {
    return ++s_zeroRuns < 100 ? 0 : EXE_TIMER_STOP;
}

std::atomic<int> s_negativeRuns{0};

int32_t NegativeDelay(uintptr_t) {
    ++s_negativeRuns;
    return -5;
}

std::atomic<int> s_plainRuns{0};
std::atomic<PropContext*> s_seenContext{nullptr};

int32_t Plain(uintptr_t) {
    s_seenContext = PropContextGet();
    ++s_plainRuns;
    return EXE_TIMER_STOP;
}

std::atomic<int> s_slowRuns{0};
std::atomic<bool> s_slowStarted{false};

int32_t SlowAndRepeating(uintptr_t) {
    s_slowStarted = true;
    Sleep(100);
    ++s_slowRuns;
    return 0;
}

std::atomic<bool> s_threadHeld{false};
std::atomic<bool> s_threadReleased{false};

// Keeps the timer thread inside a call until the test releases it (a death test's child never
// does, so that deleted timers stay pending), so that it runs no other timer meanwhile.
int32_t HoldTheTimerThread(uintptr_t) {
    s_threadHeld = true;
    while (!s_threadReleased.load())
        Sleep(1);
    s_threadHeld = false;
    return EXE_TIMER_STOP;
}

}  // namespace

TEST(ExeTimerTest, TimersFireInDueOrderOnTheirOwnThread) {
    // Timers made 90, 30 and 60 ms before they are due are due in the order 2, 3, 1 only when all
    // three were made within 30 ms: a loaded machine can hold this thread longer between two of
    // them, and such an attempt proves nothing and is made again.
    bool madeTogether = false;
    for (int attempt = 0; attempt < 100 && !madeTogether; ++attempt) {
        {
            std::lock_guard<std::mutex> guard(s_orderMutex);
            s_order.clear();
        }
        uint32_t start = ExeClockMs();
        HExeTimer timers[3];
        ExeTimerCreate(&timers[0], RecordOnce, 90, 3, nullptr);
        ExeTimerCreate(&timers[1], RecordOnce, 30, 1, nullptr);
        ExeTimerCreate(&timers[2], RecordOnce, 60, 2, nullptr);
        madeTogether = ExeClockMs() - start < 30;
        for (int i = 0; i < 5000 && Order().size() < 3; ++i)
            Sleep(1);
        if (madeTogether) {
            EXPECT_EQ(Order(), (std::vector<uintptr_t>{1, 2, 3}));
        }
        for (HExeTimer timer : timers)
            ExeTimerDelete(timer, 0);
    }
    EXPECT_TRUE(madeTogether) << "no three timers made within 30 ms";

    bool listed = false;
    const TList<ExeThread>& threads = ExeThreadListLock();
    for (ExeThread* thread = threads.Head(); thread; thread = threads.Next(thread))
        listed |= std::wstring(thread->m_name) == L"ExeTimer";
    ExeThreadListUnlock();
    EXPECT_TRUE(listed);
}

TEST(ExeTimerTest, TheAnswerReschedulesAndStopStops) {
    HExeTimer timer;
    ExeTimerCreate(&timer, FourTimes, 0, 0, nullptr);
    ASSERT_TRUE(WaitUntil(s_runs, 4));
    Sleep(100);
    EXPECT_EQ(s_runs.load(), 4);

    // An answer of 0 runs it again at once.
    HExeTimer zero;
    ExeTimerCreate(&zero, AgainAtOnce, 0, 0, nullptr);
    EXPECT_TRUE(WaitUntil(s_zeroRuns, 100, 1000));
    ExeTimerDelete(timer, 0);
    ExeTimerDelete(zero, 0);
}

TEST(ExeTimerTest, NegativeDelaysBecomeTwoMinutesAndAreLoggedOnce) {
    static std::vector<std::wstring> s_logged;
    LogSinkAdd([](int, const wchar_t* text) { s_logged.push_back(text); });
    HExeTimer timer;
    ExeTimerCreate(&timer, NegativeDelay, 0, 0, nullptr);
    ASSERT_TRUE(WaitUntil(s_negativeRuns, 1));
    ExeTimerSet(timer, -7, 0);  // the same again, from the caller
    Sleep(200);
    EXPECT_EQ(s_negativeRuns.load(), 1);
    ExeTimerDelete(timer, EXE_TIMER_DELETE_WAIT);
    wchar_t expected[64];
    StrPrintf(expected, 64, L"ExeTimer: negative sleep from %p", reinterpret_cast<void*>(NegativeDelay));
    EXPECT_EQ(s_logged, std::vector<std::wstring>{expected});
}

TEST(ExeTimerTest, SetMovesTimersAndTheEarlierFlagNeverDelays) {
    s_plainRuns = 0;
    HExeTimer timer;
    ExeTimerCreate(&timer, Plain, EXE_TIMER_STOP, 0, nullptr);  // unscheduled
    Sleep(100);
    EXPECT_EQ(s_plainRuns.load(), 0);
    ExeTimerSet(timer, 60000, 0);
    ExeTimerSet(timer, EXE_TIMER_STOP, EXE_TIMER_SET_EARLIER);  // changes nothing
    ExeTimerSet(timer, 120000, EXE_TIMER_SET_EARLIER);          // later: changes nothing
    ExeTimerSet(timer, 20, EXE_TIMER_SET_EARLIER);              // earlier: taken
    ASSERT_TRUE(WaitUntil(s_plainRuns, 1));

    // Held in another call, the timer thread cannot run the timer between the two settings,
    // however long a loaded machine keeps this thread from the second.
    HExeTimer holder;
    s_threadReleased = false;
    ExeTimerCreate(&holder, HoldTheTimerThread, 0, 0, nullptr);
    while (!s_threadHeld.load())
        Sleep(1);
    ExeTimerSet(timer, 30, 0);
    ExeTimerSet(timer, EXE_TIMER_STOP, 0);  // unscheduled again
    s_threadReleased = true;
    Sleep(100);
    EXPECT_EQ(s_plainRuns.load(), 1);
    ExeTimerDelete(holder, EXE_TIMER_DELETE_WAIT);
    ExeTimerDelete(timer, 0);
}

TEST(ExeTimerTest, ProceduresRunInTheTimersPropertyContext) {
    s_plainRuns = 0;
    PropContext* context = reinterpret_cast<PropContext*>(uintptr_t(0x5000));
    HExeTimer timer;
    ExeTimerCreate(&timer, Plain, 0, 0, context);
    ASSERT_TRUE(WaitUntil(s_plainRuns, 1));
    EXPECT_EQ(s_seenContext.load(), context);
    ExeTimerDelete(timer, 0);
}

TEST(ExeTimerTest, ATimerDeletedWhileItRunsIsNeverCalledAgain) {
    HExeTimer timer;
    ExeTimerCreate(&timer, SlowAndRepeating, 0, 0, nullptr);
    while (!s_slowStarted.load())
        Sleep(1);
    ExeTimerDelete(timer, EXE_TIMER_DELETE_WAIT);  // returns once the running call is over
    int runs = s_slowRuns.load();
    EXPECT_GE(runs, 1);
    Sleep(300);
    EXPECT_EQ(s_slowRuns.load(), runs);
}

TEST(ExeTimerTest, MisusedDeletionsAreFatal) {
    // The timer thread is held in a call first: were it free, it could release the timer between the
    // two deletions, and the second would read freed memory instead of meeting the assertion.
    EXPECT_ASSERTION(
        {
            HExeTimer holder;
            ExeTimerCreate(&holder, HoldTheTimerThread, 0, 0, nullptr);
            while (!s_threadHeld.load())
                Sleep(1);
            HExeTimer timer;
            ExeTimerCreate(&timer, Plain, EXE_TIMER_STOP, 0, nullptr);
            ExeTimerDelete(timer, 0);
            ExeTimerDelete(timer, 0);
        },
        "!timer->deleteLink.IsLinked()");
    EXPECT_ASSERTION(
        {
            HExeTimer timer;
            ExeTimerCreate(&timer, Plain, EXE_TIMER_STOP, 0, nullptr);
            IExeSetWaitsForbidden(1);
            ExeTimerDelete(timer, EXE_TIMER_DELETE_WAIT);
        },
        "!TlsGetValue(s_tlsFailWaitCall)");
    // A timer still scheduled at exit is a programming error.
    EXPECT_ASSERTION(
        {
            HExeTimer timer;
            ExeTimerCreate(&timer, Plain, 600000, 0, nullptr);
            ExeDestroy();
        },
        "!s_timerProcs.Root()");
}

/*
 * Runs timer procedures one at a time on a single thread, taking them from a heap ordered by due
 * time. Creating, setting and deleting change the heap or the delete list under one lock, and wake
 * the thread when it may be waiting too long. The thread frees deleted timers, runs the first one
 * due with the lock released, and then schedules it again by its answer. A procedure may therefore
 * set or delete timers while it runs.
 */
#include "base/os/win32/exe/exetimer.h"

#include <windows.h>

#include <atomic>

#include "base/rtl/assertion.h"
#include "base/os/win32/exe/exe.h"
#include "base/os/win32/exe/exeint.h"
#include "base/rtl/lock.h"
#include "base/rtl/mem.h"
#include "base/os/win32/oscritsect.h"
#include "base/rtl/list.h"
#include "base/rtl/log.h"
#include "base/rtl/priqueue.h"
#include "base/rtl/prop.h"

struct ExeTimer {
    TPriLinkTime due;  // in the heap while scheduled
    ExeTimerProc proc;
    uintptr_t param;
    PropContext* context;
    TLink<ExeTimer> deleteLink;  // linked once deleted
    bool negativeLogged;
};

namespace {

// What a negative delay other than EXE_TIMER_STOP becomes.
const int32_t EXE_TIMER_NEGATIVE_DELAY = 120000;

// Guarded by the timer lock, but for the running procedure, which ExeTimerDelete polls.
struct TimerState {
    TimerState() : heap(&ExeTimer::due) {
        OsCritSectInit(&lock);
        pendingDelete.SetLinkOffset(PriqLinkOffset(&ExeTimer::deleteLink));
    }
    OsCritSect lock;
    TPriQueue<ExeTimer> heap;
    TList<ExeTimer> pendingDelete;
    std::atomic<ExeTimerProc> running{nullptr};
    HANDLE wake = nullptr;  // auto reset
    HANDLE thread = nullptr;
    std::atomic<bool> active{false};
};

TimerState& Timers() {
    static TimerState* s_timers = MemNewObject<TimerState>(__FILE__, __LINE__);
    return *s_timers;
}

// Compares by signed difference, so the order survives the wrap of the millisecond clock:
// 0xFFFFFFF0 is before 0x10, as the difference is -32. It holds for times less than 2^31 ms apart,
// about 24 days.
bool DueBefore(uint32_t a, uint32_t b) {
    return int32_t(a - b) < 0;
}

// A delay below EXE_TIMER_STOP, as it is used.
int32_t CheckDelay(ExeTimer* timer, int32_t delay) {
    // Callers deal with EXE_TIMER_STOP first, as it is negative too and would become 120000 here.
    if (delay >= 0)
        return delay;
    if (!timer->negativeLogged) {
        timer->negativeLogged = true;
        LogMsg(2, "ExeTimer: negative sleep from %p", reinterpret_cast<void*>(timer->proc));
    }
    return EXE_TIMER_NEGATIVE_DELAY;
}

void Schedule(TimerState& timers, ExeTimer* timer, uint32_t due) {
    // The timer leaves the heap before its priority changes, since its place there rests on the
    // old value.
    if (timer->due.IsLinked())
        timers.heap.Remove(timer);
    timer->due.m_priority = int32_t(due);
    timers.heap.Add(timer);
}

void FreePendingDeletes(TimerState& timers) {
    while (ExeTimer* timer = timers.pendingDelete.Head()) {
        timers.pendingDelete.Unlink(timer);
        // ExeTimerDelete leaves a scheduled timer in the heap, which would otherwise keep a
        // pointer to freed memory.
        if (timer->due.IsLinked())
            timers.heap.Remove(timer);
        MemDeleteObject(timer);
    }
}

// After a run with answer `result`; a due time set meanwhile by ExeTimerSet stands when it is not
// later than the answer's.
void Reschedule(TimerState& timers, ExeTimer* timer, int32_t result) {
    // Stopping only declines a new due time: one set by ExeTimerSet during the run stays.
    if (result == EXE_TIMER_STOP)
        return;
    // Counted from the end of the run: a procedure that takes 30 ms and answers 100 starts about
    // every 130 ms.
    uint32_t due = ExeClockMs() + uint32_t(CheckDelay(timer, result));
    if (timer->due.IsLinked() && !DueBefore(due, uint32_t(timer->due.m_priority)))
        return;
    Schedule(timers, timer, due);
}

uint32_t ExeTimerThreadProc(ExeThread*) {
    TimerState& timers = Timers();
    CScopedLock lock(&timers.lock);
    while (timers.active.load()) {
        uint32_t now = ExeClockMs();
        // Comes before the heap is read, so a timer deleted during its run, which Reschedule may
        // have put back, is freed and not run again.
        FreePendingDeletes(timers);
        DWORD wait = INFINITE;
        if (ExeTimer* timer = timers.heap.Top()) {
            int32_t ahead = int32_t(uint32_t(timer->due.m_priority) - now);
            if (ahead > 0) {
                wait = DWORD(ahead);
            } else {
                timers.heap.Remove(timer);
                // Stored before the lock is released, so that an ExeTimerDelete which gets the
                // lock next sees the procedure as running.
                timers.running.store(timer->proc);
                lock.Leave();
                PropContextSet(timer->context);
                int32_t result = timer->proc(timer->param);
                timers.running.store(nullptr);
                PropContextSet(nullptr);
                lock.Enter();
                // The timer still exists even if it was deleted during the run, as ExeTimerDelete
                // only links it for freeing.
                Reschedule(timers, timer, result);
                continue;
            }
        }
        lock.Leave();
        // A SetEvent made after the lock was released is not lost: the event stays set until this
        // wait takes it, and the next pass works out the wait anew.
        WaitForSingleObject(timers.wake, wait);
        lock.Enter();
    }
    return 0;
}

// Under the timer lock: schedules `timer` `delay` ms from now as ExeTimerSet does; answers
// whether it is now the first timer.
bool SetLocked(TimerState& timers, ExeTimer* timer, int32_t delay, uint32_t flags) {
    if (delay == EXE_TIMER_STOP) {
        if (!(flags & EXE_TIMER_SET_EARLIER) && timer->due.IsLinked())
            timers.heap.Remove(timer);
        return false;
    }
    uint32_t due = ExeClockMs() + uint32_t(CheckDelay(timer, delay));
    bool keep = timer->due.IsLinked() && (flags & EXE_TIMER_SET_EARLIER) &&
                DueBefore(uint32_t(timer->due.m_priority), due);
    if (!keep)
        Schedule(timers, timer, due);
    // Only a new first timer calls for a wake; otherwise the thread already wakes early enough.
    return timers.heap.Top() == timer;
}

void StartThread(TimerState& timers) {
    timers.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!timers.wake)
        ExeFatal("CreateEvent %u", unsigned(GetLastError()));
    // Set before the thread exists, or its loop could end at once.
    timers.active.store(true);
    timers.thread = ExeThreadCreate(ExeTimerThreadProc, 0, L"ExeTimer");
}

}  // namespace

void ExeTimerCreate(HExeTimer* timer, ExeTimerProc proc, int32_t firstDelay, uintptr_t param,
                    PropContext* context) {
    ASSERT(timer);
    ASSERT(proc);
    ExeTimer* created = MemNewObject<ExeTimer>(__FILE__, __LINE__);
    created->proc = proc;
    created->param = param;
    created->context = context;
    created->negativeLogged = false;
    *timer = created;

    TimerState& timers = Timers();
    CScopedLock lock(&timers.lock);
    if (!timers.thread)
        StartThread(timers);
    bool first = SetLocked(timers, created, firstDelay, 0);
    lock.Leave();
    if (first)
        SetEvent(timers.wake);
}

void ExeTimerSet(HExeTimer timer, int32_t delay, uint32_t flags) {
    ASSERT(timer);
    TimerState& timers = Timers();
    CScopedLock lock(&timers.lock);
    bool first = SetLocked(timers, timer, delay, flags);
    lock.Leave();
    if (first)
        SetEvent(timers.wake);
}

void ExeTimerDelete(HExeTimer timer, uint32_t flags) {
    ASSERT(timer);
    TimerState& timers = Timers();
    CScopedLock lock(&timers.lock);
    ASSERT_MSG(!timer->deleteLink.IsLinked(), "!timer->deleteLink.IsLinked()");
    timers.pendingDelete.Link(timer);
    // Read under the lock, as the timer may be freed as soon as the lock is released.
    ExeTimerProc proc = timer->proc;
    lock.Leave();
    SetEvent(timers.wake);
    if (!(flags & EXE_TIMER_DELETE_WAIT))
        return;
    AssertCanWait();
    while (timers.running.load() == proc)
        ExeSleep(1);
}

void ExeTimerShutdown(uint32_t timeoutMs) {
    TimerState& timers = Timers();
    if (timers.thread) {
        // Cleared before the wake, so that the woken thread finds it false and leaves its loop.
        timers.active.store(false);
        SetEvent(timers.wake);
        WaitForSingleObject(timers.thread, timeoutMs);
        CloseHandle(timers.thread);
        CloseHandle(timers.wake);
        timers.thread = nullptr;
        timers.wake = nullptr;
    }
    CScopedLock lock(&timers.lock);
    // Frees what the thread had not reached. Deleted timers may still be in the heap, so this must
    // come before the count.
    FreePendingDeletes(timers);
    uint32_t scheduled = timers.heap.Count();
    lock.Leave();
    ASSERT_MSG(!scheduled, "!s_timerProcs.Root()");
    ASSERT_MSG(!IExeIdleProcCount(), "!s_idleProcs.Count()");
}

/*
 * Polls a hot key from one background thread and, at exit, drains the executive's threads.
 * ExeWatchdogStart merges bits into s_flags, which the thread rereads on each wake, and creates
 * the event and thread only when s_started goes from 0 to 1. ExeWatchdogShutdown ends that thread
 * through s_stop and s_event, then resets the state so that a later start works.
 */
#include "base/os/win32/exe/exewatchdog.h"

#include <windows.h>

#include <process.h>

#include "base/os/win32/exe/errdump/errdump.h"
#include "base/os/win32/exe/exe.h"
#include "base/rtl/log.h"

namespace {

const DWORD EXE_WATCHDOG_PERIOD_MS = 5000;
const uint32_t EXE_SHUTDOWN_STEP_MS = 10;
const uint32_t EXE_SHUTDOWN_STEPS = 1000;  // about 10 seconds
const int EXE_DUMP_KEYS[] = {'D', 'L', VK_MENU, VK_SHIFT, VK_CONTROL};

volatile LONG s_flags;
volatile LONG s_started;
volatile LONG s_stop;
HANDLE s_event;
HANDLE s_thread;

bool DumpKeysHeld() {
    for (int key : EXE_DUMP_KEYS) {
        // The high bit means the key is down now; the low bit, an earlier press, is ignored.
        if (!(GetAsyncKeyState(key) & 0x8000))
            return false;
    }
    return true;
}

// Not an executive thread: it must not be in the list it dumps.
unsigned __stdcall DeadlockWatchdog(void*) {
    for (;;) {
        // Serves as both the polling timer and the stop signal: SetEvent ends the wait early.
        WaitForSingleObject(s_event, EXE_WATCHDOG_PERIOD_MS);
        if (s_stop)
            return 0;
        const TList<ExeThread>& threads = ExeThreadListLock();
        if ((s_flags & EXE_WATCHDOG_DUMP_HOTKEY) && DumpKeysHeld())
            ErrDumpThreads(threads);
        ExeThreadListUnlock();
    }
}

}  // namespace

void ExeWatchdogStart(uint32_t setBits, uint32_t clearBits) {
    LONG flags = s_flags;
    // Retries from the value seen when another thread changed s_flags in between. A bit in both
    // masks ends up clear: flags 0, set 1, clear 1 gives 0, so nothing is written.
    for (LONG wanted; (wanted = LONG((uint32_t(flags) | setBits) & ~clearBits)) != flags;) {
        LONG seen = InterlockedCompareExchange(&s_flags, wanted, flags);
        if (seen == flags)
            break;
        flags = seen;
    }
    // The order matters: a call that only clears bits must not use up the one start.
    if (!setBits || InterlockedExchange(&s_started, 1) != 0)
        return;
    s_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!s_event)
        ExeFatal("CreateEvent %#x", unsigned(GetLastError()));
    s_thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, DeadlockWatchdog, nullptr, 0, nullptr));
    if (!s_thread)
        ExeFatal("_beginthreadex %#x", unsigned(GetLastError()));
    SetThreadPriority(s_thread, THREAD_PRIORITY_HIGHEST);
}

void ExeWatchdogShutdown(uint32_t timeoutMs) {
    if (s_thread) {
        // Set before the event, so that the woken thread finds it.
        s_stop = 1;
        SetEvent(s_event);
        WaitForSingleObject(s_thread, timeoutMs);
        CloseHandle(s_thread);
        s_thread = nullptr;
        s_stop = 0;
        s_started = 0;
    }
    if (s_event) {
        CloseHandle(s_event);
        s_event = nullptr;
    }
    for (uint32_t step = 0; ExeIoPerfGet(EXE_IOPERF_THREADS_ALIVE) && step < EXE_SHUTDOWN_STEPS; ++step)
        ExeSleep(EXE_SHUTDOWN_STEP_MS);
    const TList<ExeThread>& threads = ExeThreadListLock();
    // The list decides here, not the count polled above.
    if (!threads.IsEmpty()) {
        LogMsg(2, "Deadlock on shutdown");
        ErrDumpThreads(threads);
    }
    ExeThreadListUnlock();
}

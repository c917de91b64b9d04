// The executive: the program's thin service layer over the operating system. It owns the main
// thread's run loop, the named threads of the program, the state every thread carries, the
// millisecond clocks and (beside this header) the client heap. Every operation may be called
// from any thread. Worker threads and idle procedures, timers, file I/O, sockets and name
// lookups are further executive services, each with its own header.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "base/rtl/list.h"

struct PropContext;

// --- Run loop ---

// Blocks the calling (main) thread until ExeSignalShutdown is called, first waking a worker so
// that the idle procedures run once. Returns at once when shutdown was signalled before, also
// when the executive was never started.
void ExeRun();

// Releases ExeRun, now or whenever it is entered.
void ExeSignalShutdown();

// Starts the executive's threads where they are missing; harmless when they run. The first call
// also arranges for ExeDestroy to run at process exit.
void ExeInitialize();

// Sleeps the calling thread.
void ExeSleep(uint32_t milliseconds);

// Stops the executive's threads and services at process exit, each without time-out.
void ExeDestroy();

// --- Threads ---

struct ExeThread;

// A thread's body: takes its record (its parameter is m_param) and returns the exit code.
typedef uint32_t (*ExeThreadProc)(ExeThread* thread);

const size_t EXE_THREAD_NAME_CHARS = 16;

// One thread made by ExeThreadCreate, listed while it runs; its name stays in the record.
struct ExeThread {
    TLink<ExeThread> m_link;
    ExeThreadProc m_proc;
    void* m_handle;  // an OS handle of the thread, the record's own (the creator's is another)
    uintptr_t m_param;
    wchar_t m_name[EXE_THREAD_NAME_CHARS];  // cut to 15 characters
};

// Starts `procedure` on a new thread named `name` and answers its OS handle, which the caller
// closes (ExeThreadWait does). Failing to start it is fatal.
void* ExeThreadCreate(ExeThreadProc procedure, uintptr_t param, const wchar_t* name);

// Waits until the thread of `thread` (an ExeThreadCreate handle) has ended and closes the handle.
void ExeThreadWait(void* thread);

// The running executive threads, oldest first, with the thread-list lock held: no thread starts
// or ends until ExeThreadListUnlock.
const TList<ExeThread>& ExeThreadListLock();
void ExeThreadListUnlock();

// --- Per-thread state ---

// Fatal when the calling thread must not block (a worker running file completions).
void AssertCanWait();

// --- Clocks ---

// The 32-bit millisecond clock. Its first value lies within about 65 seconds of a 32-bit wrap,
// so every comparison of two values must be by signed difference.
uint32_t ExeClockMs();

// The system time as a file time: 100-nanosecond units since 1601-01-01.
uint64_t ExeTimeGetFileTime();

// A finer millisecond clock on the ExeClockMs scale, from the performance counter, that never
// runs backwards; one per thread that uses it.
struct ExePreciseClock {
    uint64_t m_frequency;    // performance-counter ticks per second
    uint64_t m_baseCounter;  // the counter at m_baseMs
    uint32_t m_baseMs;
    uint32_t m_last;         // the last value answered
};
void ExePreciseClockInit(ExePreciseClock* clock);
uint32_t ExePreciseClockRead(ExePreciseClock* clock);

// --- Other services ---

// The machine's memory, in megabytes, and its load in percent.
struct ExeMemoryStatus {
    uint32_t totalPhysicalMb;
    uint32_t availablePhysicalMb;
    uint32_t totalPageFileMb;
    uint32_t availablePageFileMb;
    uint32_t totalVirtualMb;
    uint32_t availableVirtualMb;
    uint32_t memoryLoad;
};
void ExeGetMemoryStatus(ExeMemoryStatus* status);

// I/O performance counters: 1 executive threads alive, 2 executive threads started, 14 and 15
// name lookups; the others stay 0.
const uint32_t NUM_IOPERF_COUNTERS = 17;
const uint32_t EXE_IOPERF_THREADS_ALIVE = 1;
const uint32_t EXE_IOPERF_THREADS_STARTED = 2;
const uint32_t EXE_IOPERF_LOOKUPS_PENDING = 14;
const uint32_t EXE_IOPERF_LOOKUPS_STARTED = 15;
uint32_t ExeIoPerfGet(uint32_t id);

// Fails with the formatted message (at most 255 characters) as the assertion text, without a
// source line: for Windows services the program cannot work without.
[[noreturn]] void ExeFatal(const char* format, ...);

// Hides the active window when it is a topmost pop-up of this process (a full-screen game
// window), so that a message box can be seen; another program's window is left as it is.
void ExeHideTopmostWindow();

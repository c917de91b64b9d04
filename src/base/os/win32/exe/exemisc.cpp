/*
 * Answers memory figures in whole megabytes, keeps a table of counters that threads change by
 * atomic adds, passes formatted fatal messages to AssertFail, and takes this process's topmost
 * popup off the screen. Only the counters outlast a call.
 */
#include <windows.h>

#include <cstdarg>

#include "base/rtl/assertion.h"
#include "base/os/win32/exe/exe.h"
#include "base/os/win32/exe/exeint.h"
#include "base/rtl/str.h"

namespace {

volatile LONG s_ioPerf[NUM_IOPERF_COUNTERS];

const size_t EXE_FATAL_CHARS = 256;

uint32_t Megabytes(DWORDLONG bytes) {
    // Rounds down: 1,572,864 bytes (1.5 MB) give 1.
    return uint32_t(bytes >> 20);
}

}  // namespace

void ExeGetMemoryStatus(ExeMemoryStatus* status) {
    MEMORYSTATUSEX memory = {};
    // Windows requires the size before the call; without it the call fails and the figures stay
    // zero.
    memory.dwLength = sizeof(memory);
    GlobalMemoryStatusEx(&memory);
    status->totalPhysicalMb = Megabytes(memory.ullTotalPhys);
    status->availablePhysicalMb = Megabytes(memory.ullAvailPhys);
    status->totalPageFileMb = Megabytes(memory.ullTotalPageFile);
    status->availablePageFileMb = Megabytes(memory.ullAvailPageFile);
    status->totalVirtualMb = Megabytes(memory.ullTotalVirtual);
    status->availableVirtualMb = Megabytes(memory.ullAvailVirtual);
    status->memoryLoad = memory.dwMemoryLoad;
}

uint32_t ExeIoPerfGet(uint32_t id) {
    ASSERT(id < NUM_IOPERF_COUNTERS);
    return uint32_t(s_ioPerf[id]);
}

void IExeIoPerfAdd(uint32_t id, int32_t delta) {
    ASSERT(id < NUM_IOPERF_COUNTERS);
    // Interlocked, so adds from several threads at once lose nothing; a negative delta subtracts,
    // as 5 with -1 leaves 4.
    InterlockedExchangeAdd(&s_ioPerf[id], delta);
}

void ExeFatal(const char* format, ...) {
    char text[EXE_FATAL_CHARS];
    va_list args;
    va_start(args, format);
    StrPrintfVA(text, EXE_FATAL_CHARS, format, args);
    va_end(args);
    AssertFail(text, nullptr, 0);
}

void ExeHideTopmostWindow() {
    // The foreground window: the failing thread need not be the one that owns the game window.
    HWND window = GetForegroundWindow();
    if (!window)
        return;
    // Another program's window is none of ours to hide, whatever its style.
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId())
        return;
    if (!(GetWindowLongW(window, GWL_STYLE) & WS_POPUP) || !(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST))
        return;
    // The zero position and size are ignored because of SWP_NOMOVE and SWP_NOSIZE.
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW | SWP_NOACTIVATE);
}

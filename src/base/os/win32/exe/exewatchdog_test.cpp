#include "base/os/win32/exe/exewatchdog.h"

#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

namespace {

uint32_t ProcessThreads() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    uint32_t count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return count;
}

}  // namespace

TEST(ExeWatchdogTest, StartsOneThreadWhateverTheNumberOfStartsAndStopsIt) {
    uint32_t before = ProcessThreads();
    ExeWatchdogStart(EXE_WATCHDOG_DUMP_HOTKEY, 0);
    ExeWatchdogStart(EXE_WATCHDOG_DUMP_HOTKEY, 0);
    ExeWatchdogStart(0, EXE_WATCHDOG_DUMP_HOTKEY);
    EXPECT_EQ(ProcessThreads(), before + 1);
    ExeWatchdogShutdown(INFINITE);
    EXPECT_EQ(ProcessThreads(), before);
    // Stopped, it can start again.
    ExeWatchdogStart(EXE_WATCHDOG_DUMP_HOTKEY, 0);
    EXPECT_EQ(ProcessThreads(), before + 1);
    ExeWatchdogShutdown(INFINITE);
}

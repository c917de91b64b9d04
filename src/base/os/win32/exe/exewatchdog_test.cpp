#include "base/os/win32/exe/exewatchdog.h"

#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <set>

namespace {

std::set<DWORD> ProcessThreadIds() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    std::set<DWORD> ids;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            ids.insert(entry.th32ThreadID);
    CloseHandle(snapshot);
    return ids;
}

// Threads other tests of the same program left ending may still go away meanwhile, so the watchdog is
// told apart by the threads that appeared, not by a count.
std::set<DWORD> ThreadsStartedSince(const std::set<DWORD>& before) {
    std::set<DWORD> started;
    for (DWORD id : ProcessThreadIds())
        if (!before.count(id))
            started.insert(id);
    return started;
}

}  // namespace

TEST(ExeWatchdogTest, StartsOneThreadWhateverTheNumberOfStartsAndStopsIt) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::set<DWORD> before = ProcessThreadIds();
        ExeWatchdogStart(EXE_WATCHDOG_DUMP_HOTKEY, 0);
        if (round == 0) {
            ExeWatchdogStart(EXE_WATCHDOG_DUMP_HOTKEY, 0);
            ExeWatchdogStart(0, EXE_WATCHDOG_DUMP_HOTKEY);
        }
        std::set<DWORD> started = ThreadsStartedSince(before);
        ASSERT_EQ(started.size(), 1u);
        ExeWatchdogShutdown(INFINITE);
        // Stopped, its thread is gone and it can start again.
        EXPECT_EQ(ProcessThreadIds().count(*started.begin()), 0u);
    }
}

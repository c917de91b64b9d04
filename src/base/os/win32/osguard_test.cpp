#include "base/os/win32/osguard.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

namespace {

// A breakpoint in the middle of the code: stepped over.
bool BreakInPassing(void* param) {
    asm volatile("int3\n\tnop");
    return param != nullptr;
}

// A deliberate stop, as DebugBreak is made.
__attribute__((naked, noinline)) void BreakThenReturn() {
    asm volatile("int3\n\tret");
}

bool StopHere(void*) {
    BreakThenReturn();
    return true;
}

bool WriteThroughNull(void*) {
    *static_cast<volatile int*>(nullptr) = 1;
    return true;
}

// The exception of a stack overflow, raised while stack is left to handle it as the system would
// have to after a real one.
bool RaiseOverflow(void*) {
    RaiseException(0xC00000FD, 0, 0, nullptr);
    return true;
}

void NeverReport(void*) {
    std::fprintf(stderr, "reported unexpectedly\n");
    ExitProcess(4);
}

bool Nested(void* param) {
    return OsGuardCall(BreakInPassing, param, NeverReport, nullptr);
}

// Tells the test that the guard reported, then ends the process as the crash report would.
void ReportAndEnd(void* param) {
    std::fprintf(stderr, "reported %s\n", static_cast<const char*>(param));
    std::fflush(stderr);
    ExitProcess(3);
}

// Tells the test whether one of the two pages below the report's stack page is a guard page, so
// that the stack could overflow once more with an exception, then ends the process.
void ReportStackGuard(void*) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    uintptr_t page = reinterpret_cast<uintptr_t>(&system) & ~uintptr_t(system.dwPageSize - 1);
    bool guarded = false;
    for (uintptr_t below = 1; below <= 2; ++below) {
        MEMORY_BASIC_INFORMATION region;
        if (VirtualQuery(reinterpret_cast<void*>(page - below * system.dwPageSize), &region, sizeof(region)))
            guarded = guarded || (region.Protect & PAGE_GUARD) != 0;
    }
    std::fprintf(stderr, "reported overflow, guard %s\n", guarded ? "set" : "missing");
    std::fflush(stderr);
    ExitProcess(3);
}

LPTOP_LEVEL_EXCEPTION_FILTER CurrentFilter() {
    LPTOP_LEVEL_EXCEPTION_FILTER filter = SetUnhandledExceptionFilter(nullptr);
    SetUnhandledExceptionFilter(filter);
    return filter;
}

LONG WINAPI OwnFilter(EXCEPTION_POINTERS*) {
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

TEST(OsGuardTest, PassingBreakpointsAreSteppedOverAndTheFilterIsRestored) {
    LPTOP_LEVEL_EXCEPTION_FILTER before = SetUnhandledExceptionFilter(OwnFilter);
    int marker = 0;
    EXPECT_TRUE(OsGuardCall(BreakInPassing, &marker, NeverReport, nullptr));
    EXPECT_FALSE(OsGuardCall(BreakInPassing, nullptr, NeverReport, nullptr));
    EXPECT_TRUE(OsGuardCall(Nested, &marker, NeverReport, nullptr));
    EXPECT_EQ(CurrentFilter(), OwnFilter);
    SetUnhandledExceptionFilter(before);
}

TEST(OsGuardTest, OtherExceptionsAreReportedFirst) {
    const struct {
        OsGuardProc proc;
        const char* name;
    } cases[] = {
        {StopHere, "stop"},
        {WriteThroughNull, "null"},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(OsGuardCall(c.proc, nullptr, ReportAndEnd, const_cast<char*>(c.name)),
                    ::testing::ExitedWithCode(3), std::string("reported ") + c.name);
    }
}

TEST(OsGuardTest, AStackOverflowGetsItsGuardBackBeforeItIsReported) {
    EXPECT_EXIT(OsGuardCall(RaiseOverflow, nullptr, ReportStackGuard, nullptr), ::testing::ExitedWithCode(3),
                "reported overflow, guard set");
}

/*
 * Checks the three exception utilities by their visible effects: the answer and the moved
 * instruction pointer, the protection of the page below the stack, and the result of a guarded
 * call. The breakpoint cases use made-up records and contexts, so nothing is raised there. The
 * guarded-call test does fault, and checks that the process-wide filter is put back.
 */
#include "base/os/win32/osexcept.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "testkit/guard.h"

namespace {

#if defined(_WIN64)
#define TEST_CONTEXT_IP Rip
#else
#define TEST_CONTEXT_IP Eip
#endif

// Volatile, so that the compiler cannot work out the address and the write in Fault stays a real
// store.
volatile uintptr_t s_badAddress = 0x30;

void Fault(void*) {
    *reinterpret_cast<volatile int*>(s_badAddress) = 1;
}

void Add(void* param) {
    ++*static_cast<int*>(param);
}

LONG WINAPI MarkerFilter(EXCEPTION_POINTERS*) {
    return EXCEPTION_CONTINUE_SEARCH;
}

// Runs on its own thread so that the changed guard pages belong to a stack that ends with it.
// `param` points to two bools: the answer, then whether the guard is there.
DWORD WINAPI ResetOnFreshThread(void* param) {
    bool* result = static_cast<bool*>(param);
    result[0] = OsExceptionResetStackGuard(OS_EXCEPTION_STACK_OVERFLOW);
    // The pages just below the current one now stop the next overflow.
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    // Rounds a local's address down to its page; with 4096-byte pages, 0x12FA34 gives 0x12F000,
    // and 0x12E000 is queried.
    uintptr_t page = reinterpret_cast<uintptr_t>(&system) & ~uintptr_t(system.dwPageSize - 1);
    MEMORY_BASIC_INFORMATION region;
    VirtualQuery(reinterpret_cast<void*>(page - system.dwPageSize), &region, sizeof(region));
    result[1] = (region.Protect & PAGE_GUARD) != 0;
    return 0;
}

}  // namespace

TEST(OsExceptionTest, BreakpointsAreSteppedOverUnlessTheyAreRealStops) {
    uint8_t* code = TestGuardedAlloc(2);
    struct {
        uint32_t exceptionCode;
        uint8_t bytes[2];
        bool readable;
        int answer;
        uintptr_t advance;
    } const CASES[] = {
        {OS_EXCEPTION_BREAKPOINT, {0xCC, 0x90}, true, OS_FILTER_CONTINUE, 1},
        {OS_EXCEPTION_BREAKPOINT, {0xCC, 0xC3}, true, OS_FILTER_HANDLE, 0},
        {OS_EXCEPTION_BREAKPOINT, {0xCC, 0xCC}, true, OS_FILTER_HANDLE, 0},
        {OS_EXCEPTION_BREAKPOINT, {0xCC, 0xC3}, false, OS_FILTER_CONTINUE, 1},
        {0xC0000005, {0xCC, 0x90}, true, OS_FILTER_HANDLE, 0},
    };
    for (const auto& c : CASES) {
        std::memcpy(code, c.bytes, 2);
        EXCEPTION_RECORD record = {};
        record.ExceptionCode = c.exceptionCode;
        CONTEXT context = {};
        // An unreadable instruction: its second byte lies past the end of the block.
        uintptr_t ip = reinterpret_cast<uintptr_t>(code) + (c.readable ? 0 : 1);
        context.TEST_CONTEXT_IP = ip;
        EXPECT_EQ(OsExceptionSkipBreakpoint(&record, &context), c.answer);
        EXPECT_EQ(uintptr_t(context.TEST_CONTEXT_IP), ip + c.advance);
    }
    TestGuardedFree(code);
}

TEST(OsExceptionTest, StackGuardIsResetOnlyAfterAnOverflow) {
    EXPECT_FALSE(OsExceptionResetStackGuard(0xC0000005));
    bool result[2] = {};
    HANDLE thread = CreateThread(nullptr, 0, ResetOnFreshThread, result, 0, nullptr);
    // `result` lives in this frame, so the thread must end before it is read or goes away.
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_TRUE(result[0]);
    EXPECT_TRUE(result[1]);
}

TEST(OsExceptionTest, GuardedCallSurvivesAFaultAndRestoresTheFilter) {
    // A known filter goes in first, so that the last line can recognise it as the one restored.
    LPTOP_LEVEL_EXCEPTION_FILTER before = SetUnhandledExceptionFilter(MarkerFilter);
    int count = 0;
    EXPECT_TRUE(OsCallGuarded(Add, &count));
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(OsCallGuarded(Fault, nullptr));
    EXPECT_FALSE(OsCallGuarded(Fault, nullptr)) << "a second fault is caught as well";
    EXPECT_TRUE(OsCallGuarded(Add, &count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(SetUnhandledExceptionFilter(before), MarkerFilter);
}

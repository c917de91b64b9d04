#include "base/os/win32/osguard.h"

#include <windows.h>

#include <cstdint>

#include "base/rtl/assertion.h"
#include "base/os/win32/exe/errdump/errdump.h"
#include "base/os/win32/oscritsect.h"
#include "base/os/win32/osexcept.h"
#include "base/rtl/lock.h"
#include "base/rtl/mem.h"

namespace {

struct Guard {
    OsGuardReportProc report;
    void* reportParam;
    Guard* outer;
};

// The calling thread's innermost guard.
thread_local Guard* s_guard = nullptr;

// The filter is installed while any thread runs a guarded call.
struct FilterState {
    FilterState() { OsCritSectInit(&lock); }
    OsCritSect lock;
    uint32_t guards = 0;
    LPTOP_LEVEL_EXCEPTION_FILTER previous = nullptr;
};

FilterState& Filter() {
    static FilterState* s_filter = MemNewObject<FilterState>(__FILE__, __LINE__);
    return *s_filter;
}

LONG WINAPI GuardFilter(EXCEPTION_POINTERS* pointers) {
    Guard* guard = s_guard;
    if (!guard) {
        LPTOP_LEVEL_EXCEPTION_FILTER previous = Filter().previous;
        return previous ? previous(pointers) : EXCEPTION_CONTINUE_SEARCH;
    }
    // A compiled-in breakpoint marks a spot worth seeing under a debugger, not a failure.
    if (OsExceptionSkipBreakpoint(pointers->ExceptionRecord, pointers->ContextRecord) == OS_FILTER_CONTINUE)
        return EXCEPTION_CONTINUE_EXECUTION;
    // The overflow used up the stack's guard: without a new one the next overflow would end the
    // process without an exception, so the report and anything after it could not be seen.
    OsExceptionResetStackGuard(pointers->ExceptionRecord->ExceptionCode);
    guard->report(guard->reportParam);
    return ErrDumpWriteException(pointers);
}

}  // namespace

bool OsGuardCall(OsGuardProc proc, void* param, OsGuardReportProc report, void* reportParam) {
    ASSERT(proc);
    ASSERT(report);
    FilterState& filter = Filter();
    CScopedLock lock(&filter.lock);
    if (filter.guards++ == 0)
        filter.previous = SetUnhandledExceptionFilter(GuardFilter);
    lock.Leave();

    Guard guard = {report, reportParam, s_guard};
    s_guard = &guard;
    bool result = proc(param);
    s_guard = guard.outer;

    lock.Enter();
    if (--filter.guards == 0)
        SetUnhandledExceptionFilter(filter.previous);
    return result;
}

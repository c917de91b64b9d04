#include "base/os/win32/osguard.h"

#include <windows.h>

#include <cstdint>

#include "base/os/win32/exe/errdump/assertion.h"
#include "base/os/win32/exe/errdump/errdump.h"
#include "base/os/win32/oscritsect.h"

namespace {

const uint8_t OS_OPCODE_INT3 = 0xCC;
const uint8_t OS_OPCODE_RET = 0xC3;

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
    static FilterState* s_filter = new FilterState;
    return *s_filter;
}

// A compiled-in breakpoint marks a spot worth seeing under a debugger, not a failure; one followed
// by a return or another breakpoint is a deliberate stop (DebugBreak) and is reported.
bool SkipBreakpoint(EXCEPTION_POINTERS* pointers) {
    const uint8_t* at = static_cast<const uint8_t*>(pointers->ExceptionRecord->ExceptionAddress);
    if (at[0] != OS_OPCODE_INT3 || at[1] == OS_OPCODE_RET || at[1] == OS_OPCODE_INT3)
        return false;
#ifdef _WIN64
    pointers->ContextRecord->Rip = reinterpret_cast<DWORD64>(at + 1);
#else
    pointers->ContextRecord->Eip = reinterpret_cast<DWORD>(at + 1);
#endif
    return true;
}

LONG WINAPI GuardFilter(EXCEPTION_POINTERS* pointers) {
    Guard* guard = s_guard;
    if (!guard) {
        LPTOP_LEVEL_EXCEPTION_FILTER previous = Filter().previous;
        return previous ? previous(pointers) : EXCEPTION_CONTINUE_SEARCH;
    }
    if (pointers->ExceptionRecord->ExceptionCode == EXCEPTION_BREAKPOINT && SkipBreakpoint(pointers))
        return EXCEPTION_CONTINUE_EXECUTION;
    guard->report(guard->reportParam);
    return ErrDumpWriteException(pointers);
}

}  // namespace

bool OsGuardCall(OsGuardProc proc, void* param, OsGuardReportProc report, void* reportParam) {
    ASSERT(proc);
    ASSERT(report);
    FilterState& filter = Filter();
    OsCritSectEnter(&filter.lock);
    if (filter.guards++ == 0)
        filter.previous = SetUnhandledExceptionFilter(GuardFilter);
    OsCritSectLeave(&filter.lock);

    Guard guard = {report, reportParam, s_guard};
    s_guard = &guard;
    bool result = proc(param);
    s_guard = guard.outer;

    OsCritSectEnter(&filter.lock);
    if (--filter.guards == 0)
        SetUnhandledExceptionFilter(filter.previous);
    OsCritSectLeave(&filter.lock);
    return result;
}

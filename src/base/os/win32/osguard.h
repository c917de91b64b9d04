// The exception guard around code that must not take the process down unreported: the event
// scheduler runs every pump of an event context under it. It uses the unhandled-exception filter,
// installed only while a guarded call runs and chaining to the filter it replaced.
#pragma once

typedef bool (*OsGuardProc)(void* param);
typedef void (*OsGuardReportProc)(void* param);

// Calls `proc(param)` and answers its result. An exception that nothing inside handles meets the
// guard: a breakpoint instruction that is not followed by a return or another breakpoint is
// stepped over and execution goes on; anything else first calls `report(reportParam)`, which may
// add to the crash report, and is then handed to the crash report; after a stack overflow the
// stack's guard is set again first. Guards may nest.
bool OsGuardCall(OsGuardProc proc, void* param, OsGuardReportProc report, void* reportParam);

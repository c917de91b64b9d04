// The failure routine: after a failed assertion, an exception that nothing handles or a watchdog
// request it writes a plain-text crash report to "Tulvanic.log" in the data folder; after a
// failure it also shows the crash dialog, which can mail the report, writes the minidump
// "Crash.dmp" and ends the process. The rest of the program reaches it through
// base/rtl/assertion.h (AssertFail, report sections, dialog texts); this header holds what the
// Windows layer alone calls: the exception filters and the thread dump.
#pragma once

#include "base/rtl/list.h"

struct _EXCEPTION_POINTERS;
struct ExeThread;

// The process's unhandled-exception filter (for SetUnhandledExceptionFilter): answers what
// ErrDumpWriteException answers.
long __stdcall ErrDumpUnhandledFilter(_EXCEPTION_POINTERS* exception);

// Writes the report for `exception` and answers 1 (execute the handler, which ends the process);
// a breakpoint gets no report: the instruction pointer moves past it and the answer is -1
// (continue). Other modules' exception filters call it after adding their own section.
int ErrDumpWriteException(_EXCEPTION_POINTERS* exception);

// Writes the "Check Deadlock" report of every thread of `threads` (the executive's list, whose lock
// the caller holds) to the log file. The threads are suspended only while their registers and
// stacks are copied, so a lock one of them holds cannot hold up the dump. The process goes on.
void ErrDumpThreads(const TList<ExeThread>& threads);

// For tests that run many cases in one process: `note` (null for none), which the caller keeps and
// may rewrite between cases, goes to standard error after a failed assertion's own lines, so that
// the failure names the case it happened in.
void ErrDumpTestSetNote(const char* note);

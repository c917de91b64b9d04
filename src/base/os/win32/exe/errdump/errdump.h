// The failure routine: after a failed assertion, an exception that nothing handles or a watchdog
// request it writes a plain-text crash report to "Tulvanic.log" in the data folder; after a
// failure it also shows the crash dialog, which can mail the report, writes the minidump
// "Crash.dmp" and ends the process. Modules add titled sections that every later report carries.
// AssertFail (assertion.h) is its entry point for assertions.
#pragma once

#include <cstdint>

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

// Appends the titled section "*--> title <--*" and `text`, each with CR LF, to the text that every
// later report carries. Takes no lock: for the main event thread and the shutdown code.
void ErrDumpAddSection(const char* title, const char* text);

// Writes the "Check Deadlock" report of every thread of `threads` (the executive's list, whose lock
// the caller holds) to the log file: each thread is suspended for the dump. The process goes on.
void ErrDumpThreads(const TList<ExeThread>& threads);

// Crash-dialog texts, registered by start-up in the player's language; the English ones stand
// until then.
enum ErrDumpTextId : uint32_t {
    ERR_TEXT_SEND,
    ERR_TEXT_DONT_SEND,
    ERR_TEXT_MESSAGE_1,
    ERR_TEXT_MESSAGE_2,
    ERR_TEXT_NOTES_LABEL,
    ERR_TEXT_INCLUDE_EMAIL,
    ERR_TEXT_SENT,
    ERR_TEXT_NOT_SENT,
    ERR_TEXT_CANCEL_SEND,  // with "%u" for the seconds left
    ERR_TEXT_DETAILS,
    ERR_TEXTS
};

// Stores crash-dialog text `index`; indexes from ERR_TEXTS on are ignored. `text` must stay valid.
void ErrDumpSetText(uint32_t index, const char* text);

// With `unattended` the crash dialog is not shown: for runs that nobody watches, such as
// automated tests, which must not wait for a player. The report and the dump are written as ever.
void ErrDumpSetUnattended(bool unattended);

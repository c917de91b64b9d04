// The inner layer of the failure routine, shared by its files.
#pragma once

#include <windows.h>

#include <cstdint>

struct ErrMemoryCopy;
struct ErrReport;
struct ErrSymbols;

// --- Report blocks ---

// The stack pointer of `context`.
uintptr_t IErrStackPointer(const CONTEXT* context);

// The header block (program, build, time, flags) and the "System" section.
void IErrWriteHeader(ErrReport* report);
void IErrWriteSystem(ErrReport* report);

// The block of one thread: its title, registers, optionally the memory around the integer
// registers, then "Code", "Trace" and "Stack". Memory is read from `stack`, the copy taken of the
// thread's stack while it was suspended, where that holds it; null reads the live memory of the
// calling thread's own failure.
void IErrWriteThread(ErrReport* report, ErrSymbols* symbols, const wchar_t* name, HANDLE thread,
                     const CONTEXT* context, bool neighbourhoods, const ErrMemoryCopy* stack);

// The "Error Logs" section from the log queue, repeats left out.
void IErrWriteErrorLogs(ErrReport* report);

// Appends the extra sections that modules added.
void IErrWriteExtraSections(ErrReport* report);

// --- Finishing ---

// Appends the report's text to the log file; a file that cannot be opened is skipped.
void IErrAppendToLog(const ErrReport* report);

// Appends the text to the log file, shows the crash dialog (unless unattended) and writes
// "Crash.dmp" with `exception` when there is one.
void IErrFinish(ErrReport* report, const char* exeName, const char* title, const char* file, uint32_t line,
                EXCEPTION_POINTERS* exception);

// --- Assertion report ---

// Writes the whole report of a failed assertion whose caller's registers are `context`.
void IErrReportAssertion(const char* expression, const char* file, uint32_t line, const CONTEXT* context);

// --- Crash dialog ---

// Shows the crash dialog for the report `text` of `capacity` bytes; returns when the player
// closes it. Answers the dialog's result, 0.
intptr_t IErrDialogShow(const char* exeName, const char* title, const char* file, uint32_t line, uint32_t capacity,
                        char* text);

// The one way the program reports a broken invariant, a bad argument from our own code or
// exhausted memory: every check ends in AssertFail, which writes the crash report and ends
// the process. Data from outside the program is checked where it enters and never asserted on.
// It is also the program's door to the failure routine (base/os/win32/exe/errdump): the sections
// every report carries, the crash dialog's texts and runs that nobody watches.
#pragma once

#include <cstdint>

// Reports the failed check `expression` (or a message standing for it) at `file` and `line`, then
// ends the process with exit code 1. `file` null stands for the failure routine's own source.
// Never returns.
[[noreturn]] void AssertFail(const char* expression, const char* file, uint32_t line);

// Checks `expression`; on failure the report names it as written.
#define ASSERT(expression) ((expression) ? (void)0 : AssertFail(#expression, __FILE__, __LINE__))

// Checks `condition`; on failure the report names `text`, the check as it reads in the source
// when `condition` has to be written otherwise (in 64 bits, say, against overflow).
#define ASSERT_MSG(condition, text) ((condition) ? (void)0 : AssertFail(text, __FILE__, __LINE__))

// Fails with a message in place of an expression, such as "Not implemented".
#define ASSERT_FAIL(message) AssertFail(message, __FILE__, __LINE__)

// For the default branch of a switch over an enumeration.
#define ASSERT_NO_SWITCH_CASE(variable) \
    AssertFail("No valid case for switch variable '" #variable "'", __FILE__, __LINE__)

// Appends the titled section "*--> title <--*" and `text`, each with CR LF, to the text that every
// later report carries. Takes no lock: for the main event thread and the shutdown code.
void ErrDumpAddSection(const char* title, const char* text);

// The player's e-mail address, which goes into a crash report's body when the player lets it; the
// account screens set it when they know it. Converted to the ANSI code page, at most 127 bytes.
void ErrMailSetSender(const wchar_t* address);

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

// For death tests, which start the test program again for every fatal statement: with `skip`, a
// failed assertion writes its lines to standard error and ends the process without the report,
// whose symbols and stack walk take most of such a child's time under Wine. The report itself is
// tested through a program of its own.
void ErrDumpTestSkipAssertionReports(bool skip);

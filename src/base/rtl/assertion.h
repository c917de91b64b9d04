// The one way the program reports a broken invariant, a bad argument from our own code or
// exhausted memory: every check ends in AssertFail, which writes the crash report and ends
// the process. Data from outside the program is checked where it enters and never asserted on.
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

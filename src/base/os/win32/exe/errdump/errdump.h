// The failure routine's crash report: what other modules add to it and how their exception
// filters hand an exception over to it.
#pragma once

struct _EXCEPTION_POINTERS;

// Appends the section `title` with `text` to what every later crash report carries.
// Interim: the crash report is not built yet, so there is no report to carry it.
inline void ErrDumpAddSection(const char*, const char*) {}

// Writes the crash report of the exception and answers the filter's answer: 1 to end the
// process, -1 to continue after a breakpoint. Interim: writes nothing and answers 0, so that
// the search for a handler goes on and the system ends the process.
inline int ErrDumpWriteException(_EXCEPTION_POINTERS*) {
    return 0;
}

// Logging: every module reports through LogMsg and its forms, a severity and a printf-style
// message formatted into at most 1023 characters and handed, as wide text, to up to four sinks.
// The one sink the program installs is the in-memory log queue (logqueue.h), whose messages the
// crash report copies. Any thread may log.
#pragma once

#include <cstdarg>
#include <cstdint>

// Severities 0 to 3; anything else is a fatal assertion.
const int LOG_NUM_LOGTYPES = 4;

// The longest message, in characters with the terminator; longer ones are cut.
const int LOG_MESSAGE_CHARS = 1024;

// A sink receives every delivered message; it runs on the logging thread, outside the log lock.
typedef void (*LogSinkProc)(int severity, const wchar_t* text);
const int LOG_SINKS = 4;

// Installs `sink` in the first free entry of the sink table; a full table is a fatal assertion.
void LogSinkAdd(LogSinkProc sink);
// Removes `sink` from the sink table, if it is there. Returns once no other thread is still
// calling it, so the sink's state may go; a sink may remove itself during its call. Not with the
// log lock held.
void LogSinkRemove(LogSinkProc sink);

// Formats the 8-bit `format` (%s takes 8-bit text, %S wide text), converts the text to UTF-16
// through the ANSI code page and delivers it to the sinks.
void LogMsg(int severity, const char* format, ...);

// Formats the wide `format` (%s takes wide text) and delivers the text to the sinks.
void LogMsgUnicode(int severity, const wchar_t* format, ...);
void LogMsgUnicodeV(int severity, const wchar_t* format, va_list args);

// The rate-limited forms: a message with the same text from the same source line (`file` is
// the caller's __FILE__, compared by address) is delivered at most once in 10 seconds of
// TimeGetMs, always at severity 1 whatever severity (0 to 3) is passed.
void LogMsgOnceA(int severity, const char* file, int line, const char* format, ...);
void LogMsgOnce(int severity, const char* file, int line, const wchar_t* format, ...);

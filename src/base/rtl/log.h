// Logging: every module reports through LogMsg and its forms, a severity and a printf-style
// message that is formatted and handed as wide text to the installed sinks.
#pragma once

// Severities 0 to 3; anything else is a fatal assertion.
const int LOG_NUM_LOGTYPES = 4;

// Formats the 8-bit `format` and delivers the text.
void LogMsg(int severity, const char* format, ...);

// Formats the wide `format` and delivers the text.
void LogMsgUnicode(int severity, const wchar_t* format, ...);

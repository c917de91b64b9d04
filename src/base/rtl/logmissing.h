// Content the program asked for and did not find: a text id, a form, an archive file. Each is
// reported once, with the name of the function that asked, to the log and to standard error,
// where a run that watches the program reads it. A fixed number of distinct items is remembered;
// past it one line says that further ones go unreported, so a flood of lookups grows nothing.
#pragma once

#include <cstdint>

enum LogMissingKind : uint32_t { LOG_MISSING_TEXT = 0, LOG_MISSING_FORM = 1, LOG_MISSING_FILE = 2, LOG_MISSING_KINDS };

// How many distinct items are reported before the rest go unreported.
const uint32_t LOG_MISSING_MAX = 1024;

// Reports the item `id` (a text id or an archive file id) of `kind`, asked for by `caller`.
void LogMissingId(LogMissingKind kind, uint32_t id, const char* caller);

// Reports the item `name` (a form) of `kind`, asked for by `caller`.
void LogMissingName(LogMissingKind kind, const wchar_t* name, const char* caller);

// Forgets every item reported, for tests.
void LogMissingTestReset();

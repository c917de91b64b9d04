// The crash report under construction: a fixed text buffer from the page allocator (the client
// heap may be what failed) and the writers that fill it. One report per failure; nothing of it is
// shared with another report. For the failure routine's own files only.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes of report text; a writer that does not fit is cut, and the text stays terminated.
const uint32_t ERR_REPORT_CAPACITY = 0x80000;

struct ErrReport {
    uint32_t m_used;           // text bytes written so far
    wchar_t m_logPath[260];    // the data folder's "Tulvanic.log"
    char m_text[ERR_REPORT_CAPACITY];
};

// A zero-filled report whose log path is set; null when the pages cannot be had.
ErrReport* ErrReportCreate();

// Releases a report from ErrReportCreate.
void ErrReportRelease(ErrReport* report);

// Formats into the free rest of the text; line feeds of the new text that follow no carriage
// return become spaces, so that a value cannot break the report's CR LF lines.
void ErrReportPrintf(ErrReport* report, const char* format, ...);

// The line "*--> title <--*" and CR LF.
void ErrReportSection(ErrReport* report, const char* title);

// `bytes` bytes of `memory`, each from 32 to 126 as it is and any other as '.'; nothing when they
// would reach the capacity.
void ErrReportPrintable(ErrReport* report, const void* memory, size_t bytes);

// `bytes` bytes of text as they are, cut to the free room.
void ErrReportAppend(ErrReport* report, const char* text, size_t bytes);

// Whether `bytes` bytes at `address` can be read now.
bool ErrIsReadable(uintptr_t address, size_t bytes);

// A copy of memory taken earlier (the stack of a thread while it was suspended), read in place of
// the memory it came from, which has moved on since.
struct ErrMemoryCopy {
    uintptr_t address;
    size_t bytes;
    const uint8_t* data;
};

// Reads `bytes` bytes at `address` into `out`: from `copy` (may be null) when it holds them all,
// else from memory when that is readable now. False when neither.
bool ErrReadMemory(const ErrMemoryCopy* copy, uintptr_t address, void* out, size_t bytes);

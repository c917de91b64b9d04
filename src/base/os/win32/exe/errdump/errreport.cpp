/*
 * Builds the text of one crash report and reads the process memory that goes into it. Each writer
 * appends at m_used and moves it past what it wrote, so the order of calls is the order of the
 * text. The memory readers keep no state: ErrReadMemory takes the bytes from a saved copy when it
 * holds them all, and otherwise asks ErrIsReadable before it touches live memory.
 */
#include "base/os/win32/exe/errdump/errreport.h"

#include <windows.h>

#include <cstdarg>
#include <cstring>

#include "base/os/win32/osapp.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"

ErrReport* ErrReportCreate() {
    // Committed pages arrive zero-filled.
    void* pages = VirtualAlloc(nullptr, sizeof(ErrReport), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!pages)
        return nullptr;
    ErrReport* report = static_cast<ErrReport*>(pages);
    wchar_t dataDir[MAX_PATH];
    OsGetDataDir(MAX_PATH, dataDir);
    PathAddFilename(report->m_logPath, dataDir, L"Tulvanic.log", MAX_PATH);
    return report;
}

void ErrReportRelease(ErrReport* report) {
    if (report)
        VirtualFree(report, 0, MEM_RELEASE);
}

void ErrReportPrintf(ErrReport* report, const char* format, ...) {
    uint32_t start = report->m_used;
    if (start >= ERR_REPORT_CAPACITY)
        return;
    va_list args;
    va_start(args, format);
    int written = StrPrintfVA(report->m_text + start, ERR_REPORT_CAPACITY - start, format, args);
    va_end(args);
    if (written <= 0)
        return;
    report->m_used = start + uint32_t(written);
    // The look back at i - 1 may reach into the previous write, so a CR that ended it still keeps
    // an LF that starts this one. A new text of "a\nb\r\n" becomes "a b\r\n".
    for (uint32_t i = start; i < report->m_used; ++i) {
        if (report->m_text[i] == '\n' && (i == 0 || report->m_text[i - 1] != '\r'))
            report->m_text[i] = ' ';
    }
}

void ErrReportSection(ErrReport* report, const char* title) {
    ErrReportPrintf(report, "*--> %s <--*\r\n", title);
}

void ErrReportPrintable(ErrReport* report, const void* memory, size_t bytes) {
    // The sum must stay below the capacity, which leaves the last byte for the terminator: with
    // 0x7FFF0 bytes used, 15 more fit and 16 are dropped whole.
    if (uint64_t(report->m_used) + bytes >= ERR_REPORT_CAPACITY)
        return;
    const uint8_t* source = static_cast<const uint8_t*>(memory);
    char* out = report->m_text + report->m_used;
    for (size_t i = 0; i < bytes; ++i)
        out[i] = source[i] >= 32 && source[i] <= 126 ? char(source[i]) : '.';
    report->m_used += uint32_t(bytes);
}

void ErrReportAppend(ErrReport* report, const char* text, size_t bytes) {
    // One byte stays free: the text must remain terminated.
    size_t room = ERR_REPORT_CAPACITY - 1 - report->m_used;
    if (bytes > room)
        bytes = room;
    std::memcpy(report->m_text + report->m_used, text, bytes);
    report->m_used += uint32_t(bytes);
}

namespace {

const DWORD ERR_READABLE_PAGES =
    PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

// Whether the page that holds `address` is committed and readable without touching a guard page.
bool IsReadablePage(uintptr_t address) {
    MEMORY_BASIC_INFORMATION region;
    if (!VirtualQuery(reinterpret_cast<const void*>(address), &region, sizeof(region)))
        return false;
    return region.State == MEM_COMMIT && (region.Protect & ERR_READABLE_PAGES) &&
           !(region.Protect & (PAGE_GUARD | PAGE_NOACCESS));
}

}  // namespace

// Asked of the memory manager rather than by trying a read: a trial read would consume another
// thread's stack guard page, and cannot be caught at all on the emergency stack of an overflow.
bool ErrIsReadable(uintptr_t address, size_t bytes) {
    if (!bytes)
        return true;
    // A range that wraps past the top of the address space is refused: its last byte would lie
    // below its first.
    if (address + bytes - 1 < address)
        return false;
    return IsReadablePage(address) && IsReadablePage(address + bytes - 1);
}

bool ErrReadMemory(const ErrMemoryCopy* copy, uintptr_t address, void* out, size_t bytes) {
    // The size is compared before the subtraction on the right, which would otherwise wrap. For a
    // copy of 0x100 bytes at 0x1000, 8 bytes at 0x10F8 come from the copy (0xF8 <= 0xF8), while 8
    // bytes at 0x10F9 are left to live memory.
    if (copy && address >= copy->address && bytes <= copy->bytes && address - copy->address <= copy->bytes - bytes) {
        std::memcpy(out, copy->data + (address - copy->address), bytes);
        return true;
    }
    if (!ErrIsReadable(address, bytes))
        return false;
    std::memcpy(out, reinterpret_cast<const void*>(address), bytes);
    return true;
}

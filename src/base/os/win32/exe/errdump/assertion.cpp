#include "base/os/win32/exe/errdump/assertion.h"

#include <windows.h>

#include <cstdio>

namespace {

const char* const ERR_OWN_SOURCE = __FILE__;

void WriteStandardError(const char* text, size_t bytes) {
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(handle, text, static_cast<DWORD>(bytes), &written, nullptr);
}

}  // namespace

// Until the crash report exists, the report is the assertion alone, on standard error and the
// debugger output. Nothing of the process runs after it: no exit handlers, no static destructors,
// which could themselves depend on the broken state.
void AssertFail(const char* expression, const char* file, uint32_t line) {
    char report[1024];
    int length = std::snprintf(report, sizeof(report), "Assertion failed: %s\nFile: %s\nLine: %u\n",
                               expression ? expression : "", file ? file : ERR_OWN_SOURCE, line);
    if (length < 0)
        length = 0;
    size_t bytes = static_cast<size_t>(length) < sizeof(report) ? static_cast<size_t>(length) : sizeof(report) - 1;
    WriteStandardError(report, bytes);
    OutputDebugStringA(report);
    TerminateProcess(GetCurrentProcess(), 1);
    ExitProcess(1);
}

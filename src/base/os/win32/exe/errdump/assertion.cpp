#include "base/rtl/assertion.h"

#include <windows.h>

#include <atomic>
#include <cstring>

#include "base/os/win32/exe/errdump/errdump.h"
#include "base/os/win32/exe/errdump/errdumpint.h"
#include "base/os/win32/ossys.h"
#include "base/rtl/str.h"

namespace {

const char* const ERR_OWN_SOURCE = __FILE__;
const size_t ERR_STDERR_CHARS = 1024;

std::atomic<const char*> s_testNote{nullptr};
std::atomic<bool> s_testSkipReports{false};

// The registers of AssertFail's caller, at the call, so that the trace starts at the assertion and
// not inside the report code. Inlined into AssertFail: the captured frame must be AssertFail's.
__attribute__((always_inline)) inline void CaptureCaller(CONTEXT* context) {
    RtlCaptureContext(context);
#if defined(_WIN64)
    DWORD64 imageBase = 0;
    RUNTIME_FUNCTION* function = RtlLookupFunctionEntry(context->Rip, &imageBase, nullptr);
    if (function) {
        void* handlerData = nullptr;
        DWORD64 establisherFrame = 0;
        RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, context->Rip, function, context, &handlerData,
                         &establisherFrame, nullptr);
    }
#else
    // The frame pointer chain: AssertFail keeps one, since it asks for its own frame address.
    void** frame = static_cast<void**>(__builtin_frame_address(0));
    context->Eip = DWORD(uintptr_t(__builtin_return_address(0)));
    context->Esp = DWORD(uintptr_t(frame + 2));
    context->Ebp = DWORD(uintptr_t(frame[0]));
#endif
}

}  // namespace

void ErrDumpTestSetNote(const char* note) {
    s_testNote.store(note);
}

void ErrDumpTestSkipAssertionReports(bool skip) {
    s_testSkipReports.store(skip);
}

// Standard error and the debugger output get the assertion first, so that it is seen even when
// the report cannot be written. The process then ends at once with exit code 1: exit handlers
// would run on whatever state failed, and the executive's would wait for the threads (the failing
// one among them) to end.
__attribute__((noinline)) void AssertFail(const char* expression, const char* file, uint32_t line) {
    CONTEXT context = {};
    CaptureCaller(&context);
    if (!expression)
        expression = "";
    if (!file)
        file = ERR_OWN_SOURCE;
    char text[ERR_STDERR_CHARS];
    int length = StrPrintfA(text, ERR_STDERR_CHARS, "Assertion failed: %s\nFile: %s\nLine: %u\n", expression, file,
                            unsigned(line));
    OsWriteStandardError(text, size_t(length));
    if (const char* note = s_testNote.load())
        OsWriteStandardError(note, std::strlen(note));
    OutputDebugStringA(text);
    if (!s_testSkipReports.load())
        IErrReportAssertion(expression, file, line, &context);
    TerminateProcess(GetCurrentProcess(), 1);
    ExitProcess(1);
}

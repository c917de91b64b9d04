// The failure routine's reports: a failed assertion, an exception and the thread dump, and how a
// report is finished.
#include <windows.h>

#include <dbghelp.h>

#include <cstring>

#include "base/os/win32/exe/errdump/errdump.h"
#include "base/os/win32/exe/errdump/errdumpint.h"
#include "base/os/win32/exe/errdump/errreport.h"
#include "base/os/win32/exe/errdump/errsymbols.h"
#include "base/os/win32/exe/exe.h"
#include "base/os/win32/osansi.h"
#include "base/os/win32/osapp.h"
#include "base/os/win32/osexcept.h"
#include "base/os/win32/oslibrary.h"
#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"

extern "C" void ErrCallOnStack(void* stackTop, void (*proc)(void* param), void* param);

namespace {

const uint32_t ERR_SECTION_CHUNK = 256;
const MINIDUMP_TYPE ERR_DUMP_TYPE = MINIDUMP_TYPE(0x40);  // indirectly referenced memory
const SIZE_T ERR_OVERFLOW_STACK_BYTES = 0x10000;
const uint32_t ERR_EXCEPTION_ACCESS_VIOLATION = 0xC0000005;
// How much of a dumped thread's stack is copied: room for the walk's 100 frames unless they are
// unusually large; the walk reads on beyond it in the live stack.
const size_t ERR_STACK_COPY_BYTES = 0x10000;
// The step of the stack copy: the page size of both targets.
const size_t ERR_PAGE_BYTES = 0x1000;

// Lives until process exit and is never cleared: every later report carries it.
TArray<char> s_sections(ERR_SECTION_CHUNK);

bool s_unattended = false;

void WriteMinidump(EXCEPTION_POINTERS* exception) {
    HMODULE library = OsLoadSystemLibrary(L"DbgHelp.dll");
    using WriteDumpProc = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                        PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);
    WriteDumpProc writeDump = OsGetProc<WriteDumpProc>(library, "MiniDumpWriteDump");
    if (writeDump) {
        wchar_t dataDir[MAX_PATH];
        wchar_t path[MAX_PATH];
        OsGetDataDir(MAX_PATH, dataDir);
        PathAddFilename(path, dataDir, L"Crash.dmp", MAX_PATH);
        HANDLE file = OsCreateFile(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            MINIDUMP_EXCEPTION_INFORMATION information = {};
            information.ThreadId = GetCurrentThreadId();
            information.ExceptionPointers = exception;
            information.ClientPointers = FALSE;
            writeDump(GetCurrentProcess(), GetCurrentProcessId(), file, ERR_DUMP_TYPE,
                      exception ? &information : nullptr, nullptr, nullptr);
            CloseHandle(file);
        }
    }
    if (library)
        FreeLibrary(library);
}

struct ExceptionJob {
    EXCEPTION_POINTERS* exception;
    bool overflow;
};

void WriteExceptionReport(void* param) {
    const ExceptionJob* job = static_cast<const ExceptionJob*>(param);
    const EXCEPTION_RECORD* record = job->exception->ExceptionRecord;
    ErrReport* report = ErrReportCreate();
    if (!report)
        return;
    ErrReportSection(report, "Crash");
    ErrReportPrintf(report, "%s: %08x %s\r\n", "Exception", unsigned(record->ExceptionCode), "");
    if (record->ExceptionCode == ERR_EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2) {
        ErrReportPrintf(report, "Memory at address %08Ix could not be %s\r\n", record->ExceptionInformation[1],
                        record->ExceptionInformation[0] ? "written" : "read");
    }
    ErrSymbols symbols;
    ErrSymbolsStart(&symbols);
    IErrWriteHeader(report);
    IErrWriteSystem(report);
    IErrWriteThread(report, &symbols, L"", GetCurrentThread(), job->exception->ContextRecord, !job->overflow, nullptr);
    IErrWriteErrorLogs(report);
    IErrWriteExtraSections(report);
    IErrFinish(report, symbols.m_exeName, "Exception", __FILE__, __LINE__, job->exception);
    ErrSymbolsStop(&symbols);
    ErrReportRelease(report);
}

// What a thread dump keeps of one thread: its registers and a copy of the top of its stack, taken
// while it was suspended.
struct ThreadCapture {
    CONTEXT context;  // first: the system wants it 16-byte aligned on x64
    bool captured;
    uintptr_t stackAddress;
    size_t stackBytes;
};

// The captures of every listed thread in list order, in pages of their own, each followed in order
// by ERR_STACK_COPY_BYTES for its stack copy.
struct ThreadCaptures {
    ThreadCapture* threads;  // null when the pages could not be had
    uint32_t count;
    uint8_t* Stack(uint32_t index) const {
        return reinterpret_cast<uint8_t*>(threads + count) + size_t(index) * ERR_STACK_COPY_BYTES;
    }
};

// Copies the stack from `stackPointer` up, as far as it is readable, at most ERR_STACK_COPY_BYTES.
size_t CopyStack(uintptr_t stackPointer, uint8_t* copy) {
    size_t copied = 0;
    while (copied < ERR_STACK_COPY_BYTES) {
        uintptr_t at = stackPointer + copied;
        size_t chunk = ERR_PAGE_BYTES - at % ERR_PAGE_BYTES;
        if (chunk > ERR_STACK_COPY_BYTES - copied)
            chunk = ERR_STACK_COPY_BYTES - copied;
        if (!ErrIsReadable(at, chunk))
            break;
        std::memcpy(copy + copied, reinterpret_cast<const void*>(at), chunk);
        copied += chunk;
    }
    return copied;
}

// Suspends every listed thread, takes its registers and stack copy, and resumes them all. While
// they are suspended nothing here takes a lock: a suspended thread may hold the heap's or the
// loader's, which the stack walk and the rest of the report take afterwards.
ThreadCaptures CaptureThreads(const TList<ExeThread>& threads) {
    ThreadCaptures captures = {nullptr, 0};
    for (const ExeThread* thread = threads.Head(); thread; thread = threads.Next(thread))
        ++captures.count;
    if (!captures.count)
        return captures;
    size_t bytes = size_t(captures.count) * (sizeof(ThreadCapture) + ERR_STACK_COPY_BYTES);
    // Committed pages arrive zero-filled: a thread whose context cannot be read stays uncaptured.
    captures.threads =
        static_cast<ThreadCapture*>(VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!captures.threads) {
        captures.count = 0;
        return captures;
    }
    for (const ExeThread* thread = threads.Head(); thread; thread = threads.Next(thread))
        SuspendThread(thread->m_handle);
    uint32_t index = 0;
    for (const ExeThread* thread = threads.Head(); thread; thread = threads.Next(thread), ++index) {
        ThreadCapture* capture = &captures.threads[index];
        capture->context.ContextFlags = CONTEXT_FULL;
        if (!GetThreadContext(thread->m_handle, &capture->context))
            continue;
        capture->captured = true;
        capture->stackAddress = IErrStackPointer(&capture->context);
        capture->stackBytes = CopyStack(capture->stackAddress, captures.Stack(index));
    }
    for (const ExeThread* thread = threads.Head(); thread; thread = threads.Next(thread))
        ResumeThread(thread->m_handle);
    return captures;
}

}  // namespace

void ErrDumpSetUnattended(bool unattended) {
    s_unattended = unattended;
}

void ErrDumpAddSection(const char* title, const char* text) {
    StrArrayPrintfA(&s_sections, "*--> %s <--*\r\n%s\r\n", title, text);
}

void IErrWriteExtraSections(ErrReport* report) {
    // The array's terminator counts as well; the appender cuts what does not fit.
    if (s_sections.Count())
        ErrReportAppend(report, s_sections.Ptr(), s_sections.Count() - 1);
}

void IErrAppendToLog(const ErrReport* report) {
    HANDLE file = OsCreateFile(report->m_logPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    SetFilePointer(file, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(file, report->m_text, DWORD(StrLenA(report->m_text)), &written, nullptr);
    CloseHandle(file);
}

void IErrFinish(ErrReport* report, const char* exeName, const char* title, const char* file, uint32_t line,
                EXCEPTION_POINTERS* exception) {
    IErrAppendToLog(report);
    ExeHideTopmostWindow();
    if (!s_unattended)
        IErrDialogShow(exeName, title, file, line, ERR_REPORT_CAPACITY, report->m_text);
    WriteMinidump(exception);
}

void IErrReportAssertion(const char* expression, const char* file, uint32_t line, const CONTEXT* context) {
    ErrReport* report = ErrReportCreate();
    if (!report)
        return;
    ErrReportSection(report, "Crash");
    ErrReportPrintf(report, "%s: %s\r\n%s(%d)\r\n", "Assertion", expression, file, int(line));
    ErrSymbols symbols;
    ErrSymbolsStart(&symbols);
    IErrWriteHeader(report);
    IErrWriteSystem(report);
    IErrWriteThread(report, &symbols, L"", GetCurrentThread(), context, true, nullptr);
    IErrWriteErrorLogs(report);
    IErrWriteExtraSections(report);
    IErrFinish(report, symbols.m_exeName, "Assertion", file, line, nullptr);
    ErrSymbolsStop(&symbols);
    ErrReportRelease(report);
}

long __stdcall ErrDumpUnhandledFilter(_EXCEPTION_POINTERS* exception) {
    return ErrDumpWriteException(exception);
}

int ErrDumpWriteException(_EXCEPTION_POINTERS* exception) {
    uint32_t code = exception->ExceptionRecord->ExceptionCode;
    if (code == OS_EXCEPTION_BREAKPOINT) {
#if defined(_WIN64)
        exception->ContextRecord->Rip += 1;
#else
        exception->ContextRecord->Eip += 1;
#endif
        return OS_FILTER_CONTINUE;
    }
    ExceptionJob job = {exception, code == OS_EXCEPTION_STACK_OVERFLOW};
    if (!job.overflow) {
        WriteExceptionReport(&job);
        return OS_FILTER_HANDLE;
    }
    // What is left of an overflowed stack cannot hold the report: it runs on a stack of its own.
    void* stack = VirtualAlloc(nullptr, ERR_OVERFLOW_STACK_BYTES, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!stack)
        return OS_FILTER_HANDLE;
    ErrCallOnStack(static_cast<char*>(stack) + ERR_OVERFLOW_STACK_BYTES, WriteExceptionReport, &job);
    VirtualFree(stack, 0, MEM_RELEASE);
    return OS_FILTER_HANDLE;
}

void ErrDumpThreads(const TList<ExeThread>& threads) {
    ErrReport* report = ErrReportCreate();
    if (!report)
        return;
    // Taken first, so that the dump shows the threads as they were when it was asked for.
    ThreadCaptures captures = CaptureThreads(threads);
    ErrReportSection(report, "Crash");
    ErrReportPrintf(report, "Check Deadlock\r\n");
    ErrSymbols symbols;
    ErrSymbolsStart(&symbols);
    IErrWriteHeader(report);
    IErrWriteSystem(report);
    // The list cannot change meanwhile: the caller holds its lock.
    const ExeThread* thread = threads.Head();
    for (uint32_t i = 0; i < captures.count; ++i, thread = threads.Next(thread)) {
        const ThreadCapture& capture = captures.threads[i];
        if (!capture.captured)
            continue;
        ErrMemoryCopy stack = {capture.stackAddress, capture.stackBytes, captures.Stack(i)};
        IErrWriteThread(report, &symbols, thread->m_name, thread->m_handle, &capture.context, true, &stack);
    }
    IErrAppendToLog(report);
    if (captures.threads)
        VirtualFree(captures.threads, 0, MEM_RELEASE);
    ErrReportRelease(report);
    ErrSymbolsStop(&symbols);
}

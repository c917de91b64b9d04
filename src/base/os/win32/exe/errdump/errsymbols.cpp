/*
 * Walks a thread's stack through ImageHlp and writes one report line per frame. ErrSymbolsStart
 * fills the table of entry points, ErrSymbolsWriteTrace walks with it, and ErrSymbolsStop ends the
 * symbol handler and frees the library, in that order. The walker calls back for memory, function
 * tables and module bases. Its read callback has no parameter for caller data, so the saved stack
 * reaches it through s_walkStack, which is set only for the length of a walk that has a copy.
 */
#include "base/os/win32/exe/errdump/errsymbols.h"

#include <dbghelp.h>

#include "base/os/win32/exe/errdump/errreport.h"
#include "base/os/win32/oslibrary.h"
#include "base/rtl/str.h"

namespace {

const uint32_t ERR_TRACE_FRAMES = 100;

#if defined(_WIN64)
const DWORD ERR_MACHINE = IMAGE_FILE_MACHINE_AMD64;
#define ERR_TRACE_FORMAT "Pc:%016llx Fr:%016llx Rt:%016llx Arg:%016llx %016llx %016llx %016llx \r\n"
typedef unsigned long long ErrTraceWord;
#else
const DWORD ERR_MACHINE = IMAGE_FILE_MACHINE_I386;
#define ERR_TRACE_FORMAT "Pc:%08x Fr:%08x Rt:%08x Arg:%08x %08x %08x %08x \r\n"
// WriteFrame casts each value to this type because the two frame structures hold offsets of
// different widths, and a variadic argument of the wrong width would garble those after it.
typedef unsigned ErrTraceWord;
#endif

// Stubs for entry points the library does not export: they fail and touch nothing.
BOOL WINAPI StubStackWalk(DWORD, HANDLE, HANDLE, void*, void*, void*, void*, void*, void*) {
    return FALSE;
}

#if defined(_WIN64)
// The unwind table entry of the function at `address`, from the loaded module that holds it.
void* WINAPI OwnTableAccess64(HANDLE, DWORD64 address) {
    DWORD64 imageBase = 0;
    // A leaf function has no entry; the null answered for it tells the walker to take the return
    // address from the top of the stack.
    return RtlLookupFunctionEntry(address, &imageBase, nullptr);
}

// A module handle is the address the module is loaded at, so it serves as the base. The reference
// count stays unchanged, so nothing has to be released; an address outside the loaded modules
// gives 0.
DWORD64 WINAPI OwnModuleBase64(HANDLE, DWORD64 address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<const wchar_t*>(address), &module))
        return 0;
    return DWORD64(reinterpret_cast<uintptr_t>(module));
}

void SetStubs(ErrSymbols* symbols) {
    symbols->m_stackWalk64 = StubStackWalk;
}
#else
void* WINAPI StubTableAccess64(HANDLE, DWORD64) {
    return nullptr;
}
DWORD64 WINAPI StubModuleBase64(HANDLE, DWORD64) {
    return 0;
}
void* WINAPI StubTableAccess(HANDLE, DWORD) {
    return nullptr;
}
DWORD WINAPI StubModuleBase(HANDLE, DWORD) {
    return 0;
}

void SetStubs(ErrSymbols* symbols) {
    symbols->m_stackWalk64 = StubStackWalk;
    symbols->m_tableAccess64 = StubTableAccess64;
    symbols->m_moduleBase64 = StubModuleBase64;
    symbols->m_stackWalk = StubStackWalk;
    symbols->m_tableAccess = StubTableAccess;
    symbols->m_moduleBase = StubModuleBase;
}
#endif

// The copy the running walk reads in place of the live stack (see ErrSymbolsWriteTrace).
const ErrMemoryCopy* s_walkStack;

BOOL CALLBACK ReadWalkMemory(HANDLE, DWORD64 address, void* buffer, DWORD bytes, DWORD* read) {
    // In a 32-bit process an address above UINTPTR_MAX would lose its upper half in the cast, and
    // 0x100001000 would read 0x1000. A read succeeds whole or fails, so the count is set only on
    // success.
    if (address > UINTPTR_MAX || !ErrReadMemory(s_walkStack, uintptr_t(address), buffer, bytes))
        return FALSE;
    *read = bytes;
    return TRUE;
}

#if !defined(_WIN64)
// StackWalk passes a 32-bit address, which takes one stack slot where the 64-bit one takes two.
// Under WINAPI the callee pops its arguments, so the two walkers cannot share one callback.
BOOL CALLBACK ReadWalkMemory32(HANDLE process, DWORD address, void* buffer, DWORD bytes, DWORD* read) {
    return ReadWalkMemory(process, address, buffer, bytes, read);
}
#endif

// Keeps each table entry callable, so that the walk needs no null checks.
template <class Proc>
Proc ProcOrStub(HMODULE library, const char* name, Proc stub) {
    Proc proc = OsGetProc<Proc>(library, name);
    return proc ? proc : stub;
}

template <class Frame>
void WriteFrame(ErrReport* report, const Frame& frame) {
    ErrReportPrintf(report, ERR_TRACE_FORMAT, ErrTraceWord(frame.AddrPC.Offset), ErrTraceWord(frame.AddrFrame.Offset),
                    ErrTraceWord(frame.AddrReturn.Offset), ErrTraceWord(frame.Params[0]), ErrTraceWord(frame.Params[1]),
                    ErrTraceWord(frame.Params[2]), ErrTraceWord(frame.Params[3]));
}

#if !defined(_WIN64)
// The 32-bit walk, for an ImageHlp without StackWalk64.
void WalkStack32(ErrSymbols* symbols, ErrReport* report, HANDLE thread, const CONTEXT* context, void* readMemory) {
    STACKFRAME frame = {};
    frame.AddrPC.Offset = context->Eip;
    frame.AddrPC.Mode = AddrModeFlat;
    frame.AddrFrame.Offset = context->Ebp;
    frame.AddrFrame.Mode = AddrModeFlat;
    frame.AddrStack.Offset = context->Esp;
    frame.AddrStack.Mode = AddrModeFlat;
    // The bound ends the walk on a damaged stack whose frames lead back to one another. The walker
    // updates the frame in place, so each call continues from the one before.
    for (uint32_t i = 0; i < ERR_TRACE_FRAMES; ++i) {
        if (!symbols->m_stackWalk(ERR_MACHINE, symbols->m_process, thread, &frame, nullptr, readMemory,
                                  reinterpret_cast<void*>(symbols->m_tableAccess),
                                  reinterpret_cast<void*>(symbols->m_moduleBase), nullptr))
            break;
        WriteFrame(report, frame);
    }
}
#endif

void WalkStack64(ErrSymbols* symbols, ErrReport* report, HANDLE thread, const CONTEXT* context, void* readMemory) {
    STACKFRAME64 frame = {};
    frame.AddrPC.Mode = AddrModeFlat;
    frame.AddrFrame.Mode = AddrModeFlat;
    frame.AddrStack.Mode = AddrModeFlat;
#if defined(_WIN64)
    frame.AddrPC.Offset = context->Rip;
    frame.AddrFrame.Offset = context->Rbp;
    frame.AddrStack.Offset = context->Rsp;
    // The x64 walker unwinds through the register record, which it changes as it goes.
    CONTEXT registers = *context;
    void* walkContext = &registers;
    void* tableAccess = reinterpret_cast<void*>(OwnTableAccess64);
    void* moduleBase = reinterpret_cast<void*>(OwnModuleBase64);
#else
    frame.AddrPC.Offset = context->Eip;
    frame.AddrFrame.Offset = context->Ebp;
    frame.AddrStack.Offset = context->Esp;
    // The walker needs a register record only for machines other than I386; here the three offsets
    // above are enough.
    void* walkContext = nullptr;
    void* tableAccess = reinterpret_cast<void*>(symbols->m_tableAccess64);
    void* moduleBase = reinterpret_cast<void*>(symbols->m_moduleBase64);
#endif
    for (uint32_t i = 0; i < ERR_TRACE_FRAMES; ++i) {
        if (!symbols->m_stackWalk64(ERR_MACHINE, symbols->m_process, thread, &frame, walkContext, readMemory,
                                    tableAccess, moduleBase, nullptr))
            break;
        WriteFrame(report, frame);
    }
}

}  // namespace

void ErrSymbolsStart(ErrSymbols* symbols) {
    *symbols = ErrSymbols{};
    // The stubs go in before anything that can fail, so that the early return below still leaves a
    // table the walk can call.
    SetStubs(symbols);
    DWORD length = GetModuleFileNameA(nullptr, symbols->m_exeDir, MAX_PATH);
    // A path that does not fit is cut and reported with the full buffer size, so a length of
    // MAX_PATH counts as failure. Both folder and name are then empty.
    if (!length || length >= MAX_PATH)
        symbols->m_exeDir[0] = 0;
    char* separator = const_cast<char*>(StrChrRA(symbols->m_exeDir, '\\'));
    if (separator) {
        *separator = 0;
        // The path is split in place: "C:\Dir\a.exe" becomes "C:\Dir" followed by "a.exe". The
        // name points into this very structure, so a copy of it would still refer to the
        // original's buffer.
        symbols->m_exeName = separator + 1;
    } else {
        symbols->m_exeName = symbols->m_exeDir;
    }

    symbols->m_library = OsLoadSystemLibrary(L"ImageHlp.dll");
    using InitializeProc = BOOL(WINAPI*)(HANDLE, const char*, BOOL);
    InitializeProc initialize = OsGetProc<InitializeProc>(symbols->m_library, "SymInitialize");
    HANDLE process = GetCurrentProcess();
    // FALSE keeps the handler from listing the process's modules; the executable's folder is its
    // symbol search path.
    if (!initialize || !initialize(process, symbols->m_exeDir, FALSE)) {
        if (symbols->m_library)
            FreeLibrary(symbols->m_library);
        symbols->m_library = nullptr;
        return;
    }
    // Set only once the handler has started, so a non-null process means that SymCleanup is still
    // owed.
    symbols->m_process = process;
    HMODULE library = symbols->m_library;
    ErrStackWalk64Proc walk64 = OsGetProc<ErrStackWalk64Proc>(library, "StackWalk64");
    symbols->m_walk64 = walk64 != nullptr;
    symbols->m_stackWalk64 = walk64 ? walk64 : StubStackWalk;
#if !defined(_WIN64)
    symbols->m_tableAccess64 =
        ProcOrStub<ErrTableAccess64Proc>(library, "SymFunctionTableAccess64", StubTableAccess64);
    symbols->m_moduleBase64 = ProcOrStub<ErrModuleBase64Proc>(library, "SymGetModuleBase64", StubModuleBase64);
    symbols->m_stackWalk = ProcOrStub<ErrStackWalkProc>(library, "StackWalk", StubStackWalk);
    symbols->m_tableAccess = ProcOrStub<ErrTableAccessProc>(library, "SymFunctionTableAccess", StubTableAccess);
    symbols->m_moduleBase = ProcOrStub<ErrModuleBaseProc>(library, "SymGetModuleBase", StubModuleBase);
#endif
}

// The handler is cleaned up first, while the library that holds its code is still loaded. Both
// handles are cleared, so a second call does nothing. The walk pointers are not reset and may lead
// into the freed library, so no trace may be written after this.
void ErrSymbolsStop(ErrSymbols* symbols) {
    if (symbols->m_process) {
        using CleanupProc = BOOL(WINAPI*)(HANDLE);
        if (CleanupProc cleanup = OsGetProc<CleanupProc>(symbols->m_library, "SymCleanup"))
            cleanup(symbols->m_process);
        symbols->m_process = nullptr;
    }
    if (symbols->m_library)
        FreeLibrary(symbols->m_library);
    symbols->m_library = nullptr;
}

void ErrSymbolsWriteTrace(ErrSymbols* symbols, ErrReport* report, HANDLE thread, const CONTEXT* context,
                          const ErrMemoryCopy* stack) {
    ErrReportSection(report, "Trace");
    // A failing thread walks its own live stack with the walker's own reads, and leaves the copy
    // of a dump that may run meanwhile alone.
    void* readMemory = nullptr;
    if (stack) {
        s_walkStack = stack;
        readMemory = reinterpret_cast<void*>(ReadWalkMemory);
    }
#if defined(_WIN64)
    WalkStack64(symbols, report, thread, context, readMemory);
#else
    if (symbols->m_walk64) {
        WalkStack64(symbols, report, thread, context, readMemory);
    } else {
        WalkStack32(symbols, report, thread, context, stack ? reinterpret_cast<void*>(ReadWalkMemory32) : nullptr);
    }
#endif
    // The copy belongs to the caller, so no pointer to it is kept beyond the walk.
    if (stack)
        s_walkStack = nullptr;
    ErrReportPrintf(report, "\r\n");
}

#undef ERR_TRACE_FORMAT

// The crash report's stack walker over ImageHlp, loaded by name for one report and released
// afterwards. Entry points the library lacks are replaced by stubs that fail without touching the
// system, so a missing library only empties the "Trace" section. On x64 the walk finds function
// tables and module bases itself: the symbol handler, started without loading the process's
// modules, knows neither. For the failure routine only.
#pragma once

#include <windows.h>

#include <cstdint>

struct ErrMemoryCopy;
struct ErrReport;

// Signatures of the ImageHlp entry points the walk uses.
typedef BOOL(WINAPI* ErrStackWalk64Proc)(DWORD machine, HANDLE process, HANDLE thread, void* frame, void* context,
                                         void* readMemory, void* tableAccess, void* moduleBase, void* translate);
typedef void*(WINAPI* ErrTableAccess64Proc)(HANDLE process, DWORD64 address);
typedef DWORD64(WINAPI* ErrModuleBase64Proc)(HANDLE process, DWORD64 address);
typedef BOOL(WINAPI* ErrStackWalkProc)(DWORD machine, HANDLE process, HANDLE thread, void* frame, void* context,
                                       void* readMemory, void* tableAccess, void* moduleBase, void* translate);
typedef void*(WINAPI* ErrTableAccessProc)(HANDLE process, DWORD address);
typedef DWORD(WINAPI* ErrModuleBaseProc)(HANDLE process, DWORD address);

struct ErrSymbols {
    HMODULE m_library;             // null when "ImageHlp.dll" did not load
    HANDLE m_process;              // null unless the symbol handler started
    const char* m_exeName;         // the executable's file name, within m_exeDir's buffer
    char m_exeDir[MAX_PATH];       // the executable's folder, then its name after the terminator
    bool m_walk64;
    ErrStackWalk64Proc m_stackWalk64;
#if !defined(_WIN64)
    ErrTableAccess64Proc m_tableAccess64;
    ErrModuleBase64Proc m_moduleBase64;
    ErrStackWalkProc m_stackWalk;
    ErrTableAccessProc m_tableAccess;
    ErrModuleBaseProc m_moduleBase;
#endif
};

// Finds the executable's path and starts the symbol handler for the current process.
void ErrSymbolsStart(ErrSymbols* symbols);

// Stops the symbol handler and releases the library.
void ErrSymbolsStop(ErrSymbols* symbols);

// Writes the "Trace" section for the thread `thread` whose registers are `context`: at most 100
// frames, ending at the first frame the walker refuses. The walk reads the stack from `stack`
// where that copy holds it (null: the live memory). Walks with a copy run one at a time: the
// thread dump's caller holds the thread-list lock.
void ErrSymbolsWriteTrace(ErrSymbols* symbols, ErrReport* report, HANDLE thread, const CONTEXT* context,
                          const ErrMemoryCopy* stack);

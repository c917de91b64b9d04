// Loading system libraries: the program takes Windows' own DLLs only from the system folder, so
// that no file planted beside the program or in the current folder can stand in for them.
#pragma once

#include <windows.h>

// Limits where the loader takes libraries named without a folder from, for the rest of the
// process, to the system folder: the libraries the program imports on first call among them
// (cmake/KvDelayLoad.cmake). The executive calls it first of all static initialisers, before
// anything loads a library. False, logged, on a system that cannot limit it (Windows 7 without its loader update).
bool OsRestrictDllSearch();

// Loads the system library `name` (a bare file name such as L"dbghelp.dll") from the system
// folder; null when it is missing there. The caller releases it with FreeLibrary.
HMODULE OsLoadSystemLibrary(const wchar_t* name);

// The full path of the file `name` in the system folder, into `path` of MAX_PATH characters;
// false when it does not fit.
bool OsGetSystemPath(wchar_t* path, const wchar_t* name);

// The entry point `name` of `module` as a function pointer of type `Proc`; null when missing.
template <class Proc>
Proc OsGetProc(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

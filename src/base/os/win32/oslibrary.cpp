#include "base/os/win32/oslibrary.h"

#include "base/rtl/log.h"
#include "base/rtl/str.h"

bool OsGetSystemPath(wchar_t* path, const wchar_t* name) {
    UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (!length || length + 1 + StrLen(name) >= MAX_PATH)
        return false;
    StrCat(path, L"\\", MAX_PATH);
    StrCat(path, name, MAX_PATH);
    return true;
}

HMODULE OsLoadSystemLibrary(const wchar_t* name) {
    HMODULE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module || GetLastError() != ERROR_INVALID_PARAMETER)
        return module;
    // Systems without the search flags (Windows 7 before its loader update): the full path.
    wchar_t path[MAX_PATH];
    if (!OsGetSystemPath(path, name))
        return nullptr;
    return LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

bool OsRestrictDllSearch() {
    using SetDefaultDllDirectoriesProc = BOOL(WINAPI*)(DWORD);
    // Looked up rather than imported: a system without it must still start the program.
    auto restrict = OsGetProc<SetDefaultDllDirectoriesProc>(GetModuleHandleW(L"kernel32.dll"),
                                                             "SetDefaultDllDirectories");
    if (restrict && restrict(LOAD_LIBRARY_SEARCH_SYSTEM32))
        return true;
    LogMsg(2, "OsRestrictDllSearch: the library search stays as the system has it [%u]", unsigned(GetLastError()));
    return false;
}

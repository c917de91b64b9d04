/*
 * Passes path, file and window-text calls straight to the wide Win32 functions, so failures keep
 * each function's own form and the caller can ask GetLastError for the reason.
 * OsGetSpecialFolderPath is the exception, as it turns the shell's yes-or-no answer into a length.
 */
#include "base/os/win32/osansi.h"

#include <shlobj.h>

#include "base/rtl/assertion.h"

BOOL OsCreateDirectory(const wchar_t* path, SECURITY_ATTRIBUTES* security) {
    return CreateDirectoryW(path, security);
}

// Failure is INVALID_HANDLE_VALUE, not null, so a plain null test would miss it.
HANDLE OsCreateFile(const wchar_t* path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD creation,
                    DWORD flags, HANDLE templateFile) {
    return CreateFileW(path, access, share, security, creation, flags, templateFile);
}

BOOL OsRemoveDirectory(const wchar_t* path) {
    return RemoveDirectoryW(path);
}

BOOL OsDeleteFile(const wchar_t* path) {
    return DeleteFileW(path);
}

BOOL OsMoveFile(const wchar_t* existingPath, const wchar_t* newPath) {
    return MoveFileW(existingPath, newPath);
}

// A failed query gives INVALID_FILE_ATTRIBUTES, which has every bit set; compare with it before
// testing single flags.
DWORD OsGetFileAttributes(const wchar_t* path) {
    return GetFileAttributesW(path);
}

BOOL OsSetFileAttributes(const wchar_t* path, DWORD attributes) {
    return SetFileAttributesW(path, attributes);
}

HANDLE OsFindFirstFile(const wchar_t* pattern, WIN32_FIND_DATAW* data) {
    return FindFirstFileW(pattern, data);
}

BOOL OsFindNextFile(HANDLE find, WIN32_FIND_DATAW* data) {
    return FindNextFileW(find, data);
}

// A result of `chars` or more is the size needed, not a length written.
DWORD OsGetCurrentDirectory(DWORD chars, wchar_t* dir) {
    ASSERT(dir);
    return GetCurrentDirectoryW(chars, dir);
}

BOOL OsSetCurrentDirectory(const wchar_t* dir) {
    ASSERT(dir);
    return SetCurrentDirectoryW(dir);
}

DWORD OsGetFullPathName(const wchar_t* path, DWORD chars, wchar_t* fullPath, wchar_t** filePart) {
    return GetFullPathNameW(path, chars, fullPath, filePart);
}

DWORD OsGetModuleFileName(HMODULE module, wchar_t* path, DWORD chars) {
    return GetModuleFileNameW(module, path, chars);
}

DWORD OsGetSpecialFolderPath(HWND owner, wchar_t* path, int folder, BOOL create) {
    // Emptying the path lets callers test either the text or the result.
    if (!SHGetSpecialFolderPathW(owner, path, folder, create)) {
        path[0] = 0;
        return 0;
    }
    // The shell call reports no length, so it is counted here: "C:\Users" gives 8.
    return DWORD(lstrlenW(path));
}

DWORD OsGetTempPath(DWORD chars, wchar_t* path) {
    return GetTempPathW(chars, path);
}

int OsGetWindowText(HWND window, wchar_t* text, int chars) {
    ASSERT(chars);
    return GetWindowTextW(window, text, chars);
}

BOOL OsSetWindowText(HWND window, const wchar_t* text) {
    return SetWindowTextW(window, text);
}

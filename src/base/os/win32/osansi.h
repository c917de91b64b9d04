// One wrapper for every Win32 call of the program that takes or returns a path or window text,
// with the Win32 function's own arguments and result. They call the wide forms: the program
// runs only on Windows versions whose wide forms work, so no ANSI fallback is kept. Callers are
// the OS layer and the Windows bindings (executive file I/O, failure routine, native windows).
#pragma once

#include <windows.h>

BOOL OsCreateDirectory(const wchar_t* path, SECURITY_ATTRIBUTES* security);
HANDLE OsCreateFile(const wchar_t* path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security, DWORD creation,
                    DWORD flags, HANDLE templateFile);
BOOL OsRemoveDirectory(const wchar_t* path);
BOOL OsDeleteFile(const wchar_t* path);
BOOL OsMoveFile(const wchar_t* existingPath, const wchar_t* newPath);
DWORD OsGetFileAttributes(const wchar_t* path);
BOOL OsSetFileAttributes(const wchar_t* path, DWORD attributes);
HANDLE OsFindFirstFile(const wchar_t* pattern, WIN32_FIND_DATAW* data);
BOOL OsFindNextFile(HANDLE find, WIN32_FIND_DATAW* data);

// `dir` must not be null.
DWORD OsGetCurrentDirectory(DWORD chars, wchar_t* dir);
BOOL OsSetCurrentDirectory(const wchar_t* dir);

DWORD OsGetFullPathName(const wchar_t* path, DWORD chars, wchar_t* fullPath, wchar_t** filePart);
DWORD OsGetModuleFileName(HMODULE module, wchar_t* path, DWORD chars);

// The special folder `folder` (a CSIDL value) into `path` of MAX_PATH characters, created when
// `create` is set. Answers the length of the path; 0 with `path` emptied when there is none.
DWORD OsGetSpecialFolderPath(HWND owner, wchar_t* path, int folder, BOOL create);

DWORD OsGetTempPath(DWORD chars, wchar_t* path);

// `chars` must not be 0.
int OsGetWindowText(HWND window, wchar_t* text, int chars);
BOOL OsSetWindowText(HWND window, const wchar_t* text);

/*
 * Wraps the Win32 file calls for tests and holds a lock between processes. The plain helpers keep
 * no state and turn a failed call into false, 0 or an empty result. The lock object opens a shared
 * file and polls for an exclusive lock on its first byte; its destructor undoes only the steps
 * that succeeded, since construction may give up at either one.
 */
#include "testkit/files.h"

#include <gtest/gtest.h>
#include <windows.h>

std::wstring TestTemporaryFolder() {
    wchar_t temp[MAX_PATH + 1] = L"";
    GetTempPathW(DWORD(std::size(temp)), temp);
    return temp;
}

bool TestPathExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::set<std::wstring> TestFolderNames(const std::wstring& folder, const std::wstring& pattern) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + pattern).c_str(), &found);
    // A pattern that matches nothing ends here as well, with an empty set.
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            names.insert(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

bool TestMakeFolder(const std::wstring& path) {
    return CreateDirectoryW(path.c_str(), nullptr) != FALSE;
}

bool TestDeleteFile(const std::wstring& path) {
    return DeleteFileW(path.c_str()) != FALSE;
}

uint64_t TestFileWriteTime(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    // The high half is shifted up: high 1 and low 2 give 0x100000002.
    return uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
}

bool TestSetFileWriteTime(const std::wstring& path, uint64_t time) {
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    FILETIME written = {DWORD(time), DWORD(time >> 32)};
    bool set = SetFileTime(file, nullptr, nullptr, &written) != FALSE;
    CloseHandle(file);
    return set;
}

// Sharing for reading and writing lets other processes open the file too, so they contend for the
// lock and not for the open.
CTestFileLock::CTestFileLock(const std::wstring& path, uint32_t timeoutMs)
    : m_file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {
    if (m_file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "no lock file, error " << GetLastError();
        return;
    }
    // Tried again and again rather than waited on: a holder in another Wine session has a server of
    // its own, which would never wake this one's wait.
    const DWORD start = GetTickCount();
    OVERLAPPED whole = {};
    while (!(m_held = LockFileEx(m_file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole))) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        if (GetTickCount() - start > timeoutMs) {
            ADD_FAILURE() << "the lock was held past " << timeoutMs << " ms";
            return;
        }
        Sleep(20);
    }
}

CTestFileLock::~CTestFileLock() {
    if (m_held) {
        // The range must match the one locked: one byte at offset 0.
        OVERLAPPED whole = {};
        UnlockFileEx(m_file, 0, 1, 0, &whole);
    }
    if (m_file != INVALID_HANDLE_VALUE)
        CloseHandle(m_file);
}

// Files and folders as tests arrange and inspect them: existence, folder listings, write times.
// Paths are wide strings, as the program's own; no Windows header is needed to use them.
#pragma once

#include <cstdint>
#include <set>
#include <string>

// The system's temporary folder, with a trailing separator.
std::wstring TestTemporaryFolder();

// Whether a file or folder `path` exists.
bool TestPathExists(const std::wstring& path);

// The names in `folder` (given with a trailing separator) that match the wildcard `pattern`, without
// "." and "..".
std::set<std::wstring> TestFolderNames(const std::wstring& folder, const std::wstring& pattern = L"*");

// Makes the folder `path`; false when it could not be made (or was there already).
bool TestMakeFolder(const std::wstring& path);

// Deletes the file `path`; false when it was not deleted.
bool TestDeleteFile(const std::wstring& path);

// The last write time of the file `path` in 100-ns units since 1601; 0 when it cannot be read.
uint64_t TestFileWriteTime(const std::wstring& path);

// Sets the last write time of the file `path` (units as above); false when that fails.
bool TestSetFileWriteTime(const std::wstring& path, uint64_t time);

// Held from construction to destruction by one process at a time: a lock on the file `path` (made when
// missing), which every test program sharing the folder sees, also those run in Wine sessions of their
// own. The shards of one program run side by side, and a test that must own something they all share
// (a folder in the user's documents) waits here for the other's turn. A holder that died leaves it
// free. Not taken within `timeoutMs`: the test fails.
class CTestFileLock {
public:
    explicit CTestFileLock(const std::wstring& path, uint32_t timeoutMs = 300000);
    CTestFileLock(const CTestFileLock&) = delete;
    CTestFileLock& operator=(const CTestFileLock&) = delete;
    ~CTestFileLock();

private:
    void* m_file;
    bool m_held = false;
};

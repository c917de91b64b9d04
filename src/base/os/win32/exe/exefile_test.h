// For the executive's tests only: scratch files in a folder of the test process's own, named in
// the normal form that ExeFileOpen requires, and a notify procedure that records what it is told.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/os/win32/exe/exefile.h"
#include "base/os/win32/ospath.h"

// The full path of `name` in the process's scratch folder, which is made on first use.
inline std::wstring TestScratchPath(const std::wstring& name) {
    static const std::wstring s_folder = [] {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        std::wstring folder = std::wstring(temp) + L"exetest" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder.c_str(), nullptr);
        wchar_t full[MAX_PATH];
        PathFromString(full, folder.c_str(), MAX_PATH);
        return std::wstring(full);
    }();
    return s_folder + L"\\" + name;
}

// One notify call as a test sees it.
struct TestNotice {
    uint32_t operation;
    uint32_t id;
    uint32_t result;
    uintptr_t param;
    uint32_t transferred;
    DWORD thread;
};

// Notices of every file opened with TestNotify; any thread may add.
class CTestNotices {
public:
    void Add(const TestNotice& notice) {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_notices.push_back(notice);
    }
    std::vector<TestNotice> Take() {
        std::lock_guard<std::mutex> guard(m_mutex);
        std::vector<TestNotice> notices;
        notices.swap(m_notices);
        return notices;
    }

private:
    std::mutex m_mutex;
    std::vector<TestNotice> m_notices;
};

inline CTestNotices& TestNotices() {
    static CTestNotices s_notices;
    return s_notices;
}

inline void TestNotify(ExeFile*, uint32_t operation, ExeFileIo* io, void*) {
    TestNotices().Add({operation, io->id, io->result, reinterpret_cast<uintptr_t>(io->param), io->transferred,
                       GetCurrentThreadId()});
}

// A new, empty scratch file `name` opened for writing with `notifyProc`, the notices taken so far
// dropped; null when it cannot be opened.
inline ExeFile* TestOpenFresh(const std::wstring& name, ExeFileNotifyProc notifyProc = TestNotify) {
    std::wstring path = TestScratchPath(name);
    DeleteFileW(path.c_str());
    uint32_t error = 0;
    ExeFile* file = ExeFileOpen(path.c_str(), notifyProc, &error, EXE_FILE_OPEN_WRITE, nullptr, nullptr, nullptr);
    TestNotices().Take();
    return file;
}

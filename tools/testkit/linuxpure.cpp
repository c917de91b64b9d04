#include "testkit/linuxpure.h"

#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <mutex>

#include "testkit/child.h"

namespace {

// Names the folder of the kept outputs for the processes the program starts, which inherit it.
const wchar_t* const PURE_FOLDER_VARIABLE = L"KV_TEST_PURE_OUTPUTS";

// FNV-1a over the packages, the command and the input, each ended by a byte no text holds.
uint64_t PureKey(LinuxPackages packages, const std::string& command, const std::string& input) {
    uint64_t hash = 14695981039346656037ull;
    auto add = [&](const std::string& text) {
        for (unsigned char c : text)
            hash = (hash ^ c) * 1099511628211ull;
        hash = (hash ^ 0xFFu) * 1099511628211ull;
    };
    for (const char* package : packages)
        add(package);
    add(command);
    add(input);
    return hash;
}

std::wstring PureFile(const std::wstring& folder, uint64_t key) {
    wchar_t name[32];
    std::swprintf(name, 32, L"%016llx.out", static_cast<unsigned long long>(key));
    return folder + name;
}

}  // namespace

LinuxResult LinuxRunPure(LinuxPackages packages, const std::string& command, const std::string& input) {
    static std::mutex s_lock;
    const uint64_t key = PureKey(packages, command, input);
    std::wstring folder = TestEnvironmentVariable(PURE_FOLDER_VARIABLE);
    if (!folder.empty() && GetFileAttributesW(PureFile(folder, key).c_str()) != INVALID_FILE_ATTRIBUTES) {
        LinuxResult kept;
        kept.exitCode = 0;
        kept.out = TestReadFile(PureFile(folder, key));
        return kept;
    }
    LinuxResult result = LinuxRun(packages, command, input);
    if (result.exitCode != 0)
        return result;
    std::lock_guard<std::mutex> guard(s_lock);
    folder = TestEnvironmentVariable(PURE_FOLDER_VARIABLE);
    if (folder.empty()) {
        folder = TestScratchFolder();
        TestSetEnvironmentVariable(PURE_FOLDER_VARIABLE, folder.c_str());
    }
    // Written whole under another name first: a reader sees all of it or nothing.
    const std::wstring file = PureFile(folder, key);
    const std::wstring part = file + L"." + std::to_wstring(GetCurrentProcessId());
    if (TestWriteFile(part, result.out) && !MoveFileExW(part.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING))
        DeleteFileW(part.c_str());
    return result;
}

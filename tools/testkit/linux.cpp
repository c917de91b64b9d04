#include "testkit/linux.h"

#include "testkit/child.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <set>
#include <sstream>

namespace {

// Wine starts a Linux program detached: its process handle is signalled at once and its standard
// handles do not reach us. So the command writes its output and exit code into files that we poll.
void WriteWholeFile(const std::wstring& path, const std::string& bytes) {
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// `program` is a Linux path; Wine reaches it through drive Z:, which maps the Linux root.
bool StartDetached(const char* program, std::initializer_list<std::string> arguments) {
    std::wstring commandLine = L"Z:";
    for (const char* c = program; *c; ++c)
        commandLine += *c == '/' ? L'\\' : wchar_t(*c);
    for (const std::string& argument : arguments)
        commandLine += L" \"" + std::wstring(argument.begin(), argument.end()) + L"\"";
    // Standard handles of its own: Wine hands the Linux program the unix descriptors behind them,
    // and ours must stay untouched by that.
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = nul;
    startup.hStdError = nul;
    PROCESS_INFORMATION process = {};
    BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  &startup, &process);
    CloseHandle(nul);
    // The process and thread handles Wine answers for a Linux program are not ours to close:
    // closing them has been seen to close whatever handles of ours held the same values (the file
    // workers' events, the test's own standard output). At most two stay open per run.
    return started != FALSE;
}

// The packages scripts/setup installs, read once from the list it installs them from.
const std::set<std::string>& SetupPackages() {
    static const std::set<std::string> packages = [] {
        const std::string root = KV_SOURCE_ROOT;
        std::set<std::string> names;
        std::string setup = TestReadFile(L"Z:" + std::wstring(root.begin(), root.end()) + L"/scripts/setup");
        // The words of the script's array between "packages=(" and the next ")".
        const std::string opening = "\npackages=(";
        size_t begin = setup.find(opening);
        size_t end = begin == std::string::npos ? begin : setup.find(')', begin);
        if (end == std::string::npos)
            return names;
        begin += opening.size();
        std::istringstream list(setup.substr(begin, end - begin));
        for (std::string name; list >> name;)
            names.insert(name);
        return names;
    }();
    return packages;
}

// The first of `packages` that scripts/setup does not install; null when it installs them all.
const char* PackageSetupLacks(LinuxPackages packages) {
    for (const char* package : packages) {
        if (!SetupPackages().count(package))
            return package;
    }
    return nullptr;
}

// Whether scripts/setup installs every one of `packages`; when not, fails the running test naming the
// package and says so in `result`.
bool SetupInstalls(LinuxPackages packages, LinuxResult* result) {
    const char* lacking = PackageSetupLacks(packages);
    if (!lacking)
        return true;
    result->err = std::string("the package ") + lacking + " is not among the packages scripts/setup installs";
    ADD_FAILURE() << "this test uses " << lacking << ": " << result->err;
    return false;
}

}  // namespace

std::string LinuxQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

std::string LinuxPathOf(const std::wstring& windowsPath) {
    using UnixNameProc = char*(__cdecl*)(const wchar_t*);
    auto unixName = reinterpret_cast<UnixNameProc>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName)
        return std::string();
    char* name = unixName(windowsPath.c_str());
    if (!name)
        return std::string();
    std::string result = name;
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

LinuxResult LinuxRunX(LinuxPackages packages, const std::string& command, unsigned seconds) {
    LinuxResult result;
    if (!SetupInstalls(packages, &result))
        return result;
    // timeout leads a process group of its own and signals all of it, so an xdotool waiting in a
    // pipeline or a subshell of the command ends with it; one deaf to the signal is killed soon after.
    // Our own wait outlasts both, so that the command's exit code is what we read.
    return LinuxRun({"coreutils"}, "timeout -k 5 " + std::to_string(seconds) + " sh -c " + LinuxQuote(command),
                    std::string(), (seconds + 30) * 1000);
}

LinuxResult LinuxRun(LinuxPackages packages, const std::string& command, const std::string& input,
                     unsigned timeoutMs) {
    LinuxResult result;
    if (!SetupInstalls(packages, &result))
        return result;
    std::wstring folder = TestScratchFolder();
    std::string unixFolder = LinuxPathOf(folder);
    if (unixFolder.empty())
        return result;

    WriteWholeFile(folder + L"in", input);
    WriteWholeFile(folder + L"run.sh", "PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin\ncd " +
                                           LinuxQuote(unixFolder) + " || exit 1\n(\n" + command +
                                           "\n) <in >out 2>err\necho $? >rc.tmp\nmv rc.tmp rc\n");

    if (!StartDetached("/bin/sh", {unixFolder + "/run.sh"}))
        return result;

    std::wstring rcPath = folder + L"rc";
    for (ULONGLONG start = GetTickCount64(); !FileExists(rcPath);) {
        if (GetTickCount64() - start > timeoutMs) {
            result.err = "timed out";
            return result;
        }
        Sleep(5);
    }
    result.exitCode = std::atoi(TestReadFile(rcPath).c_str());
    result.out = TestReadFile(folder + L"out");
    result.err = TestReadFile(folder + L"err");
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}

LinuxResult LinuxRunWine(LinuxPackages packages, const std::string& command) {
    const int STARTS = 3;
    LinuxResult result;
    for (int start = 0; start < STARTS; ++start) {
        result = LinuxRun(packages, command);
        if (result.exitCode == 0 || !result.out.empty() || !result.err.empty())
            break;
    }
    return result;
}

LinuxResult LinuxRunSelfUnderLocale(const std::string& locale, const std::string& gtestFilter) {
    auto environment = [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    };
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::string exePath = LinuxPathOf(exe);
    std::string loader = environment("WINELOADER");
    std::string prefix = environment("WINEPREFIX");
    if (exePath.empty() || loader.empty() || prefix.empty())
        return LinuxResult();
    return LinuxRunWine({"wine64", "locales"},
                        "LC_ALL=" + locale + " LANG=" + locale + " WINEDEBUG=-all WINEPREFIX=" + LinuxQuote(prefix) +
                            " " + LinuxQuote(loader) + " " + LinuxQuote(exePath) +
                            " --gtest_also_run_disabled_tests --gtest_filter=" + LinuxQuote(gtestFilter));
}

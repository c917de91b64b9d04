/*
 * Starts programs with their output sent to files, and prepares the folders, files and environment
 * they run with. A successful start stores the process handle in the TestChild, where it marks a
 * child still to be collected: the wait closes and clears it, and the destructor ends a child that
 * was not waited for. With output in files rather than pipes, a child does not block on a test
 * that has yet to read it.
 */
#include "testkit/child.h"

#include <windows.h>

#include <wincrypt.h>

#include <atomic>
#include <fstream>
#include <sstream>

namespace {

// The TRUE makes the handle inheritable, without which the child could not use it as its output;
// the sharing lets the test read the file while the child still has it open.
HANDLE InheritableFile(const std::wstring& path) {
    SECURITY_ATTRIBUTES security = {sizeof(security), nullptr, TRUE};
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &security, CREATE_ALWAYS, 0,
                       nullptr);
}

}  // namespace

std::wstring TestScratchFolder() {
    static std::atomic<unsigned> s_sequence{0};
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    for (;;) {
        std::wstring folder = std::wstring(temp) + L"kvtest-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(s_sequence++);
        // Fails when the name is taken, as by a folder left by an earlier process with the same
        // id; the next number is then tried.
        if (CreateDirectoryW(folder.c_str(), nullptr))
            return folder + L"\\";
    }
}

std::wstring TestScratchFile(const std::wstring& name) {
    static const std::wstring s_folder = TestScratchFolder();
    std::wstring path = s_folder + name;
    wchar_t full[MAX_PATH];
    DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    // When the buffer is too small the call returns the size needed, not the length written, so
    // MAX_PATH or more falls back to the unresolved path.
    return length && length < MAX_PATH ? std::wstring(full, length) : path;
}

bool TestWriteFile(const std::wstring& path, const std::string& bytes) {
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

std::string TestReadFile(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool TestCopyFile(const std::wstring& from, const std::wstring& to) {
    return CopyFileW(from.c_str(), to.c_str(), FALSE) != FALSE;
}

std::wstring TestProgramFolder() {
    std::wstring program = TestProgramPath();
    // Without a separator, npos + 1 wraps to 0 and the folder is empty.
    return program.substr(0, program.find_last_of(L"\\/") + 1);
}

std::wstring TestProgramPath() {
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::wstring(path, length);
}

std::wstring TestEnvironmentVariable(const wchar_t* name) {
    wchar_t value[MAX_PATH];
    DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
    return length && length < MAX_PATH ? std::wstring(value, length) : std::wstring();
}

void TestSetEnvironmentVariable(const wchar_t* name, const wchar_t* value) {
    SetEnvironmentVariableW(name, value);
}

bool TestTrustRootCertificate(const std::string& der) {
    return CertAddEncodedCertificateToSystemStoreW(L"Root", reinterpret_cast<const BYTE*>(der.data()),
                                                   DWORD(der.size())) != FALSE;
}

bool TestChildStart(TestChild* child, const std::wstring& program, const std::wstring& arguments,
                    const std::wstring& folder) {
    return TestChildStartLine(child, program, L"\"" + program + L"\" " + arguments, folder);
}

bool TestChildStartLine(TestChild* child, const std::wstring& program, const std::wstring& commandLine,
                        const std::wstring& folder) {
    // CreateProcessW may write into its command line, so it gets a copy of its own.
    std::wstring line = commandLine;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = InheritableFile(folder + L"stdout.txt");
    startup.hStdError = InheritableFile(folder + L"stderr.txt");
    PROCESS_INFORMATION process = {};
    BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  folder.c_str(), &startup, &process);
    // The child has inherited its own handles to these files; closing ours before the result is
    // checked covers a failed start too.
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
    if (!started)
        return false;
    CloseHandle(process.hThread);
    child->process = process.hProcess;
    child->id = process.dwProcessId;
    return true;
}

TestChild::~TestChild() {
    if (process)
        TestChildWait(this, 0);
}

bool TestChildEnded(const TestChild* child) {
    return !child->process || WaitForSingleObject(child->process, 0) == WAIT_OBJECT_0;
}

uint32_t TestChildWait(TestChild* child, uint32_t timeoutMs) {
    if (!child->process)
        return UINT32_MAX;
    DWORD exitCode = UINT32_MAX;
    if (WaitForSingleObject(child->process, timeoutMs) == WAIT_OBJECT_0)
        GetExitCodeProcess(child->process, &exitCode);
    else
        TerminateProcess(child->process, UINT32_MAX);
    CloseHandle(child->process);
    // Cleared so that the destructor does not close it again; a second wait then answers
    // UINT32_MAX.
    child->process = nullptr;
    return exitCode;
}

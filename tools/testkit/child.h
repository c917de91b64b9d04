// Child processes for tests that watch a whole program run and end (crash reports, dialogs):
// the program runs in a scratch folder of its own, and the test reads what it leaves there.
#pragma once

#include <cstdint>
#include <string>

// A new empty folder under the temporary folder, with a trailing separator.
std::wstring TestScratchFolder();

// The full path of `name` in a scratch folder of the test process's own, made on first use.
std::wstring TestScratchFile(const std::wstring& name);

// The whole contents of the file `path`; empty when it cannot be read.
std::string TestReadFile(const std::wstring& path);

// Makes the file `path` hold exactly `bytes`; false when that fails.
bool TestWriteFile(const std::wstring& path, const std::string& bytes);

// Copies the file `from` to `to`; false when that fails.
bool TestCopyFile(const std::wstring& from, const std::wstring& to);

// The folder of the running test program, with a trailing separator.
std::wstring TestProgramFolder();

// The full path of the running test program.
std::wstring TestProgramPath();

// The environment variable `name`; empty when it is not set or longer than a path.
std::wstring TestEnvironmentVariable(const wchar_t* name);

// Sets the environment variable `name` that child processes inherit to `value`; null removes it.
void TestSetEnvironmentVariable(const wchar_t* name, const wchar_t* value);

// Adds the DER-encoded certificate `der` to the test prefix's trusted roots, so that what it signed
// passes the system's checks; false when the store refused it.
bool TestTrustRootCertificate(const std::string& der);

// A child process; one still running when the object goes (a test that gave up early) is ended,
// so that it cannot hold the test's output open.
struct TestChild {
    TestChild() = default;
    TestChild(const TestChild&) = delete;
    TestChild& operator=(const TestChild&) = delete;
    ~TestChild();
    void* process = nullptr;  // its handle; closed by TestChildWait
    uint32_t id = 0;
};

// Starts `program` with `arguments` in `folder`, its standard output and error going to the files
// "stdout.txt" and "stderr.txt" there.
bool TestChildStart(TestChild* child, const std::wstring& program, const std::wstring& arguments,
                    const std::wstring& folder);

// As TestChildStart, with the whole command line `commandLine` as the child reads it: the test
// writes the program's name in it as it chooses.
bool TestChildStartLine(TestChild* child, const std::wstring& program, const std::wstring& commandLine,
                        const std::wstring& folder);

// Whether the child has ended (it is still waited for with TestChildWait).
bool TestChildEnded(const TestChild* child);

// Waits up to `timeoutMs` for the child to end and answers its exit code; a child that is still
// running then is ended and the answer is UINT32_MAX.
uint32_t TestChildWait(TestChild* child, uint32_t timeoutMs);

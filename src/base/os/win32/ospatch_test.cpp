#include "base/os/win32/ospatch.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <wincrypt.h>

#include <filesystem>
#include <regex>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "base/os/win32/ossign.h"
#include "base/os/win32/ossys.h"
#include "base/rtl/logqueue.h"
#include "testkit/child.h"
#include "testkit/files.h"
#include "testkit/linux.h"

namespace {

const wchar_t IMAGE_VARIABLE[] = L"KV_PATCH_IMAGE";
const wchar_t DONE_VARIABLE[] = L"KV_PATCH_DONE";
const DWORD PATCH_CHILD_TIMEOUT_MS = 90000;
// The child's exit codes.
const DWORD CHILD_STARTED_COPY = 10;
const DWORD CHILD_REFUSED = 11;
const DWORD CHILD_IS_A_COPY = 12;
const DWORD CHILD_MUST_END = 13;
const DWORD CHILD_GOES_ON = 14;

std::string ReadBytes(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The sign a program the test started leaves once it runs. The file can show before its bytes
// are written: it is read until it holds some.
std::string AwaitSign(const std::wstring& path) {
    std::string sign;
    for (ULONGLONG start = GetTickCount64(); GetTickCount64() - start < PATCH_CHILD_TIMEOUT_MS; Sleep(50)) {
        sign = ReadBytes(path);
        if (!sign.empty())
            break;
    }
    return sign;
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// sha256sum's digest of the file, from the Linux side.
std::string Sha256(const std::wstring& path) {
    LinuxResult sum = LinuxRun({"coreutils"}, "sha256sum " + LinuxQuote(LinuxPathOf(path)) + " | cut -c1-64");
    EXPECT_EQ(sum.exitCode, 0) << sum.err;
    return sum.out;
}

// Starts `program` running only the child test `test` (and the arguments `extra`) with `image`
// (and `done`) in its environment, and answers its exit code.
uint32_t RunChild(const std::wstring& program, const wchar_t* test, const std::wstring& image,
                  const std::wstring& done = std::wstring(), const std::wstring& extra = std::wstring()) {
    SetEnvironmentVariableW(IMAGE_VARIABLE, image.c_str());
    SetEnvironmentVariableW(DONE_VARIABLE, done.c_str());
    TestChild child;
    bool started = TestChildStart(
        &child, program, std::wstring(L"--gtest_also_run_disabled_tests --gtest_filter=OsPatchChild.") + test + extra,
        TestScratchFolder());
    SetEnvironmentVariableW(IMAGE_VARIABLE, nullptr);
    SetEnvironmentVariableW(DONE_VARIABLE, nullptr);
    return started ? TestChildWait(&child, PATCH_CHILD_TIMEOUT_MS) : UINT32_MAX;
}

// Whether another thread could take the patch mutex now.
bool PatchMutexIsFree() {
    bool free = false;
    std::thread other([&free] {
        HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, "TV-Mutex-OsPatch");
        if (!mutex) {
            free = GetLastError() == ERROR_FILE_NOT_FOUND;
            return;
        }
        DWORD result = WaitForSingleObject(mutex, 0);
        free = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
        if (free)
            ReleaseMutex(mutex);
        CloseHandle(mutex);
    });
    other.join();
    return free;
}

// The bytes of every hexadecimal dump row ("ADDRESS  w0 w1 w2 w3 text") of a crash report, the
// rows of each dump joined as the memory they show.
std::string DumpedBytes(const std::string& report) {
    std::string bytes;
    std::regex row("[0-9A-F]+  ([0-9a-f]{8}) ([0-9a-f]{8}) ([0-9a-f]{8}) ([0-9a-f]{8}) ");
    for (std::sregex_iterator match(report.begin(), report.end(), row), end; match != end; ++match) {
        for (size_t word = 1; word <= 4; ++word) {
            uint32_t value = uint32_t(std::stoul((*match)[word].str(), nullptr, 16));
            for (int shift = 0; shift < 32; shift += 8)
                bytes += char(value >> shift);
        }
    }
    return bytes;
}

// `text` as UTF-16LE bytes.
std::string Utf16(const std::string& text) {
    std::string bytes;
    for (char ch : text) {
        bytes += ch;
        bytes += '\0';
    }
    return bytes;
}

// Copies of this test program: "old.exe" and "new.exe" signed with a throw-away certificate that
// this Wine prefix trusts, "foreign.exe" signed with another one of the same name, "tampered.exe"
// (new.exe with one byte of code changed after signing) and "plain.exe", unsigned; and
// "library.dll", a library signed like new.exe, which no process can be started from.
class OsPatchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        sm_folder = std::wstring(temp) + L"kvpatch-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        CreateDirectoryW(sm_folder.c_str(), nullptr);
        ASSERT_TRUE(CopyFileW(TestProgramPath().c_str(), (sm_folder + L"plain.exe").c_str(), FALSE));
        LinuxResult made = LinuxRun(
            {"openssl", "osslsigncode", "python3"},
            "cd " + LinuxQuote(LinuxPathOf(sm_folder)) +
                " && set -e\n"
                "for who in a b; do openssl req -x509 -newkey rsa:2048 -nodes -keyout $who.key -out $who.crt -days 2 "
                "-subj '/CN=Kestravel Test Signer' 2>/dev/null; done\n"
                "openssl x509 -in a.crt -outform der -out a.der\n"
                "osslsigncode sign -certs a.crt -key a.key -n old -in plain.exe -out old.exe >/dev/null\n"
                "osslsigncode sign -certs a.crt -key a.key -n new -in plain.exe -out new.exe >/dev/null\n"
                "osslsigncode sign -certs b.crt -key b.key -n new -in plain.exe -out foreign.exe >/dev/null\n"
                "python3 -c 'import sys\nb=bytearray(open(\"new.exe\",\"rb\").read())\nb[0x1000]^=1\n"
                "open(\"tampered.exe\",\"wb\").write(b)'\n"
                "osslsigncode sign -certs a.crt -key a.key -n library -in "
                "/usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "
                "-out library.dll >/dev/null\n");
        ASSERT_EQ(made.exitCode, 0) << made.err;
        std::string certificate = ReadBytes(sm_folder + L"a.der");
        ASSERT_TRUE(CertAddEncodedCertificateToSystemStoreW(
            L"Root", reinterpret_cast<const BYTE*>(certificate.data()), DWORD(certificate.size())));
    }

    static void TearDownTestSuite() {
        std::error_code ignored;
        std::filesystem::remove_all(sm_folder, ignored);
    }

    // A new folder of the scratch folder holding `source` as "Kv.exe"; answers that path.
    static std::wstring Install(const wchar_t* folder, const wchar_t* source) {
        std::wstring dir = sm_folder + folder + L"\\";
        CreateDirectoryW(dir.c_str(), nullptr);
        std::wstring program = dir + L"Kv.exe";
        EXPECT_TRUE(CopyFileW((sm_folder + source).c_str(), program.c_str(), FALSE));
        return program;
    }

    static std::wstring sm_folder;
};

std::wstring OsPatchTest::sm_folder;

std::wstring Replace(const std::wstring& path, const wchar_t* ext) {
    return path.substr(0, path.rfind(L'.')) + ext;
}

}  // namespace

// Child: the replacement, run as old Kv.exe, as the Kv.tmp copy and as new Kv.exe in turn.
TEST(OsPatchChild, DISABLED_Replace) {
    if (!OsPatchFinish())
        ExitProcess(0);  // the copy has written and started the executable
    std::string image = ReadBytes(TestEnvironmentVariable(IMAGE_VARIABLE));
    if (ReadBytes(TestProgramPath()) == image) {
        WriteBytes(TestEnvironmentVariable(DONE_VARIABLE), "replaced");
        ExitProcess(0);
    }
    ExitProcess(OsPatchRun(image.data(), uint32_t(image.size()), nullptr, false) ? CHILD_STARTED_COPY
                                                                                 : CHILD_REFUSED);
}

// Child: offers the image and tells whether it was taken. A copy it should never have started
// ends at once.
TEST(OsPatchChild, DISABLED_Offer) {
    if (_wcsicmp(TestProgramPath().c_str() + TestProgramPath().size() - 4, L".exe") != 0)
        ExitProcess(CHILD_IS_A_COPY);
    std::string image = ReadBytes(TestEnvironmentVariable(IMAGE_VARIABLE));
    ExitProcess(OsPatchRun(image.data(), uint32_t(image.size()), nullptr, false) ? CHILD_STARTED_COPY
                                                                                 : CHILD_REFUSED);
}

// Child: restarts the program the environment names, as start-up restarts an installed copy;
// run as that program, leaves a sign.
TEST(OsPatchChild, DISABLED_Restart) {
    std::wstring target = TestEnvironmentVariable(IMAGE_VARIABLE);
    if (_wcsicmp(TestProgramPath().c_str(), target.c_str()) == 0) {
        WriteBytes(TestEnvironmentVariable(DONE_VARIABLE), "started");
        ExitProcess(0);
    }
    ExitProcess(OsPatchRun(nullptr, 0, target.c_str(), false) ? CHILD_STARTED_COPY : CHILD_REFUSED);
}

// Child: start-up's completion of a replacement; tells whether the program would go on.
TEST(OsPatchChild, DISABLED_Finish) {
    ExitProcess(OsPatchFinish() ? CHILD_GOES_ON : CHILD_MUST_END);
}

// Child: checks the file the environment names by path against the one it names as open.
TEST(OsPatchChild, DISABLED_Verify) {
    HANDLE file = CreateFileW(TestEnvironmentVariable(DONE_VARIABLE).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    bool same = OsSignVerifySameSigner(TestEnvironmentVariable(IMAGE_VARIABLE).c_str(), file);
    ExitProcess(same ? CHILD_STARTED_COPY : CHILD_REFUSED);
}

TEST_F(OsPatchTest, SignedImageReplacesTheExecutable) {
    std::wstring program = Install(L"replace", L"old.exe");
    std::wstring done = Replace(program, L".done");
    ASSERT_EQ(RunChild(program, L"DISABLED_Replace", sm_folder + L"new.exe", done), CHILD_STARTED_COPY);

    // The copy and then the new executable run on their own; the latter leaves the sign.
    EXPECT_EQ(AwaitSign(done), "replaced");
    EXPECT_EQ(Sha256(program), Sha256(sm_folder + L"new.exe"));
    EXPECT_NE(Sha256(program), Sha256(sm_folder + L"old.exe"));
    // The new executable emptied the temporary copy.
    EXPECT_TRUE(TestPathExists(Replace(program, L".tmp")));
    EXPECT_EQ(ReadBytes(Replace(program, L".tmp")), "");
}

TEST_F(OsPatchTest, ImagesNotSignedByTheSameCertificateAreRefused) {
    // Wine's WinVerifyTrust takes any self-signed signature, the foreign one too: only the
    // comparison of the signers can refuse it. It does check the signed hash.
    EXPECT_EQ(OsSignCheckTrust((sm_folder + L"foreign.exe").c_str(), nullptr), 0u);
    EXPECT_EQ(OsSignCheckTrust((sm_folder + L"new.exe").c_str(), nullptr), 0u);
    EXPECT_NE(OsSignCheckTrust((sm_folder + L"tampered.exe").c_str(), nullptr), 0u);
    EXPECT_NE(OsSignCheckTrust((sm_folder + L"plain.exe").c_str(), nullptr), 0u);
    for (const wchar_t* image : {L"foreign.exe", L"plain.exe", L"tampered.exe"}) {
        std::wstring program = Install(L"refuse", L"old.exe");
        std::string before = Sha256(program);
        EXPECT_EQ(RunChild(program, L"DISABLED_Offer", sm_folder + image), CHILD_REFUSED) << image;
        EXPECT_EQ(Sha256(program), before) << image;
        EXPECT_FALSE(TestPathExists(Replace(program, L".tmp"))) << image;
    }
}

// A restart without an image starts what the registry names: only when it is signed as the
// running program is.
TEST_F(OsPatchTest, RestartStartsOnlyAProgramSignedLikeTheRunningOne) {
    std::wstring program = Install(L"restarter", L"old.exe");
    struct {
        const wchar_t* source;
        uint32_t exitCode;
    } cases[] = {
        {L"foreign.exe", CHILD_REFUSED},
        {L"plain.exe", CHILD_REFUSED},
        {L"tampered.exe", CHILD_REFUSED},
        {L"new.exe", CHILD_STARTED_COPY},
    };
    for (const auto& c : cases) {
        std::wstring target = Install((std::wstring(L"restart-") + c.source).c_str(), c.source);
        std::wstring done = Replace(target, L".done");
        ASSERT_EQ(RunChild(program, L"DISABLED_Restart", target, done), c.exitCode) << c.source;
        if (c.exitCode == CHILD_STARTED_COPY) {
            EXPECT_EQ(AwaitSign(done), "started");
        }
    }
}

// The certificate compared is the one of the file whose signature was checked, through its
// handle, not one read again by a path that may name other contents by then.
TEST_F(OsPatchTest, SignerComesFromTheCheckedFile) {
    std::wstring program = Install(L"verifier", L"old.exe");
    EXPECT_EQ(RunChild(program, L"DISABLED_Verify", sm_folder + L"new.exe", sm_folder + L"new.exe"),
              CHILD_STARTED_COPY);
    EXPECT_EQ(RunChild(program, L"DISABLED_Verify", sm_folder + L"new.exe", sm_folder + L"foreign.exe"),
              CHILD_REFUSED);
}

// A temporary copy is written over the executable and started as any downloaded code: one that
// does not carry the running program's signature goes on running as it is.
TEST_F(OsPatchTest, UnsignedCopyNeitherReplacesNorStartsTheExecutable) {
    std::wstring program = Install(L"finish", L"old.exe");
    std::wstring copy = Replace(program, L".tmp");
    ASSERT_TRUE(CopyFileW((sm_folder + L"plain.exe").c_str(), copy.c_str(), FALSE));
    EXPECT_EQ(RunChild(copy, L"DISABLED_Finish", std::wstring()), CHILD_GOES_ON);
    EXPECT_TRUE(ReadBytes(program) == ReadBytes(sm_folder + L"old.exe"));
}

// Child: start-up's log queue, then a patch that passes the check but cannot be started.
TEST(OsPatchChild, DISABLED_LaunchFails) {
    LogQueueOpen(0);
    std::string image = ReadBytes(TestEnvironmentVariable(IMAGE_VARIABLE));
    OsPatchRun(image.data(), uint32_t(image.size()), nullptr, false);
    ExitProcess(CHILD_STARTED_COPY);
}

// The command line can hold the password: a failed start logs and reports the program's path only,
// and leaves no copy of the line on the stack that the report dumps.
TEST_F(OsPatchTest, FailedLaunchKeepsThePasswordOutOfLogAndReport) {
    const std::string SECRET = "Secr3tPa55w0rd";
    std::wstring program = Install(L"launchfails", L"old.exe");
    uint32_t exitCode = RunChild(program, L"DISABLED_LaunchFails", sm_folder + L"library.dll", std::wstring(),
                                 L" -password " + std::wstring(SECRET.begin(), SECRET.end()));
    EXPECT_EQ(exitCode, 1u);
    std::string report = ReadBytes(program.substr(0, program.rfind(L'\\') + 1) + L"Tulvanic.log");
    EXPECT_NE(report.find("Unable to execute patch file"), std::string::npos) << report.substr(0, 400);
    EXPECT_NE(report.find("CreateProcess("), std::string::npos) << "the failure is in the report's log lines";
    std::string dumped = DumpedBytes(report);
    EXPECT_GT(dumped.size(), 1024u);
    for (const std::string& text : {report, dumped}) {
        EXPECT_EQ(text.find(SECRET), std::string::npos);
        EXPECT_EQ(text.find(Utf16(SECRET)), std::string::npos);
    }
}

TEST_F(OsPatchTest, UnsignedRunningProgramRefusesEvenASignedImage) {
    std::wstring victim = Install(L"unsigned", L"old.exe");
    std::string image = ReadBytes(sm_folder + L"new.exe");
    EXPECT_FALSE(OsPatchRun(image.data(), uint32_t(image.size()), victim.c_str(), false));
    EXPECT_FALSE(TestPathExists(Replace(victim, L".tmp")));
    EXPECT_EQ(Sha256(victim), Sha256(sm_folder + L"old.exe"));
    EXPECT_TRUE(PatchMutexIsFree());
}

TEST_F(OsPatchTest, WritesTheWholeFileOverALongerOne) {
    std::wstring path = sm_folder + L"whole.bin";
    WriteBytes(path, std::string(300000, 'x'));
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
    std::string bytes;
    for (int i = 0; i < 200000; ++i)
        bytes += char(i * 7 + i / 251);
    EXPECT_TRUE(OsPatch(path.c_str(), bytes.data(), uint32_t(bytes.size()), 0));
    EXPECT_EQ(ReadBytes(path), bytes);
    EXPECT_TRUE(OsPatch(path.c_str(), nullptr, 0, 0));
    EXPECT_TRUE(TestPathExists(path));
    EXPECT_EQ(ReadBytes(path), "");
    EXPECT_FALSE(OsPatch((sm_folder + L"no\\such\\folder\\file.bin").c_str(), "a", 1, 0));
}

TEST_F(OsPatchTest, FileInUseIsMovedAsideAndReplaced) {
    std::wstring path = sm_folder + L"inuse.exe";
    WriteBytes(path, "old contents");
    // As a running program's file is held: readable and renamable, not writable.
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(OsPatch(path.c_str(), "new contents", 12, 0));
    CloseHandle(held);
    EXPECT_EQ(ReadBytes(path), "new contents");
    EXPECT_EQ(ReadBytes(Replace(path, L".000")), "old contents");
}

TEST_F(OsPatchTest, FileThatCannotBeMovedIsWaitedForWithinTheBudget) {
    std::wstring path = sm_folder + L"locked.bin";
    WriteBytes(path, "old");
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(OsPatch(path.c_str(), "new", 3, 0));
    EXPECT_EQ(OsPatchOpenFile(path.c_str(), true, 200), nullptr);

    std::thread releaser([held] {
        Sleep(300);
        CloseHandle(held);
    });
    EXPECT_TRUE(OsPatch(path.c_str(), "new", 3, 5000));
    releaser.join();
    EXPECT_EQ(ReadBytes(path), "new");
}

// Child: the command line the patcher would start the copy with, from its own.
TEST(OsPatchChild, DISABLED_CommandLine) {
    wchar_t commandLine[520];
    IOsPatchMakeCommandLine(OsGetCommandLine(), L"C:\\New\\Kv.tmp", true, commandLine, 520);
    std::wstring line(commandLine);
    WriteBytes(TestEnvironmentVariable(DONE_VARIABLE),
               std::string(reinterpret_cast<const char*>(line.data()), line.size() * sizeof(wchar_t)));
}

// A program started from an unquoted path with blanks: its name is one token, as the system read
// it, not arguments to hand on.
TEST(OsPatchCommandTest, UnquotedProgramPathWithBlanksIsNoArgument) {
    std::wstring folder = TestScratchFolder();
    ASSERT_TRUE(CreateDirectoryW((folder + L"Kv dir").c_str(), nullptr));
    std::wstring program = folder + L"Kv dir\\Kv.exe";
    ASSERT_TRUE(TestCopyFile(TestProgramPath(), program));
    const std::wstring arguments = L"--gtest_also_run_disabled_tests --gtest_filter=OsPatchChild.DISABLED_CommandLine -x";
    const std::wstring names[] = {
        program,                          // the full path
        L"Kv dir\\Kv.exe",                // relative to the folder it starts in
        folder + L"Kv dir\\Kv",           // without the extension the system adds
        L"\"" + program + L"\"",            // quoted: the plain case
    };
    for (const std::wstring& name : names) {
        std::wstring done = folder + L"done.txt";
        DeleteFileW(done.c_str());
        SetEnvironmentVariableW(DONE_VARIABLE, done.c_str());
        TestChild child;
        bool started = TestChildStartLine(&child, program, name + L" " + arguments, folder);
        SetEnvironmentVariableW(DONE_VARIABLE, nullptr);
        ASSERT_TRUE(started);
        ASSERT_EQ(TestChildWait(&child, PATCH_CHILD_TIMEOUT_MS), 0u);
        std::string bytes = ReadBytes(done);
        std::wstring line(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
        EXPECT_TRUE(line == L"\"C:\\New\\Kv.tmp\" " + arguments + L" -image") << std::string(name.begin(), name.end());
    }
}

TEST(OsPatchCommandTest, CarriesTheArgumentsAfterTheProgramsName) {
    struct {
        const wchar_t* processLine;
        bool image;
        const wchar_t* expected;
    } cases[] = {
        {L"\"C:\\Kv\\Kv.exe\"", false, L"\"C:\\New\\Kv.tmp\""},
        {L"\"C:\\Kv\\Kv.exe\"", true, L"\"C:\\New\\Kv.tmp\" -image"},
        {L"\"C:\\Kv dir\\Kv.exe\" -windowed -fps 30", false, L"\"C:\\New\\Kv.tmp\" -windowed -fps 30"},
        {L"\"C:\\Kv dir\\Kv.exe\" -diag", true, L"\"C:\\New\\Kv.tmp\" -diag -image"},
        {L"C:\\Kv\\Kv.exe -diag", false, L"\"C:\\New\\Kv.tmp\" -diag"},
        {L"Kv.exe", false, L"\"C:\\New\\Kv.tmp\""},
        {L"\"C:\\Kv dir\\Kv.exe -diag", false, L"\"C:\\New\\Kv.tmp\""},
        {L"\"C:\\Kv\\Kv.exe\"\t-diag", false, L"\"C:\\New\\Kv.tmp\" -diag"},
    };
    for (const auto& entry : cases) {
        wchar_t commandLine[520];
        IOsPatchMakeCommandLine(entry.processLine, L"C:\\New\\Kv.tmp", entry.image, commandLine, 520);
        EXPECT_STREQ(commandLine, entry.expected) << entry.processLine;
    }
}

#include "base/os/win32/ospatch.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <wincrypt.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "base/os/win32/ossign.h"
#include "testkit/child.h"
#include "testkit/linux.h"

namespace {

const wchar_t IMAGE_VARIABLE[] = L"KV_PATCH_IMAGE";
const wchar_t DONE_VARIABLE[] = L"KV_PATCH_DONE";
const DWORD CHILD_TIMEOUT_MS = 90000;
// The child's exit codes.
const DWORD CHILD_STARTED_COPY = 10;
const DWORD CHILD_REFUSED = 11;
const DWORD CHILD_IS_A_COPY = 12;

std::string ReadBytes(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::wstring& path, const std::string& bytes) {
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// sha256sum's digest of the file, from the Linux side.
std::string Sha256(const std::wstring& path) {
    LinuxResult sum = LinuxRun("sha256sum " + LinuxQuote(LinuxPathOf(path)) + " | cut -c1-64");
    EXPECT_EQ(sum.exitCode, 0) << sum.err;
    return sum.out;
}

// Starts `program` running only the child test `test` with `image` (and `done`) in its
// environment, and answers its exit code.
uint32_t RunChild(const std::wstring& program, const wchar_t* test, const std::wstring& image,
                  const std::wstring& done = std::wstring()) {
    SetEnvironmentVariableW(IMAGE_VARIABLE, image.c_str());
    SetEnvironmentVariableW(DONE_VARIABLE, done.c_str());
    TestChild child;
    bool started = TestChildStart(&child, program,
                                  std::wstring(L"--gtest_also_run_disabled_tests --gtest_filter=OsPatchChild.") + test,
                                  TestScratchFolder());
    SetEnvironmentVariableW(IMAGE_VARIABLE, nullptr);
    SetEnvironmentVariableW(DONE_VARIABLE, nullptr);
    return started ? TestChildWait(&child, CHILD_TIMEOUT_MS) : UINT32_MAX;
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

// Copies of this test program: "old.exe" and "new.exe" signed with a throw-away certificate that
// this Wine prefix trusts, "foreign.exe" signed with another one of the same name, "tampered.exe"
// (new.exe with one byte of code changed after signing) and "plain.exe", unsigned.
class OsPatchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        sm_folder = std::wstring(temp) + L"kvpatch-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        CreateDirectoryW(sm_folder.c_str(), nullptr);
        ASSERT_TRUE(CopyFileW(TestProgramPath().c_str(), (sm_folder + L"plain.exe").c_str(), FALSE));
        LinuxResult made = LinuxRun(
            "cd " + LinuxQuote(LinuxPathOf(sm_folder)) + " && set -e\n"
            "for who in a b; do openssl req -x509 -newkey rsa:2048 -nodes -keyout $who.key -out $who.crt -days 2 "
            "-subj '/CN=Kestravel Test Signer' 2>/dev/null; done\n"
            "openssl x509 -in a.crt -outform der -out a.der\n"
            "osslsigncode sign -certs a.crt -key a.key -n old -in plain.exe -out old.exe >/dev/null\n"
            "osslsigncode sign -certs a.crt -key a.key -n new -in plain.exe -out new.exe >/dev/null\n"
            "osslsigncode sign -certs b.crt -key b.key -n new -in plain.exe -out foreign.exe >/dev/null\n"
            "python3 -c 'import sys\nb=bytearray(open(\"new.exe\",\"rb\").read())\nb[0x1000]^=1\n"
            "open(\"tampered.exe\",\"wb\").write(b)'\n");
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

TEST_F(OsPatchTest, SignedImageReplacesTheExecutable) {
    std::wstring program = Install(L"replace", L"old.exe");
    std::wstring done = Replace(program, L".done");
    ASSERT_EQ(RunChild(program, L"DISABLED_Replace", sm_folder + L"new.exe", done), CHILD_STARTED_COPY);

    // The copy and then the new executable run on their own; the latter leaves the sign.
    for (ULONGLONG start = GetTickCount64(); !Exists(done) && GetTickCount64() - start < CHILD_TIMEOUT_MS;)
        Sleep(50);
    EXPECT_EQ(ReadBytes(done), "replaced");
    EXPECT_EQ(Sha256(program), Sha256(sm_folder + L"new.exe"));
    EXPECT_NE(Sha256(program), Sha256(sm_folder + L"old.exe"));
    // The new executable emptied the temporary copy.
    EXPECT_TRUE(Exists(Replace(program, L".tmp")));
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
        EXPECT_FALSE(Exists(Replace(program, L".tmp"))) << image;
    }
}

TEST_F(OsPatchTest, UnsignedRunningProgramRefusesEvenASignedImage) {
    std::wstring victim = Install(L"unsigned", L"old.exe");
    std::string image = ReadBytes(sm_folder + L"new.exe");
    EXPECT_FALSE(OsPatchRun(image.data(), uint32_t(image.size()), victim.c_str(), false));
    EXPECT_FALSE(Exists(Replace(victim, L".tmp")));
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
    EXPECT_TRUE(Exists(path));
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
    };
    for (const auto& entry : cases) {
        wchar_t commandLine[520];
        IOsPatchMakeCommandLine(entry.processLine, L"C:\\New\\Kv.tmp", entry.image, commandLine, 520);
        EXPECT_STREQ(commandLine, entry.expected) << entry.processLine;
    }
}

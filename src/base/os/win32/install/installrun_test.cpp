// The whole installation as the download front end runs it: a signed setup program installs a
// signed image, the self-patcher starts the installed copy, and uninstalling removes it all.
#include <windows.h>

#include <gtest/gtest.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <wincrypt.h>

#include <algorithm>
#include <future>
#include <string>
#include <vector>

#include "base/os/win32/install/install.h"
#include "base/os/win32/install/installint.h"
#include "base/os/win32/install/install_test.h"
#include "base/os/win32/osreg.h"
#include "base/os/win32/ospatch.h"
#include "testkit/child.h"
#include "testkit/files.h"
#include "testkit/linux.h"

namespace {

const wchar_t IMAGE_VARIABLE[] = L"KV_INSTALL_IMAGE";
const wchar_t TARGET_VARIABLE[] = L"KV_INSTALL_TARGET";
const DWORD CHILD_TIMEOUT_MS = 90000;
const uint32_t CHILD_INSTALLED = 10;
const uint32_t CHILD_REFUSED = 11;
const char UNINSTALL_REG_PATH[] = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kestravel";
const char FOLDER_REG_PATH[] = "HKLM\\Software\\Tulvanic\\Kestravel";

// Waits until no process runs the program at `path`; false when one still does after `ms`.
bool WaitForProgramToEnd(const std::wstring& path, DWORD ms) {
    for (ULONGLONG start = GetTickCount64();;) {
        HANDLE running = nullptr;
        HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        PROCESSENTRY32W entry = {};
        entry.dwSize = sizeof(entry);
        for (BOOL more = Process32FirstW(snapshot, &entry); more && !running; more = Process32NextW(snapshot, &entry)) {
            HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, entry.th32ProcessID);
            wchar_t image[MAX_PATH];
            DWORD chars = MAX_PATH;
            if (process && QueryFullProcessImageNameW(process, 0, image, &chars) && _wcsicmp(image, path.c_str()) == 0)
                running = process;
            else if (process)
                CloseHandle(process);
        }
        CloseHandle(snapshot);
        if (!running)
            return true;
        ULONGLONG waited = GetTickCount64() - start;
        DWORD result = WaitForSingleObject(running, waited < ms ? DWORD(ms - waited) : 0);
        CloseHandle(running);
        if (result != WAIT_OBJECT_0)
            return false;
    }
}

}  // namespace

// Child: as the setup program, installs the image; as the temporary copy the patcher started,
// writes itself over the installed executable; as the installed executable, leaves a sign.
TEST(InstallChild, DISABLED_Run) {
    if (!OsPatchFinish())
        ExitProcess(0);
    InstallTestInit();
    std::wstring target = TestEnvironmentVariable(TARGET_VARIABLE);
    if (_wcsicmp(TestProgramPath().c_str(), target.c_str()) == 0) {
        CloseHandle(CreateFileW((target + L".started").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ExitProcess(0);
    }
    std::string image = TestReadFile(TestEnvironmentVariable(IMAGE_VARIABLE));
    ExitProcess(InstallRun(image.data(), uint32_t(image.size()), target.c_str(), false) ? CHILD_INSTALLED
                                                                                         : CHILD_REFUSED);
}

// Child: uninstalls the installation the registry records, which is this very program.
TEST(InstallChild, DISABLED_UninstallSelf) {
    InstallTestInit();
    std::future<std::wstring> box = InstallTestAnswerBox(L"Kestravel");
    InstallUninstall();
    ExitProcess(box.get() == L"Uninstall Successful" ? 0 : 1);
}

namespace {

const wchar_t SESSION_MANAGER_KEY[] = L"System\\CurrentControlSet\\Control\\Session Manager";
const wchar_t PENDING_VALUE[] = L"PendingFileRenameOperations";

// The raw value of the list of files the system deletes or renames at its next start; false when
// there is none.
bool ReadPending(std::wstring* value) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, SESSION_MANAGER_KEY, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    value->assign(32768, L'\0');
    DWORD bytes = DWORD(value->size() * sizeof(wchar_t));
    DWORD type = 0;
    bool found = RegQueryValueExW(key, PENDING_VALUE, nullptr, &type, reinterpret_cast<BYTE*>(value->data()),
                                  &bytes) == ERROR_SUCCESS &&
                 type == REG_MULTI_SZ;
    RegCloseKey(key);
    value->resize(found ? bytes / sizeof(wchar_t) : 0);
    return found;
}

// Puts the list back as it was: `value`, or none.
void RestorePending(bool had, const std::wstring& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, SESSION_MANAGER_KEY, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    if (had)
        RegSetValueExW(key, PENDING_VALUE, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(value.data()),
                       DWORD(value.size() * sizeof(wchar_t)));
    else
        RegDeleteValueW(key, PENDING_VALUE);
    RegCloseKey(key);
}

// The strings of the list.
std::vector<std::wstring> PendingOperations() {
    std::vector<std::wstring> strings;
    std::wstring value;
    ReadPending(&value);
    for (size_t at = 0; at < value.size();) {
        size_t end = value.find(L'\0', at);
        if (end == std::wstring::npos)
            end = value.size();
        strings.push_back(value.substr(at, end - at));
        at = end + 1;
    }
    return strings;
}

}  // namespace

// A running program cannot delete itself. Uninstalled with administrator rights, it leaves the
// deletion to the system's next start instead of to a script in the user's temporary folder, which
// the user's other programs could change while it runs with those rights.
TEST(InstallRunTest, ElevatedUninstallOfTheRunningProgramDeletesItAtTheNextStart) {
    InstallTestInit();
    InstallTestClearRegistry();
    std::wstring scratch = TestScratchFolder();
    std::wstring folder = scratch + L"Kestravel";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    std::wstring program = folder + L"\\Kv.exe";
    ASSERT_TRUE(TestCopyFile(TestProgramPath(), program));
    ASSERT_TRUE(TestWriteFile(folder + L"\\Kv.dat", "archive"));
    HKEY key = OsRegCreateKey(HKEY_LOCAL_MACHINE, InstallGetRegistryFolder(), KEY_ALL_ACCESS);
    OsRegSetString(key, L"Path", program.c_str());
    OsRegCloseKey(key);

    std::wstring before;
    bool had = ReadPending(&before);
    TestChild child;
    ASSERT_TRUE(TestChildStart(&child, program,
                               L"--gtest_also_run_disabled_tests --gtest_filter=InstallChild.DISABLED_UninstallSelf",
                               scratch));
    ASSERT_EQ(TestChildWait(&child, CHILD_TIMEOUT_MS), 0u) << TestReadFile(scratch + L"stderr.txt");

    std::vector<std::wstring> pending = PendingOperations();
    // Pairs of a path and its new name, empty for a deletion: the program first, then its folder.
    std::vector<std::wstring> expected = {L"\\??\\" + program, L"", L"\\??\\" + folder, L""};
    EXPECT_NE(std::search(pending.begin(), pending.end(), expected.begin(), expected.end()), pending.end());
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    EXPECT_FALSE(TestPathExists(std::wstring(temp) + L"_uninkv$.bat"));
    EXPECT_TRUE(TestPathExists(program));
    EXPECT_FALSE(TestPathExists(folder + L"\\Kv.dat"));
    EXPECT_FALSE(InstallTestRegQuery(FOLDER_REG_PATH).found);

    // This machine does not start again: the test takes its deletions back.
    RestorePending(had, before);
    DeleteFileW(program.c_str());
    RemoveDirectoryW(folder.c_str());
}

TEST(InstallRunTest, SignedSetupInstallsStartsAndUninstallsTheGame) {
    InstallTestInit();
    InstallTestClearRegistry();
    // "setup.exe" and "game.exe": copies of this program signed with one throw-away certificate
    // that this Wine prefix trusts.
    std::wstring folder = TestScratchFolder();
    ASSERT_TRUE(TestCopyFile(TestProgramPath(), folder + L"plain.exe"));
    LinuxResult made =
        LinuxRun({"openssl", "osslsigncode"},
                 "cd " + LinuxQuote(LinuxPathOf(folder)) +
                     " && set -e\n"
                     "openssl req -x509 -newkey rsa:2048 -nodes -keyout a.key -out a.crt -days 2 -subj '/CN=Kestravel "
                     "Test Signer' "
                     "2>/dev/null\n"
                     "openssl x509 -in a.crt -outform der -out a.der\n"
                     "osslsigncode sign -certs a.crt -key a.key -n setup -in plain.exe -out setup.exe >/dev/null\n"
                     "osslsigncode sign -certs a.crt -key a.key -n game -in plain.exe -out game.exe >/dev/null\n");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    std::string certificate = TestReadFile(folder + L"a.der");
    ASSERT_TRUE(CertAddEncodedCertificateToSystemStoreW(L"Root", reinterpret_cast<const BYTE*>(certificate.data()),
                                                       DWORD(certificate.size())));

    std::wstring installFolder = folder + L"Games\\Kestravel";
    std::wstring target = installFolder + L"\\Kv.exe";
    SetEnvironmentVariableW(IMAGE_VARIABLE, (folder + L"game.exe").c_str());
    SetEnvironmentVariableW(TARGET_VARIABLE, target.c_str());
    TestChild setup;
    bool started = TestChildStart(&setup, folder + L"setup.exe",
                                  L"--gtest_also_run_disabled_tests --gtest_filter=InstallChild.DISABLED_Run", folder);
    SetEnvironmentVariableW(IMAGE_VARIABLE, nullptr);
    SetEnvironmentVariableW(TARGET_VARIABLE, nullptr);
    ASSERT_TRUE(started);
    ASSERT_EQ(TestChildWait(&setup, CHILD_TIMEOUT_MS), CHILD_INSTALLED) << TestReadFile(folder + L"stderr.txt");

    // The patcher's copy and then the installed executable run on their own.
    std::wstring sign = target + L".started";
    for (ULONGLONG start = GetTickCount64(); !TestPathExists(sign) && GetTickCount64() - start < CHILD_TIMEOUT_MS;)
        Sleep(50);
    ASSERT_TRUE(TestPathExists(sign));
    // It leaves the sign just before it ends: uninstalling it while it still runs would fail. (The
    // wait does find running programs: this one.) Until it has ended it may hold the sign open, and
    // a sign it kept from being deleted would stay in the folder the uninstaller empties.
    ASSERT_FALSE(WaitForProgramToEnd(TestProgramPath(), 0));
    ASSERT_TRUE(WaitForProgramToEnd(target, CHILD_TIMEOUT_MS));
    ASSERT_TRUE(TestDeleteFile(sign));
    EXPECT_TRUE(TestReadFile(target) == TestReadFile(folder + L"game.exe"));

    std::string targetText = InstallTestUtf8(target);
    WineRegListing product = InstallTestRegQuery(FOLDER_REG_PATH);
    EXPECT_NE(product.text.find("Path    REG_SZ    " + targetText), std::string::npos) << product.text;
    EXPECT_NE(product.text.find("Src    REG_SZ    " + InstallTestUtf8(folder + L"setup.exe")), std::string::npos)
        << product.text;
    WineRegListing uninstall = InstallTestRegQuery(UNINSTALL_REG_PATH);
    EXPECT_NE(uninstall.text.find("UninstallString    REG_SZ    \"" + targetText + "\" -uninstall"), std::string::npos)
        << uninstall.text;
    wchar_t programs[MAX_PATH];
    ASSERT_TRUE(OsGetFolderPath(CSIDL_COMMON_PROGRAMS, MAX_PATH, programs));
    std::wstring link = std::wstring(programs) + L"\\Kestravel\\Kestravel.lnk";
    EXPECT_TRUE(TestPathExists(link));

    // The game made its archive and a log meanwhile; then the player uninstalls.
    CloseHandle(CreateFileW((installFolder + L"\\Kv.dat").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    CloseHandle(CreateFileW((installFolder + L"\\Kv.log").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    std::future<std::wstring> box = InstallTestAnswerBox(L"Kestravel");
    InstallUninstall();
    EXPECT_EQ(box.get(), L"Uninstall Successful");
    EXPECT_FALSE(TestPathExists(installFolder));
    EXPECT_FALSE(TestPathExists(link));
    EXPECT_FALSE(InstallTestRegQuery(FOLDER_REG_PATH).found);
    EXPECT_FALSE(InstallTestRegQuery(UNINSTALL_REG_PATH).found);
    EXPECT_TRUE(TestPathExists(folder + L"setup.exe"));
}

#include "base/os/win32/osweb.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/os/win32/osreg.h"
#include "testkit/child.h"
#include "testkit/logcapture.h"

namespace {

const wchar_t RECORD_VARIABLE[] = L"KV_WEB_RECORD";
const wchar_t* const SCHEMES[] = {L"http", L"https"};
const ULONGLONG RECORD_TIMEOUT_MS = 60000;

std::wstring CommandKey(const wchar_t* scheme) {
    return std::wstring(L"Software\\Classes\\") + scheme + L"\\shell\\open\\command";
}

std::wstring ClassesRootCommand(const wchar_t* scheme) {
    HKEY key = OsRegOpenKey(HKEY_CLASSES_ROOT, (std::wstring(scheme) + L"\\shell\\open\\command").c_str(), KEY_READ);
    wchar_t command[1024];
    OsRegGetString(key, L"", 1024, command);
    OsRegCloseKey(key);
    return command;
}

// While it lives, the system's browser for http and https addresses is this test program's
// recorder child, so that no real browser starts. Wine reads the classes of the machine only, so
// the machine's command is replaced, and put back at the end.
class CRecordingBrowser {
public:
    CRecordingBrowser() {
        m_command = L"\"" + TestProgramPath() +
                    L"\" --gtest_also_run_disabled_tests --gtest_filter=OsWebChild.DISABLED_Record \"%1\"";
        for (int n = 0; n < 2; ++n) {
            HKEY key = OsRegCreateKey(HKEY_LOCAL_MACHINE, CommandKey(SCHEMES[n]).c_str(), KEY_ALL_ACCESS);
            OsRegGetString(key, L"", 1024, m_saved[n]);
            OsRegSetString(key, L"", m_command.c_str());
            OsRegCloseKey(key);
        }
    }
    ~CRecordingBrowser() {
        for (int n = 0; n < 2; ++n) {
            HKEY key = OsRegOpenKey(HKEY_LOCAL_MACHINE, CommandKey(SCHEMES[n]).c_str(), KEY_ALL_ACCESS);
            if (m_saved[n][0])
                OsRegSetString(key, L"", m_saved[n]);
            else
                OsRegDeleteValue(key, L"");
            OsRegCloseKey(key);
        }
    }
    CRecordingBrowser(const CRecordingBrowser&) = delete;
    CRecordingBrowser& operator=(const CRecordingBrowser&) = delete;

    // Whether the shell will find the recorder for both schemes.
    bool IsActive() const {
        return ClassesRootCommand(SCHEMES[0]) == m_command && ClassesRootCommand(SCHEMES[1]) == m_command;
    }

private:
    std::wstring m_command;
    wchar_t m_saved[2][1024] = {};
};

}  // namespace

TEST(OsWebTest, OnlyHttpAndHttpsAreWebAddresses) {
    struct Case {
        const wchar_t* address;
        bool web;
    } cases[] = {
        {L"http://a", true},
        {L"https://www.kestravel.example/", true},
        {L"HTTPS://A", true},
        {L"hTtP://x", true},
        {L"http://", false},
        {L"https://", false},
        {L"", false},
        {L" http://a", false},
        {L"http:/a", false},
        {L"httpx://a", false},
        {L"ftp://a", false},
        {L"file:///C:/windows/notepad.exe", false},
        {L"C:\\windows\\notepad.exe", false},
        {L"javascript:alert(1)", false},
        {L"mailto:player@test.example", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OsIsWebAddress(c.address), c.web) << c.address;
}

TEST(OsWebTest, OtherAddressesAreLoggedAndNotOpened) {
    CTestLogCapture log;
    EXPECT_FALSE(OsOpenWebAddress(L"file:///C:/windows/notepad.exe"));
    EXPECT_TRUE(log.Has(L"Os: not opening 'file:///C:/windows/notepad.exe', which is not a web address"));
}

// Child: the browser's stand-in writes its command line into the file its environment names, all
// at once (by renaming), so that the test never reads half of it.
TEST(OsWebChild, DISABLED_Record) {
    const wchar_t* line = GetCommandLineW();
    char bytes[4096];
    int count = WideCharToMultiByte(CP_UTF8, 0, line, -1, bytes, sizeof(bytes), nullptr, nullptr);
    std::wstring record = TestEnvironmentVariable(RECORD_VARIABLE);
    std::wstring part = record + L".part";
    TestWriteFile(part, std::string(bytes, count > 0 ? count - 1 : 0));
    MoveFileW(part.c_str(), record.c_str());
    ExitProcess(0);
}

TEST(OsWebTest, WebAddressesReachTheBrowserUnchanged) {
    CRecordingBrowser browser;
    if (!browser.IsActive())
        GTEST_SKIP() << "the browser command could not be replaced, and the real browser must not start";
    const wchar_t* const addresses[] = {
        L"https://www.kestravel.example/herald/default.php?id=latest&lang=en",
        L"http://wiki.kestravel.example/wiki/?search=a+b_c%2F%C3%A9",
    };
    int n = 0;
    for (const wchar_t* address : addresses) {
        std::wstring record = TestScratchFile(L"browser" + std::to_wstring(n++) + L".txt");
        DeleteFileW(record.c_str());
        SetEnvironmentVariableW(RECORD_VARIABLE, record.c_str());
        EXPECT_TRUE(OsOpenWebAddress(address)) << address;
        SetEnvironmentVariableW(RECORD_VARIABLE, nullptr);
        // The record is there once it can be read: the rename that makes it appear holds the file
        // open, and a reader that comes in between is refused as if it were not there yet.
        std::string line;
        for (ULONGLONG start = GetTickCount64();
             (line = TestReadFile(record)).empty() && GetTickCount64() - start < RECORD_TIMEOUT_MS;)
            Sleep(50);
        std::string quoted = "\"" + std::string(address, address + wcslen(address)) + "\"";
        bool endsWithAddress =
            line.size() >= quoted.size() && line.compare(line.size() - quoted.size(), quoted.size(), quoted) == 0;
        EXPECT_TRUE(endsWithAddress) << "the browser's command line: " << line;
    }
}

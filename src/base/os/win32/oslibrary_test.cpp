#include "base/os/win32/oslibrary.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <mmsystem.h>
#include <wincrypt.h>

#include <string>

#include "base/os/win32/ossign.h"
#include "base/os/win32/osreg.h"
#include "testkit/child.h"
#include "testkit/files.h"

namespace {

// Windows' own libraries that are no known libraries of the system, which the program imports on
// first call. "version" is imported so as well, but cannot be planted here: Wine's own shell32
// imports it, so Wine loads it before any code of the program runs, whatever the program does.
const wchar_t* const PLANTED[] = {L"wintrust", L"crypt32", L"winmm", L"comctl32"};
const wchar_t PLANTED_PROGRAM[] = L"KvPlanted.exe";
const DWORD LIBRARY_CHILD_TIMEOUT_MS = 60000;

}  // namespace

// Child: calls into each library the program imports on first call.
TEST(OsLibraryChild, DISABLED_CallEach) {
    wchar_t kernel[MAX_PATH];
    ASSERT_TRUE(OsGetSystemPath(kernel, L"kernel32.dll"));
    DWORD handle = 0;
    EXPECT_GT(GetFileVersionInfoSizeW(kernel, &handle), 0u);
    EXPECT_NE(OsSignCheckTrust(kernel, nullptr), 0xFFFFFFFFu);
    HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    EXPECT_NE(store, nullptr);
    CertCloseStore(store, 0);
    timeGetTime();
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_TREEVIEW_CLASSES};
    EXPECT_TRUE(InitCommonControlsEx(&controls));
}

// Copies of those libraries planted beside the program are never loaded: the program imports
// them on first call, after its start limited the search to the system folder. (Windows takes a
// library beside the program before its own; Wine does when told to prefer a native one, as it
// is told here for this program.)
TEST(OsLibraryTest, LibrariesPlantedBesideTheProgramAreNotLoaded) {
    std::wstring folder = TestScratchFolder();
    std::wstring program = folder + PLANTED_PROGRAM;
    ASSERT_TRUE(TestCopyFile(TestProgramPath(), program));
    std::wstring overridesKey = std::wstring(L"Software\\Wine\\AppDefaults\\") + PLANTED_PROGRAM;
    HKEY overrides = OsRegCreateKey(HKEY_CURRENT_USER, (overridesKey + L"\\DllOverrides").c_str(), KEY_ALL_ACCESS);
    ASSERT_NE(overrides, nullptr);
    for (const wchar_t* name : PLANTED) {
        ASSERT_TRUE(TestCopyFile(TestProgramFolder() + L"kv_planted.dll", folder + name + L".dll"));
        OsRegSetString(overrides, name, L"native,builtin");
    }
    OsRegCloseKey(overrides);

    TestChild child;
    bool started = TestChildStart(&child, program,
                                  L"--gtest_also_run_disabled_tests --gtest_filter=OsLibraryChild.DISABLED_CallEach",
                                  folder);
    uint32_t exitCode = started ? TestChildWait(&child, LIBRARY_CHILD_TIMEOUT_MS) : UINT32_MAX;
    RegDeleteTreeW(HKEY_CURRENT_USER, overridesKey.c_str());
    EXPECT_EQ(exitCode, 0u) << TestReadFile(folder + L"stdout.txt");
    for (const wchar_t* name : PLANTED)
        EXPECT_FALSE(TestPathExists(folder + name + L".dll.loaded")) << std::string(name, name + wcslen(name));
}

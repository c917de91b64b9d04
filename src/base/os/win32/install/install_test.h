// For the install tests only: the English install strings, the message boxes the installer shows
// and the registry as Wine's own tool sees it.
#pragma once

#include <windows.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>

#include "base/os/win32/install/install.h"
#include "base/os/win32/install/installint.h"
#include "base/os/win32/installreg.h"
#include "base/os/win32/osreg.h"
#include "testkit/linux.h"

// Sets the installer up once for the test program, with the English strings.
inline void InstallTestInit() {
    static std::once_flag s_once;
    std::call_once(s_once, [] {
        static const char* const s_strings[INSTALL_STRINGS] = {
            "Kestravel",
            "&Location",
            "&Folders",
            "Select installation folder",
            "Invalid folder name",
            "Error: unable to create folder.",
            "OK",
            "Cancel",
            "C:\\Program Files",
            "Kestravel Web Site",
            "Kestravel Support Web Site",
            "https://www.kestravel.example/",
            "https://support.kestravel.example/",
            "The location you've chosen to install Kestravel is on a disk that doesn't have enough free space.\n"
            "    Required:  %u MB\n    Available: %u MB\n\nPlease choose an alternate location or free additional "
            "disk space to proceed with installation.",
            "Uninstall Successful",
        };
        const GUID gameId = {0x5B1C2E7A, 0x42D0, 0x4E8F, {0x9A, 0x31, 0x6C, 0x0D, 0x7E, 0x21, 0xB4, 0x55}};
        InstallInit(s_strings, gameId);
        // Folder checks pass on a machine with little free space too; the test of the check sets
        // its own amount.
        IInstallSetRequiredSpace(1);
    });
}

// How long the install tests wait for a window or a child process at most: a loaded machine can
// take long to show or end one, and only a hung run reaches the bound.
const DWORD INSTALL_TEST_HUNG_MS = 300000;

// A message box captioned `caption` that another thread of this process shows meanwhile: waits
// for it (at most `timeoutMs`), answers its text and presses its OK button. Empty when none came.
inline std::future<std::wstring> InstallTestAnswerBox(const std::wstring& caption,
                                                      DWORD timeoutMs = INSTALL_TEST_HUNG_MS) {
    return std::async(std::launch::async, [caption, timeoutMs] {
        for (DWORD waited = 0; waited < timeoutMs; waited += 20) {
            HWND box = FindWindowW(L"#32770", caption.c_str());
            DWORD process = 0;
            if (box && GetWindowThreadProcessId(box, &process) && process == GetCurrentProcessId() &&
                IsWindowVisible(box)) {
                wchar_t text[2048] = {};
                GetWindowTextW(GetDlgItem(box, 0xFFFF), text, 2048);
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                return std::wstring(text);
            }
            Sleep(20);
        }
        return std::wstring();
    });
}

// `text` in UTF-8.
inline std::string InstallTestUtf8(const std::wstring& text) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string result(size_t(bytes > 0 ? bytes - 1 : 0), '\0');
    if (bytes > 1)
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, result.data(), bytes, nullptr, nullptr);
    return result;
}

// What `wine reg query` prints for `key` ("HKLM\\..."), and whether it found the key.
struct WineRegListing {
    bool found = false;
    std::string text;
};

inline WineRegListing InstallTestRegQuery(const std::string& key) {
    char prefix[1024] = {};
    GetEnvironmentVariableA("WINEPREFIX", prefix, sizeof(prefix));
    LinuxResult result =
        LinuxRun({"wine"}, "WINEPREFIX=" + LinuxQuote(prefix) + " wine reg query " + LinuxQuote(key) + " 2>/dev/null");
    WineRegListing listing;
    listing.found = result.exitCode == 0;
    listing.text = result.out;
    return listing;
}

// The registry as it was before any installation: neither hive holds the product's keys.
inline void InstallTestClearRegistry() {
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        OsRegDeleteKey(root, InstallGetRegistryFolder());
        OsRegDeleteKey(root, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kestravel");
    }
}

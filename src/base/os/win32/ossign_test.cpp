// The signature check of an image held in memory, through the copy it is checked on: what other
// programs could do to that copy before the check, and where it lies.

#include "base/os/win32/ossign.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/os/win32/osident.h"

namespace {

// What another program could do to the check's copy of an image before it is checked.
struct CopyTampering {
    std::wstring path;
    bool opened = false;   // for writing
    bool renamed = false;  // to make room for another file
};

CopyTampering s_tampering;

void TamperWithCopy(const wchar_t* path) {
    s_tampering.path = path;
    HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    s_tampering.opened = file != INVALID_HANDLE_VALUE;
    if (s_tampering.opened)
        CloseHandle(file);
    std::wstring aside = s_tampering.path + L".aside";
    s_tampering.renamed = MoveFileW(path, aside.c_str());
    if (s_tampering.renamed)
        MoveFileW(aside.c_str(), path);
}

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

}  // namespace

// The image is checked on a file of a name of its own that nobody else can change until the
// check is done, and that goes with the check; with administrator rights (Wine's user holds them)
// it lies in the system's temporary folder, where what an administrator makes only administrators
// can change, not in the user's, which the user's other programs can change.
TEST(OsSignTest, ImageCopyCannotBeChangedBeforeTheCheck) {
    ASSERT_TRUE(OsIsAdmin());
    const std::string image = "MZ not signed";
    std::wstring copies[2];
    for (std::wstring& copy : copies) {
        s_tampering = CopyTampering();
        OsSignTestSetCopyHook(TamperWithCopy);
        EXPECT_FALSE(OsSignVerifyImage(image.data(), uint32_t(image.size())));
        OsSignTestSetCopyHook(nullptr);
        ASSERT_FALSE(s_tampering.path.empty());
        EXPECT_FALSE(s_tampering.opened) << Narrow(s_tampering.path);
        EXPECT_FALSE(s_tampering.renamed) << Narrow(s_tampering.path);
        EXPECT_EQ(GetFileAttributesW(s_tampering.path.c_str()), INVALID_FILE_ATTRIBUTES) << Narrow(s_tampering.path);
        copy = s_tampering.path;
    }
    EXPECT_NE(copies[0], copies[1]);
    wchar_t windows[MAX_PATH];
    GetSystemWindowsDirectoryW(windows, MAX_PATH);
    std::wstring systemTemp = std::wstring(windows) + L"\\Temp\\";
    EXPECT_EQ(_wcsnicmp(copies[0].c_str(), systemTemp.c_str(), systemTemp.size()), 0) << Narrow(copies[0]);
}

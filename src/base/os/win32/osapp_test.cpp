/*
 * Checks process-wide settings and loader helpers against the real system: folders on disk, the
 * x87 unit and the DLL search. The data folder and the flags word belong to the process, so the
 * tests expect that neither was set before they run. What a test changes for the whole process or
 * thread, such as the precision bits and the current folder, it puts back at its end.
 */
#include "base/os/win32/osapp.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/os/win32/osfpu.h"
#include "base/os/win32/oslibrary.h"
#include "testkit/child.h"

TEST(OsAppTest, DataFolderIsCreatedOnceAndThenKept) {
    std::wstring scratch = TestScratchFolder();
    std::wstring nested = scratch + L"one\\two\\three";
    OsSetDataDir(nested.c_str());
    DWORD attributes = GetFileAttributesW(nested.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    wchar_t dir[MAX_PATH];
    OsGetDataDir(MAX_PATH, dir);
    EXPECT_EQ(std::wstring(dir), nested);

    // Set once: a later folder changes nothing and is not created.
    std::wstring other = scratch + L"other";
    OsSetDataDir(other.c_str());
    OsGetDataDir(MAX_PATH, dir);
    EXPECT_EQ(std::wstring(dir), nested);
    EXPECT_EQ(GetFileAttributesW(other.c_str()), INVALID_FILE_ATTRIBUTES);
    wchar_t cut[8];
    // Eight places hold seven characters of the path and the terminator: a short buffer gets a cut
    // string.
    OsGetDataDir(8, cut);
    EXPECT_EQ(std::wstring(cut), nested.substr(0, 7));
}

TEST(OsAppTest, FlagsWordIsKept) {
    EXPECT_EQ(OsGetAppFlags(), 0u);
    OsSetAppInfo("Kestravel", 1);
    EXPECT_EQ(OsGetAppFlags(), 1u);
    OsSetAppInfo("Kestravel", 0);
}

TEST(OsAppTest, PrecisionBitsAreSetAndAnswered) {
    uint16_t original = OsGetFpuPrecision();
    EXPECT_EQ(original & ~OS_FPU_PRECISION_MASK, 0);
    // Each set answers the bits it replaced: the original ones here, then 0, then 0x300.
    EXPECT_EQ(OsSetFpuPrecision(0), original);
    EXPECT_EQ(OsGetFpuPrecision(), 0);
    // Single precision shows in x87 arithmetic: 1 + 2^-30 rounds to 1.
    volatile long double tiny = 1.0L / (1 << 30);
    long double sum;
    // Adds on the x87 stack, so that the control word does the rounding: 1 + 2^-30 needs 31
    // significant bits and single precision keeps 24.
    __asm__ __volatile__("fld1\n\tfldt %1\n\tfaddp\n\tfstpt %0" : "=m"(sum) : "m"(tiny));
    EXPECT_EQ(sum, 1.0L);
    EXPECT_EQ(OsSetFpuPrecision(0x300), 0);
    EXPECT_EQ(OsSetFpuPrecision(original), 0x300);
    EXPECT_EQ(OsGetFpuPrecision(), original);
}

TEST(OsAppTest, SystemLibrariesComeOnlyFromTheSystemFolder) {
    wchar_t system[MAX_PATH];
    GetSystemDirectoryW(system, MAX_PATH);
    HMODULE library = OsLoadSystemLibrary(L"dbghelp.dll");
    ASSERT_NE(library, nullptr);
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(library, path, MAX_PATH);
    EXPECT_EQ(_wcsnicmp(path, system, wcslen(system)), 0) << path;
    FreeLibrary(library);

    // A library planted in the current folder is not found.
    std::wstring folder = TestScratchFolder();
    // A copy of a real DLL, so that a failed load speaks for the search path and not for a bad
    // file.
    ASSERT_TRUE(TestCopyFile(std::wstring(system) + L"\\version.dll", folder + L"kvplanted.dll"));
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    SetCurrentDirectoryW(folder.c_str());
    EXPECT_EQ(OsLoadSystemLibrary(L"kvplanted.dll"), nullptr);
    SetCurrentDirectoryW(current);
}

/*
 * Checks the system services against a second source where there is one: GetCommandLineW for the
 * command line, df for free disk space, HashDword and HashQword for the byte hash. Parameter
 * splitting and error texts are held to fixed expectations instead.
 */
#include "base/os/win32/ossys.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "base/rtl/hash.h"
#include "testkit/death.h"
#include "testkit/linux.h"

TEST(OsSysTest, CommandLineIsTheProcesssOwn) {
    EXPECT_STREQ(OsGetCommandLine(), GetCommandLineW());
    EXPECT_NE(std::wstring(OsGetCommandLine()).find(L"base_os_win32_test"), std::wstring::npos);
}

TEST(OsSysTest, ParametersAreEverythingAfterTheProgramName) {
    struct Case {
        const wchar_t* line;
        const wchar_t* parameters;
    };
    // In the third line the blank lies between quotes, so only the tab ends the name; in the last
    // the quote never closes, so the name runs to the end and no parameters remain.
    const Case cases[] = {
        {L"Kv.exe -uninstall", L"-uninstall"},
        {L"\"C:\\Program Files\\Kv.exe\"  -a \"b c\"", L"-a \"b c\""},
        {L"C:\\Games\\\"Kest ravel\"\\Kv.exe\t-x", L"-x"},
        {L"Kv.exe", L""},
        {L"\"C:\\unterminated", L""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(OsSkipProgramName(c.line), c.parameters) << c.line;
}

TEST(OsSysTest, FreeDiskSpaceAgreesWithDf) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // Without the trailing separator, which the call adds itself.
    std::wstring folder(temp);
    folder.pop_back();
    uint64_t free = OsGetDiskFreeSpace(folder.c_str());
    LinuxResult df = LinuxRun({"coreutils"}, "df -B1 --output=avail " + LinuxQuote(LinuxPathOf(temp)) + " | tail -n 1");
    ASSERT_EQ(df.exitCode, 0) << df.err;
    uint64_t available = std::strtoull(df.out.c_str(), nullptr, 10);
    ASSERT_GT(available, 0u);
    // Builds and tests write meanwhile: agree within 256 MiB.
    uint64_t difference = free > available ? free - available : available - free;
    EXPECT_LT(difference, uint64_t(256) << 20) << free << " " << available;
    EXPECT_EQ(OsGetDiskFreeSpace(L"Q:\\no\\such\\folder"), 0u);
}

TEST(OsSysTest, ErrorTextsComeOnOneLine) {
    wchar_t text[256];
    OsGetErrorText(ERROR_FILE_NOT_FOUND, 256, text);
    std::wstring line(text);
    EXPECT_FALSE(line.empty());
    EXPECT_EQ(line.find_first_of(L"\r\n"), std::wstring::npos);
    OsGetErrorText(0x2345678, 256, text);
    EXPECT_STREQ(text, L"");
    // Four characters cannot hold the text and its terminator, so it is dropped whole, not cut.
    OsGetErrorText(ERROR_FILE_NOT_FOUND, 4, text);
    EXPECT_STREQ(text, L"");
    EXPECT_ASSERTION(OsGetErrorText(ERROR_FILE_NOT_FOUND, 0, text), "chars");
}

TEST(OsSysTest, ByteHashIsTheValueHashOverBytes) {
    uint32_t word = 0xDEADBEEF;
    uint64_t quad = 0x0123456789ABCDEFull;
    uint32_t hash = 0;
    HashBytes(&hash, &word, 4);
    EXPECT_EQ(hash, HashDword(word));
    // hash still holds the word's result; the call starts from the seed again and overwrites it.
    HashBytes(&hash, &quad, 8);
    EXPECT_EQ(hash, HashQword(quad));
    // With a count of 0 the null pointer is never read and the seed itself comes out.
    HashBytes(&hash, nullptr, 0);
    EXPECT_EQ(hash, HASH_SEED);
}

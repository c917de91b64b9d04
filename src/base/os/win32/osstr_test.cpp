#include "base/os/win32/osstr.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "testkit/death.h"
#include "testkit/linux.h"

namespace {

// The code pages of the languages the program ships in, each with a Linux locale under which
// Wine runs a program with that ANSI code page, and a text that the page can hold.
struct CodePageCase {
    unsigned codePage;
    const char* locale;
    const char* iconvName;
    const wchar_t* text;
};

const CodePageCase CODE_PAGES[] = {
    {1252, "en_US.UTF-8", "CP1252", L"Gr\u00FC\u00DFe, \u00E9t\u00E9 \u2014 \u0152uvre \u20AC5"},
    {1250, "pl_PL.UTF-8", "CP1250", L"Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144"},
    {1251, "ru_RU.UTF-8", "CP1251", L"\u0421\u044A\u0435\u0448\u044C \u0436\u0435 \u0435\u0449\u0451"},
    {932, "ja_JP.UTF-8", "CP932", L"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8 \uFF71\uFF72\uFF73 ABC"},
    {936, "zh_CN.UTF-8", "CP936", L"\u7B80\u4F53\u4E2D\u6587 \u6C49\u5B57 ABC"},
    {949, "ko_KR.UTF-8", "CP949", L"\uD55C\uAD6D\uC5B4 \uD14D\uC2A4\uD2B8 ABC"},
    {950, "zh_TW.UTF-8", "CP950", L"\u7E41\u9AD4\u4E2D\u6587 \u81FA\u7063 ABC"},
};

// The cut conversion is asked for this many bytes: room for three bytes and the terminator.
const uint32_t CUT_BYTES = 4;

std::string Hex(const void* data, size_t bytes) {
    std::string hex;
    char digits[3];
    for (size_t i = 0; i < bytes; ++i) {
        std::snprintf(digits, sizeof(digits), "%02x", static_cast<const unsigned char*>(data)[i]);
        hex += digits;
    }
    return hex;
}

std::string Utf16Le(const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

// The value of "key=value" in the lines of `output`, or "(missing)".
std::string Field(const std::string& output, const std::string& key) {
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, key.size() + 1, key + "=") == 0)
            return line.substr(key.size() + 1, line.find_last_not_of("\r") - key.size());
    }
    return "(missing)";
}

}  // namespace

// Runs only as a child of OsStrTest.ConversionsAgreeWithIconvInEveryCodePage, in a process whose
// ANSI code page the locale chose: reports that code page and the conversions of its text.
TEST(OsStrTest, DISABLED_ReportConversions) {
    std::printf("acp=%u\n", GetACP());
    for (const CodePageCase& c : CODE_PAGES) {
        if (c.codePage != GetACP())
            continue;
        char ansi[256];
        uint32_t length = OsStrToAnsi(ansi, c.text, sizeof(ansi));
        std::printf("ansi=%s\n", Hex(ansi, length).c_str());
        wchar_t back[256];
        uint32_t backLength = OsStrToWide(back, ansi, 256);
        std::printf("back=%s\n", Hex(back, backLength * sizeof(wchar_t)).c_str());
        char cut[CUT_BYTES];
        uint32_t cutLength = OsStrToAnsi(cut, c.text, CUT_BYTES);
        std::printf("cut=%s terminated=%d\n", Hex(cut, cutLength).c_str(), cut[cutLength] == 0);
    }
    std::fflush(stdout);
}

TEST(OsStrTest, ConversionsAgreeWithIconvInEveryCodePage) {
    for (const CodePageCase& c : CODE_PAGES) {
        SCOPED_TRACE(c.iconvName);
        std::wstring text = c.text;
        LinuxResult reference =
            LinuxRun({"libc-bin"}, std::string("iconv -f UTF-16LE -t ") + c.iconvName, Utf16Le(text));
        ASSERT_EQ(reference.exitCode, 0) << reference.err;
        // The first three characters on lines of their own: where whole characters end.
        LinuxResult firstChars =
            LinuxRun({"libc-bin"}, std::string("iconv -f UTF-16LE -t ") + c.iconvName,
                     Utf16Le(text.substr(0, 1) + L"\n" + text.substr(1, 1) + L"\n" + text.substr(2, 1) + L"\n"));
        ASSERT_EQ(firstChars.exitCode, 0) << firstChars.err;

        // Wine takes a program's ANSI code page from the locale it starts under.
        LinuxResult child = LinuxRunSelfUnderLocale(c.locale, "OsStrTest.DISABLED_ReportConversions");
        ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
        ASSERT_EQ(Field(child.out, "acp"), std::to_string(c.codePage)) << child.out;
        EXPECT_EQ(Field(child.out, "ansi"), Hex(reference.out.data(), reference.out.size()));
        EXPECT_EQ(Field(child.out, "back"), Hex(Utf16Le(text).data(), text.size() * sizeof(wchar_t)));

        // The cut keeps the whole characters that fit in three bytes.
        std::string whole;
        std::istringstream lines(firstChars.out);
        for (std::string line; std::getline(lines, line) && whole.size() + line.size() < CUT_BYTES;)
            whole += line;
        EXPECT_EQ(Field(child.out, "cut"), Hex(whole.data(), whole.size()) + " terminated=1");
    }
}

TEST(OsStrTest, TooSmallBuffersCutAndTerminate) {
    char ansi[4];
    EXPECT_EQ(OsStrToAnsi(ansi, L"abcdef", 4), 3u);
    EXPECT_STREQ(ansi, "abc");
    EXPECT_EQ(OsStrToAnsi(ansi, L"ab", 4), 2u);
    EXPECT_STREQ(ansi, "ab");
    ansi[0] = 'x';
    EXPECT_EQ(OsStrToAnsi(ansi, L"abc", 0), 0u);
    EXPECT_EQ(ansi[0], 'x');
    EXPECT_EQ(OsStrToAnsi(ansi, L"abc", 1), 0u);
    EXPECT_EQ(ansi[0], 0);

    wchar_t wide[4];
    EXPECT_EQ(OsStrToWide(wide, "abcdef", 4), 3u);
    EXPECT_STREQ(wide, L"abc");
    EXPECT_EQ(OsStrToWide(wide, "", 4), 0u);
    EXPECT_STREQ(wide, L"");
}

TEST(OsStrTest, BadArgumentsAreFatal) {
    char ansi[4];
    EXPECT_ASSERTION(OsStrToAnsi(ansi, L"abc", (unsigned)-1), "destChars != (unsigned)-1");
    EXPECT_ASSERTION(OsStrToAnsi(nullptr, L"abc", 4), "dest != NULL");
    EXPECT_ASSERTION(OsStrToWide(nullptr, "abc", 4), "dest != NULL");
}

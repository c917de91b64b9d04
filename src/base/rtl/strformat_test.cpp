/*
 * Checks the printf engine in two ways. Plain numeric formats are compared with Python's %
 * operator: the table of cases becomes one script, run once, and its output lines are matched in
 * table order against the 8-bit and the wide results. What Python does not share is checked
 * against literal text, such as C's own integer rules, the Windows meaning of %s and %S,
 * truncation and appending to an array. The numeric test needs a working python3 where LinuxRun
 * runs its command.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/rtl/str.h"
#include "testkit/linux.h"

namespace {

// One numeric directive whose C meaning Python's % operator shares.
struct NumericCase {
    const char* format;
    char kind;  // 'i' signed, 'u' unsigned, 'f' double
    long long integer;
    double real;
};

// The lowest int is written as a difference because 2147483648 alone does not fit a 32-bit int.
// Halfway values pin the rounding, 2.5 to 2 and 3.5 to 4, and a closing bar makes the padding of
// left-aligned fields visible.
const NumericCase NUMERIC_CASES[] = {
    {"%d", 'i', 0, 0},           {"%d", 'i', -2147483647 - 1, 0}, {"%i", 'i', 123456, 0},
    {"%5d", 'i', 42, 0},         {"%-5d|", 'i', 42, 0},          {"%05d", 'i', -42, 0},
    {"%+d", 'i', 7, 0},          {"% d", 'i', 7, 0},             {"%+d", 'i', -7, 0},
    {"%.3d", 'i', 5, 0},         {"%8.3d", 'i', -5, 0},          {"%-8.3d|", 'i', 5, 0},
    {"%u", 'u', 4294967295LL, 0},
    {"%x", 'u', 0xDEADBEEF, 0},  {"%X", 'u', 0xDEADBEEF, 0},     {"%#x", 'u', 255, 0},
    {"%#X", 'u', 255, 0},        {"%08x", 'u', 0xBEEF, 0},
    {"%#010x", 'u', 0xBEEF, 0},  {"%o", 'u', 8, 0},              {"%.5x", 'u', 0xAB, 0},         {"%f", 'f', 0, 3.14159265},
    {"%.2f", 'f', 0, 2.675},     {"%.0f", 'f', 0, 2.5},          {"%.0f", 'f', 0, 3.5},
    {"%#.0f", 'f', 0, 3.0},      {"%10.3f", 'f', 0, -1.5},       {"%-10.3f|", 'f', 0, 1.5},
    {"%010.3f", 'f', 0, -1.5},   {"%+.1f", 'f', 0, 0.05},        {"%f", 'f', 0, 1e20},
    {"%.1f", 'f', 0, -0.0},      {"%F", 'f', 0, 12.5},           {"%e", 'f', 0, 12345.678},
    {"%.2E", 'f', 0, 0.000123},  {"%.0e", 'f', 0, 5e10},         {"%#.0e", 'f', 0, 5e10},
    {"%e", 'f', 0, 0.0},         {"%12.4e", 'f', 0, -9.99995e-7}, {"%g", 'f', 0, 100000.0},
    {"%g", 'f', 0, 1000000.0},   {"%g", 'f', 0, 0.0001},         {"%g", 'f', 0, 0.00001},
    {"%g", 'f', 0, 123.456},     {"%.3g", 'f', 0, 123.456},      {"%.3g", 'f', 0, 0.0012345},
    {"%#g", 'f', 0, 1.5},        {"%#.3g", 'f', 0, 100.0},       {"%G", 'f', 0, 1.5e-10},
    {"%.0g", 'f', 0, 2.5},       {"%g", 'f', 0, 0.0},            {"%.10g", 'f', 0, 1.0 / 3},
    {"%+g", 'f', 0, 99.5},       {"%08g", 'f', 0, -3.25},        {"%.20f", 'f', 0, 0.1},
    {"%.3f", 'f', 0, 1.0005},    {"%.15g", 'f', 0, 1e300},       {"%f", 'f', 0, 1e300},
};

// The casts make each argument the type its directive reads from the list. The longest result,
// 1e300 under %f, has 308 characters, so the buffer cuts nothing.
std::string Formatted(const NumericCase& c) {
    char buf[512];
    if (c.kind == 'f')
        StrPrintfA(buf, sizeof(buf), c.format, c.real);
    else if (c.kind == 'u')
        StrPrintfA(buf, sizeof(buf), c.format, unsigned(c.integer));
    else
        StrPrintfA(buf, sizeof(buf), c.format, int(c.integer));
    return buf;
}

std::wstring FormattedWide(const NumericCase& c) {
    std::wstring format(c.format, c.format + StrLenA(c.format));
    wchar_t buf[512];
    if (c.kind == 'f')
        StrPrintf(buf, 512, format.c_str(), c.real);
    else if (c.kind == 'u')
        StrPrintf(buf, 512, format.c_str(), unsigned(c.integer));
    else
        StrPrintf(buf, 512, format.c_str(), int(c.integer));
    return buf;
}

}  // namespace

TEST(StrFormatTest, NumericConversionsMatchPython) {
    std::string script = "import sys\ncases = [\n";
    for (const NumericCase& c : NUMERIC_CASES) {
        // A hexadecimal float carries the double to Python bit for bit, so both sides round the
        // same value. std::snprintf writes it, which keeps the engine under test out of its own
        // reference.
        std::string value = c.kind == 'f' ? "float.fromhex('" + [&] {
            char hex[64];
            std::snprintf(hex, sizeof(hex), "%a", c.real);
            return std::string(hex);
        }() + "')"
                                          : std::to_string(c.integer);
        script += "  (" + LinuxQuote(c.format) + ", " + value + "),\n";
    }
    // Each result takes one line, so a format added to the table must not print a newline itself.
    script += "]\nfor f, v in cases:\n  sys.stdout.write(f % v + '\\n')\n";
    LinuxResult python = LinuxRun({"python3"}, "python3 -c " + LinuxQuote(script));
    ASSERT_EQ(python.exitCode, 0) << python.err;

    size_t start = 0;
    for (const NumericCase& c : NUMERIC_CASES) {
        size_t end = python.out.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        std::string expected = python.out.substr(start, end - start);
        start = end + 1;
        EXPECT_EQ(Formatted(c), expected) << c.format;
        EXPECT_EQ(FormattedWide(c), std::wstring(expected.begin(), expected.end())) << c.format;
    }
}

// Where Python's % operator departs from C: its alternative forms always carry their prefix,
// and it prints a digit for a zero precision.
TEST(StrFormatTest, CIntegerRulesWherePythonDiffers) {
    char buf[64];
    // The last two zeros get their single 0 by different paths: from the default minimum of one
    // digit, and from the octal rule when the precision is 0.
    StrPrintfA(buf, 64, "[%.0d][%08.3d][%#x][%#o][%#o][%#.0o]", 0, 12, 0u, 8u, 0u, 0u);
    EXPECT_STREQ(buf, "[][     012][0][010][0][0]");
}

TEST(StrFormatTest, TruncationAnswersTheLengthWritten) {
    char buf[32];
    EXPECT_EQ(StrPrintfA(buf, 8, "%s", "twenty characters...."), 7);
    EXPECT_STREQ(buf, "twenty ");
    // Eight characters and a terminator need nine places, so the last character is lost; the seven
    // of the next case fit exactly.
    EXPECT_EQ(StrPrintfA(buf, 8, "%s", "exactly8"), 7);
    EXPECT_STREQ(buf, "exactly");
    EXPECT_EQ(StrPrintfA(buf, 8, "%s", "seven.."), 7);
    EXPECT_STREQ(buf, "seven..");
    EXPECT_EQ(StrPrintfA(buf, 8, "%d", 12), 2);
    buf[0] = 'x';
    // A zero count must leave the buffer alone, so the x put there before has to survive.
    EXPECT_EQ(StrPrintfA(buf, 0, "%d", 12), 0);
    EXPECT_EQ(buf[0], 'x');
    EXPECT_EQ(StrPrintfA(buf, 1, "%d", 12), 0);
    EXPECT_STREQ(buf, "");

    wchar_t wide[8];
    EXPECT_EQ(StrPrintf(wide, 8, L"%s", L"twenty characters...."), 7);
    EXPECT_STREQ(wide, L"twenty ");
}

TEST(StrFormatTest, StringArgumentsFollowTheWindowsConvention) {
    wchar_t wide[128];
    // h, l and w fix the argument's width on their own; only the bare %s and %S depend on the type
    // of the format.
    StrPrintf(wide, 128, L"%s|%S|%hs|%ls|%ws", L"wide", "narrow", "short", L"long", L"w");
    EXPECT_STREQ(wide, L"wide|narrow|short|long|w");
    StrPrintf(wide, 128, L"%c%C%lc%hc", L'\x263A', 'b', L'c', 'd');
    EXPECT_STREQ(wide, L"\x263A" L"bcd");
    StrPrintf(wide, 128, L"%S", "\xE9t\xE9");  // 8-bit text widens byte for byte
    EXPECT_STREQ(wide, L"\x00E9t\x00E9");

    char narrow[128];
    StrPrintfA(narrow, 128, "%s|%S|%hs|%ls", "narrow", L"wide", "short", L"long");
    EXPECT_STREQ(narrow, "narrow|wide|short|long");
    StrPrintfA(narrow, 128, "%S", L"\x00E9\x20AC");  // beyond Latin-1 shows as '?'
    EXPECT_STREQ(narrow, "\xE9?");
    StrPrintfA(narrow, 128, "%c%C", 'a', L'b');
    EXPECT_STREQ(narrow, "ab");

    // The forms the program relies on.
    StrPrintf(wide, 128, L"%s%u%s.%S%s", L"Auth", 1u, L".2", "example.net", L".");
    EXPECT_STREQ(wide, L"Auth1.2.example.net.");
    StrPrintfA(narrow, 128, "AuthSrv (%S)", L"auth1.example.net");
    EXPECT_STREQ(narrow, "AuthSrv (auth1.example.net)");
}

TEST(StrFormatTest, StringWidthPrecisionAndNull) {
    char narrow[64];
    // Each * takes its int just before the string it applies to, so 4 goes with x and 3 with y.
    StrPrintfA(narrow, 64, "[%6s][%-6s][%.2s][%*s][%-*s]", "ab", "ab", "abcdef", 4, "x", 3, "y");
    EXPECT_STREQ(narrow, "[    ab][ab    ][ab][   x][y  ]");
    const char unterminated[3] = {'a', 'b', 'c'};
    StrPrintfA(narrow, 64, "%.3s", unterminated);  // the precision bounds what is read
    EXPECT_STREQ(narrow, "abc");
    // The casts give each null the pointer type its directive reads from the list.
    StrPrintfA(narrow, 64, "%s|%S", static_cast<const char*>(nullptr), static_cast<const wchar_t*>(nullptr));
    EXPECT_STREQ(narrow, "(null)|(null)");
    wchar_t wide[64];
    StrPrintf(wide, 64, L"[%.*s]", 2, L"abcdef");
    EXPECT_STREQ(wide, L"[ab]");
}

TEST(StrFormatTest, IntegerWidthsAndPointers) {
    char narrow[128];
    StrPrintfA(narrow, 128, "%I64d %I64u %I64x", (long long)INT64_MIN, (unsigned long long)UINT64_MAX,
               0x123456789ABCDEFull);
    EXPECT_STREQ(narrow, "-9223372036854775808 18446744073709551615 123456789abcdef");
    // 4000000000 fits 32 unsigned bits, so the case holds whether long has four bytes or eight.
    StrPrintfA(narrow, 128, "%I32d %Iu %lu %hd %hhu", -5, size_t(77), 4000000000ul, 70000, 300);
    EXPECT_STREQ(narrow, "-5 77 4000000000 4464 44");
    StrPrintfA(narrow, 128, "%p", reinterpret_cast<void*>(uintptr_t(0xABC)));
    EXPECT_STREQ(narrow, sizeof(void*) == 8 ? "0000000000000ABC" : "00000ABC");
    // q is read as a length and the space after it is no conversion, so no argument is taken and 5
    // is still there for %d.
    StrPrintfA(narrow, 128, "100%% %q %d", 5);  // an unknown directive stands as written
    EXPECT_STREQ(narrow, "100% %q 5");
}

TEST(StrFormatTest, FloatSpecialsAndHexadecimal) {
    char narrow[128];
    StrPrintfA(narrow, 128, "%f %F %e %g %5.1f", INFINITY, -INFINITY, NAN, -NAN, INFINITY);
    EXPECT_STREQ(narrow, "inf -INF nan -nan   inf");
    // 1.5 is 1.8 in hexadecimal, since 8/16 is one half. The precision in %.2a forces two digits
    // even for zero.
    StrPrintfA(narrow, 128, "%a %A %.2a", 1.5, 1.0, 0.0);
    EXPECT_STREQ(narrow, "0x1.8p+0 0X1P+0 0x0.00p+0");
}

TEST(StrFormatTest, ArrayFormattingContinuesTheText) {
    TArray<char> text;
    StrArrayPrintfA(&text, "%s=%d", "a", 1);
    // Count() includes the terminator: three characters and a zero.
    EXPECT_EQ(text.Count(), 4u);
    EXPECT_EQ(text.Top(), 0);
    // This call writes over that zero, so two more characters raise the count from 4 to 6.
    StrArrayPrintfA(&text, ";%s", "b");
    EXPECT_STREQ(text.Ptr(), "a=1;b");
    EXPECT_EQ(text.Count(), 6u);

    std::string long_(1000, 'x');
    StrArrayPrintfA(&text, "%s!", long_.c_str());  // needs several doublings of the room
    // The 6 already covers the old text and one terminator, so only the 1000 letters and the
    // exclamation mark are added.
    EXPECT_EQ(text.Count(), 6u + 1001u);
    EXPECT_EQ(std::string(text.Ptr()), "a=1;b" + long_ + "!");

    TArray<wchar_t> wide;
    StrArrayPrintf(&wide, L"%s", L"one");
    StrArrayPrintf(&wide, L" %S", "two");
    EXPECT_STREQ(wide.Ptr(), L"one two");
    EXPECT_EQ(wide.Count(), 8u);
}

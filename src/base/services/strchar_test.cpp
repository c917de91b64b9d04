/*
 * Checks the character classes at the places where a wrong table entry would show: the edges of
 * ranges and the gaps beside them. The ideograph flags get a small sample with fixed values, then
 * a comparison of the whole source table with fresh generator output, which needs a shell with
 * Python and cmp.
 */
#include "base/services/strchar.h"

#include <gtest/gtest.h>

#include "testkit/linux.h"

// Pairs such as 0x20B5 and 0x20B6 catch a range end that is off by one. 0xFFE7 and 0xFFFF lie
// beyond the last range, where the search runs off the table.
TEST(StrCharTest, RangeOfACharacter) {
    struct Case {
        wchar_t ch;
        int range;
    } cases[] = {
        {0x0000, 0},  {0x001F, 0},  {0x0020, 1},  {0x007E, 1},  {0x007F, -1}, {0x00A0, -1}, {0x00A1, 2},
        {0x017F, 2},  {0x0180, -1}, {0x0391, 3},  {0x045F, 3},  {0x2010, 4},  {0x20B5, 4},  {0x20B6, -1},
        {0x2100, 5},  {0x266A, 5},  {0x3000, 6},  {0x301F, 6},  {0x3040, -1}, {0x3041, 7},  {0x3094, 7},
        {0x30A1, 8},  {0x30FE, 8},  {0x3105, 9},  {0x3129, 9},  {0x3131, 10}, {0x318E, 10}, {0x4E00, 11},
        {0x9FA5, 11}, {0x9FA6, -1}, {0xAC00, 12}, {0xD7A3, 12}, {0xD800, -1}, {0xF900, 13}, {0xFA6A, 13},
        {0xFF01, 14}, {0xFF64, 14}, {0xFF65, 15}, {0xFF9F, 15}, {0xFFDF, -1}, {0xFFE0, 16}, {0xFFE6, 16},
        {0xFFE7, -1}, {0xFFFF, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrCharRange(c.ch), c.range) << std::hex << int(c.ch);
}

// 0xD7 counts as a letter because 0x00C0 to 0x017F is one unbroken range. Full-width digits such
// as 0xFF10 do not count.
TEST(StrCharTest, LettersOfNames) {
    struct Case {
        wchar_t ch;
        bool letter;
    } cases[] = {
        {'A', true},     {'Z', true},     {'a', true},     {'z', true},     {'@', false},    {'[', false},
        {'0', false},    {' ', false},    {0xBF, false},   {0xC0, true},    {0xD7, true},    {0x17F, true},
        {0x180, false},  {0x391, true},   {0x45F, true},   {0x3040, false}, {0x3041, true},  {0x30FE, true},
        {0x3105, true},  {0x3131, true},  {0x4E00, true},  {0x9FA5, true},  {0x9FA6, false}, {0xAC00, true},
        {0xD7A3, true},  {0xF900, true},  {0xFF20, false}, {0xFF21, true},  {0xFF3A, true},  {0xFF3B, false},
        {0xFF41, true},  {0xFF5A, true},  {0xFF5B, false}, {0xFF10, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StrCharIsLetter(c.ch), c.letter) << std::hex << int(c.ch);
}

TEST(StrCjkTest, FlagsOfTheFirstIdeographsAndOutsideTheBlock) {
    // 0x55 is 0x01 + 0x04 + 0x10 + 0x40, the four national standard sets together; 0x80 is
    // STR_CJK_SIMPLIFIED_EXTENDED alone.
    const uint8_t first[8] = {0x55, 0x55, 0x80, 0x55, 0x80, 0x80, 0x80, 0x55};
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(StrCjkSetFlags(wchar_t(0x4E00 + n)), first[n]) << n;
    // The neighbours just below and above the block must give 0.
    EXPECT_EQ(StrCjkSetFlags(0x4DFF), 0);
    EXPECT_EQ(StrCjkSetFlags(0x9FA6), 0);
    EXPECT_EQ(StrCjkSetFlags('A'), 0);
}

// The committed table is exactly what the generator makes of Python's code-page tables.
TEST(StrCjkTest, TableIsTheGeneratorsOutput) {
    // The exit code is that of cmp, the last command of the pipe, so it is 0 only when both texts
    // agree byte for byte.
    LinuxResult check =
        LinuxRun({"python3", "diffutils"}, std::string("cd ") + LinuxQuote(KV_SOURCE_ROOT) +
                                               " && python3 tools/cjkflags.py | cmp - src/base/services/strcjk.cpp");
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

/*
 * Checks the team and guild colours by value, and key names and time texts by the words they
 * decode to. The colour tests need no preparation. The text tests share a fixture that writes an
 * English string file with the patterns and names their coded texts refer to, so that Decode can
 * turn a coded text into plain words. Dates are compared with the output of the `date` command,
 * the other texts with fixed strings.
 */
#include "engine/const/constcolor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/const/constkey.h"
#include "engine/const/consttime.h"
#include "engine/text/text_test.h"
#include "testkit/death.h"
#include "testkit/linux.h"

namespace {

// Coded texts of these tests decode through string files of their own.
class ConstTextsTest : public CTextTest {
protected:
    void SetUp() override {
        m_files = 6300;
        CTextTest::SetUp();
        InstallLanguage(LANGUAGE_ENGLISH);
        // Keys are text ids. A pattern may place its arguments in another order than their
        // numbers: the first two entries take the same day, month and year as %num2%, %num3% and
        // %num4%, one printing the day first and the other the month.
        std::map<uint32_t, std::wstring> texts = {
            {1630, L"%num2%/%num3%/[nosep]%num4%"},
            {61774, L"%num3%-%num2%-[nosep]%num4%"},
            {1631, L"%str1%, %num2% %str3% [nosep]%num4%"},
            {1632, L"AM"},
            {1633, L"PM"},
            {1634, L"%str1%:%str2% %str3%"},
            {100275, L"%str1%:%str2%"},
            {31895, L"%str1%:%str2%:%str3%"},
            {31896, L"%str2%:%str3%"},
            {1635, L"%num1% %str1%"},
            {59835, L"%num1% %str1% %num2% %str2%"},
            {8, L"%str1%"},
            {80034, L"F%num1%"},
            {80100, L"Pad %num1%"},
            {81112, L"Bar %num2% skill %num1%"},
            {81612, L"Use skill %num1% of bar %num2%"},
        };
        // The order fixes the ids: Sunday gets 1592 and Wednesday 1592 + 3 = 1595.
        const char* days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
        const char* months[] = {"January", "February", "March",     "April",   "May",      "June",
                                "July",    "August",   "September", "October", "November", "December"};
        // The range constructor widens each char by itself, which is right for these plain ASCII
        // names; the second pointer is the end of the name.
        for (uint32_t i = 0; i < 7; ++i)
            texts[1592 + i] = std::wstring(days[i], days[i] + std::char_traits<char>::length(days[i]));
        // Months are numbered from 1 by callers but from 0 here, so December, month 12, is text
        // 1606 + 11 = 1617.
        for (uint32_t i = 0; i < 12; ++i)
            texts[1606 + i] = std::wstring(months[i], months[i] + std::char_traits<char>::length(months[i]));
        // Runs from the smallest unit to the largest, so "hours" becomes text 1638.
        const char* units[] = {"seconds", "minutes", "hours", "days", "weeks", "months", "years"};
        for (uint32_t i = 0; i < 7; ++i)
            texts[1636 + i] = std::wstring(units[i], units[i] + std::char_traits<char>::length(units[i]));
        WriteStrings(LANGUAGE_ENGLISH, texts);
    }

    // File times count 100-nanosecond units from 1601, and 11644473600 is the number of seconds
    // from then to 1970. Second 0 thus becomes 116444736000000000. The sum is made while still
    // signed, so times before 1970 work back to 1601.
    static uint64_t FileTime(int64_t unixSeconds) { return uint64_t(unixSeconds + 11644473600LL) * 10000000ull; }
};

// Cuts each character down to one byte, so it suits ASCII text such as the dates here.
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

}  // namespace

TEST(ConstColorTest, TeamColoursClampToGrey) {
    // Id 9 is past the last team colour and must answer as 7, while 0 asserts.
    EXPECT_EQ(ConstColorGetArgb(9), ConstColorGetArgb(7));
    EXPECT_EQ(ConstColorGetName(9), 2180u);
    EXPECT_EQ(ConstColorGetArgb(1), 0xFF0000FFu);
    EXPECT_EQ(ConstColorGetArgbLight(1), 0xFF99CCFFu);
    EXPECT_FLOAT_EQ(ConstColorGetInfo(5)->value, 1.09f);
    EXPECT_ASSERTION(ConstColorGetArgb(0), "colorId");
}

TEST(ConstColorTest, GuildColoursStepThroughTheirBrightness) {
    ConstColorInfo shift;
    // Levels 15 and 0 must hit the limits of colour 4 exactly, 0.1 and -1.0.
    ConstColorGetGuildColor({4, 15}, &shift);
    EXPECT_FLOAT_EQ(shift.brightness, 0.1f);
    ConstColorGetGuildColor({4, 0}, &shift);
    EXPECT_FLOAT_EQ(shift.brightness, -1.0f);
    EXPECT_FLOAT_EQ(shift.hue, 1.41f);
    EXPECT_EQ(ConstColorPackGuildColor({3, 10}), 58);
    ConstGuildColor unpacked = ConstColorUnpackGuildColor(58);
    EXPECT_EQ(unpacked.colorId, 3u);
    EXPECT_EQ(unpacked.brightness, 10u);
    ConstColorGetGuildColorPacked(58, &shift);
    EXPECT_FLOAT_EQ(shift.hue, 0.96f);
    EXPECT_ASSERTION(ConstColorGetGuildColorPacked(256, &shift), "packed < 256");
}

TEST_F(ConstTextsTest, KeysAreNamedByCharacterNumberOrGroup) {
    EXPECT_EQ(Decode(ConstKeyGetName('A')), L"A");
    EXPECT_EQ(Decode(ConstKeyGetName('7')), L"7");
    EXPECT_EQ(Decode(ConstKeyGetName(34)), L"F3");
    EXPECT_EQ(Decode(ConstKeyGetName(100)), L"Pad 5");
    // Key 240 is used with two patterns that name the skill and the bar in opposite order, so
    // swapped arguments would show in either text.
    EXPECT_EQ(Decode(ConstKeyGetName(240)), L"Bar 2 skill 4");
    EXPECT_EQ(Decode(ConstKeyGetActionName(240)), L"Use skill 4 of bar 2");
    EXPECT_EQ(ConstKeyGetDefaultMap()[0], 137u);
    // 120 lies outside the keys that have a name; the action names have a bound of their own,
    // CONST_KEY_TERM.
    EXPECT_ASSERTION(ConstKeyGetName(120), "key - CONST_KEY_FIRST < arrsize(s_keyInfo)");
    EXPECT_ASSERTION(ConstKeyGetActionName(CONST_KEY_TERM), "key < CONST_KEY_TERM");
}

// Dates and weekdays agree with the system's own `date`.
TEST_F(ConstTextsTest, DatesAgreeWithDate) {
    // Among these are the epoch, the leap day 29 February 2000, the last second of 2099, the
    // largest signed 32-bit time and 1 March 2020, the day after a leap day.
    const int64_t times[] = {0, 951782400, 1700000000, 1234567890, 4102444799, 2147483647, 1583020800};
    for (int64_t t : times) {
        // One call prints the four forms separated by bars, in the order in which `got` is put
        // together below. LC_ALL=C keeps the names English. Without -u, `date` uses the time zone
        // of its surroundings, and the clock text is likewise asked for without
        // CONST_CLOCK_NO_LOCAL.
        LinuxResult date = LinuxRun(
            {"coreutils"}, "LC_ALL=C date -d @" + std::to_string(t) + " '+%A, %-d %B %Y|%-d/%-m/%Y|%-m-%-d-%Y|%H:%M'");
        ASSERT_EQ(date.exitCode, 0) << date.err;
        // Drops the line end that `date` prints after its text.
        std::string expected = date.out.substr(0, date.out.find('\n'));
        std::string got = Narrow(Decode(ConstTimeGetLongDateText(FileTime(t)))) + "|" +
                          Narrow(Decode(ConstTimeGetDateText(FileTime(t), 1))) + "|" +
                          Narrow(Decode(ConstTimeGetDateText(FileTime(t), 0))) + "|" +
                          Narrow(Decode(ConstTimeGetClockText(FileTime(t), CONST_CLOCK_24_HOUR | CONST_CLOCK_TWO_DIGIT)));
        EXPECT_EQ(got, expected) << t;
    }
}

TEST_F(ConstTextsTest, ClockDurationAndUnitTexts) {
    // 00:05 UTC: twelve, not zero, on a 12-hour clock.
    EXPECT_EQ(Decode(ConstTimeGetClockText(FileTime(300), CONST_CLOCK_NO_LOCAL | CONST_CLOCK_AM_PM)), L"12:05 AM");
    // 13:01 without the 24-hour flag reads 1:01, and without the two-digit flag the hour has no
    // leading 0.
    EXPECT_EQ(Decode(ConstTimeGetClockText(FileTime(13 * 3600 + 60), CONST_CLOCK_NO_LOCAL)), L"1:01");
    EXPECT_EQ(Decode(ConstTimeGetDurationText(59)), L"00:59");
    EXPECT_EQ(Decode(ConstTimeGetDurationText(3600)), L"01:00:00");
    // The hours stop at 999 while minutes and seconds stay true: 4000000000 seconds are 1111111
    // hours and 400 seconds, and 400 seconds are 06:40.
    EXPECT_EQ(Decode(ConstTimeGetDurationText(4000000000u)), L"999:06:40");
    EXPECT_EQ(Decode(ConstTimeGetElapsedText(7200)), L"2 hours");
    // 3 * 3600 + 25 * 60 = 12300 seconds, split into two numbers that each take their own unit
    // name.
    EXPECT_EQ(Decode(ConstTimeGetHoursMinutesText(3 * 3600 + 25 * 60)), L"3 hours 25 minutes");
    EXPECT_EQ(Decode(ConstTimeGetMonthName(12, 0)), L"December");
    EXPECT_ASSERTION(ConstTimeGetMonthName(0, 0), "month");
    // A 24-hour clock has no AM or PM, so asking for both flags asserts.
    EXPECT_ASSERTION(ConstTimeGetClockText(0, CONST_CLOCK_24_HOUR | CONST_CLOCK_AM_PM), "!showAmPm || !use24");
}

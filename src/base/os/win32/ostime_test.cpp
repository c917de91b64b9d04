/*
 * Checks the calendar conversions against Python and the Linux `date` command, and the clock
 * flags, timer period and counter scaling against fixed cases or direct Windows calls. Calendar
 * results are compared as text: one helper prints the converted fields, another has Python print
 * the same moment in the same layout. Both layouts must therefore change together.
 */
#include "base/os/win32/ostime.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "testkit/death.h"
#include "testkit/linux.h"

namespace {

std::string DescText(const OsTimeDesc& desc) {
    char text[64];
    // The weekday digit always lands at index 11 for a four-digit year, which the packed date test
    // relies on to cut it out.
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %d %02d:%02d:%02d", desc.year, desc.month, desc.day,
                  desc.dayOfWeek, desc.hour, desc.minute, desc.second);
    return text;
}

// The same text from Python's calendar, for a file time given in seconds since 1601-01-01.
std::string PythonDescText(uint64_t seconds) {
    // Python counts weekdays from Monday = 0, so (weekday + 1) % 7 shifts to Sunday = 0: Sunday's
    // 6 becomes 0.
    LinuxResult python =
        LinuxRun({"python3"},
                 "python3 -c 'import datetime,sys; t = datetime.datetime(1601, 1, 1) + "
                 "datetime.timedelta(seconds=int(sys.argv[1])); "
                 "print(t.strftime(\"%Y-%m-%d \") + str((t.weekday() + 1) % 7) + t.strftime(\" %H:%M:%S\"))' " +
                     std::to_string(seconds));
    EXPECT_EQ(python.exitCode, 0) << python.err;
    return python.out.substr(0, python.out.find('\n'));
}

// A file time tick is 100 nanoseconds, so a second has ten million.
const uint64_t TICKS_PER_SECOND = 10000000;

TEST(OsTimeTest, TheTimerPeriodIsTheMinimumWithinOneMsAndTheMaximum) {
    struct Case {
        uint32_t minimum;
        uint32_t maximum;
        uint32_t period;
    } cases[] = {
        {1, 1000000, 1},
        {0, 1000000, 1},  // a device that claims 0 still gets 1
        {5, 3, 3},        // a minimum above the maximum gets the maximum
        {2, 2, 2},
    };
    for (const Case& entry : cases)
        EXPECT_EQ(OsTimeChoosePeriod(entry.minimum, entry.maximum), entry.period) << entry.minimum;
    // The system's own device takes the period it is asked for.
    uint32_t period = OsTimeBeginPeriod();
    EXPECT_GE(period, 1u);
    // Windows wants each period request matched by an end with the same value, hence the answer is
    // passed back.
    OsTimeEndPeriod(period);
}

}  // namespace

TEST(OsTimeTest, PackedDatesCountFrom1900) {
    OsTimeDesc desc;
    OsTimeToDesc(OsTimeFromPackedDate(0), &desc);
    // The 1 after the date is the weekday: 1900-01-01 was a Monday.
    EXPECT_EQ(DescText(desc), "1900-01-01 1 00:00:00");
    // 45000 days and 755 minutes after 1900-01-01, as Python's calendar counts them.
    uint64_t fileTime = OsTimeFromPackedDate((755u << 16) | 45000u);
    OsTimeToDesc(fileTime, &desc);
    LinuxResult python =
        LinuxRun({"python3"},
                 "python3 -c 'import datetime; t = datetime.datetime(1900, 1, 1) + datetime.timedelta(days=45000, "
                 "minutes=755); print(t.strftime(\"%Y-%m-%d %H:%M:%S\"))'");
    ASSERT_EQ(python.exitCode, 0) << python.err;
    std::string text = DescText(desc);
    // Python prints no weekday here, so the digit and its following space (indexes 11 and 12) are
    // left out: "2023-03-17 5 12:35:00" becomes "2023-03-17 12:35:00", 19 characters.
    EXPECT_EQ(text.substr(0, 11) + text.substr(13), python.out.substr(0, 19));
}

TEST(OsTimeTest, CalendarFieldsAgreeWithPythonAndRoundTrip) {
    // Starts at both epochs' edge cases: 0 is 1601-01-01 itself and 12622780800 is 2001-01-01.
    const uint64_t seconds[] = {0, 12622780800ull, 13100000000ull, 13390000000ull, 13999999999ull};
    for (uint64_t s : seconds) {
        OsTimeDesc desc;
        OsTimeToDesc(s * TICKS_PER_SECOND, &desc);
        EXPECT_EQ(DescText(desc), PythonDescText(s)) << s;
        // The way back is exact only because these are whole seconds; the fields hold no fraction.
        EXPECT_EQ(OsTimeFromDesc(desc), s * TICKS_PER_SECOND) << s;
    }
}

TEST(OsTimeTest, InvalidFieldsGiveZero) {
    // Most rows break one range. 30 February passes the ranges and must be refused by the system's
    // conversion, and 2020 + 65536 would turn into a valid 2020 if cut to 16 bits.
    const OsTimeDesc invalid[] = {
        {2020, 13, 1, 0, 0, 0, 0},   {2020, 0, 1, 0, 0, 0, 0},      {2020, 2, 30, 0, 0, 0, 0},
        {2020, 1, 1, 0, 24, 0, 0},   {2020, 1, 1, 0, 0, 60, 0},     {2020, 1, 1, 0, 0, 0, 60},
        {1600, 1, 1, 0, 0, 0, 0},    {2020 + 65536, 1, 1, 0, 0, 0, 0},
    };
    for (const OsTimeDesc& desc : invalid)
        EXPECT_EQ(OsTimeFromDesc(desc), 0u) << DescText(desc);
}

TEST(OsTimeTest, LocalFieldsAgreeWithTheLinuxClock) {
    uint64_t unixSeconds = 1700000000;
    // 11,644,473,600 seconds lie between 1601-01-01 and the Unix epoch of 1970-01-01.
    uint64_t fileTime = (unixSeconds + 11644473600ull) * TICKS_PER_SECOND;
    OsTimeDesc desc;
    OsTimeToLocalDesc(fileTime, &desc);
    // `date` prints local time, and its %w also counts from Sunday = 0, so the text matches
    // DescText's layout.
    LinuxResult date = LinuxRun({"coreutils"}, "date -d @" + std::to_string(unixSeconds) + " '+%Y-%m-%d %w %H:%M:%S'");
    ASSERT_EQ(date.exitCode, 0) << date.err;
    EXPECT_EQ(DescText(desc), date.out.substr(0, date.out.find('\n')));
    EXPECT_ASSERTION(OsTimeToDesc(fileTime, nullptr), "desc");
    EXPECT_ASSERTION(OsTimeToLocalDesc(fileTime, nullptr), "desc");
}

TEST(OsTimeTest, ClockFlagsFollowTheFormat) {
    const struct {
        const wchar_t* format;
        uint32_t flags;
    } cases[] = {
        {L"HH:mm:ss", OS_CLOCK_24_HOUR | OS_CLOCK_TWO_DIGIT},
        {L"h:mm:ss tt", OS_CLOCK_AM_PM},
        {L"hh:mm tt", OS_CLOCK_AM_PM | OS_CLOCK_TWO_DIGIT},
        {L"H:mm", OS_CLOCK_24_HOUR},
        {L"tt H:mm", OS_CLOCK_24_HOUR},  // an hour of 24 wins over the marker
        {L"mm:ss", 0},
        {L"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OsTimeClockFlagsOf(c.format), c.flags) << c.format;

    wchar_t format[80];
    ASSERT_GT(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, format, 80), 0);
    // The user's format is not known in advance, so the test fetches it and expects the same flags
    // as from scanning it directly.
    EXPECT_EQ(OsTimeGetLocaleClockFlags(), OsTimeClockFlagsOf(format));
}

TEST(OsTimeTest, CounterConversionsUseTheFrequency) {
    LARGE_INTEGER frequency;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    // One second's worth of ticks, which makes the expected results independent of the machine's
    // frequency.
    uint64_t perSecond = uint64_t(frequency.QuadPart);
    EXPECT_EQ(OsTimeCounterToUs(perSecond), 1000000u);
    EXPECT_EQ(OsTimeCounterToMs(perSecond), 1000u);
    EXPECT_EQ(OsTimeCounterToUs(perSecond / 4), 250000u);
    EXPECT_EQ(OsTimeCounterToMs(perSecond * 5000), 5000000u);
    // 5,000,000,000 microseconds less 2^32 leave 705,032,704.
    EXPECT_EQ(OsTimeCounterToUs(perSecond * 5000), uint32_t(5000000000ull));  // cut to 32 bits

    uint64_t first = OsTimeGetCounter();
    uint64_t second = OsTimeGetCounter();
    // Two readings may fall on the same tick, so equality is allowed.
    EXPECT_GE(second, first);
}

/*
 * Tests the calendar conversions, the splitting of durations and the choice between game clock and
 * executive clocks. Calendar results are held against GNU date, and the game clock against values
 * set by hand. The mode and the thread's current context outlive a single call, so the context
 * test restores both before it ends.
 */
#include "base/rtl/time.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/os/win32/exe/exe.h"
#include "base/rtl/prop.h"
#include "testkit/death.h"
#include "testkit/linux.h"

TEST(TimeTest, CalendarTimesCountFrom2001) {
    EXPECT_EQ(TimeSecondsToFileTime(0), 126227808000000000ull);
    EXPECT_EQ(TimeFileTimeToSeconds(126227808000000000ull), 0u);
    // One tick short of a full second still counts as 0, and the largest 32-bit second count below
    // survives the round trip.
    EXPECT_EQ(TimeFileTimeToSeconds(126227808000000000ull + 9999999), 0u);
    EXPECT_EQ(TimeFileTimeToSeconds(TimeSecondsToFileTime(0xFFFFFFFF)), 0xFFFFFFFFu);

    // The reference: GNU date's idea of 2001-01-01 and of now, which falls between our two reads
    // of the clock however long starting it takes.
    uint32_t secondsBefore = TimeGetSeconds();
    uint32_t minutesBefore = TimeGetMinutes();
    LinuxResult date = LinuxRun({"coreutils"}, "date -u -d '2001-01-01 00:00:00' +%s; date -u +%s");
    uint32_t secondsAfter = TimeGetSeconds();
    uint32_t minutesAfter = TimeGetMinutes();
    ASSERT_EQ(date.exitCode, 0) << date.err;
    char* end;
    // strtoll leaves `end` behind the first number, and the second call skips the line break
    // before reading the other.
    long long epoch2001 = std::strtoll(date.out.c_str(), &end, 10);
    long long now = std::strtoll(end, nullptr, 10);
    EXPECT_EQ(epoch2001, 978307200LL);
    int64_t seconds = now - epoch2001;
    EXPECT_GE(seconds, int64_t(secondsBefore));
    EXPECT_LE(seconds, int64_t(secondsAfter));
    // 2001 began on a whole minute, so dividing the elapsed seconds by 60 gives the same minute
    // count as TimeGetMinutes.
    EXPECT_GE(seconds / 60, int64_t(minutesBefore));
    EXPECT_LE(seconds / 60, int64_t(minutesAfter));
}

TEST(TimeTest, SplitDurationPicksTheLargestUnit) {
    // The rows sit on both sides of unit limits. 31556925 is one second short of a year and gives
    // 11 months, because twelve months of 2629744 s come to 31556928, slightly more than a year.
    struct Case {
        uint32_t seconds;
        uint32_t unit, count;
    } cases[] = {
        {0, TIME_UNIT_SECONDS, 0},        {59, TIME_UNIT_SECONDS, 59},    {60, TIME_UNIT_MINUTES, 1},
        {7200, TIME_UNIT_HOURS, 2},       {86399, TIME_UNIT_HOURS, 23},   {86400, TIME_UNIT_DAYS, 1},
        {2629743, TIME_UNIT_WEEKS, 4},    {2629744, TIME_UNIT_MONTHS, 1}, {31556925, TIME_UNIT_MONTHS, 11},
        {31556926, TIME_UNIT_YEARS, 1},   {0xFFFFFFFF, TIME_UNIT_YEARS, 136},
    };
    for (const Case& c : cases) {
        TimeDuration duration;
        TimeSplitDuration(c.seconds, &duration);
        EXPECT_EQ(duration.unit, c.unit) << c.seconds;
        EXPECT_EQ(duration.count, c.count) << c.seconds;
    }
}

TEST(TimeTest, ContextsReadTheirGameClockOnlyInContextMode) {
    PropContext* context = PropContextCreate(0);
    PropContextSet(context);
    // 86400 seconds of 10000000 ticks each, which is why 1440 minutes and 86400 seconds are
    // expected below.
    uint64_t oneDayLater = TIME_FILE_TIME_2001 + 864000000000ull;
    // Set before the mode is switched on, since a read in context mode asserts that the clock is
    // set.
    TimeSetContextTime(oneDayLater, 5000);

    // Until the event layer switches the mode, the executive's clocks answer.
    EXPECT_NE(TimeGetFileTime(), oneDayLater);
    TimeSetMode();
    EXPECT_EQ(TimeGetFileTime(), oneDayLater);
    EXPECT_EQ(TimeGetMinutes(), 1440u);
    EXPECT_EQ(TimeGetSeconds(), 86400u);
    EXPECT_EQ(TimeGetMs(), 5000u);
    // 1000 ms move the millisecond clock from 5000 to 6000 and the file time by 10000000 ticks.
    EXPECT_EQ(TimeAdvance(1000), 6000u);
    EXPECT_EQ(TimeGetMs(), 6000u);
    EXPECT_EQ(TimeGetFileTime(), oneDayLater + 10000000);
    // TimeGetExeMs bypasses the game clock even in context mode.
    EXPECT_NE(TimeGetExeMs(), 6000u);

    // A thread without a context reads the executive's clocks.
    PropContextSet(nullptr);
    EXPECT_NE(TimeGetMs(), 6000u);
    // The mode belongs to the whole process, so it is cleared here to keep later tests off the
    // game clocks.
    TimeClearMode();
    PropContextDestroy(context);
}

TEST(TimeTest, GameClockMisuseIsFatal) {
    // This relies on the thread having no current context; the next case has one, but its clock is
    // still 0, so the second assertion in TimeAdvance fires instead.
    EXPECT_ASSERTION(TimeAdvance(1), "context");
    EXPECT_ASSERTION(
        {
            PropContextSet(PropContextCreate(0));
            TimeAdvance(1);
        },
        "context->realTime");
    // The zero time is refused before the context is looked up, because 0 marks a clock that is
    // not set.
    EXPECT_ASSERTION(
        {
            PropContextSet(PropContextCreate(0));
            TimeSetContextTime(0, 0);
        },
        "realTime");
    // The first call succeeds; the second finds a nonzero clock and fails, even though the new
    // time is later.
    EXPECT_ASSERTION(
        {
            PropContextSet(PropContextCreate(0));
            TimeSetContextTime(1, 0);
            TimeSetContextTime(2, 0);
        },
        "!context->realTime");
    // Here the read itself fails: in context mode an unset clock does not fall back to the
    // executive's.
    EXPECT_ASSERTION(
        {
            PropContextSet(PropContextCreate(0));
            TimeSetMode();
            TimeGetMs();
        },
        "context->realTime");
}

#include "base/os/win32/exe/exeint.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>

#include <cstdlib>

#include "testkit/linux.h"

TEST(ExeClockTest, FirstValueLiesJustBelowAWrap) {
    struct Case {
        uint32_t firstTimer, firstClock;
    } cases[] = {
        {0x12345678, 0xFFFF5679},
        {0x00000080, 0x7FFF0081},
        {0x00000000, 0xFFFF0001},
        {0xFFFFFFFF, 0x80000000},  // low 16 bits 0xFFFF: one past the window
        {0x0000FF7F, 0xFFFFFF80},
    };
    for (const Case& c : cases) {
        uint32_t offset = IExeClockCalcOffset(c.firstTimer);
        EXPECT_EQ(offset & 1, 1u) << std::hex << c.firstTimer;
        EXPECT_EQ(c.firstTimer + offset, c.firstClock) << std::hex << c.firstTimer;
    }
}

TEST(ExeClockTest, ClockIsTheTimerPlusAnOddOffset) {
    // Read where the timer does not tick between the two reads.
    for (int attempt = 0; attempt < 100; ++attempt) {
        DWORD before = timeGetTime();
        uint32_t clock = ExeClockMs();
        if (timeGetTime() != before)
            continue;
        EXPECT_EQ((clock - before) & 1, 1u);
        return;
    }
    FAIL() << "the timer never held still";
}

TEST(ExeClockTest, FileTimeIsTheSystemsTime) {
    // The reference falls between our two reads however long starting it takes.
    uint64_t before = ExeTimeGetFileTime();
    LinuxResult date = LinuxRun({"coreutils"}, "date +%s");
    uint64_t after = ExeTimeGetFileTime();
    ASSERT_EQ(date.exitCode, 0) << date.err;
    // 11644473600 seconds lie between 1601-01-01 and 1970-01-01.
    auto unixSeconds = [](uint64_t fileTime) { return int64_t(fileTime / 10000000) - 11644473600LL; };
    int64_t reference = std::atoll(date.out.c_str());
    EXPECT_GE(reference, unixSeconds(before));
    EXPECT_LE(reference, unixSeconds(after));
}

TEST(ExeClockTest, PreciseClockFollowsTheCounterAndNeverRunsBackwards) {
    // A counter of 1000 ticks per second: one tick per millisecond.
    ExePreciseClock clock = {1000, 50000, 7000, 7000};
    struct Step {
        uint64_t counter;
        uint32_t coarse;
        uint32_t expected;
    } steps[] = {
        {50010, 7012, 7010},   // within 100 ms of the coarse clock: the fine time
        {50500, 7400, 7500},   // still within 100 ms
        {50600, 7000, 7500},   // coarse jumped back 600 ms: resynchronised, but not backwards
        {50610, 7100, 7500},   // coarse still far behind: held, never backwards
        {50620, 7440, 7510},   // close again: counting from the base the hold left
        {50700, 8100, 8100},   // coarse jumped ahead: follows it
        {52000, 9400, 9400},   // more than a second on: the base moves a second forward
        {52050, 9450, 9450},
    };
    uint32_t previous = 0;
    for (const Step& step : steps) {
        uint32_t value = IExePreciseClockAdvance(&clock, step.counter, step.coarse);
        EXPECT_EQ(value, step.expected) << step.counter;
        EXPECT_GE(int32_t(value - previous), 0) << step.counter;
        previous = value;
    }
    EXPECT_EQ(clock.m_baseMs, 9100u);
    EXPECT_EQ(clock.m_baseCounter, 51700u);

    // Across the 32-bit wrap the same holds.
    ExePreciseClock wrapping = {1000, 0, 0xFFFFFFF0, 0xFFFFFFF0};
    EXPECT_EQ(IExePreciseClockAdvance(&wrapping, 32, 0x00000010), 0x00000010u);
    EXPECT_EQ(IExePreciseClockAdvance(&wrapping, 40, 0xFFFFFF00), 0x00000010u);
}

TEST(ExeClockTest, RealPreciseClockAdvancesWithTheCoarseOne) {
    ExePreciseClock clock;
    ExePreciseClockInit(&clock);
    uint32_t start = ExePreciseClockRead(&clock);
    uint32_t previous = start;
    uint32_t coarse = 0;
    for (int i = 0; i < 20; ++i) {
        Sleep(10);
        // Read before the fine clock, the coarse one cannot have moved on after it, however long a
        // loaded machine holds this thread between the reads.
        coarse = ExeClockMs();
        uint32_t now = ExePreciseClockRead(&clock);
        EXPECT_GE(int32_t(now - previous), 0);
        previous = now;
    }
    EXPECT_GE(int32_t(previous - start), 150);
    EXPECT_LE(int32_t(coarse - previous), 110);
}

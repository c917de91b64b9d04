// Time: "now" for the whole system in four forms (milliseconds, seconds and minutes since
// 2001-01-01, 64-bit file time) and the conversions between them. Once the event layer runs,
// threads with a property context read the game clock kept in it (slot 1), which the event pump
// advances frame by frame; every other thread reads the executive's clocks.
#pragma once

#include <cstdint>

// 2001-01-01 00:00 as a file time (100-nanosecond units since 1601-01-01).
const uint64_t TIME_FILE_TIME_2001 = 126227808000000000ull;

// The game clock of a property context (slot 1).
struct TimeContext {
    uint64_t realTime;  // file time of the context's clock; 0 until set
    uint32_t msTime;    // its millisecond clock
};

// The millisecond clock: the context's game clock when the event layer runs and the thread's
// context has one, else ExeClockMs. Compare values by signed difference.
uint32_t TimeGetMs();

// ExeClockMs, whatever the mode.
uint32_t TimeGetExeMs();

// The file time: the context's game clock when the event layer runs and the thread's context has
// one, else the system's.
uint64_t TimeGetFileTime();

// Whole seconds, respectively minutes, since 2001-01-01 of TimeGetFileTime.
uint32_t TimeGetSeconds();
uint32_t TimeGetMinutes();

uint32_t TimeFileTimeToSeconds(uint64_t fileTime);
uint64_t TimeSecondsToFileTime(uint32_t seconds);

// Units of TimeSplitDuration.
const uint32_t TIME_UNIT_SECONDS = 0;
const uint32_t TIME_UNIT_MINUTES = 1;
const uint32_t TIME_UNIT_HOURS = 2;
const uint32_t TIME_UNIT_DAYS = 3;
const uint32_t TIME_UNIT_WEEKS = 4;
const uint32_t TIME_UNIT_MONTHS = 5;
const uint32_t TIME_UNIT_YEARS = 6;
const uint32_t TIME_UNITS = 7;

struct TimeDuration {
    uint32_t unit;   // the largest unit not above the duration
    uint32_t count;  // whole units
};

// A duration of `seconds` in its largest unit (a year counts 31556926 s, a month 2629744 s).
void TimeSplitDuration(uint32_t seconds, TimeDuration* out);

// Sets the current context's game clock, once; `realTime` must not be 0.
void TimeSetContextTime(uint64_t realTime, uint32_t msTime);

// Advances the current context's game clock, which must be set, and answers its new milliseconds.
uint32_t TimeAdvance(uint32_t ms);

// The event layer switches the game clocks on when it builds its per-context state and off when
// it tears it down.
void TimeSetMode();
void TimeClearMode();

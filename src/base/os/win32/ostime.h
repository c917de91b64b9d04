// Time services of the operating system: calendar conversion of 64-bit file times, the user's
// clock format and the high-resolution counter. They keep no state, so any thread may call them.
// The event scheduler paces frames with the counter; the text and UI modules format times.
#pragma once

#include <cstdint>

// Calendar fields of a file time.
struct OsTimeDesc {
    int32_t year;
    int32_t month;      // 1 to 12
    int32_t day;        // 1 to 31
    int32_t dayOfWeek;  // 0 = Sunday
    int32_t hour;
    int32_t minute;
    int32_t second;
};

// Flags of OsTimeGetLocaleClockFlags.
const uint32_t OS_CLOCK_24_HOUR = 1;    // the format has 'H'
const uint32_t OS_CLOCK_AM_PM = 2;      // the format has 't' and no 'H'
const uint32_t OS_CLOCK_TWO_DIGIT = 4;  // the format has "hh" (either case)

// The file time (100-nanosecond units since 1601-01-01) of a packed date: low 16 bits days
// since 1900-01-01, high 16 bits minutes into that day.
uint64_t OsTimeFromPackedDate(uint32_t packedDate);

// The calendar fields of `fileTime` in UTC, respectively in local time. A time the system cannot
// convert gives all fields 0.
void OsTimeToDesc(uint64_t fileTime, OsTimeDesc* desc);
void OsTimeToLocalDesc(uint64_t fileTime, OsTimeDesc* desc);

// The file time of the fields of `desc` (the day of the week is ignored); 0 when they name no
// valid time.
uint64_t OsTimeFromDesc(const OsTimeDesc& desc);

// The clock flags of the user's time format.
uint32_t OsTimeGetLocaleClockFlags();

// The clock flags of the time format `format` (at most 80 characters are read).
uint32_t OsTimeClockFlagsOf(const wchar_t* format);

// The high-resolution counter.
uint64_t OsTimeGetCounter();

// `ticks` of the counter in microseconds, respectively milliseconds, truncated to 32 bits.
uint32_t OsTimeCounterToUs(uint64_t ticks);
uint32_t OsTimeCounterToMs(uint64_t ticks);

// --- The multimedia timer's resolution ---

// The period start-up asks for of a timer device whose periods run from `minimum` to `maximum`
// milliseconds: the minimum, at least 1 and at most the maximum.
uint32_t OsTimeChoosePeriod(uint32_t minimum, uint32_t maximum);

// Raises the multimedia timer's resolution to the chosen period for the whole run; answers the
// period, 0 when the device could not be asked or the period was refused.
uint32_t OsTimeBeginPeriod();

// Ends a period OsTimeBeginPeriod set; 0 does nothing.
void OsTimeEndPeriod(uint32_t period);

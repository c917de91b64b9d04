// Texts of dates, clock times and durations as coded text (in the calling thread's temporary
// buffer): the windows that show times, mail and guild rosters call them.
#pragma once

#include <cstdint>

#include "base/rtl/time.h"

// Clock flags.
const uint32_t CONST_CLOCK_24_HOUR = 1;
const uint32_t CONST_CLOCK_AM_PM = 2;
const uint32_t CONST_CLOCK_TWO_DIGIT = 4;
const uint32_t CONST_CLOCK_NO_LOCAL = 8;

// The weekday, day, month name and year of the local date of `fileTime`.
const wchar_t* ConstTimeGetLongDateText(uint64_t fileTime);

// Day, month and year of the local date, in the first of the two forms when `flag` is set.
const wchar_t* ConstTimeGetDateText(uint64_t fileTime, uint32_t flag);

// `seconds` as minutes and seconds, or hours, minutes and seconds from an hour on.
const wchar_t* ConstTimeGetDurationText(uint32_t seconds);

// A count of a unit (below TIME_UNITS), and `seconds` in its largest unit.
const wchar_t* ConstTimeGetUnitText(TimeDuration duration);
const wchar_t* ConstTimeGetElapsedText(uint32_t seconds);

// `seconds` as hours and minutes.
const wchar_t* ConstTimeGetHoursMinutesText(uint32_t seconds);

// The name of `month` (1 to 12), from the second set when `flag` is set.
const wchar_t* ConstTimeGetMonthName(uint32_t month, uint32_t flag);

// The clock time of `fileTime` by the clock flags (AM/PM and 24-hour exclude each other).
const wchar_t* ConstTimeGetClockText(uint64_t fileTime, uint32_t flags);

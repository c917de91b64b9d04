/*
 * Converts between 64-bit file times and calendar fields, reads the user's clock format and scales
 * the high-resolution counter. Calendar work passes through the Windows FILETIME and SYSTEMTIME
 * structures, and a conversion that fails gives zeros instead of an error code. The clock flags
 * come from scanning a format string, whether the locale's or the caller's. Nothing is kept
 * between calls; even the counter's frequency is asked anew for each conversion.
 */
#include "base/os/win32/ostime.h"

#include <windows.h>

#include "base/rtl/assertion.h"

namespace {

// 86,400 seconds of 10,000,000 ticks each; the minute below is 60 such seconds.
const uint64_t OS_TIME_TICKS_PER_DAY = 864000000000ull;
const uint64_t OS_TIME_TICKS_PER_MINUTE = 600000000ull;
const uint64_t OS_TIME_FILE_TIME_1900 = 94354848000000000ull;  // 1900-01-01 as a file time

// The longest time format the locale hands out, with its terminator.
const int OS_TIME_FORMAT_CHARS = 80;

FILETIME ToFileTime(uint64_t fileTime) {
    FILETIME result;
    result.dwLowDateTime = DWORD(fileTime);
    result.dwHighDateTime = DWORD(fileTime >> 32);
    return result;
}

void DescFromSystemTime(const SYSTEMTIME& time, OsTimeDesc* desc) {
    desc->year = time.wYear;
    desc->month = time.wMonth;
    desc->day = time.wDay;
    desc->dayOfWeek = time.wDayOfWeek;
    desc->hour = time.wHour;
    desc->minute = time.wMinute;
    desc->second = time.wSecond;
}

void DescFromFileTime(const FILETIME& fileTime, OsTimeDesc* desc) {
    SYSTEMTIME time;
    // Windows refuses file times with the top bit set. `time` is then not filled, so the fields
    // are zeroed instead of copied.
    if (!FileTimeToSystemTime(&fileTime, &time)) {
        *desc = OsTimeDesc{};
        return;
    }
    DescFromSystemTime(time, desc);
}

uint64_t CounterFrequency() {
    LARGE_INTEGER frequency;
    // The counter conversions divide by this value, so zero counts as a failure too.
    BOOL result = QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0;
    ASSERT(result);
    return uint64_t(frequency.QuadPart);
}

bool FitsWord(int32_t value, int32_t low, int32_t high) {
    return value >= low && value <= high;
}

}  // namespace

uint64_t OsTimeFromPackedDate(uint32_t packedDate) {
    // Both parts are widened to 64 bits before multiplying, as one day alone exceeds 32 bits. For
    // example, 0x02F3AFC8 holds 45000 days and 755 minutes: 2023-03-17 12:35.
    uint64_t days = packedDate & 0xFFFF;
    uint64_t minutes = packedDate >> 16;
    return days * OS_TIME_TICKS_PER_DAY + minutes * OS_TIME_TICKS_PER_MINUTE + OS_TIME_FILE_TIME_1900;
}

void OsTimeToDesc(uint64_t fileTime, OsTimeDesc* desc) {
    ASSERT(desc);
    DescFromFileTime(ToFileTime(fileTime), desc);
}

void OsTimeToLocalDesc(uint64_t fileTime, OsTimeDesc* desc) {
    ASSERT(desc);
    FILETIME utc = ToFileTime(fileTime);
    FILETIME local;
    if (!FileTimeToLocalFileTime(&utc, &local)) {
        *desc = OsTimeDesc{};
        return;
    }
    DescFromFileTime(local, desc);
}

uint64_t OsTimeFromDesc(const OsTimeDesc& desc) {
    // SYSTEMTIME holds 16-bit fields: anything wider must not wrap into a valid time.
    if (!FitsWord(desc.year, 1601, 30827) || !FitsWord(desc.month, 1, 12) || !FitsWord(desc.day, 1, 31) ||
        !FitsWord(desc.hour, 0, 23) || !FitsWord(desc.minute, 0, 59) || !FitsWord(desc.second, 0, 59))
        return 0;
    // The weekday stays 0 because SystemTimeToFileTime ignores it.
    SYSTEMTIME time = {};
    time.wYear = WORD(desc.year);
    time.wMonth = WORD(desc.month);
    time.wDay = WORD(desc.day);
    time.wHour = WORD(desc.hour);
    time.wMinute = WORD(desc.minute);
    time.wSecond = WORD(desc.second);
    FILETIME fileTime;
    // The range checks let 30 February through; this call knows the month lengths and refuses it.
    if (!SystemTimeToFileTime(&time, &fileTime))
        return 0;
    return (uint64_t(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
}

uint32_t OsTimeGetLocaleClockFlags() {
    wchar_t format[OS_TIME_FORMAT_CHARS];
    if (!GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIMEFORMAT, format, OS_TIME_FORMAT_CHARS))
        format[0] = 0;
    return OsTimeClockFlagsOf(format);
}

uint32_t OsTimeClockFlagsOf(const wchar_t* format) {
    bool hasH = false;
    bool hasT = false;
    bool twoDigit = false;
    for (int i = 0; i < OS_TIME_FORMAT_CHARS && format[i]; ++i) {
        wchar_t c = format[i];
        hasH |= c == L'H';
        hasT |= c == L't';
        // The look-ahead counts as 0 at the limit, so an unterminated array of 80 characters is
        // not read past its end.
        wchar_t next = i + 1 < OS_TIME_FORMAT_CHARS ? format[i + 1] : 0;
        if ((c == L'h' || c == L'H') && (next == L'h' || next == L'H'))
            twoDigit = true;
    }
    uint32_t flags = 0;
    // 'H' outranks 't', so a format with both is a 24-hour one. "hh:mm tt" gives OS_CLOCK_AM_PM |
    // OS_CLOCK_TWO_DIGIT = 6.
    if (hasH)
        flags |= OS_CLOCK_24_HOUR;
    else if (hasT)
        flags |= OS_CLOCK_AM_PM;
    if (twoDigit)
        flags |= OS_CLOCK_TWO_DIGIT;
    return flags;
}

uint64_t OsTimeGetCounter() {
    LARGE_INTEGER counter;
    BOOL result = QueryPerformanceCounter(&counter);
    ASSERT(result);
    return uint64_t(counter.QuadPart);
}

uint32_t OsTimeCounterToUs(uint64_t ticks) {
    // Multiplying first keeps the precision: at 10 MHz, 25 ticks give 2 microseconds. The product
    // fits 64 bits up to about 1.8e13 ticks, so pass intervals.
    return uint32_t(ticks * 1000000 / CounterFrequency());
}

uint32_t OsTimeCounterToMs(uint64_t ticks) {
    return uint32_t(ticks * 1000 / CounterFrequency());
}

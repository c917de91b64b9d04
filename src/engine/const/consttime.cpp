/*
 * Turns file times and second counts into coded text by choosing a pattern text and filling in its
 * numbered parameters. Dates and clock times first pass through Describe, which breaks the time
 * into fields and rejects a month outside 1 to 12; on a rejection the caller returns the encoded
 * LANG_TEXT_NONE, so a bad time never indexes a table. Durations need no such check and are split
 * by plain division. Names of days, months and units are encoded first and then passed into the
 * pattern as segments.
 */
#include "engine/const/consttime.h"

#include "base/os/win32/ostime.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/lang/lang.h"
#include "engine/text/text.h"

namespace {

const uint32_t DAYS = 7;
const uint32_t MONTHS = 13;  // by month 1 to 12

const uint32_t s_dayStr[DAYS] = {1592, 1593, 1594, 1595, 1596, 1597, 1598};
// Slot 0 is a filler that lets a month index the table directly: month 3 gives 1608.
const uint32_t s_monthStr[MONTHS] = {LANG_TEXT_NONE, 1606, 1607, 1608, 1609, 1610, 1611,
                                     1612,           1613, 1614, 1615, 1616, 1617};
// The second set runs parallel to the first, each id 12 higher: month 3 gives 1620.
const uint32_t s_monthStr2[MONTHS] = {LANG_TEXT_NONE, 1618, 1619, 1620, 1621, 1622, 1623,
                                      1624,           1625, 1626, 1627, 1628, 1629};
// Indexed by TimeDuration::unit, so the order must follow the unit numbers. Entries 1 and 2 are
// the same texts as TEXT_MINUTES and TEXT_HOURS.
const uint32_t s_unitStrs[TIME_UNITS] = {1636, 1637, 1638, 1639, 1640, 1641, 1642};

const TextId TEXT_LONG_DATE = 1631;
const TextId TEXT_DATE = 1630;
const TextId TEXT_DATE_OTHER = 61774;
const TextId TEXT_DURATION_MINUTES = 31896;
const TextId TEXT_DURATION_HOURS = 31895;
const TextId TEXT_UNIT = 1635;
const TextId TEXT_HOURS_MINUTES = 59835;
const TextId TEXT_HOURS = 1638;
const TextId TEXT_MINUTES = 1637;
const TextId TEXT_CLOCK = 100275;
const TextId TEXT_CLOCK_AM_PM = 1634;
const TextId TEXT_AM = 1632;
const TextId TEXT_PM = 1633;

// Hours of a duration are shown with at most three digits.
const uint32_t DURATION_HOURS_MAX = 999;
const uint32_t NUMBER_CHARS = 16;

// A time the system cannot convert (from a damaged record, say) has no date to show.
bool Describe(uint64_t fileTime, bool local, OsTimeDesc* desc) {
    if (local)
        OsTimeToLocalDesc(fileTime, desc);
    else
        OsTimeToDesc(fileTime, desc);
    // The comparison is signed, so a negative month fails as well as 0 and 13. The callers index
    // the month tables on the strength of this test.
    if (desc->month >= 1 && desc->month < int32_t(MONTHS))
        return true;
    LogMsg(2, "Const: no date for the time %I64u", (unsigned long long)fileTime);
    return false;
}

}  // namespace

const wchar_t* ConstTimeGetLongDateText(uint64_t fileTime) {
    OsTimeDesc desc;
    if (!Describe(fileTime, true, &desc))
        return TextEncode(LANG_TEXT_NONE);
    // The cast makes a negative weekday a huge number, so one comparison covers both ends.
    ASSERT_MSG(uint32_t(desc.dayOfWeek) < DAYS, "dayOfWeek < arrsize(s_dayStr)");
    const wchar_t* day = TextEncode(s_dayStr[desc.dayOfWeek]);
    const wchar_t* month = TextEncode(s_monthStr[desc.month]);
    return TextEncodeArgs(TEXT_LONG_DATE, TEXT_PARAM_SEG1, day, TEXT_PARAM_NUM2, desc.day, TEXT_PARAM_SEG3, month,
                          TEXT_PARAM_NUM4, desc.year, TEXT_PARAM_END);
}

const wchar_t* ConstTimeGetDateText(uint64_t fileTime, uint32_t flag) {
    OsTimeDesc desc;
    if (!Describe(fileTime, true, &desc))
        return TextEncode(LANG_TEXT_NONE);
    // Only the pattern differs between the forms; both get the same three parameters, and the
    // pattern places them.
    return TextEncodeArgs(flag ? TEXT_DATE : TEXT_DATE_OTHER, TEXT_PARAM_NUM2, desc.day, TEXT_PARAM_NUM3, desc.month,
                          TEXT_PARAM_NUM4, desc.year, TEXT_PARAM_END);
}

const wchar_t* ConstTimeGetDurationText(uint32_t seconds) {
    wchar_t minutes[NUMBER_CHARS];
    wchar_t secs[NUMBER_CHARS];
    // 3725 seconds give minutes "02", seconds "05" and, below, hours "01".
    StrPrintf(minutes, NUMBER_CHARS, L"%02u", (seconds % 3600) / 60);
    StrPrintf(secs, NUMBER_CHARS, L"%02u", seconds % 60);
    uint32_t hours = seconds / 3600;
    if (!hours)
        return TextEncodeArgs(TEXT_DURATION_MINUTES, TEXT_PARAM_STR2, minutes, TEXT_PARAM_STR3, secs, TEXT_PARAM_END);
    wchar_t hoursText[NUMBER_CHARS];
    // From 1000 hours on the hours stay at 999 while minutes and seconds still run: 3,600,061
    // seconds give 999, 01 and 01.
    StrPrintf(hoursText, NUMBER_CHARS, L"%02u", hours < DURATION_HOURS_MAX ? hours : DURATION_HOURS_MAX);
    return TextEncodeArgs(TEXT_DURATION_HOURS, TEXT_PARAM_STR1, hoursText, TEXT_PARAM_STR2, minutes, TEXT_PARAM_STR3,
                          secs, TEXT_PARAM_END);
}

const wchar_t* ConstTimeGetUnitText(TimeDuration duration) {
    ASSERT_MSG(duration.unit < TIME_UNITS, "simpleElapsedDesc.timeUnit < arrsize(s_unitStrs)");
    const wchar_t* unit = TextEncode(s_unitStrs[duration.unit]);
    return TextEncodeArgs(TEXT_UNIT, TEXT_PARAM_NUM1, duration.count, TEXT_PARAM_SEG1, unit, TEXT_PARAM_END);
}

const wchar_t* ConstTimeGetElapsedText(uint32_t seconds) {
    TimeDuration duration;
    TimeSplitDuration(seconds, &duration);
    return ConstTimeGetUnitText(duration);
}

const wchar_t* ConstTimeGetHoursMinutesText(uint32_t seconds) {
    const wchar_t* hours = TextEncode(TEXT_HOURS);
    const wchar_t* minutes = TextEncode(TEXT_MINUTES);
    // Leftover seconds are dropped, not rounded: 3725 gives 1 and 2, and 59 gives 0 and 0.
    return TextEncodeArgs(TEXT_HOURS_MINUTES, TEXT_PARAM_NUM1, seconds / 3600, TEXT_PARAM_SEG1, hours, TEXT_PARAM_NUM2,
                          (seconds % 3600) / 60, TEXT_PARAM_SEG2, minutes, TEXT_PARAM_END);
}

const wchar_t* ConstTimeGetMonthName(uint32_t month, uint32_t flag) {
    // Month 0 is refused on its own because it would pass the bound below and yield the filler
    // entry.
    ASSERT_MSG(month, "month");
    ASSERT_MSG(month < MONTHS, "month < arrsize(s_monthStr)");
    return TextEncode(flag ? s_monthStr2[month] : s_monthStr[month]);
}

const wchar_t* ConstTimeGetClockText(uint64_t fileTime, uint32_t flags) {
    bool use24 = (flags & CONST_CLOCK_24_HOUR) != 0;
    bool showAmPm = (flags & CONST_CLOCK_AM_PM) != 0;
    // The AM/PM form would otherwise show an hour above 12 beside its half of the day.
    ASSERT(!showAmPm || !use24);
    OsTimeDesc desc;
    if (!Describe(fileTime, !(flags & CONST_CLOCK_NO_LOCAL), &desc))
        return TextEncode(LANG_TEXT_NONE);
    uint32_t hour = uint32_t(desc.hour);
    // On the 12-hour clock midnight and noon both read 12: hour 0 gives 12, 12 gives 12, 13 gives
    // 1.
    uint32_t shown = use24 ? hour : (hour % 12 ? hour % 12 : 12);
    wchar_t hourText[NUMBER_CHARS];
    wchar_t minuteText[NUMBER_CHARS];
    StrPrintf(hourText, NUMBER_CHARS, (flags & CONST_CLOCK_TWO_DIGIT) ? L"%02u" : L"%u", shown);
    StrPrintf(minuteText, NUMBER_CHARS, L"%02u", uint32_t(desc.minute));
    // Taken from the 24-hour value, since the shown hour no longer tells the halves apart. It is
    // passed with either pattern.
    const wchar_t* half = TextEncode(hour < 12 ? TEXT_AM : TEXT_PM);
    return TextEncodeArgs(showAmPm ? TEXT_CLOCK_AM_PM : TEXT_CLOCK, TEXT_PARAM_STR1, hourText, TEXT_PARAM_STR2,
                          minuteText, TEXT_PARAM_SEG3, half, TEXT_PARAM_END);
}

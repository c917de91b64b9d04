// The message-of-the-day rules of actmotd.h.
#include "ui/account/actmotd.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

namespace {

struct MotdToken {
    const wchar_t* name;
    uint32_t bit;
};
// Languages take the low 16 bits and territories the bits from 16 up, in the order of their
// numbers: LocAmerica is territory 0, LocCHN territory 6. No name here starts with another, so the
// order of rows does not affect LookUpToken; a new name that extends an existing one must come
// before it.
const MotdToken s_motdTokens[] = {
    {L"LangEnglish", 0x1},    {L"LangKorean", 0x2},    {L"LangFrench", 0x4},   {L"LangGerman", 0x8},
    {L"LangItalian", 0x10},   {L"LangSpanish", 0x20},  {L"LangCHT", 0x40},     {L"LangCHS", 0x80},
    {L"LangJPN", 0x100},      {L"LangPolish", 0x200},  {L"LangRussian", 0x400}, {L"LocAmerica", 0x10000},
    {L"LocKorea", 0x20000},   {L"LocEurope", 0x40000}, {L"LocCHT", 0x80000},   {L"LocJPN", 0x100000},
    {L"LocCHS", 0x200000},    {L"LocCHN", 0x400000},
};

// Language bits stop where the territory bits begin.
const uint32_t MOTD_LANGUAGE_BITS = 16;
const uint32_t MOTD_TERRITORY_SHIFT = 16;
const int32_t MOTD_TERRITORIES = 7;
const uint32_t MOTD_TOKEN_CHARS = 64;
const wchar_t MOTD_CHAT_FILTER_SECTION[] = L"ChatFilter";

// The offset is added to the year asked for, which lets a season end in the year after it starts.
struct MotdTime {
    uint32_t month, day, hour;
    int32_t yearOffset;
};
struct MotdSeason {
    MotdTime start, end;
    uint32_t header, text;
};
// Row 3 runs from 12 December to 2 January of the next year. Row 4 repeats its texts for 1 and 2
// January, because ActMotdCollectSeasons tries the current year only, and in January that puts row
// 3 in the coming December.
const MotdSeason s_motdSeasons[ACT_MOTD_SEASONS] = {
    {{1, 24, 20, 0}, {2, 7, 20, 0}, 99835, 99836},    {{6, 20, 19, 0}, {7, 4, 19, 0}, 99845, 99846},
    {{10, 11, 19, 0}, {11, 2, 20, 0}, 99855, 99856},  {{12, 12, 20, 0}, {1, 2, 20, 1}, 99859, 99860},
    {{1, 1, 0, 0}, {1, 2, 20, 0}, 99859, 99860},      {{3, 7, 19, 0}, {3, 21, 19, 0}, 99837, 99838},
    {{4, 1, 7, 0}, {4, 2, 7, 0}, 99839, 99840},       {{4, 3, 19, 0}, {4, 17, 19, 0}, 99841, 99842},
    {{4, 15, 19, 0}, {5, 6, 19, 0}, 99843, 99844},    {{7, 17, 19, 0}, {7, 31, 19, 0}, 99847, 99848},
    {{8, 18, 19, 0}, {9, 1, 19, 0}, 99849, 99850},    {{9, 6, 19, 0}, {9, 20, 19, 0}, 99851, 99852},
    {{10, 1, 7, 0}, {11, 1, 8, 0}, 99853, 99854},     {{11, 14, 20, 0}, {11, 28, 20, 0}, 99857, 99858},
};

struct MotdWeekly {
    uint32_t value, header, text;
};
const MotdWeekly s_motdWeeklyA[] = {
    {24, 100075, 100076}, {12, 100069, 100070}, {25, 100073, 100074}, {23, 100081, 100082}, {128, 100085, 100086},
    {129, 100079, 100080}, {130, 100071, 100072}, {131, 100077, 100078}, {132, 100083, 100084},
};
const MotdWeekly s_motdWeeklyB[] = {
    {28, 100057, 100058}, {9, 100065, 100066}, {14, 100063, 100064},
    {92, 100067, 100068}, {6, 100059, 100060}, {30, 100061, 100062},
};

bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

// Compares only as many characters as the name has, so "LangEnglishUS" gives 0x1, while "Lang"
// ends too early to match anything.
bool LookUpToken(const wchar_t* token, uint32_t* bit) {
    for (const MotdToken& entry : s_motdTokens) {
        if (!StrCmpI(token, entry.name, StrLen(entry.name))) {
            *bit = entry.bit;
            return true;
        }
    }
    return false;
}

template <size_t N>
void AddWeekly(const MotdWeekly (&table)[N], uint32_t value, TArray<MotdEntry>* entries) {
    for (const MotdWeekly& row : table) {
        if (row.value == value) {
            // The count is read before the entry is added, so only the first entry of the whole
            // list starts expanded. The other collectors do the same, so they must share one array
            // for this to hold.
            entries->Add(MotdEntry{L"", L"", row.header, row.text, entries->Count() == 0});
            return;
        }
    }
}

}  // namespace

bool ActMotdParseFlags(const wchar_t* text, uint32_t* flags) {
    ASSERT_MSG(flags, "flags");
    *flags = 0;
    // Null text counts as empty: no flags, and success.
    const wchar_t* at = text ? text : L"";
    for (;;) {
        while (IsBlank(*at))
            ++at;
        if (!*at)
            return true;
        wchar_t token[MOTD_TOKEN_CHARS];
        uint32_t length = 0;
        bool quoted = false;
        // Quotes are dropped and only switch whether blanks end the token; an unclosed one runs to
        // the end of the text. Characters past the 63rd are read but not stored, so the rest of a
        // long token does not become a token of its own.
        for (; *at && (quoted || !IsBlank(*at)); ++at) {
            if (*at == L'"')
                quoted = !quoted;
            else if (length + 1 < MOTD_TOKEN_CHARS)
                token[length++] = *at;
        }
        token[length] = 0;
        uint32_t bit = 0;
        // On failure `*flags` keeps the bits of the tokens before the unknown one, so callers must
        // go by the return value.
        if (!LookUpToken(token, &bit)) {
            LogMsg(1, "Unknown flag token '%S' in MotD file", token);
            return false;
        }
        *flags |= bit;
    }
}

uint32_t ActMotdMask(int32_t territory, uint32_t language) {
    if (territory < 0 || territory >= MOTD_TERRITORIES)
        territory = 0;
    uint32_t mask = 1u << (MOTD_TERRITORY_SHIFT + uint32_t(territory));
    // Without this bound language 17 would set bit 17, which is LocKorea. Territory 2 with
    // language 0 gives 0x40001.
    if (language < MOTD_LANGUAGE_BITS)
        mask |= 1u << language;
    return mask;
}

// With both lists empty a section shows to everyone. A mask from ActMotdMask has a single
// territory bit, so an exact list naming two territories never shows; alternatives belong in
// partial.
bool ActMotdShows(uint32_t exact, uint32_t partial, uint32_t mask) {
    return (exact & mask) == exact && (!partial || (partial & mask));
}

void ActMotdCollectProfile(HProfile profile, uint32_t mask, TArray<MotdEntry>* entries) {
    if (!profile)
        return;
    HProfSectionEnum sections = ProfileSectionEnumCreate(profile);
    while (const wchar_t* section = ProfileSectionEnumNext(sections)) {
        if (!StrCmpI(section, MOTD_CHAT_FILTER_SECTION))
            continue;
        // A missing key reads as an empty string and so sets no condition.
        uint32_t exact = 0, partial = 0;
        if (!ActMotdParseFlags(ProfileGetString(profile, section, L"exact", L"", 0), &exact) ||
            !ActMotdParseFlags(ProfileGetString(profile, section, L"partial", L"", 0), &partial))
            continue;
        if (!ActMotdShows(exact, partial, mask))
            continue;
        entries->Add(MotdEntry{ProfileGetString(profile, section, L"header", L"", 0),
                               ProfileGetString(profile, section, L"text", L"", 0), ACT_MOTD_NO_TEXT, ACT_MOTD_NO_TEXT,
                               entries->Count() == 0});
    }
    HandleClose(sections);
}

// The proleptic Gregorian calendar, counted in 400-year eras of 146097 days from 0000-03-01.
int64_t ActMotdUnixTime(int32_t year, uint32_t month, uint32_t day, uint32_t hour) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end.
    int64_t y = int64_t(year) - (month <= 2 ? 1 : 0);
    // Division truncates towards zero, so negative years are shifted first to round down: year -1
    // gives -400 / 400 = era -1.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yearOfEra = y - era * 400;
    // The fraction is the number of days before a month counted from March: April is 1 and gives
    // 155 / 5 = 31. Month and day count from 1.
    int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 is the day number of 1970-01-01: era 4, year 369, day 306 give 584388 + 135080, hence
    // 0 days.
    int64_t days = era * 146097 + dayOfEra - 719468;
    return days * 86400 + int64_t(hour) * 3600;
}

int32_t ActMotdYearOf(int64_t unixTime) {
    // Rounds down before 1970 too: second -1 falls on day -1, not day 0.
    int64_t days = (unixTime >= 0 ? unixTime : unixTime - 86399) / 86400 + 719468;
    int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365. The last term matters on the last day of an
    // era: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Undoes the month formula of ActMotdUnixTime: day 306 gives 1532 / 153 = 10, which is
    // January, so the calendar year is one more than the March year.
    int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    return int32_t(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

void ActMotdSeasonBounds(uint32_t row, int32_t year, int64_t* start, int64_t* end) {
    ASSERT(row < ACT_MOTD_SEASONS);
    const MotdSeason& season = s_motdSeasons[row];
    *start = ActMotdUnixTime(year + season.start.yearOffset, season.start.month, season.start.day, season.start.hour);
    *end = ActMotdUnixTime(year + season.end.yearOffset, season.end.month, season.end.day, season.end.hour);
}

void ActMotdCollectSeasons(int64_t now, TArray<MotdEntry>* entries) {
    int32_t year = ActMotdYearOf(now);
    for (uint32_t row = 0; row < ACT_MOTD_SEASONS; ++row) {
        int64_t start, end;
        ActMotdSeasonBounds(row, year, &start, &end);
        if (start < now && now < end)
            entries->Add(MotdEntry{L"", L"", s_motdSeasons[row].header, s_motdSeasons[row].text, entries->Count() == 0});
    }
}

void ActMotdCollectWeekly(uint32_t valueA, uint32_t valueB, TArray<MotdEntry>* entries) {
    AddWeekly(s_motdWeeklyA, valueA, entries);
    AddWeekly(s_motdWeeklyB, valueB, entries);
}

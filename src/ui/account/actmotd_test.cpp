/*
 * Checks the flag parser, the choice of sections, the calendar and the notice tables of the
 * message of the day without opening its window. The section tests share one small profile whose
 * headers are single letters, so a string such as "AC" tells both which sections passed and in
 * what order. The season tests join the collected header ids in the same way. Seasonal bounds are
 * compared with what coreutils' date prints, so those expected seconds do not come from the
 * calendar under test.
 */
#include "ui/account/actmotd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/rtl/handle.h"
#include "testkit/linux.h"

namespace {

TEST(ActMotd, FlagTokens) {
    const struct {
        const wchar_t* text;
        bool parsed;
        uint32_t flags;
    } cases[] = {
        {L"", true, 0},
        {L"LangEnglish", true, 0x1},
        {L"  langenglish\tLOCEUROPE ", true, 0x40001},
        {L"LangEnglishUS LocCHN", true, 0x400001},  // a token that starts with a name is that name
        {L"\"LocJPN\" LangJPN", true, 0x100100},
        {L"LangEnglish LangKlingon", false, 0},
        {L"Lang", false, 0},
    };
    for (const auto& c : cases) {
        // Starts from a junk value so that the empty text proves the flags are cleared. They are
        // compared only after a successful parse, as a failed one may leave some bits set.
        uint32_t flags = 0xDEAD;
        EXPECT_EQ(ActMotdParseFlags(c.text, &flags), c.parsed) << std::wstring(c.text).size();
        if (c.parsed) {
            EXPECT_EQ(flags, c.flags) << std::wstring(c.text).size();
        }
    }
}

// X and Y must never turn up: Broken has an unknown token after a known one, and chatfilter is in
// lower case to show that its section is skipped whatever the case. Everyone has no conditions.
// The caller closes the profile.
HProfile MotdProfile() {
    HProfile profile = ProfileCreate();
    ProfileSetString(profile, L"EnglishEurope", L"exact", L"LangEnglish LocEurope", 0);
    ProfileSetString(profile, L"EnglishEurope", L"header", L"A", 0);
    ProfileSetString(profile, L"KoreaOrJapan", L"partial", L"LocKorea LocJPN", 0);
    ProfileSetString(profile, L"KoreaOrJapan", L"header", L"B", 0);
    ProfileSetString(profile, L"Broken", L"exact", L"LangEnglish LocMoon", 0);
    ProfileSetString(profile, L"Broken", L"header", L"X", 0);
    ProfileSetString(profile, L"chatfilter", L"header", L"Y", 0);
    ProfileSetString(profile, L"Everyone", L"header", L"C", 0);
    ProfileSetString(profile, L"Everyone", L"text", L"<b>all</b>", 0);
    return profile;
}

// The entries' strings belong to the profile, so it must stay open while the letters are read.
std::string Headers(HProfile profile, int32_t territory, uint32_t language) {
    TArray<MotdEntry> entries;
    ActMotdCollectProfile(profile, ActMotdMask(territory, language), &entries);
    std::string headers;
    for (uint32_t i = 0; i < entries.Count(); ++i) {
        headers += char(entries[i].header[0]);
        EXPECT_EQ(entries[i].expanded, i == 0);
        EXPECT_EQ(entries[i].headerId, ACT_MOTD_NO_TEXT);
    }
    return headers;
}

// Language 17 has no bit of its own: it must not pass for territory 1.
TEST(ActMotd, SectionsByTerritoryAndLanguage) {
    HProfile profile = MotdProfile();
    // Territory 2 with language 0 gives 0x40001, which meets both exact bits of A; language 2
    // loses the English bit and leaves C. Territories 1 and 4 meet B through one partial bit each,
    // and 9 and -1 count as territory 0.
    const struct {
        int32_t territory;
        uint32_t language;
        const char* headers;
    } cases[] = {
        {1, 0, "BC"}, {1, 2, "BC"}, {1, 17, "BC"}, {2, 0, "AC"}, {2, 2, "C"},  {2, 17, "C"},
        {4, 0, "BC"}, {4, 2, "BC"}, {4, 17, "BC"}, {0, 17, "C"}, {9, 0, "C"},  {-1, 0, "C"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Headers(profile, c.territory, c.language), c.headers) << c.territory << " " << c.language;
    HandleClose(profile);
    TArray<MotdEntry> none;
    ActMotdCollectProfile(nullptr, ActMotdMask(0, 0), &none);
    EXPECT_EQ(none.Count(), 0u);
}

TEST(ActMotd, MasksKeepLanguagesAndTerritoriesApart) {
    EXPECT_EQ(ActMotdMask(1, 17), 0x20000u);
    // The highest territory and the highest language with a bit, 22 and 15; the next line goes one
    // territory too far and lands on territory 0.
    EXPECT_EQ(ActMotdMask(6, 15), 0x400000u | 0x8000u);
    EXPECT_EQ(ActMotdMask(7, 0), 0x10001u);
    EXPECT_TRUE(ActMotdShows(0, 0, 0x10001));
    EXPECT_FALSE(ActMotdShows(0x40001, 0, 0x10001));
    EXPECT_FALSE(ActMotdShows(0, 0x120000, 0x10001));
}

// The calendar against coreutils' date: every seasonal bound in a leap year and in a common one.
TEST(ActMotd, SeasonBoundsMatchDate) {
    std::string dates, ours;
    // 2100 is divisible by 100 but not by 400, so it has no 29 February and tests the century
    // term.
    for (int32_t year : {2024, 2026, 2100}) {
        for (uint32_t row = 0; row < ACT_MOTD_SEASONS; ++row) {
            int64_t start, end;
            ActMotdSeasonBounds(row, year, &start, &end);
            ours += std::to_string(start) + "\n" + std::to_string(end) + "\n";
        }
    }
    // Month, day and hour of each start and end, with "+" for the following year. The rows must
    // keep the order of s_motdSeasons, since both sides are compared as one long string.
    const char* rows[ACT_MOTD_SEASONS][2] = {
        {"01-24 20", "02-07 20"}, {"06-20 19", "07-04 19"}, {"10-11 19", "11-02 20"}, {"12-12 20", "+01-02 20"},
        {"01-01 00", "01-02 20"}, {"03-07 19", "03-21 19"}, {"04-01 07", "04-02 07"}, {"04-03 19", "04-17 19"},
        {"04-15 19", "05-06 19"}, {"07-17 19", "07-31 19"}, {"08-18 19", "09-01 19"}, {"09-06 19", "09-20 19"},
        {"10-01 07", "11-01 08"}, {"11-14 20", "11-28 20"},
    };
    std::string script;
    for (int32_t year : {2024, 2026, 2100}) {
        for (const auto& row : rows) {
            for (const char* bound : row) {
                bool next = bound[0] == '+';
                // For 2026, "+01-02 20" becomes "2027-01-02 20:00".
                std::string when = std::to_string(year + (next ? 1 : 0)) + "-" + (bound + (next ? 1 : 0)) + ":00";
                script += "date -u -d '" + when + "' +%s\n";
            }
        }
    }
    LinuxResult reference = LinuxRun({"coreutils"}, script);
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    EXPECT_EQ(ours, reference.out);
}

TEST(ActMotd, YearsTurnAtMidnightUtc) {
    const int64_t newYear2025 = 1735689600;  // date -u -d 2025-01-01 +%s
    EXPECT_EQ(ActMotdUnixTime(2025, 1, 1, 0), newYear2025);
    EXPECT_EQ(ActMotdYearOf(newYear2025), 2025);
    EXPECT_EQ(ActMotdYearOf(newYear2025 - 1), 2024);
    EXPECT_EQ(ActMotdYearOf(0), 1970);
}

std::string SeasonIds(int64_t now) {
    TArray<MotdEntry> entries;
    ActMotdCollectSeasons(now, &entries);
    std::string ids;
    for (uint32_t i = 0; i < entries.Count(); ++i)
        ids += std::to_string(entries[i].headerId) + " ";
    return ids;
}

// Bounds are strict, and the turn of the year shows the notice that starts on the first.
TEST(ActMotd, SeasonsShowStrictlyInside) {
    // Row 6 runs from 1 April 07:00 to 2 April 07:00 and overlaps no other row, so an empty string
    // at its bounds can only come from the strict comparison.
    int64_t start, end;
    ActMotdSeasonBounds(6, 2026, &start, &end);
    EXPECT_EQ(SeasonIds(start), "");
    EXPECT_EQ(SeasonIds(start + 1), "99839 ");
    EXPECT_EQ(SeasonIds(end), "");
    // In December row 3 gives this id; on 2 January, in the next line, row 4 gives the same one.
    EXPECT_EQ(SeasonIds(ActMotdUnixTime(2026, 12, 20, 0)), "99859 ");
    EXPECT_EQ(SeasonIds(ActMotdUnixTime(2027, 1, 2, 10)), "99859 ");
    // Rows 7 and 8 overlap from 15 to 17 April, and both show, in table order.
    EXPECT_EQ(SeasonIds(ActMotdUnixTime(2026, 4, 16, 0)), "99841 99843 ");
}

TEST(ActMotd, WeeklyValuesWithoutARowShowNothing) {
    TArray<MotdEntry> entries;
    // Each value has a row in its own table only, so the swapped call below finds nothing.
    ActMotdCollectWeekly(24, 9, &entries);
    ASSERT_EQ(entries.Count(), 2u);
    EXPECT_EQ(entries[0].headerId, 100075u);
    EXPECT_EQ(entries[1].textId, 100066u);
    EXPECT_TRUE(entries[0].expanded);
    // Emptied so that the count below speaks for the second call alone.
    entries.SetCount(0);
    ActMotdCollectWeekly(9, 24, &entries);
    EXPECT_EQ(entries.Count(), 0u);
}

}  // namespace

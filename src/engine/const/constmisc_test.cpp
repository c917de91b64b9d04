/*
 * Checks the constant lookups by their edges: last valid index, first invalid one, and the
 * fallback or assertion that follows. Where a table is too long to spell out, the tests check a
 * property of the whole instead, such as distinct country codes, costumes that are found again by
 * their own items, or credits that are all reached once. Expected ids are written as plain numbers
 * in many places, so a change to a table has to be made here too.
 */
#include "engine/const/constmisc.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/rtl/file.h"
#include "engine/text/text_test.h"
#include "testkit/death.h"
#include "testkit/linux.h"

// Every country code is an ISO 3166-1 code as Debian's iso-codes lists them.
TEST(ConstMiscTest, CountriesAreIsoCodes) {
    // Gathers the codes one to a line, the form in which the script reads them from its standard
    // input.
    std::string codes;
    for (uint32_t i = 0; i < CONST_COUNTRIES; ++i) {
        ASSERT_NE(ConstCountryGetCode(i), nullptr);
        codes += std::string(ConstCountryGetCode(i)) + "\n";
        EXPECT_EQ(ConstCountryGetName(i), 203 + i);
    }
    // Pins the order of the first eight countries, three characters each with the line break; the
    // script's check does not depend on order.
    EXPECT_EQ(codes.substr(0, 24), "AF\nAL\nDZ\nAD\nAR\nAU\nAT\nBY\n");
    // Prints how many codes there are, how many differ, and those that the ISO list lacks, so one
    // line of output covers count, duplicates and unknown codes.
    const char* script =
        "import json, sys\n"
        "known = {c['alpha_2'] for c in json.load(open('/usr/share/iso-codes/json/iso_3166-1.json'))['3166-1']}\n"
        "codes = sys.stdin.read().split()\n"
        "print(len(codes), len(set(codes)), ' '.join(c for c in codes if c not in known))\n";
    LinuxResult python = LinuxRun({"python3", "iso-codes"}, "python3 -c " + LinuxQuote(script), codes);
    ASSERT_EQ(python.exitCode, 0) << python.err;
    // The space before the line break is the separator in front of an empty list of unknown codes.
    EXPECT_EQ(python.out, "196 196 \n");
    EXPECT_EQ(ConstCountryGetCode(CONST_COUNTRIES), nullptr);
    EXPECT_EQ(ConstCountryGetName(CONST_COUNTRIES), 0u);
}

TEST(ConstMiscTest, OutOfRangeIndexesGiveTheFirstEntryWhereTheTablesSaySo) {
    EXPECT_EQ(ConstGuildGetEmblem(200), ConstGuildGetEmblem(0));
    // 32 and, below, 9 equal the table sizes, so they are the first indexes to fall back to entry
    // 0.
    EXPECT_EQ(ConstGuildGetTabardPattern(32), ConstGuildGetTabardPattern(0));
    EXPECT_EQ(ConstGuildGetTabardColor(9).base, ConstGuildGetTabardColor(0).base);
    EXPECT_EQ(ConstGuildGetEmblemCount(), 174u);
    EXPECT_EQ(ConstGuildGetValidEmblemCount(), 172u);
    EXPECT_EQ(ConstGuildGetService(2).price, 100000u);
    EXPECT_EQ(ConstObserveGetTypeName(1), 2684u);
    EXPECT_EQ(ConstObserveGetTypeName(14), 34457u);
    EXPECT_EQ(ConstObserveGetTypeName(24), 59962u);
    EXPECT_EQ(ConstObserveGetTypeName(102), 31743u);
    // 25 is the first number after the ordinary types and lies well below the special ones at 100.
    EXPECT_EQ(ConstObserveGetTypeName(25), LANG_TEXT_NONE);
    EXPECT_EQ(ConstObserveGetCategoryName(9), 69104u);
    EXPECT_EQ(ConstHeroGetMercenary(7), ConstHeroGetClientData(35));
    EXPECT_EQ(ConstCharMercenaryHeroId(0), 28u);
    EXPECT_EQ(ConstCharMercenaryHeroId(7), 35u);
    // In hexadecimal this is 6E6F6E63, the code nonc; the next value ends in 6E for nonn, and the
    // third is one above nonc and must not match.
    EXPECT_EQ(ConstCharTestNonCode(1852796515), 1u);
    EXPECT_EQ(ConstCharTestNonCode(1852796526), 1u);
    EXPECT_EQ(ConstCharTestNonCode(1852796516), 0u);
    EXPECT_EQ(ConstEffectGlowGet(1)->green, 148u);
    EXPECT_EQ(ConstEffectGlowGet(2)->red, 192u);
    EXPECT_EQ(ConstEffectGet(0)->word3, 1677721600u);
}

TEST(ConstMiscTest, CostumesAreFoundByTheirItems) {
    for (uint32_t set = 1; set <= COSTUME_HAT_COUNT; ++set) {
        // A search stops at the first match, so getting the same set back also shows that no
        // earlier set has this item in the same column.
        EXPECT_EQ(ConstCostumeFindHatSet(ConstCostumeGetHatItem(set, 4), 4), set);
        EXPECT_EQ(ConstCostumeFindHatSet(ConstCostumeGetHatSet(set)->item, 0), set);
    }
    for (uint32_t set = 1; set <= COSTUME_BODY_COUNT; ++set)
        EXPECT_EQ(ConstCostumeFindBodySet(ConstCostumeGetBodyItem(set, 0, 10), 10), set);
    // The searches report an unknown item with 0, while the getters below assert on a bad set or
    // slot.
    EXPECT_EQ(ConstCostumeFindHatSet(0xDEADBEEF, 3), 0u);
    EXPECT_EQ(ConstCostumeFindBodySet(0xDEADBEEF, 0), 0u);
    EXPECT_ASSERTION(ConstCostumeGetBodySet(0), "set - 1 < COSTUME_BODY_COUNT");
    EXPECT_ASSERTION(ConstCostumeGetBodyItem(1, 4, 1), "slot < 4");
}

TEST(ConstMiscTest, CreditsOfAGroupComeInTableOrder) {
    uint32_t total = 0;
    // The cursor starts again at 0 for each group, which makes the function search for the group's
    // first record.
    for (uint32_t group = 0; group < 10; ++group) {
        uint32_t cursor = 0;
        const ConstCredit* previous = nullptr;
        while (const ConstCredit* credit = ConstTextGroupFindNext(group, &cursor)) {
            EXPECT_EQ(credit->group, group);
            if (previous) {
                // Neighbouring addresses show that the walk skips and repeats no record within the
                // group.
                EXPECT_EQ(credit, previous + 1);
            }
            previous = credit;
            ++total;
        }
        // One more call after the end must still give null and not run on into the next group.
        EXPECT_EQ(ConstTextGroupFindNext(group, &cursor), nullptr);
    }
    // The total shows that groups 0 to 9 together cover the whole table, so a credit with a group
    // of 10 or more would fail here.
    EXPECT_EQ(total, CONST_CREDITS);
}

TEST(ConstMiscTest, ManifestsLicencesAndWeeks) {
    uint32_t count;
    ConstManifestGet(0, &count);
    EXPECT_EQ(count, 4711u);
    ConstManifestGet(1, &count);
    EXPECT_EQ(count, 3659u);
    ConstManifestGet(2, &count);
    EXPECT_EQ(count, 109u);
    EXPECT_ASSERTION(ConstManifestGet(3, &count), "No valid case for switch variable 'manifest'");
    EXPECT_EQ(ConstManifestGetSplashFile(), 381396u);
    const uint32_t versions[] = {17, 1, 23, 10, 0, 0, 0};
    for (uint32_t territory = 0; territory < 7; ++territory)
        EXPECT_EQ(ConstEulaGet(territory)->version, versions[territory]);
    // Reads the id back out of the coded file name, which checks the arithmetic that built it.
    // Languages 10 and 2 are picked because territory 2 has files of their own for them.
    EXPECT_EQ(ExtractArchiveFileId(ConstEulaGet(2)->file[10], nullptr), 331960u);
    EXPECT_EQ(ExtractArchiveFileId(ConstEulaGet(2)->file[2], nullptr), 144743u);
    EXPECT_ASSERTION(ConstEulaGet(7), "index < arrsize(s_eula)");
    // The rotation moves exactly where the minute count crosses a week's start.
    const uint32_t start = 222660 + 5 * 10080;
    // The last minute of week 4 gives entry 4 of both lists, 131 and 6; one minute later week 5
    // gives entry 5, 129 and 30.
    EXPECT_EQ(ConstTestWeeklyValueA(start - 1), 131u);
    EXPECT_EQ(ConstTestWeeklyValueA(start), 129u);
    EXPECT_EQ(ConstTestWeeklyValueB(start - 1), 6u);
    EXPECT_EQ(ConstTestWeeklyValueB(start), 30u);
    // Minute 0 lies before the rotation's start and counts as week 0, hence the first entry.
    EXPECT_EQ(ConstTestWeeklyValueA(0), 12u);
}

TEST(ConstMiscTest, EveryMusicPresetButTheLastSetsTheFirstParameterToFour) {
    for (uint32_t preset = 0; preset < CONST_MUSIC_PRESETS; ++preset) {
        // Starting from -1 makes a missing write to the first parameter show, since neither
        // expected value, 4 or 0, is -1.
        int32_t first = -1, second = -1;
        ConstMusicGetPreset(preset, &first, &second);
        EXPECT_EQ(first, preset + 1 < CONST_MUSIC_PRESETS ? 4 : 0) << preset;
    }
    int32_t first, second;
    EXPECT_ASSERTION(ConstMusicGetPreset(CONST_MUSIC_PRESETS, &first, &second), "index < arrsize(s_musicPreset)");
}

using ConstCodedTest = CTextTest;

TEST_F(ConstCodedTest, TournamentFormatsNameTheirKindAndNumbers) {
    // Kinds 0 and 4 are the ends of the format table, and 9 lies beyond it and must take the
    // general text. The numbers differ within each entry so that swapped arguments would show.
    const ConstTournament entries[] = {{0, 4, 8}, {4, 1, 2}, {9, 3, 5}};
    const TextId texts[] = {73504, 73497, 73496};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(TestWords(ConstTournamentGetFormatText(&entries[i])),
                  TestWords(TextEncodeArgs(texts[i], TEXT_PARAM_NUM1, entries[i].number1, TEXT_PARAM_NUM2,
                                           entries[i].number2, TEXT_PARAM_END)));
    }
}

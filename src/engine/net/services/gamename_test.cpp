/*
 * Runs tables of inputs through the validators, the normaliser and the e-mail check, and compares
 * the rewritten text as well as the code or flags. A local Check helper gives the three name
 * validators one call shape. The tables also pin rule words, lengths and mode lists as literal
 * numbers, so a change to the constants must be repeated here. The last test covers the territory
 * functions of gameterritory.h.
 */
#include "engine/net/services/gamename.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/net/services/gameterritory.h"

namespace {

enum Kind { NAME, GUILD, TAG };

struct Checked {
    std::wstring text;
    uint32_t failed;
    int32_t vacant;
};

// The buffer and both results are preset to '?' and 99, so an output the validator leaves
// unwritten shows up as a mismatch. The default of 40 characters is longer than the sources in the
// tables, so nothing is cut unless a test passes a smaller size.
Checked Check(Kind kind, uint32_t mode, const wchar_t* source, uint32_t dstChars = 40) {
    std::vector<wchar_t> dst(dstChars, L'?');
    uint32_t failed = 99;
    int32_t vacant = 99;
    if (kind == NAME)
        GameNameValidate(dst.data(), source, dstChars, mode, &failed, &vacant);
    else if (kind == GUILD)
        GameGuildNameValidate(dst.data(), source, dstChars, mode, &failed, &vacant);
    else
        GameTagValidate(dst.data(), source, dstChars, mode, &failed, &vacant);
    // The text is read up to the first terminator, so this relies on the validator having written
    // one.
    return {dst.data(), failed, vacant};
}

}  // namespace

// Each row pins the text and the exact set of failure bits, so an extra flag fails as surely as a
// missing one. In "Alice B0b" the digit is refused and the b may not follow a digit, which gives
// "B##" and 0x20 | 0x10 = 0x30. "Ab" is one short of the minimum of 3 and has no space, hence 0x2
// | 0x8 = 0xA.
TEST(GameNameTest, NamesAreCheckedByTheirModesScriptAndPlaces) {
    const struct {
        Kind kind;
        uint32_t mode;
        const wchar_t* source;
        // The 21-character English name keeps its first 19 characters and shows "##" for the rest;
        // as a guild name, with a maximum of 31, it passes unchanged.
        const wchar_t* cleaned;
        uint32_t failed;
    } cases[] = {
        {NAME, NAME_MODE_ENGLISH, L"Alice Bob", L"Alice Bob", 0},
        {NAME, NAME_MODE_ENGLISH, L"Alice", L"Alice", 0x8},
        {NAME, NAME_MODE_ENGLISH, L"Alice Bob ", L"Alice Bob#", 0x10},
        {NAME, NAME_MODE_ENGLISH, L"alice Bob", L"#lice Bob", 0x10},
        {NAME, NAME_MODE_ENGLISH, L"AlIce Bob", L"Al#ce Bob", 0x10},
        {NAME, NAME_MODE_ENGLISH, L"Alice  Bob", L"Alice #Bob", 0x10},
        {NAME, NAME_MODE_ENGLISH, L"Alice B0b", L"Alice B##", 0x30},
        {NAME, NAME_MODE_ENGLISH, L"Al\u00E9 Bob", L"Al# Bob", 0x10},
        {NAME, NAME_MODE_ENGLISH, L"", L"", 0xA},
        {NAME, NAME_MODE_ENGLISH, L"Ab", L"Ab", 0xA},
        {NAME, NAME_MODE_ENGLISH, L"Abcdefghij Klmnopqrst", L"Abcdefghij Klmnopqr##", 0x1},
        {GUILD, NAME_MODE_ENGLISH, L"Abcdefghij Klmnopqrst", L"Abcdefghij Klmnopqrst", 0},
        {NAME, NAME_MODE_CHS, L"\u4E2D\u56FD\u4EBA", L"\u4E2D\u56FD\u4EBA", 0},
        {NAME, NAME_MODE_CHS, L"\u4E2D", L"\u4E2D", 0x2},
        {NAME, NAME_MODE_CHS, L"", L"", 0x6},
        {NAME, NAME_MODE_CHS, L"Ab\u4E2D", L"Ab\u4E2D", 0},
        {NAME, NAME_MODE_CHS, L"\u4E2D\u56FD A", L"\u4E2D\u56FD#A", 0x40},
        {NAME, NAME_MODE_CHS, L"Abcd", L"Abcd", 0x4},
        {NAME, NAME_MODE_CHT, L"\u4E2D\u570B", L"\u4E2D\u570B", 0},
        {NAME, NAME_MODE_CHT, L"\u4E2D\u56FD", L"\u4E2D#", 0x10},
        {NAME, NAME_MODE_KOR, L"\uAE40 \uCCA0\uC2181", L"\uAE40 \uCCA0\uC2181", 0},
        {NAME, NAME_MODE_KOR, L"\uAE40\uCCA0\uC218 ", L"\uAE40\uCCA0\uC218#", 0x10},
        {NAME, NAME_MODE_KOR, L"Kim", L"Kim", 0x4},
        {NAME, NAME_MODE_JPN, L"\u30E4\u30DE\u30C0\u30FB\u30BF\u30ED\u30A6", L"\u30E4\u30DE\u30C0\u30FB\u30BF\u30ED\u30A6", 0},
        {NAME, NAME_MODE_JPN, L"\u3084\u307E\u3060\u30FB", L"\u3084\u307E\u3060#", 0x10},
        {NAME, NAME_MODE_JPN, L"\u30FC\u3084\u307E", L"#\u3084\u307E", 0x10},
        {TAG, NAME_MODE_CHS, L"\u4E2D\u56FD\u4EBA", L"\u4E2D\u56FD\u4EBA", 0},
        {TAG, NAME_MODE_ENGLISH, L"abC", L"abC", 0},
        {TAG, NAME_MODE_ENGLISH, L"A B", L"A B", 0x40},
        {TAG, NAME_MODE_ENGLISH, L"abcde", L"abcd#", 0x1},
        {TAG, NAME_MODE_ENGLISH, L"a1", L"a#", 0x20},
        {TAG, NAME_MODE_KOR, L"\uAE40\uAE40", L"\uAE40\uAE40", 0},
        {TAG, NAME_MODE_KOR, L"\uAE401", L"\uAE40#", 0x20},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so kind, mode and source are printed to tell
    // which row failed.
    for (const auto& c : cases) {
        Checked checked = Check(c.kind, c.mode, c.source);
        EXPECT_EQ(checked.text, c.cleaned) << c.kind << " " << c.mode << " " << ::testing::PrintToString(std::wstring(c.source));
        EXPECT_EQ(checked.failed, c.failed) << c.kind << " " << c.mode << " " << ::testing::PrintToString(std::wstring(c.source));
    }
}

TEST(GameNameTest, VacantUnitsCountWideCharactersTwice) {
    // 19 - 9 = 10 for narrow letters.
    EXPECT_EQ(Check(NAME, NAME_MODE_ENGLISH, L"Alice Bob").vacant, 10);
    // 16 - 3 * 2 = 10, as each ideograph takes two units.
    EXPECT_EQ(Check(NAME, NAME_MODE_CHS, L"\u4E2D\u56FD\u4EBA").vacant, 10);
    // 4 - 3 * 2 = -2: the vacancy counts wide characters twice for tags too, so it goes negative
    // for a tag that passes with three characters.
    EXPECT_EQ(Check(TAG, NAME_MODE_CHS, L"\u4E2D\u56FD\u4EBA").vacant, -2);
}

// With 8 slots the validator reads eight characters without meeting the terminator, then gives the
// eighth slot to its own. Seven characters remain, "Alice B", although the 11-character source is
// within the mode's maximum of 19.
TEST(GameNameTest, ANameThatFillsTheDestinationIsCut) {
    Checked checked = Check(NAME, NAME_MODE_ENGLISH, L"Alice Bobby", 8);
    EXPECT_EQ(checked.text, L"Alice B");
    // Only the maximum bit is compared; the test leaves the other flags open.
    EXPECT_EQ(checked.failed & NAME_RULE_FLAG_MAXIMUM_CHARS, NAME_RULE_FLAG_MAXIMUM_CHARS);
}

// The NAME_MODES row is the first value past the modes and expects zeros throughout, which pins
// the fallback of the getters.
TEST(GameNameTest, ModesAndLengthsFollowTheTables) {
    const struct {
        uint32_t mode;
        uint32_t rules;
        uint32_t nameMin, nameMax, guildMax, tagMin, tagMax, tagRules;
    } cases[] = {
        {NAME_MODE_CHS, 0x77, 4, 16, 16, 2, 4, 0x73}, {NAME_MODE_CHT, 0x77, 3, 16, 16, 2, 4, 0x73},
        {NAME_MODE_ENGLISH, 0x3B, 3, 19, 31, 2, 4, 0x73}, {NAME_MODE_JPN, 0x77, 4, 16, 16, 2, 4, 0x73},
        {NAME_MODE_KOR, 0x17, 3, 19, 31, 2, 4, 0x73}, {NAME_MODES, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        uint32_t low, high;
        EXPECT_EQ(GameNameModeGetRules(c.mode), c.rules);
        EXPECT_EQ(GameTagGetRules(c.mode), c.tagRules);
        GameNameModeGetLength(c.mode, &low, &high);
        EXPECT_EQ(low, c.nameMin);
        EXPECT_EQ(high, c.nameMax);
        GameGuildNameGetLength(c.mode, &low, &high);
        EXPECT_EQ(low, c.nameMin);
        EXPECT_EQ(high, c.guildMax);
        GameTagGetLength(c.mode, &low, &high);
        EXPECT_EQ(low, c.tagMin);
        EXPECT_EQ(high, c.tagMax);
    }
    // The lists are compared in order, so the territory's own mode must come before English.
    // Territory 7 is the first beyond the table and must answer like territory 0.
    const struct {
        uint32_t territory;
        std::vector<uint32_t> names;
        std::vector<uint32_t> tags;
    } homes[] = {
        {0, {2}, {2}}, {1, {4, 2}, {4}}, {3, {1, 2}, {1}}, {4, {3, 2}, {3}}, {6, {0, 2}, {0}}, {7, {2}, {2}},
    };
    for (const auto& h : homes) {
        uint32_t count;
        const uint32_t* modes = GameNameGetModes(h.territory, &count);
        EXPECT_EQ(std::vector<uint32_t>(modes, modes + count), h.names) << h.territory;
        modes = GameTagGetModes(h.territory, &count);
        EXPECT_EQ(std::vector<uint32_t>(modes, modes + count), h.tags) << h.territory;
    }
}

// In the first row the leading blanks vanish, the mixed run in the middle becomes one space and
// the final tab is dropped, while each word is recased. In the last row the accented letter uses
// up the word start without being changed, so the m after it stays lower case.
TEST(GameNameTest, NormalisingTidiesBlanksAndCase) {
    const struct {
        const wchar_t* in;
        const wchar_t* out;
        uint32_t result;
    } cases[] = {
        {L"  jOHN \t\r\n  smITH\t", L"John Smith", 0},
        {L"ab", L"Ab", 0},
        {L" a ", L"A", GAME_NAME_ERROR_MALFORMED},
        {L"", L"", GAME_NAME_ERROR_MALFORMED},
        {L"\u00E9mile zola", L"\u00E9mile Zola", 0},
    };
    for (const auto& c : cases) {
        std::wstring text = c.in;
        EXPECT_EQ(GameNameNormalize(text.data()), c.result);
        // The string object keeps its old size after the in-place edit, so it is rebuilt from
        // c_str() to stop at the new terminator.
        EXPECT_EQ(std::wstring(text.c_str()), c.out);
    }
}

TEST(GameNameTest, EmailAddressesNeedOneAtAndADotAfterIt) {
    const struct {
        const wchar_t* source;
        uint32_t flags;
        uint32_t dstChars;
        const wchar_t* cleaned;
        uint32_t result;
    } cases[] = {
        {L"User.Name+tag@Example.com", 0, 64, L"user.name+tag@example.com", 0},
        {L"a@b@c.com", 0, 64, L"a@b#c.com", GAME_NAME_ERROR_INVALID_CHAR},
        {L"a@bcom", 0, 64, L"a@bcom", GAME_NAME_ERROR_MALFORMED},
        {L"a@bcom", GAME_EMAIL_FLAG_NO_DOT, 64, L"a@bcom", 0},
        {L"@b.com", 0, 64, L"@b.com", GAME_NAME_ERROR_MALFORMED},
        {L"a..b@c.com", 0, 64, L"a.#b@c.com", GAME_NAME_ERROR_MALFORMED},
        {L"a@b+c.com", 0, 64, L"a@b#c.com", GAME_NAME_ERROR_INVALID_CHAR},
        {L"a@b.co-", 0, 64, L"a@b.co#", GAME_NAME_ERROR_INVALID_CHAR},
        {L"a b@c.com", 0, 64, L"a#b@c.com", GAME_NAME_ERROR_INVALID_CHAR},
        {L"dom\\user.x", GAME_EMAIL_FLAG_BACKSLASH, 64, L"dom\\user.x", 0},
        {L"dom\\user.x", 0, 64, L"dom#user.x", GAME_NAME_ERROR_MALFORMED},
        {L"abc@def.com", 0, 6, L"abc@d", GAME_NAME_ERROR_TOO_LONG},
    };
    for (const auto& c : cases) {
        std::vector<wchar_t> dst(c.dstChars, L'?');
        EXPECT_EQ(GameEmailValidate(dst.data(), c.source, c.dstChars, c.flags), c.result) << ::testing::PrintToString(std::wstring(c.source));
        EXPECT_EQ(std::wstring(dst.data()), c.cleaned) << ::testing::PrintToString(std::wstring(c.source));
    }
    std::wstring valid;
    // Collects the accepted codes from 1 to 127 in ascending order, so the expected string must be
    // sorted by code and proves that capitals and the remaining ASCII characters are refused.
    for (wchar_t ch = 1; ch < 128; ++ch) {
        if (GameEmailCharIsValid(ch, 0))
            valid += ch;
    }
    EXPECT_EQ(valid, L"+-.0123456789@_abcdefghijklmnopqrstuvwxyz");
    EXPECT_TRUE(GameEmailCharIsValid(';', GAME_EMAIL_FLAG_BACKSLASH));
    EXPECT_FALSE(GameEmailCharIsValid(';', 0));
}

// The order of the arguments matters: 0 matches TERRITORY_INTERNATIONAL, but the reverse does not.
// Equal numbers are no guarantee either, as 6 matches itself and 7 does not.
TEST(GameTerritoryTest, TerritoriesMatchByGroupAndOfferTheirLanguages) {
    EXPECT_FALSE(GameTerritoryMatch(5, TERRITORY_INTERNATIONAL));
    EXPECT_TRUE(GameTerritoryMatch(0, TERRITORY_INTERNATIONAL));
    EXPECT_TRUE(GameTerritoryMatch(3, 4));
    EXPECT_FALSE(GameTerritoryMatch(5, 6));
    EXPECT_TRUE(GameTerritoryMatch(6, 6));
    EXPECT_FALSE(GameTerritoryMatch(7, 7));
    EXPECT_FALSE(GameTerritoryMatch(0, 7));
    EXPECT_FALSE(GameTerritoryMatch(TERRITORY_INTERNATIONAL, 0));
    uint32_t count;
    const uint32_t* languages = GameTerritoryGetLanguages(2, &count);
    EXPECT_EQ(std::vector<uint32_t>(languages, languages + count), (std::vector<uint32_t>{0, 2, 3, 4, 5, 9, 10}));
    languages = GameTerritoryGetLanguages(1, &count);
    EXPECT_EQ(std::vector<uint32_t>(languages, languages + count), (std::vector<uint32_t>{0}));
    // Language 9 is in territory 2's list and is kept; language 1 is in neither list, so both
    // territories answer 0.
    EXPECT_EQ(GameTerritoryLanguage(2, 9), 9u);
    EXPECT_EQ(GameTerritoryLanguage(2, 1), 0u);
    EXPECT_EQ(GameTerritoryLanguage(1, 1), 0u);
}

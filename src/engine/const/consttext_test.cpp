/*
 * Checks the text, font and style tables through their public getters. The choice of language is
 * tested twice: directly, with code-page groups passed in, and through a child process started
 * under a real locale, because ConstTextEmbGet takes its inputs from the system. For the second
 * way a disabled test prints two texts, and its parent looks for them in the child's output.
 */
#include "engine/const/consttext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "base/rtl/file.h"
#include "testkit/death.h"
#include "testkit/linux.h"

TEST(ConstTextTest, StringFilesAreNamedForTheLanguagesWithText) {
    std::set<uint32_t> ids;
    for (uint32_t language = 0; language < LANGUAGES; ++language) {
        const wchar_t* const* files = ConstTextGetFileIds(language);
        // Languages outside this set still have a full row of CONST_STRING_FILES entries, each
        // null.
        bool hasText = language <= LANGUAGE_RUSSIAN || language == LANGUAGE_EXTRA;
        for (uint32_t i = 0; i < CONST_STRING_FILES; ++i) {
            if (!hasText) {
                EXPECT_EQ(files[i], nullptr) << language;
                continue;
            }
            // Stops the test before a null name could reach ExtractArchiveFileId.
            ASSERT_NE(files[i], nullptr) << language;
            uint32_t id = ExtractArchiveFileId(files[i], nullptr);
            EXPECT_NE(id, 0u);
            ids.insert(id);
        }
    }
    // The set drops duplicates, so 12 * 99 = 1188 ids means that no two files of the twelve
    // languages share one.
    EXPECT_EQ(ids.size(), 12 * CONST_STRING_FILES);
    // LANGUAGES is one past the last row, the smallest index that must assert.
    EXPECT_ASSERTION(ConstTextGetFileIds(LANGUAGES), "index < arrsize(s_fileId)");
}

TEST(ConstTextTest, BuiltInTextsFollowTheCodePageThatCanShowThem) {
    // Each row gives the system's group, the user's language and the language expected.
    // LANGUAGE_EXTRA has string files but no built-in texts, so it falls back to English even
    // under group 1.
    const struct {
        uint32_t group;
        uint32_t language;
        uint32_t shown;
    } cases[] = {
        {1, LANGUAGE_FRENCH, LANGUAGE_FRENCH},   {7, LANGUAGE_FRENCH, LANGUAGE_ENGLISH},
        {1, LANGUAGE_SPANISH, LANGUAGE_SPANISH}, {2, LANGUAGE_KOREAN, LANGUAGE_KOREAN},
        {1, LANGUAGE_KOREAN, LANGUAGE_ENGLISH},  {3, LANGUAGE_CHINESE_TRADITIONAL, LANGUAGE_CHINESE_TRADITIONAL},
        {4, LANGUAGE_CHINESE_SIMPLIFIED, LANGUAGE_CHINESE_SIMPLIFIED}, {5, LANGUAGE_JAPANESE, LANGUAGE_JAPANESE},
        {6, LANGUAGE_POLISH, LANGUAGE_POLISH},   {7, LANGUAGE_RUSSIAN, LANGUAGE_RUSSIAN},
        {0, LANGUAGE_RUSSIAN, LANGUAGE_ENGLISH}, {1, LANGUAGE_ENGLISH, LANGUAGE_ENGLISH},
        {1, LANGUAGE_EXTRA, LANGUAGE_ENGLISH},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConstTestTextEmbLanguage(c.group, c.language), c.shown) << c.group << " " << c.language;
    EXPECT_ASSERTION(ConstTextEmbGet(TEXTEMBS), "textEmb < TEXTEMBS");
}

// Run in a child under the locale the test chooses.
TEST(ConstTextTest, DISABLED_ReportBuiltInText) {
    // The parent test searches for this exact form, so the prefix and the separator must match its
    // table.
    std::printf("text=%s|%s\n", ConstTextEmbGet(0), ConstTextEmbGet(61));
    std::fflush(stdout);
}

// Text 0 carries a language prefix in the expected output and text 61 has none, so one line shows
// a text that follows the locale beside one that reads the same under all four.
TEST(ConstTextTest, BuiltInTextsShowInTheSystemsLanguage) {
    const struct {
        const char* locale;
        const char* text;
    } cases[] = {
        {"en_US.UTF-8", "text=Kestravel is currently installed at this location:|Gathering adapter settings"},
        {"de_DE.UTF-8", "text=de: Kestravel is currently installed at this location:|Gathering adapter settings"},
        {"ru_RU.UTF-8", "text=ru: Kestravel is currently installed at this location:|Gathering adapter settings"},
        {"ja_JP.UTF-8", "text=ja: Kestravel is currently installed at this location:|Gathering adapter settings"},
    };
    for (const auto& c : cases) {
        LinuxResult child = LinuxRunSelfUnderLocale(c.locale, "ConstTextTest.DISABLED_ReportBuiltInText");
        // A failed child ends the test here, with its output as the explanation.
        ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
        // A search, not a comparison, because the test framework prints its own lines around the
        // text.
        EXPECT_NE(child.out.find(c.text), std::string::npos) << c.locale << ": " << child.out;
    }
}

TEST(ConstTextTest, FontsAndStylesHaveTheirShapes) {
    EXPECT_EQ(ConstFontGet(0)->size, 14u);
    EXPECT_EQ(ConstFontGet(0)->lineSize, 12u);
    EXPECT_EQ(ConstFontGet(7)->size, 53u);
    EXPECT_EQ(ConstFontGet(7)->lineSize, 52u);
    for (uint32_t i = 0; i < CONST_FONTS; ++i) {
        const ConstFont* font = ConstFontGet(i);
        // These bounds are the ranges that ConstFont's comments promise for the three fields.
        EXPECT_LT(font->family, 9u);
        EXPECT_LT(font->style, 3u);
        EXPECT_LT(font->sizeClass, 8u);
    }
    const ConstFontRange* ranges = ConstFontGetRanges();
    for (uint32_t i = 0; i < CONST_FONT_RANGES; ++i)
        EXPECT_LT(ranges[i].first, ranges[i].end);
    // The last range pins the end of the table: a range added or dropped in the middle would shift
    // it.
    EXPECT_EQ(ranges[12].end, 0xFFE7u);
    const struct {
        uint32_t index;
        const wchar_t* name;
    } named[] = {{0, L"Body"}, {1, L"Emphasis"}, {2, L"Deemphasis"}, {7, L"Header1"}, {8, L"Header2"}, {9, L"BannerSub"}};
    for (const auto& n : named)
        EXPECT_EQ(std::wstring(ConstTextStyleGet(n.index)->name), n.name);
    EXPECT_EQ(ConstTextStyleGet(3)->flags, 66u);
    EXPECT_EQ(ConstTextStyleGet(12)->red, 15u);
    // The stored index must equal the position, since ConstTextStyleGet looks up by position
    // alone.
    for (uint32_t i = 0; i < CONST_TEXT_STYLES; ++i)
        EXPECT_EQ(ConstTextStyleGet(i)->index, i);
    EXPECT_ASSERTION(ConstFontGet(CONST_FONTS), "index < arrsize(s_font)");
}

/*
 * Checks the language tables and the choices that depend on the user's locale. Because the
 * start-up order is built once per process, the locale cases start this test program again under
 * another locale. The child runs one of the disabled report tests, which prints a line, and the
 * parent looks for the expected line in the child's output.
 */
#include "engine/lang/lang.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testkit/death.h"
#include "testkit/linux.h"

namespace {

// Joins the order with single spaces and none in front, which is the form the expected strings
// below are written in.
std::string Order() {
    std::string order;
    for (uint32_t i = 0; i < LANG_SELECTABLE; ++i)
        order += (i ? " " : "") + std::to_string(LangGetEnum(i));
    return order;
}

}  // namespace

// Run in a child under the locale the test chooses.
TEST(LangTest, DISABLED_ReportOrder) {
    std::printf("order=%s\n", Order().c_str());
    std::fflush(stdout);
}

// Run in a child under the locale the test chooses.
TEST(LangTest, DISABLED_ReportAudioFallback) {
    // Polish (9) and Traditional Chinese (6) have no audio and so show the fallback; Italian (4)
    // has it and must come back unchanged under every locale.
    std::printf("fallback=%u %u %u\n", LangGetAudioFallback(9), LangGetAudioFallback(6), LangGetAudioFallback(4));
    std::fflush(stdout);
}

TEST(LangTest, AudioFallsBackToTheUsersLanguageThenToEnglish) {
    const struct {
        const char* locale;
        const char* fallback;
    } cases[] = {
        {"de_DE.UTF-8", "fallback=3 3 4"},  // German has audio
        {"pl_PL.UTF-8", "fallback=0 0 4"},  // Polish has none
        {"zh_CN.UTF-8", "fallback=7 7 4"},
    };
    for (const auto& c : cases) {
        // The child is told the report test by its full name, so renaming that test means changing
        // this string too.
        LinuxResult child = LinuxRunSelfUnderLocale(c.locale, "LangTest.DISABLED_ReportAudioFallback");
        ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
        // A substring search, since the test framework prints its own lines around the report.
        EXPECT_NE(child.out.find(c.fallback), std::string::npos) << c.locale << ": " << child.out;
    }
}

TEST(LangTest, TextAndAudioAreOfferedByLanguage) {
    std::string text, audio;
    for (uint32_t language = 0; language < LANGUAGES; ++language) {
        text += LangIsTextSupported(language) ? '1' : '0';
        audio += LangIsAudioSupported(language) ? '1' : '0';
    }
    // Character i stands for language i, so the single 0 at position 7 is Simplified Chinese. In
    // the audio string positions 0 to 5 and 7 are set. Numbers without a language, 11 to 16, still
    // count as having text, because the function excludes just one language.
    EXPECT_EQ(text, "111111101111111111");
    EXPECT_EQ(audio, "111111010000000000");
    EXPECT_EQ(LangGetEnumCount(), LANG_SELECTABLE);
}

TEST(LangTest, StartUpOrderPutsTheLocalesLanguageFirst) {
    const struct {
        const char* locale;
        const char* order;
    } cases[] = {
        {"de_DE.UTF-8", "order=3 0 1 2 4 5 6 7 8 9 10 17"},
        {"ja_JP.UTF-8", "order=8 0 1 2 3 4 5 6 7 9 10 17"},
        {"en_US.UTF-8", "order=0 1 2 3 4 5 6 7 8 9 10 17"},
        {"C.UTF-8", "order=0 1 2 3 4 5 6 7 8 9 10 17"},
    };
    for (const auto& c : cases) {
        LinuxResult child = LinuxRunSelfUnderLocale(c.locale, "LangTest.DISABLED_ReportOrder");
        ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
        EXPECT_NE(child.out.find(c.order), std::string::npos) << c.locale << ": " << child.out;
    }
}

// Besides table rows, it asks for 12, a number inside the enum's range without a row, and for
// LANGUAGES, the first number past it.
TEST(LangTest, NamesOfLanguagesWithoutTextAreTheNoText) {
    const struct {
        uint32_t language;
        uint32_t name;
        uint32_t altName;
    } cases[] = {
        {LANGUAGE_ENGLISH, 2563, 57796}, {LANGUAGE_JAPANESE, 57795, 57804}, {LANGUAGE_RUSSIAN, 58781, 58782},
        {LANGUAGE_EXTRA, 2572, 57806},   {12, LANG_TEXT_NONE, LANG_TEXT_NONE}, {LANGUAGES, LANG_TEXT_NONE, LANG_TEXT_NONE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LangGetName(c.language), c.name) << c.language;
        EXPECT_EQ(LangGetAltName(c.language), c.altName) << c.language;
    }
    // LANG_SELECTABLE is the first index out of range; the expected text must match the
    // assertion's message in LangGetEnum.
    EXPECT_ASSERTION(LangGetEnum(LANG_SELECTABLE), "index < arrsize(s_langEnumLUT)");
}

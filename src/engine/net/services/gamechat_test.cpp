/*
 * Runs the chat rules against tables of expected results, a second implementation and mutated
 * input. Small helpers wrap the in-place and buffer-writing functions so that rows can compare
 * whole strings. The lookup test reads a counter that runs on for the whole process, so it works
 * with differences and first brings the kept character to a known one. The normalisation test
 * needs ICU's uconv, run through LinuxRun, while the fuzz test also drives the name, tag and
 * e-mail rules.
 */
#include "engine/net/services/gamechat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/net/services/gamechatint.h"
#include "engine/net/services/gamename.h"
#include "testkit/fuzz.h"
#include "testkit/hex.h"
#include "testkit/linux.h"

namespace {

// The buffer starts full of '?', and returning c_str() cuts the result at the terminator, so only
// what the function wrote before it is compared.
std::wstring Validate(const wchar_t* text, uint32_t territory, uint32_t unrestricted, uint32_t* failed,
                      uint32_t* result, uint32_t dstChars = 64) {
    std::wstring dst(dstChars, L'?');
    *result = GameChatTextValidate(dst.data(), text, dstChars, territory, unrestricted, failed);
    return dst.c_str();
}

// ConstFilterChat writes in place, so it gets a copy; the length stays as it was.
std::wstring Filter(const wchar_t* text, uint32_t level) {
    std::wstring copy = text;
    ConstFilterChat(copy.data(), level);
    return copy;
}

// Writes the low byte first, two bytes a character: U+0416 becomes 16 04.
std::string Utf16Le(const std::wstring& text) {
    std::string bytes;
    for (wchar_t ch : text) {
        bytes += char(ch & 0xFF);
        bytes += char(ch >> 8);
    }
    return bytes;
}

}  // namespace

// The Cyrillic rows change one input at a time: territory 1 refuses the letters but keeps '!',
// `unrestricted` lets the same text pass, and territory 9 gives the answer of territory 0.
TEST(GameChatTest, ScriptsAreAllowedByTerritory) {
    const wchar_t* cyrillic = L"\u041F\u0440\u0438\u0432\u0435\u0442!";
    const struct {
        const wchar_t* text;
        uint32_t territory;
        uint32_t unrestricted;
        const wchar_t* cleaned;
        uint32_t failed;
    } cases[] = {
        {cyrillic, 0, 0, cyrillic, 0},
        {cyrillic, 2, 0, cyrillic, 0},
        {cyrillic, 4, 0, cyrillic, 0},
        {cyrillic, 1, 0, L"######!", GAME_CHAT_FAIL_SCRIPT},
        {cyrillic, 1, 1, cyrillic, 0},
        {cyrillic, 9, 0, cyrillic, 0},
        {L"a\x01" L"b\u0378", 7, 0, L"a#b#", GAME_CHAT_FAIL_CONTROL},
        // An ideograph passes where its national set is read: Big5 holds the traditional form only.
        {L"\u570B", 1, 0, L"\u570B", 0},
        {L"\u570B", 3, 0, L"\u570B", 0},
        {L"\u56FD", 3, 0, L"#", GAME_CHAT_FAIL_SCRIPT},
        {L"\u570B", 0, 0, L"#", GAME_CHAT_FAIL_SCRIPT},
        {L"\uAC00\u3042", 1, 0, L"\uAC00#", GAME_CHAT_FAIL_SCRIPT},
        {L"\uAC00\u3042", 7, 0, L"\uAC00\u3042", 0},
    };
    for (const auto& c : cases) {
        // No row expects 99, so a flag word or result left unwritten fails the comparison.
        uint32_t failed = 99;
        uint32_t result = 99;
        EXPECT_EQ(Validate(c.text, c.territory, c.unrestricted, &failed, &result), c.cleaned) << c.territory;
        EXPECT_EQ(failed, c.failed) << c.territory;
        EXPECT_EQ(result, c.failed ? GAME_CHAT_ERROR_INVALID : 0u);
    }
    uint32_t failed;
    uint32_t result;
    // Four places hold three characters and the terminator, and the cut alone makes the result an
    // error.
    EXPECT_EQ(Validate(L"hello", 0, 0, &failed, &result, 4), L"hel");
    EXPECT_EQ(failed, GAME_CHAT_FAIL_CUT);
    EXPECT_EQ(result, GAME_CHAT_ERROR_INVALID);
}

// Only a change of character costs a lookup: "aabb" takes 2, "abab" takes 4 because just one
// character is kept, and "zzz" takes none since the preceding check left 'z'.
TEST(GameChatTest, ARepeatedCharacterIsLookedUpOnceAndTheLastOneIsKeptBetweenChecks) {
    // Each text follows a check of "z", so its first character is never the one kept.
    const struct {
        const wchar_t* text;
        uint32_t territory;
        const wchar_t* cleaned;
        uint32_t lookups;
    } cases[] = {
        {L"aaaa", 1, L"aaaa", 1},
        {L"aabb", 1, L"aabb", 2},
        {L"abab", 1, L"abab", 4},
        // The kept range belongs to its character alone: Cyrillic after a Latin letter is still refused.
        {L"aa\u0416\u0416a", 1, L"aa##a", 3},
        {L"\u0416\u0416\x01\x01", 0, L"\u0416\u0416##", 2},
        // U+0441 shares its low byte with 'A'; U+0378 lies in no range.
        {L"A\u0441\u0378\u0378", 1, L"A###", 3},
        {L"zzz", 1, L"zzz", 0},
    };
    for (const auto& c : cases) {
        uint32_t failed;
        uint32_t result;
        Validate(L"z", 1, 0, &failed, &result);
        // Read after the check of "z", so that check's own lookup is not counted.
        uint32_t before = GameChatTestRangeLookups();
        EXPECT_EQ(Validate(c.text, c.territory, 0, &failed, &result), c.cleaned);
        EXPECT_EQ(GameChatTestRangeLookups() - before, c.lookups) << testing::PrintToString(std::wstring(c.text));
    }
}

// The rows pair spellings with levels to show the actions apart. "h e c k" passes at level 2 but
// not at 3, where spaced letters match too. In "f.r.i.c.k!" the dots inside the span are
// overwritten, while the '!' after its last letter stays. Levels 0 and 4 lie outside the valid
// range and change nothing.
TEST(GameChatTest, FilterMatchesWordsByTheirLevelsAction) {
    const struct {
        const wchar_t* text;
        uint32_t level;
        const wchar_t* filtered;
    } cases[] = {
        {L"oh darn it", 1, L"oh ---- it"},
        {L"oh darnit", 1, L"oh ------"},
        {L"xdarn", 1, L"xdarn"},
        {L"darned", 1, L"darned"},
        {L"darned", 2, L"----ed"},
        {L"xdarn", 3, L"x----"},
        {L"f r i c k", 1, L"- - - - -"},
        {L"f.r.i.c.k!", 3, L"---------!"},
        {L"heck", 1, L"heck"},
        {L"heck", 2, L"----"},
        {L"h e c k", 2, L"h e c k"},
        {L"h e c k", 3, L"- - - -"},
        {L"blasted", 1, L"-----ed"},
        {L"ablast", 1, L"ablast"},
        {L"DrAt, drat", 2, L"----, ----"},
        {L"\uFF24\uFF21\uFF32\uFF2E", 1, L"----"},
        {L"\u30D0\u30AB!", 1, L"--!"},
        {L"\uFF71\uFF8E", 1, L"--"},
        {L"\uBA4D \uCCAD", 2, L"- -"},
        {L"darn", 0, L"darn"},
        {L"darn", 4, L"darn"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Filter(c.text, c.level), c.filtered) << c.level << ": " << ::testing::PrintToString(std::wstring(c.text));
}

// The filter's normalisation of every character equals ICU's transliterators doing the same.
TEST(GameChatTest, NormalisationEqualsIcusTransliteration) {
    std::wstring input;
    std::wstring ours;
    for (uint32_t ch = 1; ch <= 0xFFFF; ++ch) {
        // Surrogates are no characters on their own, and a lone one is not valid UTF-16 for the
        // converter.
        if (ch >= 0xD800 && ch <= 0xDFFF)
            continue;
        // One character a line, so that ICU composes no half-width sound marks with their kana.
        input += wchar_t(ch);
        input += L'\n';
        // Only the character is normalised; the line break is added as it is, to match the one in
        // the input.
        ours += IGameFilterNormalize(wchar_t(ch));
        ours += L'\n';
    }
    const char* steps[] = {
        "::[\\uFF01-\\uFF5E] Fullwidth-Halfwidth;",
        "::[\\uFF66-\\uFF9F] Halfwidth-Fullwidth;",
        "\\u30F5 > \\u3095; \\u30F6 > \\u3096; ::[\\u30A1-\\u30F4] Katakana-Hiragana;",
        "::[A-Z] Lower;",
        "[\\u0020-\\u002F\\u003A-\\u0040\\u005B-\\u0060\\u007B-\\u00BF\\u3000-\\u301F\\u2010-\\u2670\\uFF61-\\uFF65] > "
        "' ';",
    };
    // Each step becomes one uconv process piped into the next, so their order counts: the mapping
    // to spaces comes last, after the widths, kana and capitals are folded.
    std::string command;
    for (const char* step : steps)
        command += std::string(command.empty() ? "" : " | ") + "uconv -f utf-16le -t utf-16le -x " + LinuxQuote(step);
    LinuxResult icu = LinuxRun({"icu-devtools"}, command, Utf16Le(input));
    ASSERT_EQ(icu.exitCode, 0) << icu.err;
    std::string expected = icu.out;
    std::string got = Utf16Le(ours);
    // The loop below compares by position, which needs both sides to have the same length.
    ASSERT_EQ(expected.size(), got.size());
    // Four bytes are one character and its line break. Pair i / 4 starts at element i / 4 * 2 of
    // the input, so i = 8 leads to element 4. The character is taken from there because the
    // skipped surrogates make its position differ from its code.
    for (size_t i = 0; i < got.size(); i += 4) {
        if (got.compare(i, 4, expected, i, 4))
            ADD_FAILURE() << "U+" << TestHex(input.data() + i / 4 * 2, 2) << ": ours " << TestHex(got.substr(i, 2))
                          << ", ICU " << TestHex(expected.substr(i, 2));
    }
}

// Nothing is compared here: the test passes when every rule gets through the mutated text without
// a crash or a failed assertion.
TEST(GameChatTest, RulesSurviveMutatedText) {
    std::vector<std::string> samples = {
        Utf16Le(L"oh darn it, f r i c k \uFF24\uFF21\uFF32\uFF2E \u30D0\u30AB \uFF71\uFF8E"),
        Utf16Le(L"\u4E2D\u56FD\u4EBA Alice Bob user@example.com \uAE40 \uCCA0\uC218 \u30E4\u30DE\u30FB"),
    };
    TestFuzz(samples, 0xC4A7, 3000, [](const uint8_t* data, size_t bytes) {
        // An odd last byte is dropped: 5 bytes make 2 characters.
        std::wstring text(bytes / 2, L' ');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = wchar_t(data[2 * i] | (data[2 * i + 1] << 8));
        // Cuts the text at its first zero, so the string's length agrees with what the functions
        // read.
        text = text.c_str();
        std::wstring dst(64, L'?');
        uint32_t failed;
        int32_t vacant;
        // Goes to 8, one past the last table entry, to cover the fallback to territory 0.
        for (uint32_t territory = 0; territory < 9; ++territory)
            GameChatTextValidate(dst.data(), text.c_str(), uint32_t(dst.size()), territory, 0, &failed);
        for (uint32_t mode = 0; mode < NAME_MODES; ++mode) {
            GameNameValidate(dst.data(), text.c_str(), uint32_t(dst.size()), mode, &failed, &vacant);
            GameTagValidate(dst.data(), text.c_str(), uint32_t(dst.size()), mode, &failed, &vacant);
        }
        GameEmailValidate(dst.data(), text.c_str(), uint32_t(dst.size()), GAME_EMAIL_FLAG_BACKSLASH);
        std::wstring name = text;
        GameNameNormalize(name.data());
        for (uint32_t level = 1; level <= 3; ++level) {
            // Each level gets a new copy, since dashes written at one level would hide words from
            // the next.
            std::wstring filtered = text;
            ConstFilterChat(filtered.data(), level);
        }
    });
}

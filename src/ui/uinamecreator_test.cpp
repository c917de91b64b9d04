/*
 * Exercises the naming rules as plain functions, with no control or frame behind them. Flag sets
 * go in and the order of the checks comes out as a string of digits, while text numbers are
 * compared directly, including the assertion for a combination that has no text. The last test
 * feeds a real validator result into the marking, then a handwritten one.
 */
#include "ui/uinamecreator.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/net/services/gamename.h"
#include "testkit/death.h"

namespace {

TEST(UiNameCreator, RuleLinesFollowTheTableOrder) {
    const struct {
        uint32_t flags;
        std::string checks;
    } cases[] = {
        {0x0, ""}, {0x1, "0"}, {0x73, "0152"}, {0x33, "012"}, {0x10, "2"}, {0x7F, "013452"},
    };
    // Flags 0x73 show the order best: 0x1, 0x2 and 0x40 give 0, 1 and 5, and 0x30 adds 2 at the
    // end.
    for (const auto& c : cases) {
        uint32_t checks[RULE_CHECKS];
        uint32_t count = UiNameCreatorRuleChecks(c.flags, checks);
        std::string got;
        for (uint32_t i = 0; i < count; ++i)
            got += char('0' + checks[i]);
        EXPECT_EQ(got, c.checks) << c.flags;
    }
    EXPECT_EQ(UiNameCreatorRuleFlags(2), 0x30u);
}

TEST(UiNameCreator, RuleAndStatusTexts) {
    EXPECT_EQ(UiNameCreatorRuleText(0, 5, 0, false), 3u);
    EXPECT_EQ(UiNameCreatorRuleText(0, 2, 0, false), 1179u);
    EXPECT_EQ(UiNameCreatorRuleText(0, 2, 0, true), 1180u);
    EXPECT_EQ(UiNameCreatorRuleText(2, 4, 2, false), 1203u);
    EXPECT_EQ(UiNameCreatorRuleText(2, 4, 0, false), 1201u);
    EXPECT_EQ(UiNameCreatorRuleText(3, 0, 0, true), 18431u);
    EXPECT_EQ(UiNameCreatorRuleText(3, 4, 1, false), 1189u);
    EXPECT_ASSERTION(UiNameCreatorRuleText(3, 2, 0, false), "No valid case for switch variable 'm_nameMode'");
    EXPECT_EQ(UiNameCreatorStatusText(0x3, 4), 1173u);
    EXPECT_EQ(UiNameCreatorStatusText(0x2, 4), 1171u);
    EXPECT_EQ(UiNameCreatorStatusText(0, 0), 1172u);
}

// The validator reads 33 characters: every typed character beyond them is marked.
TEST(UiNameCreator, CharactersBeyondWhatTheValidatorReadIsMarked) {
    // 40 characters, so positions 33 to 39 lie past the result buffer.
    std::wstring typed = L"Aster Vale" + std::wstring(30, L'a');
    wchar_t source[NAME_CREATOR_CHARS] = {};
    // One character less than the buffer holds, which keeps the terminator from the zeroed array.
    typed.copy(source, NAME_CREATOR_CHARS - 1);
    wchar_t result[NAME_CREATOR_CHARS];
    uint32_t failed = 0;
    int32_t vacant = 0;
    GameNameValidate(result, source, NAME_CREATOR_CHARS, NAME_MODE_ENGLISH, &failed, &vacant);
    uint32_t marks[64];
    UiNameCreatorMarks(result, uint32_t(typed.size()), marks);
    for (uint32_t i = NAME_CREATOR_CHARS; i < typed.size(); ++i)
        EXPECT_EQ(marks[i], 1u) << i;
    EXPECT_EQ(marks[0], 0u);
    // Position 3 shows that a rejected character marks only itself; positions 4 and 5 lie at and
    // past the terminator.
    const wchar_t rejected[NAME_CREATOR_CHARS] = L"Ab#c";
    UiNameCreatorMarks(rejected, 6, marks);
    EXPECT_EQ(marks[1], 0u);
    EXPECT_EQ(marks[2], 1u);
    EXPECT_EQ(marks[3], 0u);
    EXPECT_EQ(marks[4], 1u);
    EXPECT_EQ(marks[5], 1u);
}

}  // namespace

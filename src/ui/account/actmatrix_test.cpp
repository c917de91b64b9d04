/*
 * Checks the card arithmetic, the challenge check, the keypad shuffle and the key places without
 * creating any frame. The shuffle is random, so it is judged by statistics: many layouts are
 * counted by slot and digit, and a Python script run through LinuxRun answers the lowest p-value.
 * The other tests compare fixed inputs with exact results.
 */
#include "ui/account/actmatrix.h"

#include <gtest/gtest.h>

#include <string>

#include "testkit/death.h"
#include "testkit/linux.h"

namespace {

TEST(ActMatrix, FieldsAreCellsBelowAndRightOfTheHeaders) {
    const struct {
        // Fields 8 and 9 sit on either side of a row's end: the code goes from 19 to 21, because
        // 20 is a header cell.
        uint32_t field, cell;
    } cases[] = {{0, 11}, {8, 19}, {9, 21}, {40, 55}, {80, 99}};
    for (const auto& c : cases)
        EXPECT_EQ(ActMatrixCardCellCode(c.field), c.cell) << c.field;
    // Field 81 would be in row 81 / 9 + 1 = 10, the first row off the card.
    EXPECT_ASSERTION(ActMatrixCardCellCode(81), "row < MATRIX_ROW_COUNT");
}

TEST(ActMatrix, ChallengesOffTheCardAreRefused) {
    const uint32_t good[] = {0, 40, 80};
    const uint32_t bad[] = {0, 81, 2};
    // This value would pass as -1 if the check compared signed numbers.
    const uint32_t huge[] = {0xFFFFFFFF, 1, 2};
    EXPECT_TRUE(ActMatrixCardChallengeIsValid(good));
    EXPECT_FALSE(ActMatrixCardChallengeIsValid(bad));
    EXPECT_FALSE(ActMatrixCardChallengeIsValid(huge));
}

// Each slot receives every digit equally often: scipy's chi-square test per slot, and digit 9
// reaches slot 9 too.
TEST(ActMatrix, KeypadDigitsAreUniformPerSlot) {
    const uint32_t layouts = 6000;
    uint32_t counts[ACT_MATRIX_KEYS][ACT_MATRIX_KEYS] = {};
    for (uint32_t n = 0; n < layouts; ++n) {
        uint32_t order[ACT_MATRIX_KEYS];
        ActMatrixCardShuffleKeypad(order);
        uint32_t seen = 0;
        for (uint32_t digit = 0; digit < ACT_MATRIX_KEYS; ++digit) {
            ASSERT_LT(order[digit], ACT_MATRIX_KEYS);
            seen |= 1u << order[digit];
            // Slot first, so that each line of the table holds one slot's counts, about 600 for
            // each digit.
            ++counts[order[digit]][digit];
        }
        // Ten digits can fill all ten bits only if no two share a slot.
        ASSERT_EQ(seen, 0x3FFu);
    }
    EXPECT_GT(counts[9][9], 0u);
    std::string table;
    for (const auto& slot : counts) {
        for (uint32_t count : slot)
            table += std::to_string(count) + " ";
        table += "\n";
    }
    LinuxResult result = LinuxRun({"python3", "python3-scipy"},
                                  "python3 -c 'import sys\n"
                                  "from scipy.stats import chisquare\n"
                                  "rows = [list(map(int, l.split())) for l in sys.stdin if l.strip()]\n"
                                  "print(min(chisquare(r).pvalue for r in rows))'",
                                  table);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The lowest of ten p-values falls below this limit in at most about one run in a thousand
    // when the shuffle is fair.
    EXPECT_GT(std::stod(result.out), 1e-4) << table;
}

TEST(ActMatrix, KeysFillThreeColumnsFromTheTop) {
    const float h = 200, font = 16, s = 8 + 32;
    ActMatrixKeyPlace first = ActMatrixCardKeyPlace(0, font, h);
    EXPECT_EQ(first.x, 0);
    EXPECT_EQ(first.y, h - s);
    // Slot 5 is in the third column (5 % 3 = 2) of the second row (5 / 3 = 1).
    ActMatrixKeyPlace fifth = ActMatrixCardKeyPlace(5, font, h);
    EXPECT_EQ(fifth.x, 2 * s);
    EXPECT_EQ(fifth.y, h - 2 * s);
    ActMatrixKeyPlace last = ActMatrixCardKeyPlace(9, font, h);
    EXPECT_EQ(last.x, 0);
    EXPECT_EQ(last.y, h - 4 * s);
    ActMatrixKeyPlace clear = ActMatrixCardClearPlace(font, h);
    EXPECT_EQ(clear.x, s);
    EXPECT_EQ(clear.y, h - 4 * s);
    EXPECT_EQ(clear.width, 32 + s);
}

}  // namespace

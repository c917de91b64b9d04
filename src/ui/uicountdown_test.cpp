/*
 * Checks the countdown's shown text and its report of a changed second. Expected texts are encoded
 * with the same template from minutes and seconds written out by hand, so the comparison is
 * between coded texts.
 */
#include "ui/uicountdown.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/text/text.h"

namespace {

// Returns a copy, because the encoded text sits in a temporary buffer.
std::wstring ClockText(const wchar_t* minutes, const wchar_t* seconds) {
    return TextEncodeArgs(1130, TEXT_PARAM_STR1, minutes, TEXT_PARAM_STR2, seconds, TEXT_PARAM_END);
}

struct CountdownFormatCase {
    float counter;
    const wchar_t* minutes;
    const wchar_t* seconds;
};

}  // namespace

TEST(UiCountdown, FormatsTheWholeSecondsMagnitude) {
    const CountdownFormatCase cases[] = {
        {-3.0f, L"00", L"03"}, {-2.5f, L"00", L"03"}, {-125.0f, L"02", L"05"},
        {65.9f, L"01", L"05"}, {0.0f, L"00", L"00"},  {-5999.0f, L"99", L"59"},
    };
    for (const CountdownFormatCase& c : cases) {
        std::wstring shown = TimeCountdownFormat(c.counter);
        EXPECT_EQ(shown, ClockText(c.minutes, c.seconds)) << c.counter;
    }
}

TEST(UiCountdown, ReportsTheStepThatMovesTheWholeSecond) {
    float counter = 0;
    TimeCountdownSet(&counter, -3);
    EXPECT_EQ(TimeCountdownGetSeconds(counter), -3);
    // Starts at 7, which is neither possible answer, so a call that failed to write would show.
    uint32_t changed = 7;
    TimeCountdownAdd(&counter, 0.5f, &changed);
    EXPECT_EQ(changed, 0u);
    EXPECT_EQ(TimeCountdownGetSeconds(counter), -3);
    TimeCountdownAdd(&counter, 0.5f, &changed);
    EXPECT_EQ(changed, 1u);
    EXPECT_EQ(TimeCountdownGetSeconds(counter), -2);
    // Two whole seconds in one step still report 1: it is a flag, not a count. The halves and
    // wholes used here are exact in a float, so the sum can be compared with 0 exactly.
    TimeCountdownAdd(&counter, 2.0f, &changed);
    EXPECT_EQ(changed, 1u);
    EXPECT_EQ(counter, 0.0f);
}

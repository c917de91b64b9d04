/*
 * Checks the bars' arithmetic without creating a frame: fill fraction, edge position, easing and
 * colour blend. The blend checks form one sequence, in which each result depends on the state the
 * earlier calls left.
 */
#include "ui/uictlprogress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(UiCtlProgress, FillFractionStaysWithinTheBar) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value, maximum, fraction;
    } cases[] = {
        {50, 200, 0.25f}, {0, 0, 0}, {5, 0, 0},    {300, 200, 1},  {-20, 200, 0},
        {nan, 200, 0},    {50, nan, 0}, {inf, 200, 1}, {50, inf, 0}, {200, 200, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UiCtlProgressFillFraction(c.value, c.maximum), c.fraction) << c.value << " / " << c.maximum;
}

// The base and marker images (W 16, A 6, B 5): full puts the edge at right - (B - A).
TEST(UiCtlProgress, FillPositionRunsFromTheLeftEdgeToTheRight) {
    EXPECT_EQ(UiCtlProgressFillPosition(10, 110, 0, 6, 5), 10);
    EXPECT_EQ(UiCtlProgressFillPosition(10, 110, 1, 6, 5), 111);
    EXPECT_EQ(UiCtlProgressFillPosition(10, 110, 0.5f, 6, 5), 61);  // 60.5 rounds up
    // The travel is 100 + 1 = 101, and 0.333 * 101 = 33.6 rounds to 34.
    EXPECT_EQ(UiCtlProgressFillPosition(0, 100, 0.333f, 6, 5), 34);
}

TEST(UiCtlProgress, EaseAndColourBlend) {
    EXPECT_EQ(UiCtlEase(0.5f, 0.5f), 0);
    EXPECT_EQ(UiCtlEase(0, 0.5f), 1);
    EXPECT_EQ(UiCtlEase(0.25f, 0.5f), 0.5f);
    EXPECT_EQ(UiCtlEase(1, 0), 1);
    // s is 0.25, so 0.0625 * (3 - 0.5) = 0.15625.
    EXPECT_FLOAT_EQ(UiCtlEase(0.375f, 0.5f), 0.15625f);

    UiCtlColorBlend blend;
    UiCtlColorBlendStart(&blend, 0xFF000000);
    // A new blend has no time left and shows its white target, which the start takes as its
    // source.
    EXPECT_EQ(UiCtlColorBlendGet(blend), 0xFFFFFFFFu);
    EXPECT_TRUE(UiCtlColorBlendStep(&blend, 0.25f));
    // Half way: 255 + 0.5 * (0 - 255) = 127.5, floored.
    EXPECT_EQ(UiCtlColorBlendGet(blend), 0xFF7F7F7Fu);
    // The same colour again starts over from the colour shown.
    UiCtlColorBlendStart(&blend, 0xFF000000);
    EXPECT_EQ(UiCtlColorBlendGet(blend), 0xFF7F7F7Fu);
    // A step longer than the time left ends the blend at 0 and still reports true; only the next
    // one reports false.
    EXPECT_TRUE(UiCtlColorBlendStep(&blend, 2));
    EXPECT_EQ(UiCtlColorBlendGet(blend), 0xFF000000u);
    EXPECT_FALSE(UiCtlColorBlendStep(&blend, 0.1f));
}

}  // namespace

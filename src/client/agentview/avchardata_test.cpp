// The stat arithmetic of character data: clamped additions, steps and maximum changes that keep
// the missing points.
#include "client/agentview/avchardata.h"

#include <gtest/gtest.h>

TEST(CharStat, AdditionsClampAtTheBoundsTheyStartFrom) {
    struct Case {
        float value;
        float value2;
        float x;
        float expected;
    };
    const Case cases[] = {
        {1.0f, 0.3f, -0.5f, 0.0f},   // something left: not below 0
        {0.3f, 1.0f, -0.5f, 0.0f},   // the smaller of the two counts
        {1.0f, -0.2f, -0.5f, -0.2f}, // nothing left: never below where it was
        {1.0f, 0.9f, 0.5f, 1.0f},    // not above 1
        {1.0f, 0.4f, 0.25f, 0.65f},
    };
    for (const Case& c : cases) {
        CharStat stat = {0, 0, c.value, c.value2, 100};
        stat.Add(c.x);
        EXPECT_FLOAT_EQ(c.expected, stat.value2) << c.value << " " << c.value2 << " " << c.x;
    }
    float delta = 0;
    EXPECT_FLOAT_EQ(0.0f, CharStat::ClampAdd(0.3f, -0.5f, &delta));
    EXPECT_FLOAT_EQ(-0.3f, delta);
}

TEST(CharStat, ANewMaximumKeepsTheMissingPoints) {
    CharStat stat = {0.1f, 0.2f, 0.5f, 0.5f, 100};
    stat.SetMax(200);  // 50 points missing stay missing: 150 of 200
    EXPECT_FLOAT_EQ(0.75f, stat.value);
    EXPECT_FLOAT_EQ(0.75f, stat.value2);
    EXPECT_FLOAT_EQ(0.05f, stat.rate);
    EXPECT_FLOAT_EQ(0.1f, stat.rate2);
    EXPECT_EQ(200u, stat.max);
    stat.SetMax(0);
    EXPECT_FLOAT_EQ(1.0f, stat.value);
    EXPECT_FLOAT_EQ(1.0f, stat.value2);
    EXPECT_EQ(0u, stat.max);
    CharStat fresh = {0, 0, 1, 1, 0};
    fresh.SetMax(480);  // unknown before: nothing to rescale
    EXPECT_FLOAT_EQ(1.0f, fresh.value);
    fresh.rate2 = -0.5f;
    fresh.Step(3.0f);
    EXPECT_FLOAT_EQ(0.0f, fresh.value2);
    EXPECT_FLOAT_EQ(0.0f, fresh.Fraction());
}

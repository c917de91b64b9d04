// A rendered shadow's extents grow at once ten units past the measure, clamp at 150 and 200, and
// shrink to the largest measure only after 500 frames without growth.
#include "client/agentview/avshadowextent.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(AvShadowExtentTest, ExtentsGrowAtOnceAndShrinkAfterFiveHundredFrames) {
    ShadowExtents extents;
    EXPECT_TRUE(extents.Take(30, 50, false));
    EXPECT_FLOAT_EQ(40, extents.radius);
    EXPECT_FLOAT_EQ(60, extents.height);
    // Within the margin nothing changes until the 500th frame, which shrinks to the largest seen.
    for (uint32_t frame = 1; frame < 500; ++frame)
        ASSERT_FALSE(extents.Take(frame == 7 ? 35.0f : 20.0f, 10, false)) << frame;
    EXPECT_FLOAT_EQ(40, extents.radius);
    EXPECT_TRUE(extents.Take(20, 10, false));
    EXPECT_FLOAT_EQ(35, extents.radius);
    EXPECT_FLOAT_EQ(10, extents.height);
    // Growth of either measure restarts the count.
    EXPECT_TRUE(extents.Take(20, 12, false));
    EXPECT_FLOAT_EQ(35, extents.radius);
    EXPECT_FLOAT_EQ(22, extents.height);
    EXPECT_EQ(0u, extents.frames);
}

TEST(AvShadowExtentTest, MeasuresAreClampedAndARestartDropsTheExtents) {
    ShadowExtents extents;
    EXPECT_TRUE(extents.Take(400, 900, false));
    EXPECT_FLOAT_EQ(160, extents.radius);
    EXPECT_FLOAT_EQ(210, extents.height);
    EXPECT_TRUE(extents.Take(5, 5, true));
    EXPECT_FLOAT_EQ(15, extents.radius);
    EXPECT_FLOAT_EQ(15, extents.height);
    EXPECT_FALSE(extents.Take(std::nanf(""), -3, false));
    EXPECT_FLOAT_EQ(15, extents.radius);
}

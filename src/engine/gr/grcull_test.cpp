// The view's footprint on the ground grid.
#include "engine/gr/grcull.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/gr/grfrustum.h"
#include "engine/gr/grtestddi_test.h"
#include "testkit/death.h"

namespace {

// Checks GrCullGridRows against views whose footprint is known or can be sampled. Each test sets a
// perspective projection and a look-at view, which the function under test reads back through the
// current frustum rather than as arguments. The fixture therefore needs a device and clean
// transforms before each test, and drops the frustum cache after it.
const float PI = 3.14159265f;

class GrCull : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = m_ddi.CreateDevice();
        // Resets every transform, so that a test depends on just the projection and view it sets
        // itself.
        for (int32_t t = 0; t < GR_TRANSFORMS; ++t)
            GrTransformIdentity(t);
    }
    void TearDown() override {
        IGrFrustumCacheDestroy();
        HandleClose(m_device);
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
};

}  // namespace

// A 90 degree view from height 100 reaches 100 units to each side on the ground, which at step 10
// is cells -10 to 9. The 24 rows start at -12, so two rows on either side must come back as {0,
// 0}.
TEST_F(GrCull, CameraLookingDownSeesASquare) {
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, PI / 2, 100, 1, GR_PERSPECTIVE_VERTICAL);
    GrTransformLookAt(GR_TRANSFORM_VIEW, {0, 0, 100}, {0, 0, 0}, {0, 1, 0});
    std::vector<GrIntRange> rows(24);
    GrIntRect bounds;
    GrCullGridRows({10, 10}, {-12, 12}, rows.data(), &bounds);
    EXPECT_EQ(-10, bounds.x0);
    EXPECT_EQ(-10, bounds.y0);
    EXPECT_EQ(10, bounds.x1);
    EXPECT_EQ(10, bounds.y1);
    for (int32_t row = -12; row < 12; ++row) {
        const GrIntRange& range = rows[row + 12];
        bool inside = row >= -10 && row < 10;
        EXPECT_EQ(inside ? -10 : 0, range.min) << row;
        EXPECT_EQ(inside ? 10 : 0, range.max) << row;
    }
}

TEST_F(GrCull, RowsCoverEveryPointOfATiltedView) {
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.1f, 300, 1.6f, GR_PERSPECTIVE_VERTICAL);
    GrTransformLookAt(GR_TRANSFORM_VIEW, {37, -20, 60}, {137, 80, 0}, {0, 0, 1});
    const GrVec2 step = {8, 8};
    const int32_t first = -60;
    std::vector<GrIntRange> rows(140);
    GrIntRect bounds;
    GrCullGridRows(step, {first, first + 140}, rows.data(), &bounds);

    const GrPlane* planes;
    const GrVec3* corners;
    GrFrustumGetPlanes(GrFrustumGetCurrent(), &planes, &corners);
    std::mt19937 random(22);
    std::uniform_real_distribution<float> weight(0, 1);
    uint32_t widestSlack = 0;
    for (int i = 0; i < 20000; ++i) {
        float w[5];
        float sum = 0;
        // Weights divided by their sum mix the corners into a point inside the volume. The product
        // of two random numbers favours small weights, which moves more points towards the faces
        // and edges, where a row cut too short would show.
        for (float& v : w)
            sum += v = weight(random) * weight(random);
        GrVec3 p = {0, 0, 0};
        for (uint32_t k = 0; k < 5; ++k) {
            p.x += corners[k].x * w[k] / sum;
            p.y += corners[k].y * w[k] / sum;
        }
        // Rounds down before the cast, which alone would cut towards zero and put -0.5 into cell 0
        // instead of -1.
        int32_t row = int32_t(std::floor(p.y / step.y));
        int32_t column = int32_t(std::floor(p.x / step.x));
        ASSERT_GE(row, bounds.y0);
        ASSERT_LT(row, bounds.y1);
        ASSERT_GE(column, bounds.x0);
        ASSERT_LT(column, bounds.x1);
        const GrIntRange& range = rows[row - first];
        ASSERT_LE(range.min, column) << "row " << row;
        ASSERT_GT(range.max, column) << "row " << row;
    }
    // The rows follow the footprint's edges, not just the box around it.
    for (const GrIntRange& range : rows)
        widestSlack = std::max(widestSlack, uint32_t((range.min - bounds.x0) + (bounds.x1 - range.max)));
    EXPECT_GT(widestSlack, 4u);
}

// An empty row range makes the null row pointer legal; 100 units at step 20 give 5 cells.
TEST_F(GrCull, BoundsAloneWithoutRows) {
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, PI / 2, 100, 1, GR_PERSPECTIVE_VERTICAL);
    GrTransformLookAt(GR_TRANSFORM_VIEW, {0, 0, 100}, {0, 0, 0}, {0, 1, 0});
    GrIntRect bounds = {};
    GrCullGridRows({20, 20}, {3, 3}, nullptr, &bounds);
    EXPECT_EQ(-5, bounds.x0);
    EXPECT_EQ(5, bounds.y1);
    // The expected strings repeat the asserted expressions, so a change to those assertions must
    // be made here too.
    EXPECT_ASSERTION(GrCullGridRows({0, 20}, {3, 3}, nullptr, &bounds), "gridStep.x > 0");
    EXPECT_ASSERTION(GrCullGridRows({20, 20}, {3, 4}, nullptr, &bounds), "horzLineData || (horzLineRange.min == horzLineRange.max)");
}

// At step 1 a far distance of 1e8 goes well past the cell limit. The view looks along +x and +y,
// so both upper bounds must stop exactly at that limit.
TEST_F(GrCull, FarReachingViewsAreClampedToTheCellRange) {
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.0f, 1e8f, 1, GR_PERSPECTIVE_VERTICAL);
    GrTransformLookAt(GR_TRANSFORM_VIEW, {0, 0, 50}, {100, 100, 0}, {0, 0, 1});
    std::vector<GrIntRange> rows(4);
    GrIntRect bounds;
    GrCullGridRows({1, 1}, {-2, 2}, rows.data(), &bounds);
    EXPECT_EQ(0x1FFFFF, bounds.x1);
    EXPECT_EQ(0x1FFFFF, bounds.y1);
    for (const GrIntRange& range : rows)
        EXPECT_LE(range.min, range.max);
}

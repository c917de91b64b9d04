// The score chart's arithmetic: the scroll range, the ribbon's size (also once the scroll lies
// past a series) and shape, and the time labels on both sides of an hour.
#include "ui/game/score/scorehistorygeom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

TEST(ScoreHistoryGeom, RangeCountsTwoUnitsPerValuePastThePlot) {
    const struct {
        uint32_t values;
        float width;
        uint32_t range;
    } cases[] = {
        {0, 512, 0}, {100, 512, 0}, {256, 512, 0}, {300, 512, 88}, {256, 511.7f, 1}, {10, 0, 20},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScoreHistoryRange(c.values, c.width), c.range) << c.values << " " << c.width;
}

TEST(ScoreHistoryGeom, ValuesStandAboveTheLabelBandAndStopAtTheTop) {
    EXPECT_FLOAT_EQ(ScoreHistoryValueHeight(0, 256), 12);
    EXPECT_FLOAT_EQ(ScoreHistoryValueHeight(255, 256), 256);
    EXPECT_FLOAT_EQ(ScoreHistoryValueHeight(1000, 256), 256);
}

TEST(ScoreHistoryGeom, RibbonSizeFollowsTheValuesInViewAndNeverWraps) {
    const struct {
        uint32_t values;
        uint32_t scroll;
        float width;
        uint32_t vertices;
    } cases[] = {
        {100, 0, 512, 298},
        {1000, 0, 512, 1534},   // the plot's width caps it
        {1000, 1980, 512, 28},  // ten values left from index 990
        {10, 16, 512, 4},       // the last two values
        {10, 18, 512, 0},       // one value makes no ribbon
        {10, 20, 512, 0},
        {10, 40, 512, 0},  // scrolled past a shorter or reloaded series
        {1, 0, 512, 0},
        {100, 0, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScoreHistoryRibbonVertexCount(c.values, c.scroll, c.width), c.vertices)
            << c.values << " " << c.scroll << " " << c.width;
}

TEST(ScoreHistoryGeom, RibbonScrolledPastTheSeriesIsEmpty) {
    const std::vector<uint32_t> values(10, 100);
    TArray<Vec2> vertices;
    TArray<uint16_t> indices;
    vertices.Add(Vec2{1, 1});
    ScoreHistoryBuildRibbon(values.data(), uint32_t(values.size()), 64, Vec2{512, 256}, &vertices, &indices);
    EXPECT_EQ(vertices.Count(), 0u);
    EXPECT_EQ(indices.Count(), 0u);
}

// A flat series is a band three units high starting at the scroll offset.
TEST(ScoreHistoryGeom, FlatRibbonIsThreeUnitsWideFromTheLeftEdge) {
    const std::vector<uint32_t> values(40, 255);
    TArray<Vec2> vertices;
    TArray<uint16_t> indices;
    ScoreHistoryBuildRibbon(values.data(), uint32_t(values.size()), 20, Vec2{512, 256}, &vertices, &indices);
    ASSERT_EQ(vertices.Count(), 3u * 30 - 2);
    EXPECT_FLOAT_EQ(vertices[0].x, 20);
    for (const Vec2& v : vertices)
        EXPECT_NEAR(std::fabs(v.y - 256), 1.5f, 1e-4f);
}

// Twice the signed area of triangle a, b, c.
float Cross(Vec2 a, Vec2 b, Vec2 c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Bends bevel the outer side, gentle steps join plainly; every index names a built vertex and the triangles cover
// about the ribbon's width along the drawn line.
TEST(ScoreHistoryGeom, WavyRibbonCoversItsLine) {
    std::vector<uint32_t> values;
    for (uint32_t i = 0; i < 30; ++i)
        values.push_back(uint32_t(100 + 40 * std::sin(float(i) / 2)));
    const Vec2 plot = {512, 267};
    TArray<Vec2> vertices;
    TArray<uint16_t> indices;
    ScoreHistoryBuildRibbon(values.data(), uint32_t(values.size()), 0, plot, &vertices, &indices);
    ASSERT_EQ(vertices.Count(), 3u * 30 - 2);
    ASSERT_EQ(indices.Count(), 3 * vertices.Count() - 6);
    float area = 0;
    for (uint32_t i = 0; i < indices.Count(); i += 3) {
        ASSERT_LT(indices[i], vertices.Count());
        ASSERT_LT(indices[i + 1], vertices.Count());
        ASSERT_LT(indices[i + 2], vertices.Count());
        area += std::fabs(Cross(vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]])) / 2;
    }
    float length = 0;
    for (size_t i = 1; i < values.size(); ++i) {
        const float dy = ScoreHistoryValueHeight(values[i], plot.y) - ScoreHistoryValueHeight(values[i - 1], plot.y);
        length += std::sqrt(dy * dy + SCORE_HISTORY_VALUE_STEP * SCORE_HISTORY_VALUE_STEP);
    }
    EXPECT_NEAR(area, 3 * length, 0.1f * 3 * length);
    // No corner cuts deep into the line's band, as a bevel on the inner side of a bend would; a
    // gentle bend's meeting point, kept on its incoming edge, may lie a little inside.
    for (const Vec2& v : vertices) {
        float nearest = 1e9f;
        for (size_t i = 1; i < values.size(); ++i) {
            const Vec2 a = {(i - 1) * SCORE_HISTORY_VALUE_STEP, ScoreHistoryValueHeight(values[i - 1], plot.y)};
            const Vec2 b = {i * SCORE_HISTORY_VALUE_STEP, ScoreHistoryValueHeight(values[i], plot.y)};
            nearest = std::min(nearest, MathSegmentDistSq2(v, a, b));
        }
        EXPECT_GT(std::sqrt(nearest), 1.2f) << v.x << " " << v.y;
    }
}

TEST(ScoreHistoryGeom, TimeLabelsTurnToHoursAtAnHour) {
    const struct {
        uint32_t seconds;
        const wchar_t* text;
    } cases[] = {
        {0, L"00:00"}, {59, L"00:59"}, {3599, L"59:59"}, {3600, L"1:00:00"}, {3661, L"1:01:01"}, {36000, L"10:00:00"},
    };
    for (const auto& c : cases) {
        wchar_t text[16] = {};
        ScoreHistoryFormatTime(c.seconds, text, 16);
        EXPECT_EQ(std::wstring(text), std::wstring(c.text)) << c.seconds;
    }
    EXPECT_EQ(ScoreHistoryLabelSeconds(32), 30u);
    EXPECT_EQ(ScoreHistoryLabelSeconds(3840), 3600u);
}

}  // namespace

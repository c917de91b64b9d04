#include "ui/uictlprogressfill.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/uictlprogressarrows.h"

namespace {

// The base and marker image (16 x 16, edge columns 6 and 5) and an action skin (256 x 16, 180 and 186).
const UiCtlProgressFillImage FILL_TEST_MARKER = {0, 0, 1, 1, 16, 16, 6, 5};
const UiCtlProgressFillImage FILL_TEST_SKIN = {0, 0, 1, 1, 256, 16, 180, 186};

struct FillTestColumn {
    float x, u;
};

std::vector<FillTestColumn> Columns(const UiCtlProgressFillImage& image, const MathRect& rect, float fraction) {
    UiCtlProgressStripVertex vertices[UI_CTL_PROGRESS_STRIP_MAX_VERTICES];
    uint32_t count = UiCtlProgressStripVertices(image, rect, fraction, vertices);
    std::vector<FillTestColumn> columns;
    for (uint32_t i = 0; i + 1 < count; i += 2) {
        // Each column is a top and a bottom vertex of one place and texture column.
        EXPECT_EQ(vertices[i].x, vertices[i + 1].x);
        EXPECT_EQ(vertices[i].u, vertices[i + 1].u);
        EXPECT_EQ(vertices[i].y, rect.y2);
        EXPECT_EQ(vertices[i + 1].y, rect.y1);
        EXPECT_EQ(vertices[i].v, image.v1);
        EXPECT_EQ(vertices[i + 1].v, image.v2);
        columns.push_back({vertices[i].x, vertices[i].u});
    }
    EXPECT_EQ(count % 2, 0u);
    return columns;
}

TEST(UiCtlProgressFill, StripClipsToTheBarAndStretchesItsEnds) {
    const MathRect bar = {10, 0, 110, 10};
    const struct {
        const UiCtlProgressFillImage* image;
        MathRect rect;
        float fraction;
        std::vector<FillTestColumn> columns;
    } cases[] = {
        // Full: the edge at right - (B - A) = 111; the image from 104 to 122 is cut at 110 and
        // its first column stretched over 10..104; nothing stretched on the right.
        {&FILL_TEST_MARKER, bar, 1, {{10, 0}, {104, 0}, {110, 6.0f / 18}}},
        // Empty: the image from 3 to 21 is cut at the left edge, its last column stretched on.
        {&FILL_TEST_MARKER, bar, 0, {{10, 7.0f / 18}, {21, 1}, {110, 1}}},
        // Half: the edge at 61 (60.5 rounded), the whole image inside, both ends stretched.
        {&FILL_TEST_MARKER, bar, 0.5f, {{10, 0}, {54, 0}, {72, 1}, {110, 1}}},
        // An image wider than the bar is cut at both edges.
        {&FILL_TEST_MARKER, {0, 0, 10, 10}, 0.5f, {{0, 1.0f / 18}, {10, 11.0f / 18}}},
        // B >= A: one unit per pixel with column A at the edge (497).
        {&FILL_TEST_SKIN, {0, 0, 1000, 16}, 0.5f, {{0, 0}, {317, 0}, {573, 1}, {1000, 1}}},
    };
    for (const auto& c : cases) {
        std::vector<FillTestColumn> columns = Columns(*c.image, c.rect, c.fraction);
        ASSERT_EQ(columns.size(), c.columns.size()) << c.fraction;
        for (size_t i = 0; i < columns.size(); ++i) {
            EXPECT_FLOAT_EQ(columns[i].x, c.columns[i].x) << c.fraction << " column " << i;
            EXPECT_FLOAT_EQ(columns[i].u, c.columns[i].u) << c.fraction << " column " << i;
        }
    }
    // Column A of the skin sits on the fill position.
    std::vector<FillTestColumn> skin = Columns(FILL_TEST_SKIN, {0, 0, 1000, 16}, 0.5f);
    EXPECT_FLOAT_EQ(skin[1].u + 180.0f / 256 * (skin[2].u - skin[1].u), 180.0f / 256);
}

TEST(UiCtlProgressFill, RateArrowsBesideTheCentre) {
    const MathRect bar = {0, 0, 200, 20};
    const struct {
        int32_t count;
        float textWidth;
        std::vector<float> lefts;
    } cases[] = {
        {2, 0, {115, 125}},  // from the centre + 1.5 arrows, rightwards
        {-2, 0, {75, 65}},   // from the centre - 1.5 arrows, leftwards
        {1, 40, {130}},      // beyond half the text and one arrow
        {18, 0, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180}},
        {-19, 0, {190, 180, 170, 160, 150, 140, 130, 120, 110, 100, 90, 80, 70, 60, 50, 40, 30, 20, 10}},
        // A row that starts outside the bar stops at its first arrow.
        {20, 0, {}},
        {INT32_MIN, 0, {}},
    };
    for (const auto& c : cases) {
        std::vector<MathRect> rects = UiCtlRateArrowRects(c.count, 10, 16, c.textWidth, bar);
        ASSERT_EQ(rects.size(), c.lefts.size()) << c.count;
        for (size_t i = 0; i < rects.size(); ++i) {
            EXPECT_EQ(rects[i].x1, c.lefts[i]) << c.count << " arrow " << i;
            EXPECT_EQ(rects[i].x2, c.lefts[i] + 10) << c.count << " arrow " << i;
            EXPECT_EQ(rects[i].y1, 2);
            EXPECT_EQ(rects[i].y2, 18);
        }
    }
}

}  // namespace

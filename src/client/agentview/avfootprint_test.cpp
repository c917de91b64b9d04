// Footprints on the test map: spacing, the ring that overwrites a full chunk's oldest prints, the
// map's edge, and visit cells no closer than a cell apart.
#include "client/agentview/avfootprint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "client/agentview/avview_test.h"

namespace {

class FootprintTest : public AvTest {
protected:
    static uint32_t PrintsIn(int32_t cx, int32_t cy, uint32_t* vertices = nullptr) {
        TArray<uint32_t> prints;
        uint32_t count = 0;
        if (!FootprintTestChunk(cx, cy, &prints, &count))
            return 0;
        if (vertices)
            *vertices = count;
        return prints.Count();
    }
    static void Print(float x, float y) {
        FootprintAdd({{x, y}, 0, 0}, {x, y, 0}, {1, 0}, 1.0f, 0);
    }
};

}  // namespace

TEST_F(FootprintTest, PrintsCloserThanThreeUnitsToTheLastAreSkipped) {
    Print(500, 420);
    Print(502.9f, 420);
    EXPECT_EQ(1u, PrintsIn(0, 0));
    Print(503, 420);
    EXPECT_EQ(2u, PrintsIn(0, 0));
    // Reaching past the map's edge: none.
    Print(3070, 420);
    EXPECT_EQ(2u, PrintsIn(0, 0));
}

TEST_F(FootprintTest, TheHundredAndTwentyNinthSimplePrintOverwritesTheOldest) {
    // Two spots inside one tile triangle, clear of its edges and diagonal: four vertices each.
    for (uint32_t i = 0; i < 128; ++i)
        Print(i % 2 ? 540.0f : 550.0f, 500.0f);
    uint32_t vertices = 0;
    EXPECT_EQ(128u, PrintsIn(0, 0, &vertices));
    EXPECT_EQ(512u, vertices);
    Print(550, 500);
    EXPECT_EQ(128u, PrintsIn(0, 0, &vertices));
    EXPECT_EQ(512u, vertices);
    TArray<HGrModel> models;
    FootprintCollect(&models);
    EXPECT_EQ(1u, models.Count());
}

TEST_F(FootprintTest, VisitMarksStayACellApart) {
    for (float x = 0; x < 3072; x += 10)
        FootprintMarkVisit({x, 500});
    uint32_t width = 0, height = 0;
    const uint16_t* cells = nullptr;
    FootprintGetVisitGrid(&width, &height, &cells);
    ASSERT_EQ(3u, width);
    ASSERT_EQ(3u, height);
    std::vector<Vec2> marks;
    for (uint32_t row = 0; row < height; ++row) {
        for (uint32_t column = 0; column < width; ++column) {
            uint16_t cell = cells[row * width + column];
            if (!cell)
                continue;
            EXPECT_EQ(0x8000, cell & 0xF000);
            marks.push_back({column * 1152.0f + (cell & 0x3F) / 63.0f * 1152.0f,
                             row * 1152.0f + (cell >> 6 & 0x3F) / 63.0f * 1152.0f});
        }
    }
    // A mark in every cell the straight walk crosses, each a cell from the last.
    ASSERT_EQ(3u, marks.size());
    for (size_t i = 0; i < marks.size(); ++i) {
        EXPECT_EQ(i * 1152.0f, marks[i].x);
        if (i) {
            EXPECT_GE(std::hypot(marks[i].x - marks[i - 1].x, marks[i].y - marks[i - 1].y), 1152.0f);
        }
    }
    // A visit in the next row near a neighbour's mark leaves its cell unmarked; one far enough
    // away in the same cell marks it.
    FootprintMarkVisit({1200, 1300});
    EXPECT_EQ(0, cells[1 * width + 1]);
    FootprintMarkVisit({2200, 2200});
    EXPECT_EQ(0x8000 | 57 << 6 | 57, cells[1 * width + 1]);
}

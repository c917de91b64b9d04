// The observer's views laid out: team buttons in rows of the switch's width, and as many roster
// columns as the display's width begins 220-unit columns.
#include "ui/game/party/ptobserve.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(PtObserve, TheSwitchWrapsWhenTheNextButtonWouldPassTheEdge) {
    const struct {
        float width;
        uint32_t perRow;
    } cases[] = {{100, 4}, {98, 3}, {24, 1}, {200, 8}};
    for (const auto& c : cases) {
        std::vector<Vec2> positions(9);
        Vec2 size = PtObserveSwitchPlace(c.width, 9, false, positions.data());
        for (uint32_t i = 0; i < 9; ++i) {
            EXPECT_EQ(positions[i].x, float(i % c.perRow) * 25) << c.width << " " << i;
            EXPECT_EQ(positions[i].y, float(i / c.perRow) * 25) << c.width << " " << i;
        }
        uint32_t rows = (9 + c.perRow - 1) / c.perRow;
        EXPECT_EQ(size.y, 24 + 25.0f * (rows - 1)) << c.width;
    }
}

TEST(PtObserve, TheNewWindowButtonStandsEightUnitsApart) {
    std::vector<Vec2> positions(3);
    Vec2 size = PtObserveSwitchPlace(300, 3, true, positions.data());
    EXPECT_EQ(positions[1].x, 25.0f);
    EXPECT_EQ(positions[2].x, 25.0f + 24 + 8);
    EXPECT_EQ(size.x, 25.0f + 24 + 8 + 24);
    EXPECT_EQ(size.y, 24.0f);
}

TEST(PtObserve, ADisplayShowsOneRosterPer220UnitsBegun) {
    const struct {
        float width;
        uint32_t parties, shown;
    } cases[] = {{500, 4, 3}, {440, 4, 2}, {441, 4, 3}, {500, 2, 2}, {0, 4, 0}, {-5, 4, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(PtObservedPartiesShown(c.width, c.parties), c.shown) << c.width << " " << c.parties;
}

}  // namespace

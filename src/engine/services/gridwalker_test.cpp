/*
 * Checks the grid walker's visited cells against lists worked out by hand, then against shapely's
 * geometry on random segments. A walk has to be started before it is stepped: the start call says
 * whether the grid is entered at all and leaves the walker on its first cell, and stepping then
 * moves it on until it reports the end. The helpers turn that protocol into a plain list of cells,
 * empty when the start fails, so the tests can compare whole walks.
 */
#include "engine/services/gridwalker.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <utility>
#include <vector>

#include "base/rtl/random.h"
#include "testkit/linux.h"

namespace {

typedef std::vector<std::pair<uint32_t, uint32_t>> Cells;

Cells Walk(CGridWalker* walker, bool started) {
    Cells cells;
    if (!started)
        return cells;
    // The start call has already placed the walker on a cell, so the cell is recorded before each
    // step. The limit of 1000 turns a walk that never ends into a failed comparison instead of a
    // hang.
    do {
        cells.push_back({walker->m_cell[0], walker->m_cell[1]});
    } while (GridWalkerStep(walker) && cells.size() < 1000);
    return cells;
}

Cells WalkRay(const PartitionRectF& grid, uint32_t columns, uint32_t rows, Vec2 start, Vec2 end) {
    CGridWalker walker;
    GridWalkerInit(&walker, grid, columns, rows);
    return Walk(&walker, GridWalkerStartRay(&walker, start, end));
}

// Split 4 by 4, this gives cells of 100 by 100. Rows count down from the top while y grows upward:
// y = 350 lies in row 0, y = 50 in row 3.
const PartitionRectF GRID = {0, 0, 400, 400};

TEST(GridWalker, RaysVisitTheCellsTheyCrossInOrder) {
    // The lists are compared in order, so a tie at a corner is pinned too: from (50, 50) to (150,
    // 150) the path meets (100, 100), and the row changes before the column.
    struct Case {
        Vec2 start;
        Vec2 end;
        Cells cells;
    } cases[] = {
        {{50, 350}, {350, 350}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {{50, 350}, {60, 340}, {{0, 0}}},                          // start and end in one cell
        {{150, 150}, {150, 150}, {{1, 2}}},                        // no direction: the start cell only
        {{50, 50}, {150, 150}, {{0, 3}, {0, 2}, {1, 2}}},          // through a corner: the cell above first
        {{350, 50}, {250, 150}, {{3, 3}, {3, 2}, {2, 2}}},
        {{-50, 350}, {150, 350}, {{0, 0}, {1, 0}}},                // enters from the left
        {{-50, 350}, {-10, 350}, {}},                              // ends before the grid
        {{-50, 500}, {500, 450}, {}},                              // misses it
        {{150, 0}, {150, 90}, {{1, 3}}},                           // on the bottom border: the last row
        {{400, 50}, {300, 50}, {{3, 3}, {2, 3}}},                  // on the right border: enters at 0
        {{400, 50}, {400, 50}, {}},                                // ... but not without a direction
        {{350, 350}, {50, 50}, {{3, 0}, {3, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 3}, {0, 3}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WalkRay(GRID, 4, 4, c.start, c.end), c.cells) << c.start.x << "," << c.start.y;
    }
}

TEST(GridWalker, ClippedWalksStopAtTheClipRectanglesCells) {
    CGridWalker walker;
    GridWalkerInit(&walker, GRID, 4, 4);
    // The clip rectangle ends at x = 250, inside column 2, so that column is still visited and
    // column 3 is not. The second start, at (350, 50), lies outside the rectangle and heads away
    // from it, so no walk begins.
    bool started = GridWalkerStartSegment(&walker, {50, 350}, {1, 0}, {0, 300, 250, 400});
    EXPECT_EQ(Walk(&walker, started), (Cells{{0, 0}, {1, 0}, {2, 0}}));
    EXPECT_FALSE(GridWalkerStartSegment(&walker, {350, 50}, {1, 0}, {0, 300, 250, 400}));
}

TEST(GridWalker, CellRectanglesFollowTheRowsFromTheTop) {
    CGridWalker walker;
    GridWalkerInit(&walker, {-200, -100, 200, 300}, 4, 4);
    ASSERT_TRUE(GridWalkerStartRay(&walker, {-150, 250}, {-150, 250}));
    PartitionRectF cell = GridWalkerGetCell(&walker);
    EXPECT_EQ(cell.x0, -200.0f);
    EXPECT_EQ(cell.y0, 200.0f);
    EXPECT_EQ(cell.x1, -100.0f);
    EXPECT_EQ(cell.y1, 300.0f);
}

// For each segment "x0 y0 x1 y1", the cells (column row) whose box the segment crosses for more
// than a trace, then "|", then the cells it touches at all.
const char* CELLS_SCRIPT = R"(
import sys
from shapely.geometry import LineString, box
X0, Y0, W, H, C, R = -300.0, -200.0, 100.0, 100.0, 7, 5
for line in sys.stdin:
    x0, y0, x1, y1 = map(float, line.split())
    seg = LineString([(x0, y0), (x1, y1)])
    crossed, touched = [], []
    for col in range(C):
        for row in range(R):
            top = Y0 + R * H - row * H
            cell = box(X0 + col * W, top - H, X0 + (col + 1) * W, top)
            if seg.intersects(cell):
                touched.append('%d %d' % (col, row))
                if seg.intersection(cell).length > 1e-3:
                    crossed.append('%d %d' % (col, row))
    print(','.join(crossed) + '|' + ','.join(touched))
)";

// Empty text gives an empty set, which is what both halves of a line hold when the segment misses
// the grid.
std::set<std::pair<uint32_t, uint32_t>> ParseCells(const std::string& text) {
    std::set<std::pair<uint32_t, uint32_t>> cells;
    std::stringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        std::stringstream pair(item);
        uint32_t column, row;
        pair >> column >> row;
        cells.insert({column, row});
    }
    return cells;
}

TEST(GridWalker, VisitsTheCellsShapelyFindsTheSegmentCrossing) {
    const PartitionRectF grid = {-300, -200, 400, 300};
    RandomMinStd random;
    // The fixed seed repeats the same segments on every run.
    RandomMinStdSeed(&random, 58);
    std::vector<std::pair<Vec2, Vec2>> segments;
    std::string input;
    for (int i = 0; i < 300; ++i) {
        auto coordinate = [&](float lo, float hi) { return lo + RandomMinStdFloat(&random) * (hi - lo); };
        // The ranges reach 100 beyond the grid on each side, so segments also start outside, end
        // outside or miss it.
        Vec2 a = {coordinate(-400, 500), coordinate(-300, 400)};
        Vec2 b = {coordinate(-400, 500), coordinate(-300, 400)};
        segments.push_back({a, b});
        char line[128];
        // Nine significant digits carry a float through text unchanged, so shapely works on the
        // same end points as the walker.
        snprintf(line, sizeof(line), "%.9g %.9g %.9g %.9g\n", a.x, a.y, b.x, b.y);
        input += line;
    }
    LinuxResult result = LinuxRun({"python3", "python3-shapely"}, "/usr/bin/python3 -c " + LinuxQuote(CELLS_SCRIPT), input);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::stringstream lines(result.out);
    for (const auto& segment : segments) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        size_t bar = line.find('|');
        std::set<std::pair<uint32_t, uint32_t>> crossed = ParseCells(line.substr(0, bar));
        std::set<std::pair<uint32_t, uint32_t>> touched = ParseCells(line.substr(bar + 1));
        Cells walked = WalkRay(grid, 7, 5, segment.first, segment.second);
        std::set<std::pair<uint32_t, uint32_t>> visited(walked.begin(), walked.end());
        // The set drops duplicates, so a smaller size than the list's means a repeated cell.
        EXPECT_EQ(visited.size(), walked.size()) << "a cell visited twice";
        // Rounding may decide either way about a cell that is barely grazed, so the walk is held
        // between two bounds: it must include each clearly crossed cell and may add only cells the
        // segment touches.
        for (const auto& cell : crossed)
            EXPECT_TRUE(visited.count(cell)) << cell.first << "," << cell.second << " from " << segment.first.x;
        for (const auto& cell : visited)
            EXPECT_TRUE(touched.count(cell)) << cell.first << "," << cell.second << " from " << segment.first.x;
    }
}

}  // namespace

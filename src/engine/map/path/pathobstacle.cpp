// Implements the obstacle grid's reading and point test of path.h.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/rtl/assertion.h"
#include "engine/services/gridwalker.h"

#include "base/rtl/math.h"
#include "engine/map/path/path.h"

namespace {

// Keeps circular obstacles in a grid of square cells, so that a point test or a moving disc looks
// only at circles filed near it. Building copies a placement into the cells its widened square
// touches; writing and reading turn the grid into packed bytes and back. Cells point into one
// shared circle list, so that list must have its final size before a cell is filled. Rows count
// downward from the top of the rectangle, which is given as left, bottom, right, top.
const float CELL_SIZE = 1024.0f;
const uint32_t CELL_BYTES = 3;
const uint32_t CIRCLE_BYTES = 12;

uint16_t ReadU16(const uint8_t* at) {
    return uint16_t(at[0] | at[1] << 8);
}

}  // namespace

// The cursor moves only on success; a failed read may leave the grid partly filled.
bool PathObstacleGridRead(PathObstacleGrid* grid, const uint8_t** cursor, const uint8_t* end) {
    const uint8_t* at = *cursor;
    if (end - at < 6)
        return false;
    uint32_t cellsX = ReadU16(at);
    uint32_t cellsY = ReadU16(at + 2);
    uint32_t circleCount = ReadU16(at + 4);
    at += 6;
    uint64_t cells = uint64_t(cellsX) * cellsY;
    // Summed in 64 bits: 65535 x 65535 cells still fit 32 bits, but at 3 bytes each they do not.
    if (cells * CELL_BYTES + uint64_t(circleCount) * CIRCLE_BYTES > uint64_t(end - at))
        return false;
    grid->cellsX = cellsX;
    grid->cellsY = cellsY;
    grid->circles.SetCount(circleCount);
    grid->cells.SetCount(uint32_t(cells));
    for (PathObstacleCell& cell : grid->cells) {
        cell.count = at[0];
        uint32_t first = ReadU16(at + 1);
        at += CELL_BYTES;
        // A cell's circles must lie inside the circle list.
        if (first + cell.count > circleCount)
            return false;
        cell.first = grid->circles.Ptr() + first;
    }
    for (PathObstacleCircle& circle : grid->circles) {
        std::memcpy(&circle, at, CIRCLE_BYTES);
        at += CIRCLE_BYTES;
    }
    *cursor = at;
    return true;
}

bool PathObstacleContains(const PathObstacleGrid* grid, const float rect[4], const Vec2& point) {
    // The negated form refuses NaN coordinates too, and a point on the rectangle's edge counts as
    // outside.
    if (!(rect[0] < point.x && point.x < rect[2] && rect[1] < point.y && point.y < rect[3]))
        return false;
    // The grid was stored for the map's rectangle; cells beyond its stored counts hold nothing.
    uint32_t column = MathFloorToUnsigned((point.x - rect[0]) / CELL_SIZE);
    // In a rectangle of 0..4096 on both axes, the point (1500, 3000) gives column 1 and row
    // floor(1096 / 1024) = 1, which is cell 5 of a grid four cells wide.
    uint32_t row = MathFloorToUnsigned((rect[3] - point.y) / CELL_SIZE);
    if (column >= grid->cellsX || row >= grid->cellsY)
        return false;
    const PathObstacleCell& cell = grid->cells[row * grid->cellsX + column];
    for (uint32_t i = 0; i < cell.count; ++i) {
        const PathObstacleCircle& circle = cell.first[i];
        float dx = circle.x - point.x;
        float dy = circle.y - point.y;
        if (circle.radius * circle.radius > dx * dx + dy * dy)
            return true;
    }
    return false;
}

namespace {

// Extra reach when filing circles. A disc of radius up to 100 that touches a circle has its centre
// within that reach, so PathFindObstacle meets the circle in the cell where contact happens.
const float WIDENING = 100.0f;
// A cell's count is written as one byte, and the list's length and a cell's offset into it as two,
// which sets both limits.
const uint32_t MAX_CELL_CIRCLES = 255;
const uint32_t MAX_CIRCLES = 65535;

uint32_t CellsOver(float extent) {
    return MathCeilToUnsigned(extent * (1.0f / CELL_SIZE));
}

}  // namespace

// Returns false once a limit is passed; the cell counts are then already set, but the grid's lists
// are not filled. A circle is stored once per cell it reaches, so the total counts copies, not
// placements.
bool PathObstacleGridBuild(const float rect[4], const TArray<PathObstacleCircle>& placements, PathObstacleGrid* grid) {
    grid->cellsX = CellsOver(rect[2] - rect[0]);
    grid->cellsY = CellsOver(rect[3] - rect[1]);
    std::vector<std::vector<PathObstacleCircle>> cells(size_t(grid->cellsX) * grid->cellsY);
    size_t total = 0;
    for (const PathObstacleCircle& circle : placements) {
        if (circle.radius == 0)
            continue;
        ASSERT(circle.radius >= 0);
        float reach = circle.radius + WIDENING;
        float left = std::fmax(circle.x - reach, rect[0]);
        float right = std::fmin(circle.x + reach, rect[2]);
        float bottom = std::fmax(circle.y - reach, rect[1]);
        float top = std::fmin(circle.y + reach, rect[3]);
        ASSERT_MSG(left <= right && bottom <= top, "MathRectIsValid(rect)");
        // A widened square that only touches the rectangle's edge covers no area and is not filed.
        if (left == right || bottom == top)
            continue;
        uint32_t row0 = MathFloorToUnsigned((rect[3] - top) * (1.0f / CELL_SIZE));
        uint32_t row1 = MathCeilToUnsigned((rect[3] - bottom) * (1.0f / CELL_SIZE));
        uint32_t column0 = MathFloorToUnsigned((left - rect[0]) * (1.0f / CELL_SIZE));
        // The end column is exclusive. With the left edge at 0, a circle at x 1000 with radius 50
        // reaches 850..1150, giving columns 0 up to but not including 2.
        uint32_t column1 = MathCeilToUnsigned((right - rect[0]) * (1.0f / CELL_SIZE));
        for (uint32_t row = row0; row < row1 && row < grid->cellsY; ++row) {
            for (uint32_t column = column0; column < column1 && column < grid->cellsX; ++column) {
                std::vector<PathObstacleCircle>& cell = cells[size_t(row) * grid->cellsX + column];
                // Within a cell the circles stand in the reverse order of their filing.
                cell.insert(cell.begin(), circle);
                ++total;
                if (cell.size() > MAX_CELL_CIRCLES || total > MAX_CIRCLES)
                    return false;
            }
        }
    }
    grid->circles.SetCount(uint32_t(total));
    grid->cells.SetCount(uint32_t(cells.size()));
    uint32_t next = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        // An empty cell still gets the current position, an offset no larger than the circle
        // count, so it passes the range check on reading.
        grid->cells[uint32_t(i)] = {uint32_t(cells[i].size()), grid->circles.Ptr() + next};
        for (const PathObstacleCircle& circle : cells[i])
            grid->circles[next++] = circle;
    }
    return true;
}

void PathObstacleGridWrite(const PathObstacleGrid* grid, TArray<uint8_t>* buffer) {
    auto appendU16 = [buffer](uint32_t value) {
        const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
        buffer->AddRange(bytes, 2);
    };
    appendU16(grid->cellsX);
    appendU16(grid->cellsY);
    appendU16(grid->circles.Count());
    for (const PathObstacleCell& cell : grid->cells) {
        buffer->Add(uint8_t(cell.count));
        // Pointers are stored as offsets into the circle list, which PathObstacleGridRead turns
        // back into pointers.
        appendU16(uint32_t(cell.first - grid->circles.Ptr()));
    }
    for (const PathObstacleCircle& circle : grid->circles)
        buffer->AddRange(reinterpret_cast<const uint8_t*>(&circle), CIRCLE_BYTES);
}

// Returns how far the disc travels before contact, in multiples of the direction vector, or
// infinity when nothing is met. Doubling the direction therefore halves the result.
float PathFindObstacle(const PathData* path, const float rect[4], const PathPosition& start, const Vec2& direction,
                       float radius, const float clip[4], Vec2* obstacleCenter, float* obstacleRadius) {
    ASSERT_MSG(obstacleCenter, "obstacleCenter");
    ASSERT_MSG(obstacleRadius, "obstacleRadius");
    const float infinity = std::numeric_limits<float>::infinity();
    *obstacleCenter = {infinity, infinity};
    *obstacleRadius = 0;
    const PathObstacleGrid& grid = path->staticData->obstacles;
    if ((direction.x == 0 && direction.y == 0) || !grid.cellsX || !grid.cellsY)
        return infinity;
    // A clip rectangle that misses the map leaves no cell to search.
    if (!(std::fmax(clip[0], rect[0]) < std::fmin(clip[2], rect[2]) && std::fmax(clip[1], rect[1]) < std::fmin(clip[3], rect[3])))
        return infinity;
    CGridWalker walker;
    GridWalkerInit(&walker, {rect[0], rect[1], rect[2], rect[3]}, grid.cellsX, grid.cellsY);
    if (!GridWalkerStartSegment(&walker, {start.x, start.y}, direction, {clip[0], clip[1], clip[2], clip[3]}))
        return infinity;
    float dd = direction.x * direction.x + direction.y * direction.y;
    do {
        // The stored grid may have other counts than the map's cells; the walk keeps to the stored ones.
        if (walker.m_cell[0] >= grid.cellsX || walker.m_cell[1] >= grid.cellsY)
            break;
        const PathObstacleCell& cell = grid.cells[walker.m_cell[1] * grid.cellsX + walker.m_cell[0]];
        float best = infinity;
        for (uint32_t i = 0; i < cell.count; ++i) {
            const PathObstacleCircle& circle = cell.first[i];
            Vec2 w = {start.x - circle.x, start.y - circle.y};
            float t0 = w.x * direction.x + w.y * direction.y;
            // The circle is behind or level with the start. This comes before the overlap test so
            // that a disc already touching a circle can move away from it.
            if (t0 >= 0)
                continue;
            float reach = radius + circle.radius;
            float wSq = w.x * w.x + w.y * w.y;
            if (reach * reach > wSq) {
                *obstacleCenter = {circle.x, circle.y};
                *obstacleRadius = circle.radius;
                return 0;
            }
            // Solves for the centres being exactly reach apart. From (0, 0) along (1, 0) with
            // radius 1, a circle at (10, 0) of radius 2 gives t0 = -10, d = 100 - (100 - 9) = 9
            // and contact 10 - 3 = 7. A grazing pass has d = 0 and counts as a miss.
            float d = t0 * t0 - dd * (wSq - reach * reach);
            float contact = d > 0 ? (-t0 - std::sqrt(d)) / dd : infinity;
            if (contact < 0)
                contact = infinity;
            if (contact < best) {
                best = contact;
                *obstacleCenter = {circle.x, circle.y};
                *obstacleRadius = circle.radius;
            }
        }
        // The first cell with a contact ends the walk, so circles compete only within one cell.
        if (best != infinity)
            return best;
    } while (GridWalkerStep(&walker));
    return infinity;
}

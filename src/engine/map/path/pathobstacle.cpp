// Implements the obstacle grid's reading and point test of path.h.
#include <cstring>

#include "base/rtl/math.h"
#include "engine/map/path/path.h"

namespace {

const float CELL_SIZE = 1024.0f;
const uint32_t CELL_BYTES = 3;
const uint32_t CIRCLE_BYTES = 12;

uint16_t ReadU16(const uint8_t* at) {
    return uint16_t(at[0] | at[1] << 8);
}

}  // namespace

bool PathObstacleGridRead(PathObstacleGrid* grid, const uint8_t** cursor, const uint8_t* end) {
    const uint8_t* at = *cursor;
    if (end - at < 6)
        return false;
    uint32_t cellsX = ReadU16(at);
    uint32_t cellsY = ReadU16(at + 2);
    uint32_t circleCount = ReadU16(at + 4);
    at += 6;
    uint64_t cells = uint64_t(cellsX) * cellsY;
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
    if (!(rect[0] < point.x && point.x < rect[2] && rect[1] < point.y && point.y < rect[3]))
        return false;
    // The grid was stored for the map's rectangle; cells beyond its stored counts hold nothing.
    uint32_t column = MathFloorToUnsigned((point.x - rect[0]) / CELL_SIZE);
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

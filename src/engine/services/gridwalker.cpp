// Implements gridwalker.h.
#include "engine/services/gridwalker.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Each edge is an origin plus a direction spanning its whole length, so a line parameter from 0 to
// 1 covers exactly the edge. Top is y1, the larger y.
void SetEdges(GridWalkerEdge* edges, const PartitionRectF& rect) {
    float w = rect.x1 - rect.x0;
    float h = rect.y1 - rect.y0;
    edges[GRID_EDGE_TOP] = {{rect.x0, rect.y1}, {w, 0}};
    edges[GRID_EDGE_BOTTOM] = {{rect.x1, rect.y0}, {-w, 0}};
    edges[GRID_EDGE_LEFT] = {{rect.x0, rect.y0}, {0, h}};
    edges[GRID_EDGE_RIGHT] = {{rect.x1, rect.y1}, {0, -h}};
}

// The ray distance at which the walker's ray crosses `edge` (both ends of the edge included),
// when it does within `limit`.
bool CrossingDistance(const CGridWalker& walker, const GridWalkerEdge& edge, float limit, float* t) {
    float s;
    if (!MathIntersectLines2(edge.origin, edge.direction, walker.m_point, walker.m_direction, &s, t))
        return false;
    // `s` is the position along the edge and `t` the distance along the ray. A crossing behind the
    // point has a negative `t` and is refused.
    return s >= 0 && s <= 1 && *t >= 0 && *t <= limit;
}

// An unlimited walk stays unlimited, since infinity minus a finite `t` is still infinity.
void Advance(CGridWalker* walker, float t) {
    walker->m_point.x = walker->m_point.x + t * walker->m_direction.x;
    walker->m_point.y = walker->m_point.y + t * walker->m_direction.y;
    walker->m_remaining -= t;
}

// Moves the walker's point onto the grid along its ray; false when the ray misses the grid.
bool EnterGrid(CGridWalker* walker) {
    if (walker->m_direction.x == 0 && walker->m_direction.y == 0)
        return false;
    GridWalkerEdge edges[4];
    SetEdges(edges, walker->m_grid);
    // Shrinks to each crossing found, so the loop ends with the nearest one, where the ray first
    // meets the border.
    float best = walker->m_remaining;
    bool found = false;
    for (uint32_t edge : {GRID_EDGE_TOP, GRID_EDGE_BOTTOM, GRID_EDGE_RIGHT, GRID_EDGE_LEFT}) {
        float t;
        if (CrossingDistance(*walker, edges[edge], best, &t)) {
            best = t;
            found = true;
        }
    }
    if (!found)
        return false;
    Advance(walker, best);
    return true;
}

bool InCellRange(const CGridWalker& walker) {
    const PartitionRectU& range = walker.m_cellRange;
    return walker.m_cell[0] >= range.x0 && walker.m_cell[0] < range.x1 && walker.m_cell[1] >= range.y0 &&
           walker.m_cell[1] < range.y1;
}

bool IsValidCell(const CGridWalker& walker) {
    if (walker.m_mode == GRID_WALKER_CLIPPED)
        return InCellRange(walker);
    // The cells are unsigned: stepping left from column 0 or up from row 0 wraps to 0xFFFFFFFF,
    // which fails these tests too.
    return walker.m_cell[0] < walker.m_cells[0] && walker.m_cell[1] < walker.m_cells[1];
}

bool Begin(CGridWalker* walker) {
    const PartitionRectF& grid = walker->m_grid;
    Vec2& p = walker->m_point;
    // Half-open: a point exactly on x1 or y1 counts as outside and has to pass through EnterGrid,
    // which finds the border at distance 0 if the ray has a direction.
    bool inside = p.x >= grid.x0 && p.x < grid.x1 && p.y >= grid.y0 && p.y < grid.y1;
    if (!inside && !EnterGrid(walker))
        return false;
    // Rounding in EnterGrid can leave the point slightly off the border; clamping keeps the
    // offsets below from going negative before they become unsigned.
    p.x = std::clamp(p.x, grid.x0, grid.x1);
    p.y = std::clamp(p.y, grid.y0, grid.y1);
    // A point on the right or bottom border belongs to the last column or row.
    uint32_t column = std::min(MathFloorToUnsigned((p.x - grid.x0) / walker->m_cellWidth), walker->m_cells[0] - 1);
    // Rows count down from y1: with y1 = 100 and a cell height of 10, y = 75 gives 2.5 and so row
    // 2.
    uint32_t row = std::min(MathFloorToUnsigned((grid.y1 - p.y) / walker->m_cellHeight), walker->m_cells[1] - 1);
    walker->m_cell[0] = column;
    walker->m_cell[1] = row;
    // A clipped walk has to begin inside its range; it isn't carried forward to a later cell that
    // lies in it.
    if (walker->m_mode == GRID_WALKER_CLIPPED && !InCellRange(*walker))
        return false;
    SetEdges(walker->m_edges, GridWalkerGetCell(walker));
    return true;
}

// Shifts the four edges by one cell along with m_cell; their directions stay valid because all
// cells have the same size.
void MoveEdges(CGridWalker* walker, float dx, float dy) {
    for (GridWalkerEdge& edge : walker->m_edges) {
        edge.origin.x += dx;
        edge.origin.y += dy;
    }
}

// Crosses edge `edge` of the current cell when the ray does within the remaining length.
bool Cross(CGridWalker* walker, uint32_t edge) {
    float t;
    if (!CrossingDistance(*walker, walker->m_edges[edge], walker->m_remaining, &t))
        return false;
    Advance(walker, t);
    return true;
}

}  // namespace

void GridWalkerInit(CGridWalker* walker, const PartitionRectF& grid, uint32_t columns, uint32_t rows) {
    walker->m_mode = GRID_WALKER_PLAIN;
    walker->m_grid = grid;
    walker->m_cells[0] = columns;
    walker->m_cells[1] = rows;
    walker->m_cellWidth = (grid.x1 - grid.x0) / float(columns);
    walker->m_cellHeight = (grid.y1 - grid.y0) / float(rows);
}

bool GridWalkerStartRay(CGridWalker* walker, const Vec2& start, const Vec2& end) {
    Vec2 d = {end.x - start.x, end.y - start.y};
    float length = 0;
    // When start and end coincide, direction and length stay zero. Such a ray still yields its
    // start cell if that lies inside the grid, and the first step then ends the walk.
    walker->m_direction = {0, 0};
    if (d.x != 0 || d.y != 0) {
        length = std::sqrt(d.x * d.x + d.y * d.y);
        // Unit length makes m_remaining a world distance: from (0, 0) to (3, 4) the direction is
        // (0.6, 0.8) and the length 5.
        walker->m_direction = {d.x / length, d.y / length};
    }
    walker->m_point = start;
    walker->m_remaining = length;
    return Begin(walker);
}

bool GridWalkerStartSegment(CGridWalker* walker, const Vec2& start, const Vec2& direction,
                            const PartitionRectF& clip) {
    // The mode and cell range persist, so a later GridWalkerStartRay is clipped as well until
    // GridWalkerInit selects plain mode again.
    walker->m_mode = GRID_WALKER_CLIPPED;
    walker->m_point = start;
    walker->m_direction = direction;
    walker->m_remaining = std::numeric_limits<float>::infinity();
    const PartitionRectF& grid = walker->m_grid;
    PartitionRectF c = {std::max(clip.x0, grid.x0), std::max(clip.y0, grid.y0), std::min(clip.x1, grid.x1),
                        std::min(clip.y1, grid.y1)};
    // Lower bounds round down and upper bounds up, so partly covered cells count: with x0 = 0 and
    // cell width 10, a clip from 15 to 32 gives columns 1 to 3. The y bounds swap because rows run
    // from y1 downward.
    walker->m_cellRange = {MathFloorToUnsigned((c.x0 - grid.x0) / walker->m_cellWidth),
                           MathFloorToUnsigned((grid.y1 - c.y1) / walker->m_cellHeight),
                           MathCeilToUnsigned((c.x1 - grid.x0) / walker->m_cellWidth),
                           MathCeilToUnsigned((grid.y1 - c.y0) / walker->m_cellHeight)};
    return Begin(walker);
}

bool GridWalkerStep(CGridWalker* walker) {
    float w = walker->m_cellWidth;
    float h = walker->m_cellHeight;
    const Vec2& d = walker->m_direction;
    // The horizontal edge is tried first, and the side edge only if the ray doesn't reach it. A
    // ray through a corner therefore moves by row first and by column on the next step, at
    // distance 0, so each step changes one coordinate.
    if (d.y > 0 && Cross(walker, GRID_EDGE_TOP)) {
        --walker->m_cell[1];
        MoveEdges(walker, 0, h);
    } else if (d.y < 0 && Cross(walker, GRID_EDGE_BOTTOM)) {
        ++walker->m_cell[1];
        MoveEdges(walker, 0, -h);
    } else if (d.x > 0) {
        if (!Cross(walker, GRID_EDGE_RIGHT))
            return false;
        ++walker->m_cell[0];
        MoveEdges(walker, w, 0);
    } else if (d.x < 0) {
        if (!Cross(walker, GRID_EDGE_LEFT))
            return false;
        --walker->m_cell[0];
        MoveEdges(walker, -w, 0);
    } else {
        // Reached by a ray without x movement that ends before the next row, or that has no
        // direction at all.
        return false;
    }
    // The cell has already moved here, so after a false result m_cell may lie outside the grid or
    // the range.
    return IsValidCell(*walker);
}

PartitionRectF GridWalkerGetCell(const CGridWalker* walker) {
    float x0 = walker->m_grid.x0 + float(walker->m_cell[0]) * walker->m_cellWidth;
    float y1 = walker->m_grid.y1 - float(walker->m_cell[1]) * walker->m_cellHeight;
    return {x0, y1 - walker->m_cellHeight, x0 + walker->m_cellWidth, y1};
}

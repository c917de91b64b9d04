// The grid walker: visits, in order, the cells of a regular grid over a world rectangle that a ray
// crosses. Columns count from the rectangle's x0 toward larger x, rows from its y1 toward smaller y
// (row 0 at the top), as the spatial partition counts them. The path obstacles, the walkable-edge
// tracing and the terrain's line queries walk their grids with it; it is a plain value object.
//
//     CGridWalker walker;
//     GridWalkerInit(&walker, gridRect, columns, rows);
//     if (GridWalkerStartRay(&walker, start, end))
//         do { ... walker.m_cell[0], walker.m_cell[1] ... } while (GridWalkerStep(&walker));
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/services/partition.h"

const uint32_t GRID_WALKER_PLAIN = 0;    // ends at the grid border or the end of the ray
const uint32_t GRID_WALKER_CLIPPED = 1;  // ends when it leaves the cell range

struct GridWalkerEdge {
    Vec2 origin;
    Vec2 direction;
};

// The edges of a cell, in the order the walker keeps them.
const uint32_t GRID_EDGE_TOP = 0;
const uint32_t GRID_EDGE_BOTTOM = 1;
const uint32_t GRID_EDGE_LEFT = 2;
const uint32_t GRID_EDGE_RIGHT = 3;

class CGridWalker {
public:
    uint32_t m_mode;
    PartitionRectU m_cellRange;  // half-open; the cells a clipped walk may visit
    float m_remaining;           // ray length still to walk, in units of the direction
    uint32_t m_cells[2];         // columns, rows
    PartitionRectF m_grid;
    Vec2 m_point;                // on the border of the current cell after every step
    Vec2 m_direction;
    uint32_t m_cell[2];          // column, row
    GridWalkerEdge m_edges[4];
    float m_cellWidth;
    float m_cellHeight;
};

// Selects plain mode over `grid` divided into `columns` x `rows` cells.
void GridWalkerInit(CGridWalker* walker, const PartitionRectF& grid, uint32_t columns, uint32_t rows);

// Starts a walk from `start` toward `end` and no further, keeping the mode. True when a first cell
// exists (the start's, or where the ray enters the grid).
bool GridWalkerStartRay(CGridWalker* walker, const Vec2& start, const Vec2& end);

// Starts a clipped walk from `start` along `direction` without a length limit, confined to the
// cells that `clip` (intersected with the grid) touches. True when a first cell exists.
bool GridWalkerStartSegment(CGridWalker* walker, const Vec2& start, const Vec2& direction, const PartitionRectF& clip);

// Moves into the next cell the ray crosses: true when it did and that cell is valid; false when
// the walk is over.
bool GridWalkerStep(CGridWalker* walker);

// The current cell's world rectangle.
PartitionRectF GridWalkerGetCell(const CGridWalker* walker);

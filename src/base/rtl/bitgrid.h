// A grid of 32-bit cells kept in square blocks of 32 x 32 cells, for the map and terrain code:
// walking a row touches one block at a time. Inside a block, cell (x % 32, y % 32) is word
// (y % 32) * 32 + x % 32.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

const uint32_t BIT_GRID_BLOCK_SIZE = 32;

struct BitGrid {
    uint32_t m_blocksPerRow = 0;
    TArray<uint32_t*> m_blocks;  // row-major; a block may be null where nothing was stored
};

// A run of cells along one row, never past the edge of its block.
struct BitGridIter {
    const BitGrid* m_grid = nullptr;
    uint32_t m_endX = 0;             // the column the walk stops before; set by the caller
    uint32_t m_x = 0;
    uint32_t m_y = 0;
    uint32_t m_run = 0;              // cells from (x, y) to the end of the run
    uint32_t* const* m_block = nullptr;
    uint32_t* m_cell = nullptr;      // cell (x, y); null in a block that holds nothing
    uint32_t* m_runLast = nullptr;   // the run's last cell; null likewise
};

// Positions `iter` (its grid and end column already set) at cell (x, y); a cell whose block lies
// beyond the grid moves it to (0, 0).
void BitGridIterInit(BitGridIter* iter, uint32_t x, uint32_t y);

/*
 * Places a row iterator on a grid cell, working out its block, the cell's address and how many
 * cells can be walked before the block's edge or the end column stops the run.
 */
#include "base/rtl/bitgrid.h"

namespace {

uint32_t BlockIndex(const BitGrid& grid, uint32_t x, uint32_t y) {
    return x / BIT_GRID_BLOCK_SIZE + (y / BIT_GRID_BLOCK_SIZE) * grid.m_blocksPerRow;
}

}  // namespace

void BitGridIterInit(BitGridIter* iter, uint32_t x, uint32_t y) {
    const BitGrid& grid = *iter->m_grid;
    if (BlockIndex(grid, x, y) >= grid.m_blocks.Count()) {
        x = 0;
        y = 0;
    }
    iter->m_x = x;
    iter->m_y = y;
    uint32_t toBlockEdge = BIT_GRID_BLOCK_SIZE - x % BIT_GRID_BLOCK_SIZE;
    uint32_t toEnd = iter->m_endX > x ? iter->m_endX - x : 0;
    iter->m_run = toEnd < toBlockEdge ? toEnd : toBlockEdge;
    // An empty grid has taken the origin branch above, since index 0 is not below a count of 0.
    if (grid.m_blocks.Count() == 0) {
        iter->m_block = nullptr;
        iter->m_cell = nullptr;
        iter->m_runLast = nullptr;
        return;
    }
    iter->m_block = &grid.m_blocks[BlockIndex(grid, x, y)];
    uint32_t* block = *iter->m_block;
    if (!block) {
        iter->m_cell = nullptr;
        iter->m_runLast = nullptr;
        return;
    }
    iter->m_cell = block + (y % BIT_GRID_BLOCK_SIZE) * BIT_GRID_BLOCK_SIZE + x % BIT_GRID_BLOCK_SIZE;
    // An empty run has no last cell, so the pointer stays on the cell itself instead of one before
    // it.
    iter->m_runLast = iter->m_run ? iter->m_cell + iter->m_run - 1 : iter->m_cell;
}

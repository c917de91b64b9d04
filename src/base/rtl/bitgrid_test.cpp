/*
 * Checks where a row iterator lands and how long its run is, on a grid whose cell values encode
 * their own coordinates. Reading through the iterator's pointers therefore shows which cell they
 * reach. The fixture owns the block memory, and the grid holds pointers into it.
 */
#include "base/rtl/bitgrid.h"

#include <gtest/gtest.h>

namespace {

// A grid of 2 x 2 blocks (64 x 64 cells) in which cell (x, y) holds y * 1000 + x.
class BitGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_grid.m_blocksPerRow = 2;
        for (uint32_t b = 0; b < 4; ++b) {
            uint32_t* block = m_storage[b];
            for (uint32_t cell = 0; cell < 32 * 32; ++cell) {
                // Cell 33 of block 3 has x = 32 + 1 and y = 32 + 1, so it holds 33033.
                uint32_t x = (b % 2) * 32 + cell % 32;
                uint32_t y = (b / 2) * 32 + cell / 32;
                block[cell] = y * 1000 + x;
            }
            m_grid.m_blocks.Add(block);
        }
    }

    BitGrid m_grid;
    uint32_t m_storage[4][32 * 32];
};

}  // namespace

TEST_F(BitGridTest, RunStopsAtTheBlockEdgeOrTheEndColumn) {
    struct Case {
        uint32_t endX, x, y;
        uint32_t run;
    } cases[] = {
        {64, 5, 3, 27},   // to the block's edge
        {20, 5, 3, 15},   // to the end column
        {64, 40, 50, 24},
        {64, 31, 0, 1},
        {10, 12, 0, 0},   // already past the end column
    };
    for (const Case& c : cases) {
        BitGridIter iter;
        iter.m_grid = &m_grid;
        iter.m_endX = c.endX;
        BitGridIterInit(&iter, c.x, c.y);
        EXPECT_EQ(iter.m_x, c.x);
        EXPECT_EQ(iter.m_y, c.y);
        EXPECT_EQ(iter.m_run, c.run);
        EXPECT_EQ(*iter.m_cell, c.y * 1000 + c.x);
        // An empty run has no last cell to compare.
        if (c.run) {
            EXPECT_EQ(*iter.m_runLast, c.y * 1000 + c.x + c.run - 1);
        }
    }
}

TEST_F(BitGridTest, CellBeyondTheGridMovesToTheOrigin) {
    BitGridIter iter;
    iter.m_grid = &m_grid;
    iter.m_endX = 64;
    // Row 64 is in block row 2, so the block index is 0 + 2 * 2 = 4, just past the four blocks.
    BitGridIterInit(&iter, 10, 64);
    EXPECT_EQ(iter.m_x, 0u);
    EXPECT_EQ(iter.m_y, 0u);
    EXPECT_EQ(iter.m_block, &m_grid.m_blocks[0]);
    EXPECT_EQ(*iter.m_cell, 0u);
}

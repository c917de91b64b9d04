// Implements PartitionQueryPoint of partition.h: the cells around a viewpoint that the map's
// visibility window marks.
#include "engine/services/partition.h"

#include "base/rtl/assertion.h"
#include "base/rtl/math.h"

namespace {

// The visibility window spans 25 chunks of 16 level-0 bits on each axis.
const uint32_t VIS_WINDOW_BITS = 400;
const uint32_t TILES_PER_CHUNK_LOG2 = 5;

// Each row starts on a new word and bits count from the lowest: x = 40 is bit 8 of the row's
// second word. There is no range check here.
uint32_t Bit(const uint32_t* layer, uint32_t wordsPerRow, uint32_t x, uint32_t y) {
    return (layer[y * wordsPerRow + x / 32] >> (x % 32)) & 1;
}

// A NaN coordinate lands on the low edge.
float Clamp(float v, float low, float high) {
    // The order of the operands matters: a comparison with NaN is false, which selects `low`.
    v = v > low ? v : low;
    return v < high ? v : high;
}

}  // namespace

void PartitionQueryPoint(CPartition* partition, float x, float y, const uint32_t* layer0, const uint32_t* layer1) {
    ASSERT_MSG(partition->m_created, "this->IsCreated()");
    // PartitionRectToVisWindow shifts by 4 - level, which would be negative from level 5 on.
    ASSERT(partition->m_visLevel < MAP_VIS_MIP_LEVELS);
    partition->m_results.SetCount(0);
    const PartitionRectF& world = partition->m_worldRect;
    // The right edge belongs to no column, so x stops one unit short of it.
    const float px = Clamp(x, world.x0, world.x1 - 1.0f);
    const float py = Clamp(y, world.y0, world.y1 - 1.0f);
    const uint32_t tile[2] = {MathFloorToUnsigned((px - world.x0) / MAP_TILE_SIZE),
                              MathFloorToUnsigned((world.y1 - py) / MAP_TILE_SIZE)};
    const int32_t chunk[2] = {int32_t(tile[0] >> TILES_PER_CHUNK_LOG2), int32_t(tile[1] >> TILES_PER_CHUNK_LOG2)};
    const uint32_t level = partition->m_visLevel;
    const uint32_t margin = partition->m_visMargin;
    // Correct only if m_visLevel matches the grid's cell size. At level 2 a cell has 8 tiles, so
    // tile 125 is in cell 15 and chunk 3.
    const uint32_t cell[2] = {tile[0] >> (level + MAP_VIS_TILES_PER_BIT_XY_LOG2),
                              tile[1] >> (level + MAP_VIS_TILES_PER_BIT_XY_LOG2)};

    const PartitionRectU& grid = partition->m_gridRect;
    // The comparison keeps the unsigned subtraction from wrapping near the low edges. The end is
    // exclusive: cell 15 with margin 7 covers 8 to 21, and a margin of 0 selects nothing.
    PartitionRectU cells = {cell[0] > margin ? cell[0] - margin : 0, cell[1] > margin ? cell[1] - margin : 0,
                            cell[0] + margin, cell[1] + margin};
    cells.x0 = cells.x0 > grid.x0 ? cells.x0 : grid.x0;
    cells.y0 = cells.y0 > grid.y0 ? cells.y0 : grid.y0;
    cells.x1 = cells.x1 < grid.x1 ? cells.x1 : grid.x1;
    cells.y1 = cells.y1 < grid.y1 ? cells.y1 : grid.y1;
    if (cells.x1 <= cells.x0 || cells.y1 <= cells.y0)
        return;

    const PartitionRectU window = PartitionRectToVisWindow(cells, chunk, level);
    const uint32_t side = VIS_WINDOW_BITS >> level;
    // Rows are padded to whole words: level 2 has 100 bits a side, so 4 words per row.
    const uint32_t wordsPerRow = (side + 31) / 32;
    for (uint32_t row = cells.y0; row < cells.y1; ++row) {
        const uint32_t wy = window.y0 + (row - cells.y0);
        for (uint32_t column = cells.x0; column < cells.x1; ++column) {
            const uint32_t wx = window.x0 + (column - cells.x0);
            // Besides hiding such cells, this keeps Bit within the window's rows and columns.
            if (wx >= side || wy >= side)
                continue;
            const uint32_t flags = Bit(layer0, wordsPerRow, wx, wy) | (Bit(layer1, wordsPerRow, wx, wy) << 1);
            PartitionCell* partitionCell = &partition->m_cells[row * partition->m_dims[0] + column];
            if (!flags || partitionCell->tags.IsEmpty())
                continue;
            // Written for listed cells only; others keep the value of an earlier query, so read it
            // through m_results.
            partitionCell->visFlags = flags;
            partition->m_results.Add(partitionCell);
        }
    }
}

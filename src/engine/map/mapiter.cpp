// Seeking of mapiter.h.
#include "engine/map/mapiter.h"

#include "base/rtl/assertion.h"

#include <algorithm>

// Splits the position into page and element: (40, 70) is page 1 + 2 * pagesX, element 6 * 32 + 8 =
// 200.
static void IterSeek(MapGridIter* iter, uint32_t x, uint32_t y, uint32_t elementSize) {
    const MapGrid* grid = iter->grid;
    const uint64_t count = uint64_t(grid->pagesX) * grid->pagesY;
    ASSERT(count);
    uint64_t index = (x >> MAP_GRID_PAGE_LOG2) + uint64_t(y >> MAP_GRID_PAGE_LOG2) * grid->pagesX;
    if (index >= count) {
        // One row past a rectangle that ends at the far edge: land on a valid element instead.
        x = 0;
        y = 0;
        index = 0;
    }
    iter->x = x;
    iter->y = y;
    // Requires x below x1. At x = 40 with x1 = 100 the run is min(60, 24) = 24, up to the page's
    // edge.
    iter->run = std::min(iter->x1 - x, MAP_GRID_PAGE - (x & (MAP_GRID_PAGE - 1)));
    iter->pageSlot = grid->pages + index;
    const uint32_t element = (y & (MAP_GRID_PAGE - 1)) * MAP_GRID_PAGE + (x & (MAP_GRID_PAGE - 1));
    iter->cur = *iter->pageSlot + size_t(element) * elementSize;
    // Points at the run's last element, not past it.
    iter->last = iter->cur + (size_t(iter->run) - 1) * elementSize;
}

void MapIterSeek(MapGridIter* iter, uint32_t x, uint32_t y) {
    IterSeek(iter, x, y, 1);
}

void MapIterSeek32(MapGridIter* iter, uint32_t x, uint32_t y) {
    IterSeek(iter, x, y, 4);
}

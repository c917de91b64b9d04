// Paged grids of mapgrid.h.
#include "engine/map/terrain/mapgrid.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"

#include <algorithm>

// Stores a grid as square pages reached through a table of page pointers, with the extra far
// column and row packed into shared strip pages. MapGridInit lays out one storage block as
// interior pages, column strips and row strips, then fills the table so that one index formula
// serves all three. The iterator keeps pointers to the current element and to the last one of its
// run within a page, so MapIterNext needs the table only when a run ends.
static const uint32_t PAGE_ELEMENTS = MAP_GRID_PAGE * MAP_GRID_PAGE;
static const uint32_t PAGE_MASK = MAP_GRID_PAGE - 1;

static void Seek(MapGridIter* iter, uint32_t x, uint32_t y) {
    if (iter->grid->elementSize == 4)
        MapIterSeek32(iter, x, y);
    else
        MapIterSeek(iter, x, y);
}

// For dims of 64 by 64, px and py are 2: 4 interior pages, 1 page of column strips, 1 of row
// strips, and a table of 3 by 3 pointers.
void MapGridInit(MapGrid* grid, const uint32_t dims[2], uint32_t elementSize) {
    ASSERT(dims[0] % MAP_GRID_PAGE == 0 && dims[1] % MAP_GRID_PAGE == 0);
    ASSERT(elementSize == 1 || elementSize == 4);
    const uint32_t px = dims[0] / MAP_GRID_PAGE;
    const uint32_t py = dims[1] / MAP_GRID_PAGE;
    const size_t pageBytes = size_t(PAGE_ELEMENTS) * elementSize;
    const size_t interior = size_t(px) * py;
    const size_t columnStripPages = (py + PAGE_MASK) / MAP_GRID_PAGE;
    // The extra 1 is for the corner element (dims[0], dims[1]), which belongs to the last row
    // strip.
    const size_t rowStripPages = (px + 1 + PAGE_MASK) / MAP_GRID_PAGE;

    grid->dims[0] = dims[0];
    grid->dims[1] = dims[1];
    grid->pagesX = px + 1;
    grid->pagesY = py + 1;
    grid->elementSize = elementSize;
    grid->storage = static_cast<uint8_t*>(
        MemAlloc((interior + columnStripPages + rowStripPages) * pageBytes, 0, __FILE__, __LINE__));
    grid->pages = static_cast<uint8_t**>(
        MemAlloc(sizeof(uint8_t*) * grid->pagesX * grid->pagesY, 0, __FILE__, __LINE__));

    uint8_t* columnStrips = grid->storage + interior * pageBytes;
    uint8_t* rowStrips = columnStrips + columnStripPages * pageBytes;
    MemZero(columnStrips, (columnStripPages + rowStripPages) * pageBytes);

    // Column strip j of a shared page starts at element j, so it occupies column j; row strip i
    // starts at element 32 i and occupies row i.
    uint8_t** slot = grid->pages;
    for (uint32_t y = 0; y < py; ++y) {
        for (uint32_t x = 0; x < px; ++x)
            *slot++ = grid->storage + (size_t(y) * px + x) * pageBytes;
        *slot++ = columnStrips + (y / MAP_GRID_PAGE) * pageBytes + (y & PAGE_MASK) * elementSize;
    }
    for (uint32_t x = 0; x <= px; ++x)
        *slot++ = rowStrips + (x / MAP_GRID_PAGE) * pageBytes + (x & PAGE_MASK) * MAP_GRID_PAGE * elementSize;
}

void MapGridFree(MapGrid* grid) {
    MemFree(grid->pages);
    MemFree(grid->storage);
    grid->pages = nullptr;
    grid->storage = nullptr;
}

uint8_t* MapGridElement(const MapGrid* grid, uint32_t x, uint32_t y) {
    ASSERT(x <= grid->dims[0] && y <= grid->dims[1]);
    uint8_t* page = grid->pages[(x / MAP_GRID_PAGE) + (y / MAP_GRID_PAGE) * grid->pagesX];
    return page + size_t((y & PAGE_MASK) * MAP_GRID_PAGE + (x & PAGE_MASK)) * grid->elementSize;
}

void MapIterInit(MapGridIter* iter, const MapGrid* grid, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    iter->grid = grid;
    iter->x0 = x0;
    iter->y0 = y0;
    iter->x1 = x1;
    iter->y1 = y1;
    Seek(iter, x0, y0);
}

void MapIterNext(MapGridIter* iter) {
    const uint32_t size = iter->grid->elementSize;
    iter->cur += size;
    if (iter->cur <= iter->last)
        return;
    // x is the first column of the run, so adding run gives a page-aligned column while the
    // rectangle goes on; that is why cur restarts at column 0 of the next page.
    iter->x += iter->run;
    if (iter->x < iter->x1) {
        ++iter->pageSlot;
        iter->run = std::min(iter->x1 - iter->x, MAP_GRID_PAGE);
        iter->cur = *iter->pageSlot + size_t((iter->y & PAGE_MASK) * MAP_GRID_PAGE) * size;
        iter->last = iter->cur + (size_t(iter->run) - 1) * size;
        return;
    }
    Seek(iter, iter->x0, iter->y + 1);
}

// Steps through MapIterNext, so a skip that passes x1 continues at x0 of the next row.
void MapIterSkip(MapGridIter* iter, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i)
        MapIterNext(iter);
}

// Counts back from the end of the run: with x 32, run 32 and cur 28 elements before last, the
// column is 32 + 32 - 28 - 1 = 35.
uint32_t MapIterCurrentX(const MapGridIter* iter) {
    const uint32_t size = iter->grid->elementSize;
    return iter->x + iter->run - uint32_t((iter->last - iter->cur) / size) - 1;
}

// Inside a page the element above is one page width back. In a page's first row it lies in another
// page, so the table is used; the far row, whose neighbours in memory are other strips, takes this
// way too.
uint8_t* MapIterAbove(const MapGridIter* iter) {
    const uint32_t size = iter->grid->elementSize;
    if (iter->y & PAGE_MASK)
        return iter->cur - size_t(MAP_GRID_PAGE) * size;
    ASSERT(iter->y);
    return MapGridElement(iter->grid, MapIterCurrentX(iter), iter->y - 1);
}

uint8_t* MapIterLeft(const MapGridIter* iter) {
    const uint32_t size = iter->grid->elementSize;
    const uint32_t x = MapIterCurrentX(iter);
    if (x & PAGE_MASK)
        return iter->cur - size;
    ASSERT(x);
    return MapGridElement(iter->grid, x - 1, iter->y);
}

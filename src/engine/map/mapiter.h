// Paged grids of the map and its terrain, and the cursor that walks them.
//
// A grid keeps its elements in pages of 32 x 32 so that one terrain chunk is one page; every
// reader walks a rectangle of it row by row with a MapGridIter. The terrain's tile map builds the
// grids and steps the iterator; the map and its zones seek it.
#pragma once

#include <cstdint>

const uint32_t MAP_GRID_PAGE_LOG2 = 5;
const uint32_t MAP_GRID_PAGE = 1 << MAP_GRID_PAGE_LOG2;

// (dims.x + 1) x (dims.y + 1) elements of elementSize bytes (1, or 4 for floats).
struct MapGrid {
    uint32_t dims[2];
    uint32_t pagesX;
    uint32_t pagesY;
    uint8_t** pages;       // pagesX x pagesY entries, row-major
    uint32_t elementSize;
    uint8_t* storage;      // the one block that holds every page
};

// A cursor over the rectangle (x0, y0) .. (x1, y1) of a grid, ends exclusive. A run is the part
// of the current row inside one page.
struct MapGridIter {
    const MapGrid* grid;
    uint32_t x0, y0, x1, y1;
    uint32_t x, y;            // start of the current run, current row
    uint8_t* const* pageSlot;
    uint32_t run;
    uint8_t* cur;
    uint8_t* last;
};

// Positions `iter` over a byte grid at (x, y), or at (0, 0) when the page of (x, y) lies beyond
// the page table; sets the run to the end of the page or of the rectangle.
void MapIterSeek(MapGridIter* iter, uint32_t x, uint32_t y);

// MapIterSeek for grids of 32-bit elements (the terrain's heights).
void MapIterSeek32(MapGridIter* iter, uint32_t x, uint32_t y);

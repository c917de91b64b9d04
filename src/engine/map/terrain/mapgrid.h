// Building and stepping the terrain's paged vertex grids (heights, tile ids, intensities).
//
// A grid for a terrain of dims tiles holds the (dims + 1)-th column and row in strips that share
// pages, so that the element formula of the iterator holds for the far edge unchanged.
#pragma once

#include "engine/map/mapiter.h"

// Builds `grid` for dims (multiples of 32) with elements of `elementSize` bytes (1 or 4). The
// strip pages are zeroed; the interior pages are left for the owner to fill.
void MapGridInit(MapGrid* grid, const uint32_t dims[2], uint32_t elementSize);

// Releases the pages of `grid`.
void MapGridFree(MapGrid* grid);

// Address of element (x, y) of `grid`; x <= dims.x and y <= dims.y.
uint8_t* MapGridElement(const MapGrid* grid, uint32_t x, uint32_t y);

// Sets `iter` to walk `grid` over (x0, y0) .. (x1, y1), ends exclusive, seeked to (x0, y0).
void MapIterInit(MapGridIter* iter, const MapGrid* grid, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);

// Moves to the next element of the rectangle, row by row.
void MapIterNext(MapGridIter* iter);

// Advances by n elements along the current row, crossing page boundaries.
void MapIterSkip(MapGridIter* iter, uint32_t n);

// The column of the current element.
uint32_t MapIterCurrentX(const MapGridIter* iter);

// The element at (current x, y - 1) and at (current x - 1, y); the current element must not lie
// in row 0 (column 0).
uint8_t* MapIterAbove(const MapGridIter* iter);
uint8_t* MapIterLeft(const MapGridIter* iter);

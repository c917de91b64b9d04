// The view's footprint on the ground grid: which cells of each grid row (world x and y, z up) the
// current view volume, projected straight down, can touch. The map's visibility pass asks once a
// frame. Graphics thread only.
#pragma once

#include <cstdint>

#include "engine/gr/grtransform.h"

// A half-open range of rows or columns.
struct GrIntRange {
    int32_t min;
    int32_t max;
};

// A cell rectangle: first column, first row, end column, end row.
struct GrIntRect {
    int32_t x0;
    int32_t y0;
    int32_t x1;
    int32_t y1;
};

// For each row of `horzLineRange` (cells `gridStep` apart), the first and end column the footprint
// can touch into `horzLineData` (one GrIntRange per row, {0, 0} outside the footprint), and the
// cell rectangle around the whole footprint into `overallBounds`. Either output may be null, but
// not both, and without rows the range must be empty. A grid step must be positive.
void GrCullGridRows(const GrVec2& gridStep, const GrIntRange& horzLineRange, GrIntRange* horzLineData,
                    GrIntRect* overallBounds);

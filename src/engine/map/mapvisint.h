// The visibility's internal layer: the height grid the rays walk and the ray cast itself.
#pragma once

#include <cstdint>

#include "engine/map/mapvis.h"

// Cells per height-grid row: rows are padded like the bit rows, columns 400 to 415 unused.
const uint32_t MAP_VIS_GRID_STRIDE = 416;
// The side of a block of the height grid, in world units.
const float MAP_VIS_BLOCK_SIZE = 192.0f;

// A block of the height grid: its highest terrain raised by the eye offset, and its lowest.
struct MapVisCell {
    float top;
    float bottom;
};

// What one cast needs: the grid (400 rows of MAP_VIS_GRID_STRIDE cells, the outer ring at
// -infinity), the camera block, the eye height, the limit above which no block of the window
// reaches, and the reflection height.
struct MapVisCast {
    const MapVisCell* grid;
    int32_t cameraX;
    int32_t cameraY;
    float eye;
    float limit;
    float reflectZ;
};

// Casts a ray from the camera block to every border block of the window and sets the bits of the
// blocks seen in `normal` and of those seen on a line that came down to the reflection height in
// `reflect` (each 400 rows of 13 words, cleared first).
void IMapVisCastRays(const MapVisCast& cast, uint32_t* normal, uint32_t* reflect);

// What the debug view shows of the last update: the height grid, the raw grid of blocks seen, the
// window (its tile origin and its world corner), its part inside the map in tiles, the camera
// block and the reflection height.
struct MapVisDebugSource {
    const MapVisCell* grid;
    const uint32_t* rawNormal;
    int32_t windowX0;
    int32_t windowY0;
    float originX;
    float originY;
    int32_t intersection[4];  // x0, y0, x1, y1
    int32_t cameraBlock[2];
    float reflectZ;
};
MapVisDebugSource IMapVisGetDebugSource();

// The debug view's picture side in pixels, one pixel a block.
const uint32_t MAP_VIS_DEBUG_SIDE = 256;

// A vertex of the debug view's box lines; an edge is three of them (p, q, q).
struct MapVisDebugVertex {
    float position[3];
    uint32_t color;
};

// The 5:6:5 colour of `color` dimmed as the debug picture shows hidden blocks.
uint16_t IMapVisDebugDim(uint16_t color);
// Test hooks: the debug picture (256 rows of 256 pixels) and the box-line vertices of the last
// debug update; null before the first.
const uint16_t* MapVisDebugTestImage();
const MapVisDebugVertex* MapVisDebugTestLines(uint32_t* count);

// The visibility's internal layer: the height grid the rays walk and the ray cast itself.
#pragma once

#include <cstdint>

#include "engine/map/mapvis.h"

// Cells per height-grid row: rows are padded like the bit rows, columns 400 to 415 unused.
const uint32_t MAP_VIS_GRID_STRIDE = 416;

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

// The map's debug displays of its path data: the overlay of the path data's tile map drawn over
// the terrain in red where no path covers a tile, and the path maps' outline standing on the
// ground. Debug keys switch them; main thread only.
#pragma once

#include <cstdint>

// Shows the overlay on the current map, or hides it when it is shown.
void MapTogglePathOverlay();

// Shows the outline of the current map's ground path map and its obstacles in `color` (ARGB), or
// hides it when it is shown.
void MapTogglePathDebug(uint32_t color);

// Resamples the `srcDims` byte grid `src` (row by row) into the RGB 565 pixels `dst` of
// `dstDims`, each side a power of two no smaller than the grid's: each pixel's red is 15 times the
// share of its area that non-zero bytes cover, rounded (with equal sizes: 15 for any non-zero
// byte); green and blue are 0.
void MapResampleTileMap(const uint32_t srcDims[2], const uint8_t* src, const uint32_t dstDims[2], uint16_t* dst);

// How explored each world-map cell looks: the 3 x 3 explored neighbourhood of a cell, the share of
// explored cells at its corners, and the 4-bit alphas of its 4 x 4 texel block blended between
// them. The world map view writes these into its satellite tiles and chunk meshes.
#pragma once

#include <cstdint>

// Bit b (0..8) of a cell's mask: cell (cx - 1 + b % 3, cy - 1 + b / 3) is explored.
const uint32_t GM_MAP_EXPLORED_NEIGHBOURS = 9;
// Bytes of a DXT3 block and of its alpha half.
const uint32_t GM_MAP_DXT3_BLOCK_BYTES = 16;
const uint32_t GM_MAP_ALPHA_BLOCK_BYTES = 8;

// The explored cells around cell (`cx`, `cy`) as a mask; cells off the explored grid are not.
uint32_t GmMapExploredMask(int64_t cx, int64_t cy);

// The share (0..1) of explored cells among the four that meet at each corner of a cell with
// neighbourhood `mask`.
struct GmMapExploredCorners {
    float topLeft, topRight, bottomLeft, bottomRight;
};
GmMapExploredCorners GmMapExploredCornersOf(uint32_t mask);

// The DXT3 alpha half of the 4 x 4 texel block of a cell with neighbourhood `mask`: its corner
// shares blended across the block, 15 for fully explored, row by row, texel 0 in the low nibble.
void GmMapExploredAlphaBlock(uint32_t mask, uint8_t block[GM_MAP_ALPHA_BLOCK_BYTES]);

// Fills the `blocksX` x `blocksY` DXT3 blocks of `image` with the alpha halves of the cells from
// (`cellX`, `cellY`) on, and black colour halves; all transparent unless `gridFits` (the explored
// grid is as wide as the picture in blocks).
void GmMapExploredFillDxt3(uint8_t* image, uint32_t cellX, uint32_t cellY, uint32_t blocksX, uint32_t blocksY,
                           bool gridFits);

// The explored look of cells, of gmmapexplored.h.
#include "ui/game/map/gmmapexplored.h"

#include <cmath>
#include <cstring>

#include "ui/game/map/gmmaphelpers.h"

// Asks for nine cells in rows of three, with bit 4 the cell itself. The signed 64-bit sums let
// cell 0 look at -1 without wrapping round. If everything on the grid is explored, cell (0, 0)
// gets bits 4, 5, 7 and 8, which is 0x1B0.
uint32_t GmMapExploredMask(int64_t cx, int64_t cy) {
    uint32_t mask = 0;
    for (uint32_t b = 0; b < GM_MAP_EXPLORED_NEIGHBOURS; ++b) {
        const int64_t x = cx - 1 + b % 3, y = cy - 1 + b / 3;
        if (x >= 0 && y >= 0 && x <= UINT32_MAX && y <= UINT32_MAX &&
            GmMapIsCellExplored(uint32_t(x), uint32_t(y)))
            mask |= 1u << b;
    }
    return mask;
}

// Each corner averages the cell and the three others that touch it there. Adjacent cells average
// the same four cells at a shared corner, so the blend has no seam. Mask 0x1B0 gives 0.25 top
// left, 0.5 top right and bottom left, and 1 bottom right.
GmMapExploredCorners GmMapExploredCornersOf(uint32_t mask) {
    auto bit = [mask](uint32_t b) { return float(mask >> b & 1); };
    return {(bit(0) + bit(1) + bit(3) + bit(4)) / 4, (bit(1) + bit(2) + bit(4) + bit(5)) / 4,
            (bit(3) + bit(4) + bit(6) + bit(7)) / 4, (bit(4) + bit(5) + bit(7) + bit(8)) / 4};
}

void GmMapExploredAlphaBlock(uint32_t mask, uint8_t block[GM_MAP_ALPHA_BLOCK_BYTES]) {
    uint32_t words[2] = {0, 0};
    if (mask) {
        static const float WEIGHTS[4] = {0, 0.25f, 0.5f, 0.75f};
        const GmMapExploredCorners c = GmMapExploredCornersOf(mask);
        // The weights stop at 0.75 because the far edge is the first texel of the next block. For
        // mask 0x1B0, texel (2, 2) blends left 0.375 and right 0.75 to 0.5625, and floor(8.4375)
        // stores 8 as texel 10, in bits 8 to 11 of word 1.
        for (uint32_t i = 0; i < 4; ++i) {
            const float left = c.topLeft * (1 - WEIGHTS[i]) + c.bottomLeft * WEIGHTS[i];
            const float right = c.topRight * (1 - WEIGHTS[i]) + c.bottomRight * WEIGHTS[i];
            for (uint32_t j = 0; j < 4; ++j) {
                const uint32_t alpha = uint32_t(std::floor(15 * (left + (right - left) * WEIGHTS[j])));
                const uint32_t texel = i * 4 + j;
                words[texel / 8] |= alpha << (texel % 8 * 4);
            }
        }
    }
    // Little-endian words, as the block format stores them.
    for (uint32_t w = 0; w < 2; ++w) {
        for (uint32_t b = 0; b < 4; ++b)
            block[w * 4 + b] = uint8_t(words[w] >> (b * 8));
    }
}

void GmMapExploredFillDxt3(uint8_t* image, uint32_t cellX, uint32_t cellY, uint32_t blocksX, uint32_t blocksY,
                           bool gridFits) {
    for (uint32_t by = 0; by < blocksY; ++by) {
        for (uint32_t bx = 0; bx < blocksX; ++bx) {
            // Blocks lie row by row without padding, so `image` must hold blocksX * blocksY * 16
            // bytes.
            uint8_t* block = image + (size_t(by) * blocksX + bx) * GM_MAP_DXT3_BLOCK_BYTES;
            const uint32_t mask = gridFits ? GmMapExploredMask(int64_t(cellX) + bx, int64_t(cellY) + by) : 0;
            GmMapExploredAlphaBlock(mask, block);
            std::memset(block + GM_MAP_ALPHA_BLOCK_BYTES, 0, GM_MAP_DXT3_BLOCK_BYTES - GM_MAP_ALPHA_BLOCK_BYTES);
        }
    }
}

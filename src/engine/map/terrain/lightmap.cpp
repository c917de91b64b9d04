// Light maps of lightmap.h.
#include "engine/map/terrain/lightmap.h"

#include "base/rtl/assertion.h"
#include "engine/map/terrain/blockkernel.h"
#include "engine/map/terrain/mapgrid.h"

#include <algorithm>

namespace {

// Shades the light texels of a chunk and packs them into compressed blocks with all their smaller
// levels. Each tile blends the baked intensities of its four corners and dims the result by the
// shadow bits around each texel. LightMapFilterRows does this for a range of tile rows into the
// light buffer; LightMapCompress then encodes that buffer, overwriting it with the smaller levels
// as it goes. All rows must therefore be filtered before compression starts, and `out` needs the
// room LightMapBytes gives for the same level.
const uint32_t SHADOW_ROW_BYTES = 34;
const int32_t SHADOWED = 0;   // the light of a shadowed texel

// Shadow bit (gx, gy) of the 272 x 272 mask; the chunk's tile (c, r) starts at (8c + 8, 8r + 8).
uint32_t Bit(const uint8_t* shadowBits, uint32_t gx, uint32_t gy) {
    // The leftmost texel is the top bit of its byte: gx = 8 is bit 7 of byte 1. A row's 34 bytes
    // are 256 bits for the chunk and a margin of 8 on either side.
    return (shadowBits[SHADOW_ROW_BYTES * gy + gx / 8] >> (7 - gx % 8)) & 1;
}

uint32_t CellBits(const uint8_t* shadowBits, uint32_t gx, uint32_t gy, uint32_t size) {
    uint32_t n = 0;
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
            n += Bit(shadowBits, gx + x, gy + y);
    return n;
}

// Levels 0 and 1 treat the tile as two flat triangles split from top right to bottom left. Half of
// n is added before the shift to round to nearest: at level 0 with tl = 0, tr = 80, bl = 160,
// texel (2, 1) gives (4 + 160 + 160) >> 3 = 40.
int32_t Interpolate(uint32_t level, const uint8_t k[4], int32_t x, int32_t y) {
    const int32_t tl = k[0], tr = k[1], bl = k[2], br = k[3];
    switch (level) {
        case 0:
        case 1: {
            const int32_t n = 8 >> level, shift = 3 - int32_t(level);
            // On the diagonal x + y = n both formulas give the same blend of tr and bl, so no seam
            // shows between the triangles.
            if (x + y <= n)
                return (n * tl + n / 2 + x * (tr - tl) + y * (bl - tl)) >> shift;
            return (n * br + n / 2 - (n - x) * (br - bl) - (n - y) * (br - tr)) >> shift;
        }
        case 2:
            if (x == 0)
                return y == 0 ? tl : (tl + bl + 1) >> 1;
            // The texel (1, 1) lies on the diagonal, hence the mean of bl and tr without br.
            return y == 0 ? (tl + tr + 1) >> 1 : (bl + tr + 1) >> 1;
        default:
            return tl;
    }
}

// The weighted count of shadow bits around texel (x, y) and the weight of a wholly shadowed one.
uint32_t ShadowWeight(uint32_t level, const uint8_t* shadowBits, uint32_t c, uint32_t r, uint32_t x, uint32_t y,
                      uint32_t* whole) {
    const uint32_t ox = 8 * (c + 1), oy = 8 * (r + 1);
    static const uint32_t W[3] = {1, 2, 1};
    uint32_t f = 0;
    switch (level) {
        case 0:
        case 1: {
            const uint32_t cell = 1u << level;
            // The 1-2-1 weights sum to 16 over the nine cells. The outer cells reach past the
            // tile, by up to 2 bits at level 1, which the mask's margin allows for at the chunk's
            // edges.
            for (uint32_t dy = 0; dy < 3; ++dy)
                for (uint32_t dx = 0; dx < 3; ++dx)
                    f += W[dx] * W[dy] *
                         CellBits(shadowBits, ox + cell * (x + dx) - cell, oy + cell * (y + dy) - cell, cell);
            *whole = 16u * cell * cell;
            return f;
        }
        case 2:
            *whole = 16;
            // The coarser levels count only the bits under the texel itself, each with weight 1.
            return CellBits(shadowBits, ox + 4 * x, oy + 4 * y, 4);
        default:
            *whole = 64;
            return CellBits(shadowBits, ox, oy, 8);
    }
}

uint32_t Log2(uint32_t v) {
    uint32_t n = 0;
    while (v > 1) {
        v >>= 1;
        ++n;
    }
    return n;
}

}  // namespace

void LightTileShade(uint32_t level, const uint8_t corners[4], const uint8_t* shadowBits, uint32_t c, uint32_t r,
                    uint8_t* out, size_t stride) {
    ASSERT_MSG(level < LIGHT_LEVELS, "context.level < arrsize(s_tileShader)");
    const uint32_t n = 8 >> level;
    for (uint32_t y = 0; y < n; ++y) {
        for (uint32_t x = 0; x < n; ++x) {
            const int32_t light = Interpolate(level, corners, int32_t(x), int32_t(y));
            uint32_t whole;
            const uint32_t f = ShadowWeight(level, shadowBits, c, r, x, y, &whole);
            // `whole` is 16 or 64, so the shift is an exact division by it. With whole = 16, f = 4
            // and light 200 the texel is 12 * 200 >> 4 = 150.
            out[y * stride + x] = uint8_t((SHADOWED * int32_t(f) + int32_t(whole - f) * light) >> Log2(whole));
        }
    }
}

// Rows are counted in tiles, and a call writes only the texels of its own rows, so a chunk can be
// filtered in several parts.
void LightMapFilterRows(const Terrain* terrain, uint32_t cx, uint32_t cy, uint32_t level, uint32_t firstRow,
                        uint32_t rows, const uint8_t mask[128], const uint8_t* shadowBits, uint8_t* lightBuffer) {
    const uint32_t n = 8 >> level;
    const MapGrid* intensities = &terrain->mapMgr.intensities;
    for (uint32_t r = firstRow; r < firstRow + rows; ++r) {
        for (uint32_t c = 0; c < CHUNK_SIZE; ++c) {
            uint8_t* out = lightBuffer + size_t(r) * n * LIGHT_BUFFER_STRIDE + c * n;
            // One bit per tile, four bytes per row, leftmost tile in the top bit: tile (9, 2) is
            // 0x40 of byte 9. A set bit blackens the tile without any shading.
            if (mask[4 * r + c / 8] & (0x80 >> (c % 8))) {
                for (uint32_t y = 0; y < n; ++y)
                    std::fill(out + y * LIGHT_BUFFER_STRIDE, out + y * LIGHT_BUFFER_STRIDE + n, uint8_t(SHADOWED));
                continue;
            }
            const uint32_t x = CHUNK_SIZE * cx + c, y = CHUNK_SIZE * cy + r;
            // For the last column or row the + 1 reaches the next chunk's first vertices, so tiles
            // on both sides of a chunk border share corner values.
            const uint8_t corners[4] = {*MapGridElement(intensities, x, y), *MapGridElement(intensities, x + 1, y),
                                        *MapGridElement(intensities, x, y + 1), *MapGridElement(intensities, x + 1, y + 1)};
            LightTileShade(level, corners, shadowBits, c, r, out, LIGHT_BUFFER_STRIDE);
        }
    }
}

size_t LightMapBytes(uint32_t level) {
    size_t bytes = 0;
    // Must step as LightMapCompress does. Level 0 gives 4096 + 1024 + 256 + 64 + 16 + 4 + 1
    // blocks, then one each for sides 2 and 1: 5463 in all.
    for (uint32_t side = 256 >> level; side; side >>= 1) {
        const size_t blocks = std::max<size_t>(1, side / 4);
        bytes += blocks * blocks * DXT35_BLOCK_BYTES;
    }
    return bytes;
}

void LightMapCompress(uint8_t* lightBuffer, uint32_t level, uint32_t colorPair, uint8_t* out) {
    // The filter wrote the texels 256 apart; every level is read and built at that stride.
    const size_t m = LIGHT_BUFFER_STRIDE;
    for (uint32_t side = 256 >> level; side; side >>= 1) {
        const uint32_t blocks = std::max(1u, side / 4);
        for (uint32_t by = 0; by < blocks; ++by) {
            for (uint32_t bx = 0; bx < blocks; ++bx) {
                // The 2 x 2 averages build the next level in place, behind the blocks already read.
                LightBlockEncode(lightBuffer + size_t(4 * by) * m + 4 * bx, m, colorPair, out,
                                 lightBuffer + size_t(2 * by) * m + 2 * bx);
                // Blocks follow one another row by row, and the levels from largest to smallest,
                // without gaps.
                out += DXT35_BLOCK_BYTES;
            }
        }
    }
}

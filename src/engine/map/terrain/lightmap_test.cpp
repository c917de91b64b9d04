// Light maps: shading of tiles at every level, their shadow filters, and the mip chain.
#include "engine/map/terrain/lightmap.h"

#include "engine/map/terrain/mapgrid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

void SetShadow(std::vector<uint8_t>* bits, uint32_t gx, uint32_t gy) {
    (*bits)[34 * gy + gx / 8] |= uint8_t(0x80 >> (gx % 8));
}

}  // namespace

TEST(LightMap, EvenTilesStayEvenAtEveryLevel) {
    const std::vector<uint8_t> bits(9248, 0);
    const uint8_t corners[4] = {200, 200, 200, 200};
    for (uint32_t level = 0; level < LIGHT_LEVELS; ++level) {
        uint8_t out[8 * 8] = {};
        LightTileShade(level, corners, bits.data(), 3, 4, out, 8);
        const uint32_t n = 8 >> level;
        for (uint32_t y = 0; y < n; ++y)
            for (uint32_t x = 0; x < n; ++x)
                EXPECT_EQ(200, out[y * 8 + x]) << level << " " << x << " " << y;
    }
}

TEST(LightMap, ShadowFiltersByLevel) {
    std::vector<uint8_t> bits(9248, 0);
    // One bit at texel (3, 3) of the chunk's tile (0, 0), which starts at bit (8, 8).
    SetShadow(&bits, 11, 11);
    const uint8_t corners[4] = {200, 200, 200, 200};
    uint8_t out[64];
    LightTileShade(0, corners, bits.data(), 0, 0, out, 8);
    EXPECT_EQ(150, out[3 * 8 + 3]);
    EXPECT_EQ(175, out[3 * 8 + 4]);
    EXPECT_EQ(175, out[2 * 8 + 3]);
    EXPECT_EQ(187, out[2 * 8 + 2]);
    EXPECT_EQ(200, out[0]);
    // Sixteen of the tile's 64 bits at level 3.
    std::vector<uint8_t> quarter(9248, 0);
    for (uint32_t y = 8; y < 12; ++y)
        for (uint32_t x = 8; x < 12; ++x)
            SetShadow(&quarter, x, y);
    LightTileShade(3, corners, quarter.data(), 0, 0, out, 8);
    EXPECT_EQ(150, out[0]);
    // At level 2 the same bits fill the top-left texel's quadrant.
    LightTileShade(2, corners, quarter.data(), 0, 0, out, 8);
    EXPECT_EQ(0, out[0]);
    EXPECT_EQ(200, out[1]);
}

TEST(LightMap, InterpolatesAcrossTheDiagonal) {
    const std::vector<uint8_t> bits(9248, 0);
    const uint8_t corners[4] = {0, 80, 160, 240};
    uint8_t out[64];
    LightTileShade(0, corners, bits.data(), 5, 5, out, 8);
    EXPECT_EQ(0, out[0]);
    EXPECT_EQ((8 * 0 + 4 + 7 * 80) >> 3, out[7]);
    EXPECT_EQ((8 * 240 + 4 - 1 * (240 - 160) - 1 * (240 - 80)) >> 3, out[7 * 8 + 7]);
}

TEST(LightMap, MaskedTilesAreDarkAndLevelsCompressInPlace) {
    Terrain* terrain = TerrainNew({0, 0, 3072, 3072}, 0);
    const std::vector<uint8_t> bits(9248, 0);
    uint8_t mask[128] = {};
    mask[4 * 2] = 0x80;   // tile (0, 2)
    std::vector<uint8_t> buffer(LIGHT_BUFFER_BYTES, 0x5A);
    for (uint32_t level = 0; level < LIGHT_LEVELS; ++level) {
        LightMapFilterRows(terrain, 0, 0, level, 0, 32, mask, bits.data(), buffer.data());
        const uint32_t n = 8 >> level;
        EXPECT_EQ(0, buffer[(2 * n) * LIGHT_BUFFER_STRIDE]) << level;
        EXPECT_EQ(255, buffer[(2 * n) * LIGHT_BUFFER_STRIDE + n]) << level;
        std::vector<uint8_t> dxt(LightMapBytes(level));
        LightMapCompress(buffer.data(), level, 0x11112222, dxt.data());
        // The first block is in full light but at level 3, where it holds the dark tile too.
        EXPECT_EQ(level == 3 ? 255 : 0, dxt[0]) << level;
        EXPECT_EQ(0, dxt[1]) << level;
        EXPECT_EQ(0x22, dxt[8]);
        EXPECT_EQ(0x11, dxt[11]);
    }
    // Level 3 of a dark tile (0, 0) in full light: the next level's first texel averages 0 and
    // three 255s to 191, so its first block's alpha runs from 64 to 0.
    uint8_t cornerMask[128] = {};
    cornerMask[0] = 0x80;
    for (uint32_t y = 0; y <= 32; ++y)
        for (uint32_t x = 0; x <= 32; ++x)
            *MapGridElement(&terrain->mapMgr.intensities, x, y) = 255;
    LightMapFilterRows(terrain, 0, 0, 3, 0, 32, cornerMask, bits.data(), buffer.data());
    std::vector<uint8_t> dxt(LightMapBytes(3));
    LightMapCompress(buffer.data(), 3, 0, dxt.data());
    EXPECT_EQ(255, dxt[0]);
    EXPECT_EQ(64, dxt[64 * 16]);
    EXPECT_EQ(0, dxt[64 * 16 + 1]);
    EXPECT_EQ(255 - 239, dxt[80 * 16]);
    EXPECT_EQ(size_t(16 * (64 * 64 + 32 * 32 + 16 * 16 + 8 * 8 + 4 * 4 + 2 * 2 + 1 + 1 + 1)), LightMapBytes(0));
    EXPECT_EQ(size_t(16 * (8 * 8 + 4 * 4 + 2 * 2 + 1 + 1 + 1)), LightMapBytes(3));
    TerrainDestroy(terrain);
}

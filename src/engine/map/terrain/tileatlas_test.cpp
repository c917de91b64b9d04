// The tile atlas: its layout by tile count and the layer coordinates of tiles by corner types.
#include "engine/map/terrain/tileatlas.h"

#include "engine/map/terrain/terrainblend.h"

#include <gtest/gtest.h>

#include <array>

// Checks the tile atlas from three sides: its dimensions for a tile count, the layer coordinates a
// tile gets from its four corner types, and the choice of a tile's variation. The first test
// drives the atlas alone; the other two build a terrain and go through its texture context, which
// holds the atlas. One slot is kept for the blank, so 3 tiles need 4 slots (2 by 2) and 4 tiles
// need 5, rounded up to 8 (4 by 2).
TEST(TileAtlas, SlotsAreTheTilesAndTheBlankRoundedToAPowerOfTwo) {
    const struct {
        uint32_t count, cols, rows;
    } cases[] = {{0, 1, 1}, {1, 2, 1}, {3, 2, 2}, {4, 4, 2}, {63, 8, 8}};
    for (const auto& c : cases) {
        TileAtlas atlas = {};
        TileAtlasInit(&atlas, c.count);
        EXPECT_EQ(c.cols, atlas.m_tileDims[0]) << c.count;
        EXPECT_EQ(c.rows, atlas.m_tileDims[1]) << c.count;
        EXPECT_FLOAT_EQ(0.5f / float(c.cols), atlas.blankU);
        EXPECT_EQ(c.cols > 1 ? 1u : 0u, atlas.m_advTilePos[0]);
        TileAtlasFree(&atlas);
    }
}

TEST(TileAtlas, LayersOfATileByItsCornerTypes) {
    Terrain* terrain = TerrainNew({0, -3072.0f, 3072.0f, 0}, 0);
    const uint8_t types[3] = {0, 1, 2};
    TerrainMapMgrSetTileTypes(&terrain->mapMgr, 3, types);
    TerrainTexContext* textures = &terrain->textures;
    const wchar_t* names[3] = {L"a.attx", L"b.attx", L"c.attx"};
    TerrainTexSetTiles(textures, 3, names);
    const TileAtlas& atlas = textures->atlas;
    ASSERT_EQ(2u, atlas.m_tileDims[0]);
    const float blank[2] = {atlas.blankU, atlas.blankV};
    // Corner A (top left) of each layer: the quadrant's start, or its far corner when turned.
    auto cornerA = [&](uint32_t id, uint32_t quadrant, bool turned) {
        const TerrainTexTile* tile = textures->tiles.entries[id];
        const float u = tile->slotU + atlas.quadOffset[quadrant][0] + (turned ? atlas.pieceU : 0);
        const float v = tile->slotV + atlas.quadOffset[quadrant][1] + (turned ? atlas.pieceV : 0);
        return std::array<float, 2>{u, v};
    };
    // Read two bits at a time from the low end, each code lists the corners by ascending type:
    // 0x4E gives 2, 3, 0, 1, which turns ids 1, 1, 0, 0 into 0, 0, 1, 1. In these cases the
    // variation picks the quadrant of layer 0, and layers left over point at the blank.
    const struct {
        uint8_t ids[4];
        uint8_t code;
        uint32_t variation;
        std::array<float, 2> layer[3];
    } cases[] = {
        {{1, 1, 1, 1}, 0xE4, 2, {cornerA(1, 2, false), {blank[0], blank[1]}, {blank[0], blank[1]}}},
        {{0, 0, 1, 1}, 0xE4, 0, {cornerA(0, 0, false), cornerA(1, 0, false), {blank[0], blank[1]}}},
        {{1, 1, 0, 0}, 0x4E, 3, {cornerA(0, 3, false), cornerA(1, 0, true), {blank[0], blank[1]}}},
        {{0, 1, 1, 0}, 0x6C, 1, {cornerA(0, 1, false), cornerA(1, 1, true), cornerA(1, 1, false)}},
    };
    for (const auto& c : cases) {
        float uv[4][TILE_LAYERS][2];
        TerrainTexTileLayers(textures, terrain, c.ids, c.code, c.variation, uv);
        for (uint32_t l = 0; l < TILE_LAYERS; ++l) {
            EXPECT_FLOAT_EQ(c.layer[l][0], uv[0][l][0]) << int(c.code) << " layer " << l;
            EXPECT_FLOAT_EQ(c.layer[l][1], uv[0][l][1]) << int(c.code) << " layer " << l;
        }
    }
    TerrainDestroy(terrain);
}

TEST(TileAtlas, AVariationCodeWinsButANumberIsDrawnAnyway) {
    Terrain* terrain = TerrainNew({0, -3072.0f, 3072.0f, 0}, 0);
    TerrainTexContext* textures = &terrain->textures;
    TerrainTexSeedChunk(textures, 0, 0);
    const uint32_t first = TerrainTexTileVariation(textures, terrain, 0, 0);
    const uint32_t second = TerrainTexTileVariation(textures, terrain, 1, 0);
    // Reseeding restarts the sequence. Tile (0, 0) now gets a stored code, yet its number must
    // still be used up, or tile (1, 0) would get the one drawn for tile (0, 0) before.
    TerrainTexSeedChunk(textures, 0, 0);
    terrain->mapMgr.variations.bytes[0] = 2;   // tile (0, 0)
    EXPECT_EQ(2u, TerrainTexTileVariation(textures, terrain, 0, 0));
    EXPECT_EQ(second, TerrainTexTileVariation(textures, terrain, 1, 0));
    (void)first;
    TerrainDestroy(terrain);
}

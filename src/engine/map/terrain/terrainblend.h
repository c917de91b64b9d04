// Blending of a chunk's colour image on the processor: every tile laid from the low tiles'
// pieces of its corners' tile textures, lowest tile type first, at each texture level from the
// chunk's down to level 3 (phase 3 of its texture task); the smaller levels reduced (phase 4).
#pragma once

#include "engine/map/terrain/terrain.h"

#include <cstdint>

const uint32_t TILE_LEVELS = 4;
const uint32_t TILE_LAYERS = 3;

// The tile texture laid first and the groups laid over it, from a tile's corner ids and blend
// code; groups past the second are dropped.
struct TerrainTileLayers {
    uint32_t baseId;
    uint32_t groups;
    uint32_t groupId[TILE_LAYERS - 1];
    uint32_t mask[TILE_LAYERS - 1];   // the group's corners: 1 top left, 2 top right, 4 bottom left, 8 bottom right
};

TerrainTileLayers TerrainTexLayersOf(const Terrain* terrain, const uint8_t cornerIds[4], uint8_t code);

// The atlas layers of a tile's four vertices (top left, top right, bottom left, bottom right):
// texture sets 0 to 2. Layers past three are dropped; ids past the named textures show the
// blank slot.
void TerrainTexTileLayers(TerrainTexContext* textures, const Terrain* terrain, const uint8_t cornerIds[4],
                          uint8_t code, uint32_t variation, float uv[4][TILE_LAYERS][2]);

// The variation of the tile at (x, y): its code in the variation grid, else drawn; one number
// is drawn either way.
uint32_t TerrainTexTileVariation(TerrainTexContext* textures, const Terrain* terrain, uint32_t x, uint32_t y);

// Seeds the variation generator for chunk (cx, cy).
void TerrainTexSeedChunk(TerrainTexContext* textures, uint32_t cx, uint32_t cy);

// Phase 3, one step of tile rows; false when the budget is short.
bool TerrainTexBlendStep(TerrainTexContext* textures, Terrain* terrain, TerrainTask* task, int32_t* budget);
// Phase 4: the levels below the blended ones; false when the budget is short.
bool TerrainTexMipStep(TerrainTexContext* textures, Terrain* terrain, TerrainTask* task, int32_t* budget);

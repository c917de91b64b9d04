// The last phase of a chunk's texture task: its light map and colour image become textures, and
// the chunk gets its material for the display mode: lit tile colours, with the map's reflection
// on shiny ground, or the overlay texture over the tile colours.
#pragma once

#include "engine/map/terrain/terrain.h"

#include <cstdint>

const int32_t TEX_COST_FINISH_ATLAS = 500;

// Whether the chunk's ground reflects the map: a shiny strength is set and its highest point
// reaches the shiny height.
bool TerrainTexChunkShines(const TerrainTexContext* textures, const TerrainChunk* chunk);
// A high-detail chunk (texture level 0); false when the budget is short.
bool TerrainTexFinishAtlas(TerrainTexContext* textures, TerrainTask* task, TerrainChunk* chunk, int32_t* budget);
// A blended chunk; false when the budget is short.
bool TerrainTexFinishBlended(TerrainTexContext* textures, TerrainTask* task, TerrainChunk* chunk, int32_t* budget);

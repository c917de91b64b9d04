// The light phases of a chunk's texture task: the shadow phase unpacks the chunk's shadow mask,
// the light phase fills the light buffer tile row by tile row and compresses it into the DXT5
// light map; and the light map texture the map samples.
#pragma once

#include "engine/map/terrain/terrain.h"

#include <cstdint>

const uint32_t TEX_STEP_COMPRESS = 0x10000;

// Phase 1; false when the budget is short.
bool TerrainTexShadowStep(TerrainTexContext* textures, Terrain* terrain, TerrainTask* task, int32_t* budget);
// Phase 2: one filter step or the compression; false when the budget is short.
bool TerrainTexLightStep(TerrainTexContext* textures, Terrain* terrain, TerrainTask* task, int32_t* budget);
// The chunk's light map as a texture of all its levels; takes the image under construction.
HGrTexture TerrainTexTakeLightTexture(TerrainTexContext* textures, uint32_t level);

// A duplicate of the light texture of the chunk holding vertex `coord` and its texture level;
// null (level 0) when the chunk has none.
HGrTexture TerrainGetLightTexture(const Terrain* terrain, const uint32_t coord[2], uint32_t* outLevel);
// Whether the light map is fully lit at the point; 0 off the terrain or without a light map.
int TerrainIsPointLit(const Terrain* terrain, const Vec2& point);

// The blend code of every tile of the chunk, unless they are cached already.
void TerrainTexComputeBlendCodes(TerrainTexContext* textures, const Terrain* terrain, const TerrainChunk* chunk);
// Drops what a texture task in progress built (its chunk left the range).
void TerrainTexAbandon(TerrainTexContext* textures);

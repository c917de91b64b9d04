// Interim: the chunk textures (light maps, tile blending, the tile atlas and the chunk materials)
// are not built yet. Until they are, a chunk's texture work ends in one step that gives it a plain
// white material, so that its geometry is drawn; this goes when the texture phases land.
#pragma once

#include "engine/map/terrain/terrainchunk.h"
#include "engine/map/terrain/terraintex.h"

#include <cstdint>

// Interim: gives the chunk a white material; costs nothing, so it always runs.
bool TerrainTexFinishInterim(TerrainTexContext* textures, TerrainChunk* chunk, int32_t* budget);

// Interim: the tile atlas and the chunk materials are not built yet. Until they are, a chunk's
// texture work ends with its light texture and a material of its blended colour image alone
// (white for a high-detail chunk, whose atlas layers do not exist yet), so that its ground is
// drawn; this goes when the materials land.
#pragma once

#include "engine/map/terrain/terrainchunk.h"
#include "engine/map/terrain/terraintex.h"

#include <cstdint>

// Interim: costs nothing, so it always runs.
bool TerrainTexFinishInterim(TerrainTexContext* textures, TerrainChunk* chunk, int32_t* budget);

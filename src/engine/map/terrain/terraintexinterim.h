// Interim: tile blending, the tile atlas and the chunk materials are not built yet. Until they
// are, the blend phases are skipped and a chunk's texture work ends with its light texture and a
// plain white material, so that its geometry is drawn; this goes when those phases land.
#pragma once

#include "engine/map/terrain/taskqueue.h"
#include "engine/map/terrain/terrainchunk.h"
#include "engine/map/terrain/terraintex.h"

#include <cstdint>

// Interim: the blend and mip phases go straight to the finish.
bool TerrainTexBlendInterim(TerrainTask* task);
// Interim: gives the chunk its light texture and a white material; costs nothing, so it always runs.
bool TerrainTexFinishInterim(TerrainTexContext* textures, TerrainChunk* chunk, int32_t* budget);

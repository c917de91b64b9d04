// Interim: the chunk materials (lit, program and library materials) are not built yet. Until
// they are, a chunk's texture work ends with its light texture and an unlit material: its
// blended colour image alone, or the three atlas layers of a high-detail chunk, so that its
// ground is drawn; this goes when the materials land.
#pragma once

#include "engine/map/terrain/terrainchunk.h"
#include "engine/map/terrain/terraintex.h"

#include <cstdint>

// Interim: costs nothing, so it always runs.
bool TerrainTexFinishInterim(TerrainTexContext* textures, TerrainChunk* chunk, int32_t* budget);

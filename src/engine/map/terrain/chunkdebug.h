// A chunk's debug seam model: strips along its top and left edges, and along its middle row or
// column in the second and last-but-one rows and columns, drawn while the terrain's debug flag is
// set.
#pragma once

#include "engine/map/terrain/terrain.h"

// Builds the model when the debug flag is set and it is missing; closes it when the flag is clear.
void ChunkUpdateDebugModel(TerrainChunk* chunk, const Terrain* terrain);

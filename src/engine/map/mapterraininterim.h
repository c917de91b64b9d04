// Interim: the terrain call of the map that waits for the terrain's unbuilt part (its tile
// queries). The name and arguments are the terrain's own, so that it goes when the terrain
// provides it.
#pragma once

#include <cstdint>

struct Terrain;

// Interim: no tile flags yet; 0.
uint32_t TerrainGetTile(const Terrain* terrain, const int32_t coord[2]);

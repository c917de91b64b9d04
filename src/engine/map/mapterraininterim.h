// Interim: the terrain calls of the map that wait for the terrain's unbuilt parts (its per-frame
// update with its work budget, level of detail and suspension, its overlay texture and its tile
// texture files). The names and arguments are the terrain's own, so that each goes when the
// terrain provides it.
#pragma once

#include <cstdint>

#include "base/rtl/riff.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/img/imgmem.h"

struct Terrain;

const uint32_t MAP_TERRAIN_BUDGETS = 3;

// Interim: the terrain is not updated per frame yet, so the budget, updates, detail and level of
// detail change nothing.
void TerrainSetBudget(Terrain* terrain, uint32_t budget);
void TerrainEnableUpdates(Terrain* terrain, uint32_t enable);
void TerrainSetDetail(float factor);
void TerrainSetLodScale(Terrain* terrain, float scale);

// Interim: the terrain draws no overlay texture yet; the texture and its switch are not kept.
void TerrainSetLightTexture(Terrain* terrain, HGrTexture texture);
void TerrainSetTexQuality(Terrain* terrain, uint32_t shown);

// Interim: the terrain's derived forms of a 256 x 256 DXT3 tile texture (its low tile, chunk 1, and
// its average colour, chunk 2) are not built; the container gets neither.
void TerrainTexPack(HRiff container, const ImgLevels image);
void TerrainTexUnpack(HRiff container, const ImgLevels image);

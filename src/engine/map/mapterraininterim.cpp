// Implements the interims of mapterraininterim.h.
#include "engine/map/mapterraininterim.h"

#include "base/rtl/assertion.h"

void TerrainSetBudget(Terrain*, uint32_t budget) {
    ASSERT(budget < MAP_TERRAIN_BUDGETS);
}

void TerrainEnableUpdates(Terrain*, uint32_t) {}

void TerrainSetDetail(float) {}

void TerrainSetLodScale(Terrain*, float) {}

void TerrainSetLightTexture(Terrain*, HGrTexture) {}

void TerrainSetTexQuality(Terrain*, uint32_t) {}

void TerrainTexPack(HRiff, const ImgLevels) {}

void TerrainTexUnpack(HRiff, const ImgLevels) {}

// Implements the interims of mapterraininterim.h: a terrain that is only its rectangle.
#include "engine/map/mapterraininterim.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"

struct Terrain {
    MapRect rect;
};

namespace {

const uint32_t PREF_TEX_QUALITY = 2;
const uint32_t DEFAULT_TEX_QUALITY = 2;

uint32_t s_texQuality = DEFAULT_TEX_QUALITY;

}  // namespace

Terrain* TerrainNew(const MapRect& mapRect, uint32_t) {
    return MemNewObject<Terrain>(__FILE__, __LINE__, Terrain{mapRect});
}

Terrain* TerrainCreate(const MapRect& mapRect, uint32_t mapFlags, uint32_t, const void*, const wchar_t*, MsProgress*) {
    return TerrainNew(mapRect, mapFlags);
}

uint32_t TerrainBloat(const MapRect&, uint32_t, const void*, MsProgress*, TArray<uint8_t>*) {
    return 1;
}

void TerrainDestroy(Terrain* terrain) {
    MemDeleteObject(terrain);
}

void TerrainApplyPrefs(Terrain*) {}

uint32_t TerrainGetPref(uint32_t pref) {
    return pref == PREF_TEX_QUALITY ? s_texQuality : 0;
}

void TerrainSetPref(uint32_t pref, uint32_t value) {
    if (pref == PREF_TEX_QUALITY)
        s_texQuality = value;
}

void TerrainSetBudget(Terrain*, uint32_t budget) {
    ASSERT(budget < MAP_TERRAIN_BUDGETS);
}

void TerrainEnableUpdates(Terrain*, uint32_t) {}

void TerrainSetDetail(float) {}

void TerrainSetLodScale(Terrain*, float) {}

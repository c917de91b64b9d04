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

uint32_t TerrainQueryAltitude(Terrain*, const TerrainDisc&, float* altitude, Vec3* normal) {
    if (altitude)
        *altitude = 0.0f;
    if (normal)
        *normal = {0.0f, 0.0f, -1.0f};
    return 1;
}

void TerrainQueryGeometry(Terrain*, const TerrainDisc&, Vec3* normal) {
    *normal = {0.0f, 0.0f, -1.0f};
}

uint32_t TerrainIntersectLine(Terrain*, const Vec3&, const Vec3&, float*) {
    return 0;
}

uint32_t TerrainIntersectLineAny(Terrain*, const Vec3&, const Vec3&, float* t) {
    *t = 0.0f;
    return 0;
}

uint32_t TerrainPointToCoord(Terrain*, const Vec2&, uint32_t*) {
    return 0;
}

uint32_t TerrainGetTile(Terrain*, const uint32_t*) {
    return 0;
}

Vec2 TerrainGetElementSize(uint32_t element) {
    float size = element == 0 ? 3072.0f : 96.0f;
    return {size, size};
}

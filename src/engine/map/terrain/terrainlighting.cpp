// Lighting and display entries of terrainlighting.h.
#include "engine/map/terrain/terrainlighting.h"

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmatconst.h"
#include "engine/map/terrain/terrainupdate.h"

#include <algorithm>

namespace {

// The channels red, green, blue of a colour word, 0..255.
void Channels(uint32_t color, float out[3]) {
    out[0] = float((color >> 16) & 0xFF);
    out[1] = float((color >> 8) & 0xFF);
    out[2] = float(color & 0xFF);
}

}  // namespace

void TerrainSetLighting(Terrain* terrain, uint32_t diffuse, float diffuseIntensity, uint32_t ambient,
                        float ambientIntensity, const Vec3& lightDir) {
    (void)terrain;
    if (!GrDeviceHasDefault())
        return;
    static const uint32_t s_ambient = GrMaterialConstGet("lightAmbient");
    static const uint32_t s_lit = GrMaterialConstGet("lightDiffusePlusAmbient");
    float a[3], d[3];
    Channels(ambient, a);
    Channels(diffuse, d);
    float ambientValue[4] = {0, 0, 0, 1}, litValue[4] = {0, 0, 0, 1};
    for (uint32_t k = 0; k < 3; ++k) {
        ambientValue[k] = a[k] * ambientIntensity / 255.0f;
        litValue[k] = std::min(1.0f, ambientValue[k] + lightDir.z * diffuseIntensity * d[k] / 255.0f);
    }
    GrDeviceSetConstant(nullptr, s_ambient, ambientValue);
    GrDeviceSetConstant(nullptr, s_lit, litValue);
}

void TerrainSetDisplayMode(Terrain* terrain, int32_t mode) {
    ASSERT_CLIENT_TERRAIN(terrain);
    ASSERT_MSG(mode == TERRAIN_DISPLAY_NORMAL || mode == TERRAIN_DISPLAY_OVERLAY,
               "No valid case for switch variable 'm_displayMode'");
    if (terrain->textures.m_displayMode == mode)
        return;
    TerrainUpdateState* update = &terrain->update;
    TerrainFlushTasks(update, terrain);
    terrain->textures.m_displayMode = mode;
    TerrainRelightRect(update, terrain, update->range, TERRAIN_QUEUE_FIELDS);
    TerrainFlushTasks(update, terrain);
}

void TerrainSetOverlayTexture(Terrain* terrain, HGrTexture texture) {
    ASSERT_CLIENT_TERRAIN(terrain);
    HandleCloseSafe(terrain->textures.m_overlayTexture);
    terrain->textures.m_overlayTexture = texture ? HandleDuplicate(texture) : nullptr;
    TerrainUpdateState* update = &terrain->update;
    TerrainRelightRect(update, terrain, update->range, TERRAIN_QUEUE_FIELDS);
}

const uint16_t* TerrainGetColorTable(const Terrain* terrain, uint32_t* outCount) {
    ASSERT_CLIENT_TERRAIN(terrain);
    *outCount = terrain->textures.tileColors.Count();
    return terrain->textures.tileColors.Ptr();
}

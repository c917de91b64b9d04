// Texture context settings of terraintex.h.
#include "engine/map/terrain/terraintex.h"

#include "base/os/win32/ospath.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "base/rtl/file.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grmatconst.h"
#include "engine/map/terrain/terrainupdate.h"

#include <algorithm>
#include <cmath>

namespace {

// Holds the terrain's texture settings and passes changes on to the chunks that depend on them.
// TerrainTexInit comes first and allocates the light buffer; TerrainTexFree releases what the
// context has gathered since. The lighting and colour setters store their value and then requeue
// the live range, while the quality setter only stores and the shiny setter writes device
// constants. Angle and direction must agree, so both the defaults and the angle setter go through
// this function.
void SetAngle(TerrainTexContext* textures, float angle) {
    textures->lightAngle = angle;
    textures->lightDir = {std::cos(angle), 0, std::sin(angle)};
}

// Light and texture work again for every live chunk.
void Relight(Terrain* terrain) {
    TerrainUpdateState* update = &terrain->update;
    TerrainRelightRect(update, terrain, update->range, TERRAIN_QUEUE_LIGHT);
}

}  // namespace

// The pointers start out null because the images, atlas and textures are made later, if at all;
// only the light buffer exists from the start.
void TerrainTexInit(TerrainTexContext* textures) {
    textures->m_displayMode = 0;
    textures->m_overlayTexture = nullptr;
    textures->shinyTexture = nullptr;
    textures->codeChunk[0] = textures->codeChunk[1] = -1;
    textures->lightBuffer = static_cast<uint8_t*>(MemAlloc(256 * 256, 0, __FILE__, __LINE__));
    textures->m_lightMap = nullptr;
    textures->m_loResBuffer = nullptr;
    textures->atlas.atlas = nullptr;
    RandomMinStdSeed(&textures->random, 0);
    for (int32_t& state : textures->programOk)
        state = 1;
    textures->texQuality = 2;
    textures->modulate2x = 0;
    textures->ambient = 0.55f;
    textures->diffuse = 0.7f;
    textures->color = 0;
    textures->shinyStrength = 0;
    textures->shinyScale = 0;
    textures->nScale = 1.0f;
    textures->shinyHeight = 0;
    // 40 degrees are about 0.698 radians, which gives a light direction of about (0.766, 0,
    // 0.643).
    SetAngle(textures, 40.0f * 3.14159265f / 180.0f);
}

// Pointers are cleared as their objects go, so none is left dangling. The light buffer is gone as
// well, so the context needs TerrainTexInit before it is used again.
void TerrainTexFree(TerrainTexContext* textures) {
    GrImageFree(textures->m_lightMap);
    GrImageFree(textures->m_loResBuffer);
    textures->m_lightMap = textures->m_loResBuffer = nullptr;
    MemFree(textures->lightBuffer);
    textures->lightBuffer = nullptr;
    HandleCloseSafe(textures->m_overlayTexture);
    textures->m_overlayTexture = nullptr;
    TileAtlasFree(&textures->atlas);
    TerrainTileSetFree(&textures->tiles);
    textures->tileColors.Clear();
    HandleCloseSafe(textures->shinyTexture);
    textures->shinyTexture = nullptr;
}

// Requeues nothing: the layer flags are read when a material is made, so the new quality shows on
// chunks textured from now on.
void TerrainTexSetQuality(TerrainTexContext* textures, uint32_t quality) {
    textures->texQuality = quality;
}

// Qualities 0 to 2 share one value; 3 and above add the bit 0x2000.
uint32_t TerrainTexTileLayerFlags(const TerrainTexContext* textures) {
    return textures->texQuality < 3 ? 0x180 : 0x2180;
}

// An unchanged value returns early and spares two flushes. The first flush clears out work queued
// under the old value before it changes, and the second deals with the requeued chunks before the
// caller goes on.
void TerrainTexSetModulate2x(TerrainTexContext* textures, Terrain* terrain, uint32_t value) {
    if (textures->modulate2x == value)
        return;
    TerrainUpdateState* update = &terrain->update;
    TerrainFlushTasks(update, terrain);
    textures->modulate2x = value;
    TerrainRelightRect(update, terrain, update->range, TERRAIN_QUEUE_FIELDS);
    TerrainFlushTasks(update, terrain);
}

// There is no test for an equal value here, so every call requeues the range.
void TerrainTexSetAmbient(TerrainTexContext* textures, Terrain* terrain, float value) {
    textures->ambient = value;
    Relight(terrain);
}

void TerrainTexSetDiffuse(TerrainTexContext* textures, Terrain* terrain, float value) {
    textures->diffuse = value;
    Relight(terrain);
}

void TerrainTexSetLightAngle(TerrainTexContext* textures, Terrain* terrain, float angle) {
    SetAngle(textures, angle);
    Relight(terrain);
}

void TerrainTexSetColor(TerrainTexContext* textures, Terrain* terrain, const uint8_t bgr[3]) {
    uint32_t b = bgr[0], g = bgr[1], r = bgr[2];
    // The colour only tints: its brightest channel is kept at 0.15 or below.
    const float m = float(std::max({r, g, b})) / 255.0f;
    // Also keeps black away from the division, as m is 0 there. Blue 255, green 128, red 0 has m =
    // 1 and becomes 38, 19, 0.
    if (m > 0.15f) {
        r = MathRoundToUnsigned(float(r) * 0.15f / m);
        g = MathRoundToUnsigned(float(g) * 0.15f / m);
        b = MathRoundToUnsigned(float(b) * 0.15f / m);
    }
    // Adding 128 before dividing by 255 rounds to the nearest step, and a channel of 255 still
    // fits its field. Green 19 and blue 38 both become 5, so c is 5 << 5 | 5 = 0xA5.
    const uint32_t c = ((r * 31 + 128) / 255) << 11 | ((g * 63 + 128) / 255) << 5 | ((b * 31 + 128) / 255);
    TerrainTexSetColor565(textures, terrain, c);
}

void TerrainTexSetColor565(TerrainTexContext* textures, Terrain* terrain, uint32_t color) {
    // 0xA5 becomes 0x00A500A5. The colour must fit in 16 bits, or its upper bits would run into
    // the second copy.
    textures->color = color | color << 16;
    Relight(terrain);
}

void TerrainTexSetShiny(TerrainTexContext* textures, const wchar_t* name, float strength, float scale, float nScale,
                        float height) {
    HandleCloseSafe(textures->shinyTexture);
    textures->shinyTexture = nullptr;
    textures->shinyStrength = strength;
    textures->shinyScale = scale;
    textures->nScale = nScale;
    textures->shinyHeight = height;
    if (name && (ExtractArchiveFileId(name, nullptr) || PathIsPlainRelative(name)))
        textures->shinyTexture = GrTextureCreateFromFile(name, 0);
    // The settings are stored by now, so without a device only the constants are left out.
    if (!GrDeviceHasDefault())
        return;
    // A scale of 4 is sent as 0.25, and a scale of 0 as 0 instead of a division by zero.
    const float s = scale != 0 ? 1.0f / scale : 0.0f;
    // A fade height of 0 has no fade: its constant stays finite.
    const float fade = height != 0 ? -1.0f / (2.0f * height) : 0.0f;
    const struct {
        const char* name;
        float value[4];
    } constants[] = {
        {"trnShinyScale", {s, s, s, s}},
        {"trnShinyStrength", {strength, strength, strength, strength}},
        {"trnShinyHeight", {fade, 0, 0, 0}},
        {"trnNScale", {nScale, 0, 0, 0}},
        {"trnConst0", {1, 0, 0, 0}},
        {"trnShinyStep", {-0.472f, 17.857141f, -2, 3}},
    };
    for (const auto& c : constants)
        GrDeviceSetConstant(nullptr, GrMaterialConstGet(c.name), c.value);
}


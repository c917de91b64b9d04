// The map's lighting and display entries of the terrain: the frame's light colours as shader
// constants, the display mode with its overlay texture, and the tile colour table.
#pragma once

#include "base/rtl/math.h"
#include "engine/gr/grtexture.h"
#include "engine/map/terrain/terrain.h"

#include <cstdint>

const int32_t TERRAIN_DISPLAY_NORMAL = 0;
const int32_t TERRAIN_DISPLAY_OVERLAY = 1;

// Colours are 0xAARRGGBB words (bytes blue, green, red); intensities scale them. Sets the
// "lightAmbient" and "lightDiffusePlusAmbient" constants; nothing without a graphics device.
void TerrainSetLighting(Terrain* terrain, uint32_t diffuse, float diffuseIntensity, uint32_t ambient,
                        float ambientIntensity, const Vec3& lightDir);
// Normal (0) or overlay (1): the chunks are textured again.
void TerrainSetDisplayMode(Terrain* terrain, int32_t mode);
// The texture shown over the chunks in overlay mode; a duplicate is kept.
void TerrainSetOverlayTexture(Terrain* terrain, HGrTexture texture);
// One 5:6:5 colour per tile id.
const uint16_t* TerrainGetColorTable(const Terrain* terrain, uint32_t* outCount);

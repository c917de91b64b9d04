// The terrain's texture context: display quality, lighting and colour, shiny parameters and the
// tile texture set. The chunk data and the preferences set it; the intensity bake and the chunk
// materials read it.
#pragma once

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "base/rtl/random.h"
#include "engine/gr/grtexture.h"
#include "engine/map/terrain/terraintiles.h"
#include "engine/map/terrain/tileatlas.h"

#include <cstdint>

struct Terrain;

struct TerrainTexContext {
    int32_t m_displayMode;    // 1: chunks show an overlay texture over the tile colours
    HGrTexture m_overlayTexture;
    uint32_t texQuality;
    uint32_t modulate2x;
    float ambient;
    float diffuse;
    float lightAngle;
    Vec3 lightDir;            // toward the sun: (cos lightAngle, 0, sin lightAngle)
    uint32_t color;           // a 5:6:5 colour in both halves
    float shinyStrength;
    float shinyScale;
    float nScale;
    float shinyHeight;
    HGrTexture shinyTexture;
    TArray<uint16_t> tileColors;    // one 5:6:5 colour per tile id
    TerrainTileSet tiles;
    TileAtlas atlas;
    int32_t codeChunk[2];            // the chunk whose blend codes are cached; -1 none
    uint8_t blendCodes[1024];        // per tile: corners ordered by tile type, two bits each
    uint8_t shadowBits[9248];        // the textured chunk's shadow mask, 272 rows of 34 bytes
    uint8_t* lightBuffer;            // 256 x 256 light values of the textured chunk
    ImgLevels m_lightMap;            // its DXT5 light map under construction
    ImgLevels m_loResBuffer;         // its DXT1 colour image under construction
    RandomMinStd random;             // tile variations, seeded per chunk
    // Per program material kind (atlas program, atlas passes, blended program): bit 0 not yet
    // validated, bit 1 validated; 0 refused by the device, never tried again.
    int32_t programOk[3];
};

// The defaults: quality 2, ambient 0.55, diffuse 0.7, the sun at 40 degrees.
void TerrainTexInit(TerrainTexContext* textures);
void TerrainTexFree(TerrainTexContext* textures);

void TerrainTexSetQuality(TerrainTexContext* textures, uint32_t quality);
// The layer flags of every tile-colour layer of the chunk materials, by texture quality.
uint32_t TerrainTexTileLayerFlags(const TerrainTexContext* textures);
// The lighting setters requeue the live chunks: `modulate2x` their textures, the others their
// light as well, so that intensities are baked again.
void TerrainTexSetModulate2x(TerrainTexContext* textures, Terrain* terrain, uint32_t value);
void TerrainTexSetAmbient(TerrainTexContext* textures, Terrain* terrain, float value);
void TerrainTexSetDiffuse(TerrainTexContext* textures, Terrain* terrain, float value);
// The sun's elevation in radians; sets lightDir with it.
void TerrainTexSetLightAngle(TerrainTexContext* textures, Terrain* terrain, float angle);
// From the bytes blue, green, red: dimmed to at most 0.15 and packed as 5:6:5.
void TerrainTexSetColor(TerrainTexContext* textures, Terrain* terrain, const uint8_t bgr[3]);
void TerrainTexSetColor565(TerrainTexContext* textures, Terrain* terrain, uint32_t color);
// `name` may be null: no shiny texture; a name is an archive file id or a plain relative path.
// Sets the shiny constants when a graphics device exists.
void TerrainTexSetShiny(TerrainTexContext* textures, const wchar_t* name, float strength, float scale, float nScale,
                        float height);
// The tile set for the terrain's tile texture names: each file loaded once per name (bloated
// first when plain), SolidWhite for one that cannot be; a terrain without names gets one
// SolidWhite entry and no colours.
void TerrainTexSetTiles(TerrainTexContext* textures, uint32_t count, const wchar_t* const* names);

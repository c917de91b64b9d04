// The shore's records and steps, shared by its source files and tests.
#pragma once

#include <vector>

#include "engine/gr/grgeoset.h"
#include "engine/map/maprect.h"
#include "engine/map/shore/shore.h"

const uint32_t SHORE_GRID_SIDE = 11;
const uint32_t SHORE_GRID_SLOTS = SHORE_GRID_SIDE * SHORE_GRID_SIDE;
const float SHORE_BLOCK_SIZE = 3072.0f;
// Material flags of the shore map.
const uint32_t SHORE_MATERIAL_VALIDATE = 0x1;  // the preferred material is still to be tried
const uint32_t SHORE_MATERIAL_PREFERRED = 0x2;  // the device draws the preferred material

// One shore line.
struct CShoreChain {
    float frequency;  // wave cycles per unit of shore time; 0 is a still wave
    float box[4];     // x0, y0, x1, y1 of the points
    float height;     // the line lies at z = height - 1
    uint32_t loop;
    float opacity;
    Coord2u textureSize;  // 0 until first asked for
    TArray<wchar_t> texture;
    TArray<Vec2> points;
};

// Block coordinates, half open.
struct ShoreRect {
    int32_t x0, y0, x1, y1;
};

struct ShoreBlock {
    uint32_t partCount;
    std::vector<float> periods;  // 1 / frequency of each part's line; 0 for a still wave
    HGrModel model[2];  // the two wave layers; the second a copy of the first
};

struct CShoreMap {
    Vec3 camera;
    TArray<CShoreChain*> chainList{64};
    ShoreRect active;
    ShoreRect bounds;
    ShoreBlock grid[SHORE_GRID_SLOTS];
    int32_t origin[2];
    double time;
    Vec3 lightDirection;
    uint8_t color[3];  // blue, green, red
    MapRect world;
    uint32_t materialFlags;
    TArray<HGrModel> visible{64};
};

struct CShore {
    TArray<CShoreChain*> chains{64};
    CShoreMap map;
};

// The map side (shoremap.cpp).
void ShoreMapInit(CShoreMap* map, const MapRect& world);
void ShoreMapDestroy(CShoreMap* map);
void ShoreMapSetCamera(CShore* shore, const Vec3& position);
void ShoreMapAnimate(CShoreMap* map, float elapsed, float waterLevel);
void ShoreMapGatherVisible(CShoreMap* map, int32_t cameraChunkX, int32_t cameraChunkY);
ShoreBlock* ShoreMapSlot(CShoreMap* map, int32_t bx, int32_t by);
// One wave layer at `phase` (0..1): the foam slides up the beach (texture v offset) while it
// brightens, then recedes while it fades (alpha byte).
void ShoreWave(float phase, uint32_t* alphaByte, float* v);

// A chain's geometry (shorechain.cpp).
Vec2 ShoreGetNormal(const Vec2* points, uint32_t count, bool loop, uint32_t index);
Coord2u ShoreChainGetTextureSize(CShoreChain* chain);
HGrGeoset ShoreBuildGeoset(const MapRect& block, const Vec2* points, uint32_t count, float height, bool loop,
                           const Coord2u& textureSize, float opacity);

// The geoset's vertex.
struct ShoreVertex {
    float position[3];
    uint32_t color;
    float uv[2];
};
// The vertices and indices ShoreBuildGeoset would hand the graphics core; false when none.
bool ShoreBuildStrip(const MapRect& block, const Vec2* points, uint32_t count, float height, bool loop,
                     const Coord2u& textureSize, float opacity, TArray<ShoreVertex>* vertices,
                     TArray<uint16_t>* indices);

// World units a shore tile spans.
const float SHORE_TILE = 96.0f;

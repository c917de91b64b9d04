// The environment's cloud layer: a flat textured disc hung at the cloud height under the camera,
// drifting with the wind; at most two cloud settings shown at once, blended by their weights at
// the focus. Where the terrain rises into the clouds an alpha texture made from its heights thins
// them. Main thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"
#include "engine/map/envrecord.h"
#include "engine/map/envweights.h"
#include "engine/map/maprect.h"

struct Environment;
struct Terrain;

const uint32_t CLOUD_ALPHA_TEXTURES = 5;

struct CloudLayer {
    HGrTexture alphaTextures[CLOUD_ALPHA_TEXTURES];
    float alphaHeights[CLOUD_ALPHA_TEXTURES];
    TArray<int32_t> shownKeys;  // the weight-list keys the models were built for; empty: rebuild
    float scrollU, scrollV;
    const Environment* environment;
    MapRect world;
    HGrGeoset dome;
    HGrModel models[ENV_WEIGHT_MAX_SHOWN];
    uint32_t alphaMaterial[ENV_WEIGHT_MAX_SHOWN];
};

// The heights the alpha textures read: vertex (x, y) of a W x H vertex grid, measured upward.
struct CloudHeights {
    uint32_t width;
    uint32_t height;
    const float* (*row)(const void* user, uint32_t y);  // the heights of row y, world z (downward)
    const void* user;
};

void CloudLayerInit(CloudLayer* layer);
void CloudLayerDestroy(CloudLayer* layer);
// Binds the layer to its environment and the map's world rectangle.
void CloudLayerBind(CloudLayer* layer, const Environment* env, const MapRect& world);
// Makes the alpha textures of every environment whose clouds thin over high ground.
void CloudBuildAlphaTextures(CloudLayer* layer, Terrain* terrain);
void CloudBuildAlphaTexturesFrom(CloudLayer* layer, const CloudHeights& heights);
// The models are rebuilt on the next update.
void CloudInvalidate(CloudLayer* layer);
// Once per frame, with the environment's weight list already final (it is sorted and cut here).
void CloudUpdate(CloudLayer* layer, EnvWeightList* weights, float dt, const Vec3& windDirection);
// Once per view: appends the cloud models seen from `viewPoint`.
void CloudCollectModels(CloudLayer* layer, const EnvWeightList& weights, const Vec3& viewPoint,
                        TArray<HGrModel>* models);

// The ARGB texels (Wp/2 x Hp/2 of them, row by row) of the alpha texture for clouds at
// `cloudHeight` thinning over `fadeBand` of their height; `*dims` receives the size.
void CloudAlphaImage(const CloudHeights& heights, float cloudHeight, float fadeBand, Coord2u* dims,
                     TArray<uint32_t>* texels);
// The alpha byte of a cloud setting of `weight` seen from altitude `eyeZ` (world z).
uint32_t CloudAlphaByte(const EnvRecord& record, float weight, float eyeZ);

// The environment's sky: the dome around the camera, coloured by a ramp texture with an optional
// alpha texture, up to two sky settings cross-faded by their weights at the focus, a second dome
// with drifting cloud textures where the device runs shader materials, and the sun as a billboard.
// Drawn in the render group of the map's models around the camera. Main thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"
#include "engine/map/envrecord.h"
#include "engine/map/envweights.h"

struct Environment;

struct EnvSkyTexture {
    TArray<wchar_t> name;
    HGrTexture texture;
};

// The shader constants the sky sets.
enum EnvSkyConstant : uint32_t {
    ENV_SKY_BLEND_WEIGHTS0,
    ENV_SKY_BLEND_WEIGHTS1,
    ENV_SKY_CLOUD_SCROLL1,
    ENV_SKY_CLOUD_SCROLL2,
    ENV_SKY_HAZE_SCALE,
    ENV_SKY_CONSTANTS
};

// The sky's material programs: the two domes' for one and two layers, and the second programs of
// the cloud and of the ramp material.
enum EnvSkyProgram : uint32_t {
    ENV_SKY_PROGRAM_RAMP1,
    ENV_SKY_PROGRAM_RAMP2,
    ENV_SKY_PROGRAM_CLOUD1,
    ENV_SKY_PROGRAM_CLOUD2,
    ENV_SKY_PROGRAM_CLOUD_SECOND,
    ENV_SKY_PROGRAM_RAMP_SECOND,
    ENV_SKY_PROGRAMS
};

struct EnvSky {
    uint32_t constants[ENV_SKY_CONSTANTS];
    TArray<int32_t> shownKeys;  // the weight-list keys the materials were built for; empty: rebuild
    uint32_t cloudsPresent;     // a shown setting has a cloud texture
    const Environment* environment;
    float domeRadius;
    float farDistance;
    uint32_t created;
    HGrModel dome;
    HGrModel cloudDome;  // with shaders only
    HGrMaterialProgram programs[ENV_SKY_PROGRAMS];
    HGrTexture placeholder;
    TArray<EnvSkyTexture*> cache;
    float scroll1, scroll2;
    HGrModel sun;
    uint32_t useShaders;
};

void EnvSkyInit(EnvSky* sky);
void EnvSkyDestroy(EnvSky* sky);
void EnvSkyBind(EnvSky* sky, const Environment* env, float farDistance);
// The material is rebuilt on the next update.
void EnvSkyInvalidate(EnvSky* sky);
// Puts the texture of `name` into the sky's texture cache.
void EnvSkyLoadTexture(EnvSky* sky, const wchar_t* name);
// Once per frame after the lights: `weights` is the environment's sky selection (sorted and cut
// here), `previous` and `current` the last and the new blended settings.
void EnvSkyUpdate(EnvSky* sky, float dt, EnvWeightList* weights, const EnvRecord& previous, const EnvRecord& current,
                  const Vec3& sunDirection);
// Once per view with the current blended settings: appends the domes and the sun.
void EnvSkyCollectModels(EnvSky* sky, const EnvRecord& current, TArray<HGrModel>* models);

// The dome's colour when two settings are shown: the fourth byte of each channel is the first
// setting's share, inverted.
uint32_t EnvSkyBlendColor(float firstWeight);
// The haze pair the shaders read: the inverse square of the range (1e8 for none) and the negated
// offset.
void EnvSkyHazeScale(float range, float offset, float out[4]);
// The cloud dome's scale for a dome scale setting: half of it, at most 0.95, over one half.
float EnvSkyCloudDomeScale(float setting);
// The four corners of the sun billboard of half size `size` toward the unit `direction` at
// `distance`.
void EnvSkyBillboard(const Vec3& direction, float size, float distance, Vec3 corners[4]);

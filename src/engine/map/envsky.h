// The environment's sky: the dome around the camera, coloured by a ramp texture with an optional
// alpha texture, up to two sky settings cross-faded by their weights at the focus, and the sun as a
// billboard. Drawn in the render group of the map's models around the camera. Main thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"
#include "engine/map/envrecord.h"
#include "engine/map/envweights.h"

struct Environment;

struct EnvSkyTexture {
    TArray<wchar_t> name;
    HGrTexture texture;
};

struct EnvSky {
    TArray<int32_t> shownKeys;  // the weight-list keys the material was built for; empty: rebuild
    const Environment* environment;
    float domeRadius;
    float farDistance;
    uint32_t created;
    HGrModel dome;
    HGrTexture placeholder;
    TArray<EnvSkyTexture*> cache;
    float scroll1, scroll2;
    HGrModel sun;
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
// Once per view: appends the dome and the sun.
void EnvSkyCollectModels(EnvSky* sky, TArray<HGrModel>* models);

// The dome's colour when two settings are shown: the fourth byte of each channel is the first
// setting's share, inverted.
uint32_t EnvSkyBlendColor(float firstWeight);
// The four corners of the sun billboard of half size `size` toward the unit `direction` at
// `distance`.
void EnvSkyBillboard(const Vec3& direction, float size, float distance, Vec3 corners[4]);

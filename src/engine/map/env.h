// The map's environment: a global setting of haze, lights, screen tint, clouds, sky, water and
// wind, and placed environments (circles or polygons with a soft edge) that blend over it by their
// weight at the camera's focus every frame. Tags number environments so that scripted events can
// copy one's settings into another (EnvFade). The map owns it through its Environment chunk kind;
// main thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/hash.h"
#include "base/rtl/math.h"
#include "engine/gr/grmodel.h"
#include "engine/map/envcloud.h"
#include "engine/map/fireworks.h"
#include "engine/map/envlight.h"
#include "engine/map/envrecord.h"
#include "engine/map/envsky.h"
#include "engine/map/envweights.h"
#include "engine/map/mapparams.h"
#include "engine/services/partition.h"

struct Terrain;
struct MapWater;

struct EnvTag {
    THashKeyVal<uint32_t> number;  // first: where the table finds the key
    THashLink<EnvTag> link;
    int32_t index;  // in envArray; -1 for envGlobal
    uint32_t isTemplate;  // a template only serves as the source of fades
};

struct EnvRegion {
    EnvRecord record;
    int32_t index;  // in envArray; -1 for envGlobal
    PartitionRecord partition;
    EnvTag* tag;
    TArray<Vec2> vertices{32};  // empty for a circle
};

struct Environment {
    CloudLayer clouds;
    FireworksShow* fireworks;  // null while no show runs
    EnvLight lights;
    EnvSky sky;
    EnvRecord current;  // the blend of the last update
    uint32_t waterState;  // 1 while the water wants its reflection pass
    float hazeScaleSent;
    Vec3 windDirection;
    EnvRegion envGlobal;
    TArray<EnvRegion*> envArray{64};
    CPartition partition;
    THashTable<EnvTag, THashKeyVal<uint32_t>> tags;
    EnvWeightList cloudWeights;
    EnvWeightList skyWeights;
    EnvRecord saved;  // the global settings while a fireworks show runs
    float windClock;

    Environment();
};

// A new environment of the built-in settings, bound to the map rectangle of `params`.
Environment* EnvCreate(const MapParams& params);

// The environment of an Environment chunk payload (`names`: the chunk's dependency list, names
// ended by an empty one, or null), bound to the map; null when the payload is refused.
Environment* EnvImport(const MapParams& params, uint32_t bytes, const void* data, const wchar_t* names,
                       Terrain* terrain, MapWater* water);

// The chunk reader behind EnvImport: the environment not yet bound, or null for a corrupt payload.
Environment* EnvDataImport(uint32_t bytes, const void* data, const wchar_t* names);

// Binds an environment to the map: current settings, the region partition, the device haze.
void EnvBind(Environment* env, const MapRect& rect, Terrain* terrain, MapWater* water);

// Frees the environment and what it owns, and clears the device haze.
void EnvDestroy(Environment* env);

// Blends the placed environments that hold `focus` over the global one, sends the haze and moves
// the clouds, the sky and the water.
void EnvUpdate(Environment* env, MapWater* water, float dt, const Vec3& focus, const Vec3& viewDir);

// The weight of `region` at (x, y), 0..1; false when the point lies outside it.
bool EnvRegionWeight(const EnvRegion& region, float x, float y, float* weight);

// Copies the settings of the environment tagged `sourceTag` into the one tagged `targetTag` (the
// global one when no environment has that tag). A source tag that names no placed environment is
// logged and changes nothing.
void EnvFade(Environment* env, uint32_t targetTag, uint32_t sourceTag);

// Makes light zone 0 (the default), 1 (with the fill light) or 2 (with a copy of the sun) current.
void EnvSelectLightZone(const Environment* env, uint32_t zone);

// Starts a fireworks show of the four particle textures, the sound (or null) and colour set, with
// the global environment at night settings; nothing when one runs. `skyTexture` goes into the
// sky's texture cache.
void EnvStartFireworks(Environment* env, const wchar_t* const textures[FIREWORKS_BUCKETS], const wchar_t* skyTexture,
                       const wchar_t* sound, int32_t colorSet);
// Ends the show and restores the global settings.
void EnvStopFireworks(Environment* env);

// Appends the cloud, sky and fireworks models seen from `viewPoint`.
void EnvCollectRenderModels(Environment* env, const Vec3& viewPoint, TArray<HGrModel>* models);

// The current lights, respectively the global environment's: the second colour (its three colour
// bytes as an ARGB word), its intensity, the sun colour, its intensity and the sun angle, the
// intensities and the angle as float bits.
void EnvGetLights(const Environment* env, uint32_t out[5]);
void EnvGetBaseLights(const Environment* env, uint32_t out[5]);

// The direction of the sun light.
const Vec3* EnvGetSunDirection(const Environment* env);

// Queries of the current settings.
float EnvGetHazeFarDistance(const Environment* env);
void EnvGetHazeColor(const Environment* env, EnvColor3* color);
float EnvGetWaterHeight(const Environment* env);
uint32_t EnvGetWaterType(const Environment* env);
uint32_t EnvGetWaterFlags(const Environment* env);
uint32_t EnvGetWaterState(const Environment* env);
float EnvGetWindStrength(const Environment* env);

// The haze distance factor of every environment, at least 0.1 (1.55 in full detail, else 1).
void EnvSetHazeScale(float scale);

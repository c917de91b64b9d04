// The map's water surface: a disc at the water height of the current environment, drawn with the
// richest of five techniques the environment asks for and the device can draw, from a scrolling
// pattern up to programmable shading with a reflection, a Fresnel ramp and a sun glint.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/gr/grmodel.h"

struct MapWater;

const uint32_t WATER_PARAMS = 9;
const uint32_t WATER_NOISE_LAYERS = 32;

// What the environment hands the water every frame.
struct WaterSettings {
    float waterHeight;  // surface altitude, upward positive
    float farDistance;
    float waterParams[WATER_PARAMS];
    float windX;
    float windY;
    uint8_t waterColor0[4];  // blue, green, red, alpha
    uint8_t waterColor1[4];
};

// An empty water: its noise layers are solid grey.
MapWater* WaterCreate();
// The water of a Water chunk and its list of noise texture names; null, logged, when the list
// does not hold 32 non-empty names.
MapWater* WaterImport(uint32_t bytes, const void* payload, const wchar_t* names);
// Accepts null.
void WaterDestroy(MapWater* water);

// 0 low, 1 high; a change rebuilds everything on the next update.
void WaterSetReflectQuality(MapWater* water, int32_t quality);
void WaterSetPatternName(MapWater* water, const wchar_t* name);
void WaterSetPerturbationName(MapWater* water, const wchar_t* name);

// The per-frame step; `dt` in seconds, `sunColor` blue, green, red. `*state` becomes 1 when the
// reflection pass is wanted.
void WaterUpdate(MapWater* water, float dt, const Vec3& focus, const Vec3& sunDirection, const uint8_t sunColor[3],
                 const WaterSettings& settings, int32_t* state);
// The world z of the surface.
float WaterGetLevel(const MapWater* water);
// Appends the water's model when the water is visible.
void WaterAddRenderModel(MapWater* water, TArray<HGrModel>* models);
// Draws `models` into the reflection texture, clipped to what lies above the surface.
void WaterRenderReflection(MapWater* water, uint32_t count, const HGrModel* models);

// A fireworks show over the map while a scripted event asks for one: single sky flashes, and
// rockets that burst into a ring or a sphere of sparks, launched at random intervals. Every visible
// element is a camera-facing textured quad in one of four buckets, each with its own texture; one
// particle at a time may light the scene. The environment owns the show; main thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/gr/grdynamic.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grmodel.h"
#include "sound/sound.h"

const uint32_t FIREWORKS_BUCKETS = 4;
const uint32_t FIREWORKS_EMITTERS = 3;

struct FireworksParticle {
    Vec3 position;
    Vec3 velocity;      // units per second
    Vec3 acceleration;
    float age;          // seconds
    float life;
    float startSize;
    float endSize;
    uint8_t color[4];   // blue, green, red, alpha
    int32_t light;      // carries the show light
    float fadeIn;       // fractions of the life
    float hold;
};

class CFirework;

struct FireworksShow {
    HGrDynaset vertexSets[FIREWORKS_BUCKETS];
    TArray<CFirework*> fireworks;
    HGrLight light;
    int32_t lightInUse;
    HGrModel model;
    float emitterTimers[FIREWORKS_EMITTERS];
    TArray<FireworksParticle> buckets[FIREWORKS_BUCKETS];
    HSound sound;
    int32_t colorSet;
    Vec3 right;  // the billboard axes of the last view that had a horizontal
    Vec3 up;
};

// A show of the four particle textures, the sound (null: none) and colour set (0 or another).
FireworksShow* FireworksCreate(const wchar_t* const textures[FIREWORKS_BUCKETS], const wchar_t* sound,
                               int32_t colorSet);
// Accepts null.
void FireworksDestroy(FireworksShow* show);
// The per-frame step; `viewDirection` is the unit direction the camera looks in.
void FireworksUpdate(FireworksShow* show, float dt, const Vec3& focus, const Vec3& viewDirection);
void FireworksCollectRenderModels(FireworksShow* show, TArray<HGrModel>* models);

// The fireworks in existence, process-wide.
uint32_t FireworksCount();
// Adds a particle, giving it the show light when asked and the light is free.
void FireworksAddParticle(FireworksShow* show, uint32_t bucket, const FireworksParticle& particle, bool askLight);
// The alpha factor of a particle `j` (0..1) through its life.
float FireworksFade(const FireworksParticle& particle, float j);

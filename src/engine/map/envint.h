// The environment's internal layer.
#pragma once

#include "engine/map/env.h"

// Frees the environment, its placed environments, tags and names, leaving the device alone.
void IEnvFree(Environment* env);

// How far the sky and the water reach around the camera.
const float ENV_FAR_DISTANCE = 33941.0f;

// Gives the water the global environment's textures.
void EnvBindWater(const Environment* env, MapWater* water);
// Hands the water the blended settings `next` (the last update's were `previous`) and keeps the
// water's wish for its reflection pass.
void EnvUpdateWater(Environment* env, MapWater* water, float dt, const Vec3& focus, const EnvRecord& previous,
                    const EnvRecord& next);

// The wind at `clock` seconds: the unit direction of `yaw` and `pitch` into `*direction`, and,
// returned, that direction moved toward a slowly turning horizontal one by the `gust` share, of
// length `speed`.
Vec3 EnvGustingWind(float clock, float yaw, float pitch, float gust, float speed, Vec3* direction);
// Steps the wind when it gusts or its settings changed, and hands it to the models.
void EnvUpdateWind(Environment* env, float dt, const EnvRecord& previous, const EnvRecord& next);

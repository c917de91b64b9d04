// The map's per-frame work: the in-game view hands the current map its camera once per frame
// (MapUpdate), which drives every member in a fixed order, then draws the water reflection
// (MapCollectRenderModels) and gathers the main view (MapRenderView). The loading screen draws one
// still picture with MapRenderSnapshot. Each requires a current map.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/gr/grmodel.h"

// Updates every member for the camera (eye, target, up) after `elapsed` seconds; *dir becomes the
// unit view direction (the last one when eye and target coincide).
void MapUpdate(float elapsed, const Vec3& eye, const Vec3& target, const Vec3& up, Vec3* dir);

// Draws the water reflection when reflecting water is in view, with the `extraCount` models
// `extra` (the agents) when the water and reflection level take them.
void MapCollectRenderModels(float elapsed, uint32_t extraCount, const HGrModel* extra);

// Appends every model of the main view to `models` (required) and prepares their frustums, and
// those of `extra` when given. With `clear`, *clear tells whether to clear to *clearColor
// (required then), the haze colour.
void MapRenderView(float elapsed, TArray<HGrModel>* models, TArray<HGrModel>* extra, bool* clear,
                   uint32_t* clearColor);

// Draws one frame of the map for the camera (eye, target, up) through post-processing and returns
// every member to the camera of the last update.
void MapRenderSnapshot(const Vec3& eye, const Vec3& target, const Vec3& up);

// The eye and target of the last update.
void MapGetLastView(Vec3* eye, Vec3* target);

// Where the sound listener stands: at the eye in cinematic mode or within 360 units of the
// target, else 360 units from the target toward the eye along the unit `dir`.
Vec3 MapListenerPosition(const Vec3& eye, const Vec3& target, const Vec3& dir, bool cinematic);

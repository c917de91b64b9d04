// The map's shore: animated surf along the coast lines of a map. Strips of a foam texture lie along
// each shore line, fade out toward the water and play two wave layers half a period apart. Models
// exist only for the map chunks in a window around the camera, which follows it. The map owns one
// through its Shore chunk kind; main thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/gr/grmodel.h"
#include "engine/map/mapparams.h"

struct CShore;

// A shore without lines over the map's world rectangle.
CShore* ShoreCreate(const MapParams& params);
// The shore of a Shore chunk payload (`names`: the chunk's dependency list, names ended by an
// empty one, or null); null, after logging, when the payload is refused.
CShore* ShoreImport(const MapParams& params, uint32_t bytes, const void* payload, const wchar_t* names);
// Accepts null.
void ShoreDestroy(CShore* shore);

// Per frame: follows the camera and moves the waves; `waterLevel` is the water's surface z.
void ShoreUpdate(CShore* shore, float elapsed, float waterLevel, const Vec3& camera);
// The environment's light: `directional` and `ambient` are ARGB colours of which the three colour
// bytes count, each times its intensity.
void ShoreSetLighting(CShore* shore, const Vec3& direction, uint32_t directional, float directionalIntensity,
                      uint32_t ambient, float ambientIntensity);
// Appends the models of the shore blocks the visibility levels show.
void ShoreCollectModels(CShore* shore, TArray<HGrModel>* models);

// The environment's lights: the lights block of the blended settings turned into a directional sun
// in the default light zone, a fill light from the viewer's side in zone 1 and a copy of the sun in
// zone 2. The map selects a zone before drawing a group of models.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/gr/grlight.h"
#include "engine/map/envrecord.h"
#include "engine/map/mapparams.h"

const uint32_t ENV_LIGHT_ZONES = 3;

struct EnvLight {
    HGrLight fill;
    HGrLightZone zone1;
    HGrLight sun;
    Vec3 sunDirection;  // (cos sunAngle, 0, sin sunAngle)
    HGrLight sun2;
    HGrLightZone zone2;
    Vec3 fillAxis;  // the last horizontal axis the fill light turned about
};

// All handles null.
void EnvLightInit(EnvLight* lights);

// Creates the lights and zones from the lights block of `global`, and the default zone's light
// partition over the map rectangle.
void EnvLightBind(EnvLight* lights, const MapRect& rect, const EnvRecord& global);

// Sends what changed from `previous` to `next`, and turns the fill light to come from beside the
// viewer looking along `viewDir`.
void EnvLightUpdate(EnvLight* lights, const Vec3& viewDir, const EnvRecord& previous, const EnvRecord& next);

// Makes zone 0 (the default), 1 or 2 current.
void EnvLightSelectZone(const EnvLight* lights, uint32_t zone);

// Closes the lights and zones that exist.
void EnvLightDestroy(EnvLight* lights);

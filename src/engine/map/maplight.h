// The map lights: omni lights with colour, intensity and range read from the "Light" chunk, each
// with the graphics light that shows it.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/gr/grlight.h"

struct MapLightRecord {
    float x;
    float y;
    float z;
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    float intensity;
    float nearDist;
    float farDist;
};

struct MapLight {
    TArray<MapLightRecord> records{9};
    TArray<HGrLight> lights{64};  // parallel to `records`
};

// An empty light list.
MapLight* MapLightCreate();

// Closes every graphics light and frees the list.
void MapLightDestroy(MapLight* light);

// Appends the lights of a "Light" payload and creates their graphics lights. False, adding
// nothing, when the payload is short or mis-signed.
bool MapLightLoad(MapLight* light, uint32_t bytes, const void* data);

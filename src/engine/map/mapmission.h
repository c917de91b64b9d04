// The mission starts of a map: three lists of start points and the overview camera, read from
// the "Mission" chunk; a map made without a file gets one zero start in each list.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

const uint32_t MAP_MISSION_START_TYPES = 3;

struct MapMissionStart {
    float x;
    float y;
    float heading;  // radians
    uint32_t value;
};

struct MapMission {
    TArray<MapMissionStart> starts[MAP_MISSION_START_TYPES]{TArray<MapMissionStart>(16), TArray<MapMissionStart>(16),
                                                            TArray<MapMissionStart>(16)};
    float cameraEye[3];
    float cameraTarget[3];
};

// One zeroed start in each list; the camera 7000 units above the origin looking along y.
void MapMissionCreate(MapMission* mission);

// Reads a "Mission" payload. True once the header and the camera were read; start lists that do
// not fit whole add nothing.
bool MapMissionLoad(MapMission* mission, uint32_t bytes, const void* data);

// Start `index` of list `type`, or null when the list is shorter.
const MapMissionStart* MapMissionGetStart(const MapMission* mission, uint32_t type, uint32_t index);
uint32_t MapMissionGetStartCount(const MapMission* mission, uint32_t type);

// Copies the overview camera's eye and target (3 floats each).
void MapMissionGetCamera(const MapMission* mission, float* eye, float* target);

// The map's named locations: two lists of placed points read from the "Locations" chunk. Nothing
// else reads them; loading them validates the chunk.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

const uint32_t LOC_LISTS = 2;

struct MapLocation {
    float x;
    float y;
    float heading;  // radians
    float value;
};

struct Locations {
    TArray<MapLocation> lists[LOC_LISTS]{TArray<MapLocation>(16), TArray<MapLocation>(16)};
};

// Empty lists.
Locations* LocCreate();

// The lists of a bloated payload, or null when it is refused (bad header, unknown tag, an entry
// or the end record missing).
Locations* LocLoad(uint32_t bytes, const void* data);

// Appends the bloated form of a stripped payload to `buffer`; false when the payload is refused.
bool LocBloat(uint32_t bytes, const void* data, TArray<uint8_t>* buffer);

void LocDestroy(Locations* locations);

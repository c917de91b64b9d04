// One point of an outline that the path builder turns into obstacle edges: the props and the
// map's collision set append these for it.
#pragma once

#include <cstdint>

// Point flags.
const uint32_t PROP_POINT_SEED = 0x01;     // the point is a seed of its layer
const uint32_t PROP_POINT_OPEN = 0x02;     // no edge runs from this point to the next
const uint32_t PROP_POINT_PORTAL = 0x04;   // the edge to the next point is a portal
const uint32_t PROP_POINT_DIR_A = 0x08;    // direction bits of that portal
const uint32_t PROP_POINT_DIR_B = 0x10;

struct PropCollisionPoint {
    float x;
    float y;
    float z;
    uint32_t layer;  // the global path layer, 0 = ground
    uint32_t flags;
    uint16_t portal;
    uint16_t targetLayer;
};
static_assert(sizeof(PropCollisionPoint) == 24, "the path builder reads 24-byte points");

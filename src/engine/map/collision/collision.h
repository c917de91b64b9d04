// The map's collision set: closed outlines from the "Collision" chunk that the path builder turns
// into obstacles when a downloaded map is bloated. The client keeps no outlines at run time.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/map/props/propcollisionpoint.h"

// Point flags of the chunk: the point starts an edge that leads elsewhere (a portal).
const uint32_t COLLISION_POINT_PORTAL_A = 0x01;
const uint32_t COLLISION_POINT_PORTAL_B = 0x02;

struct CollisionPoint {
    float x;
    float y;
    uint32_t flags;
};

struct CollisionShape {
    uint32_t index;
    uint32_t pointCount;
    uint32_t firstPoint;  // index into the set's points
};

struct Collision {
    TArray<CollisionShape> shapes{64};
    TArray<CollisionPoint> points{21};
};

// An empty set.
Collision* CollisionCreate();
void CollisionDestroy(Collision* set);

// The set of a "Collision" payload when `parse` is true, else an empty set whatever the data.
// Null when the payload is short, mis-signed, or its shapes overrun the data or the point total.
Collision* CollisionLoad(uint32_t bytes, const void* data, bool parse);

// Appends the set's outlines as path points (layer 0, each shape's last point open) and, for every
// portal edge, its two ends to `portalPoints` (x, y, x, y).
void CollisionAppendPathPoints(const Collision* set, TArray<PropCollisionPoint>* points, TArray<float>* portalPoints);

// The binary space partition of one zone polygon's edges: built when the zone is made, it tells
// whether a point is inside the zone, whether a circle lies wholly inside, and how a segment lies
// against the boundary. The inside is the front side of every boundary edge. The trees of all zones
// share the zone set's node array; the queries use the set's work stacks, so they do not nest.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"

struct ZoneBspNode {
    Vec2 origin;
    Vec2 direction;  // to the other end of the edge piece
    int32_t front;  // -1: an inside leaf
    int32_t back;  // -1: an outside leaf
};

struct ZoneSegment {
    Vec2 origin;
    Vec2 direction;
};

// The nodes of every zone and the reused work stacks.
struct ZoneBspStore {
    TArray<ZoneBspNode> nodes{0x4000};
    struct Work {
        int32_t node;
        ZoneSegment segment;
    };
    TArray<Work> work;
    TArray<int32_t> nodeStack;
};

// The tree of the polygon of `count` vertices (at least 3); answers its root.
int32_t ZoneBspBuild(ZoneBspStore* store, uint32_t count, const Vec2* vertices);
bool ZoneBspPointInside(const ZoneBspStore* store, int32_t root, const Vec2& point);
// Whether the disc of `radius` around `point` lies inside the zone.
bool ZoneTestInside(ZoneBspStore* store, int32_t root, const Vec2& point, float radius);
// Whether any part of `segment` lies inside the zone (`*inside`) and whether all of it does.
void ZoneBspClassifySegment(ZoneBspStore* store, int32_t root, const ZoneSegment& segment, bool* inside,
                            bool* allInside);

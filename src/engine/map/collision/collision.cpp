// Implements collision.h.
#include "engine/map/collision/collision.h"

#include <cstring>

#include "base/rtl/mem.h"

namespace {

const uint32_t SIGNATURE = 0xFA9A8550;
const uint8_t VERSION = 0;
// Signature (4 bytes), version (1), shape count (2) and point total (2).
const uint32_t HEADER_BYTES = 9;
// Two 32-bit integer coordinates and one byte of flags, without padding.
const uint32_t POINT_BYTES = 9;
const uint16_t FIRST_PORTAL_ID = 0x8000;

// Copies instead of casting the pointer, because the packed layout puts fields at unaligned
// offsets such as 5 and 7. The caller must have checked that sizeof(T) bytes are there.
template <class T>
T Read(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

// Reads the shapes after the header into `set`; false when they overrun the data or the total.
bool ReadShapes(Collision* set, const uint8_t* at, const uint8_t* end, uint32_t shapeCount, uint32_t pointTotal) {
    for (uint32_t s = 0; s < shapeCount; ++s) {
        if (at == end)
            return false;
        uint32_t count = *at++;
        // Compares against the bytes left before any point is read: a count of 3 needs 27 bytes.
        if (uint64_t(count) * POINT_BYTES > uint64_t(end - at))
            return false;
        // The header's total is an upper limit; shapes that hold fewer points in all are accepted.
        if (set->points.Count() + count > pointTotal)
            return false;
        // Must come before the points are added, since the current point count is the index of
        // this shape's first point.
        set->shapes.Add({s, count, set->points.Count()});
        for (uint32_t i = 0; i < count; ++i, at += POINT_BYTES)
            set->points.Add({float(Read<int32_t>(at)), float(Read<int32_t>(at + 4)), at[8]});
    }
    return true;
}

}  // namespace

Collision* CollisionCreate() {
    return MemNewObject<Collision>(__FILE__, __LINE__);
}

void CollisionDestroy(Collision* set) {
    MemDeleteObject(set);
}

Collision* CollisionLoad(uint32_t bytes, const void* data, bool parse) {
    if (!parse)
        return CollisionCreate();
    const uint8_t* at = static_cast<const uint8_t*>(data);
    // The length test comes first, so the reads after it stay within the data.
    if (bytes < HEADER_BYTES || Read<uint32_t>(at) != SIGNATURE || at[4] != VERSION)
        return nullptr;
    uint32_t shapeCount = Read<uint16_t>(at + 5);
    uint32_t pointTotal = Read<uint16_t>(at + 7);
    Collision* set = CollisionCreate();
    set->shapes.SetAlloc(shapeCount, 0);
    set->points.SetAlloc(pointTotal, 0);
    // On failure the set may already hold some shapes, so it is destroyed whole and the caller
    // never sees a partial one.
    if (!ReadShapes(set, at + HEADER_BYTES, at + bytes, shapeCount, pointTotal)) {
        CollisionDestroy(set);
        return nullptr;
    }
    return set;
}

// Portal numbers start again at FIRST_PORTAL_ID on each call and rise by one per portal edge, in
// step with the four floats added for it. The third edge gets 0x8002 and, if `portalPoints` was
// empty on entry, floats 8 to 11.
void CollisionAppendPathPoints(const Collision* set, TArray<PropCollisionPoint>* points, TArray<float>* portalPoints) {
    uint16_t portal = FIRST_PORTAL_ID;
    uint32_t total = set->points.Count();
    for (const CollisionShape& shape : set->shapes) {
        for (uint32_t i = 0; i < shape.pointCount; ++i) {
            uint32_t at = shape.firstPoint + i;
            const CollisionPoint& point = set->points[at];
            PropCollisionPoint record = {point.x, point.y, 0.0f, 0, 0, 0, 0};
            // A portal edge runs to the next point of the set; the set's last point has none, so
            // its portal bits mark nothing.
            bool portalEdge = (point.flags & (COLLISION_POINT_PORTAL_A | COLLISION_POINT_PORTAL_B)) && at + 1 < total;
            if (portalEdge) {
                // A point with both bits set is still one edge with one number; its record carries
                // both directions.
                if (point.flags & COLLISION_POINT_PORTAL_A)
                    record.flags |= PROP_POINT_PORTAL | PROP_POINT_DIR_A;
                if (point.flags & COLLISION_POINT_PORTAL_B)
                    record.flags |= PROP_POINT_PORTAL | PROP_POINT_DIR_B;
                record.portal = portal++;
                const CollisionPoint& next = set->points[at + 1];
                const float ends[4] = {point.x, point.y, next.x, next.y};
                portalPoints->AddRange(ends, 4);
            }
            if (i + 1 == shape.pointCount)
                record.flags |= PROP_POINT_OPEN;
            points->Add(record);
        }
    }
}

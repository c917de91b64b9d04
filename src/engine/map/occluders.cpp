// Implements occluders.h.
#include "engine/map/occluders.h"

#include <cmath>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/map/mapread.h"
#include "engine/map/services/mschunk.h"

namespace {

const uint32_t OCCLUDER_SIGNATURE = 0x46554342;  // "BCUF"
const uint32_t OCCLUDER_VERSION = 1;
const uint8_t OCCLUDER_TAG_LIST = 0;
const uint8_t OCCLUDER_TAG_END = 255;
// One byte of point count followed by a four-byte id.
const size_t OCCLUDER_HEAD_BYTES = 5;
const size_t OCCLUDER_POINT_BYTES = 12;

float DistanceSq(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Frees the nodes below this one, but neither the node itself, since the root is embedded in the
// set, nor the occluders, which belong to the set's list.
void FreeChildren(OccluderNode* node) {
    for (OccluderNode*& child : node->children) {
        if (!child)
            continue;
        FreeChildren(child);
        MemDeleteObject(child);
        child = nullptr;
    }
}

// Fills the node's two slots first, then descends towards the slot whose centre is nearer, with a
// tie going to side 1. With slot centres at x = 0 and x = 10, a new centre at x = 3 has squared
// distances 9 and 49, so it goes to side 0, whose radius becomes at least 3.
void Insert(OccluderNode* node, Occluder* occluder) {
    for (;;) {
        if (!node->slots[0]) {
            node->slots[0] = occluder;
            return;
        }
        if (!node->slots[1]) {
            node->slots[1] = occluder;
            return;
        }
        const float d[2] = {DistanceSq(occluder->centre, node->slots[0]->centre),
                            DistanceSq(occluder->centre, node->slots[1]->centre)};
        const uint32_t side = d[0] < d[1] ? 0 : 1;
        if (!node->children[side])
            node->children[side] = MemNewObject<OccluderNode>(__FILE__, __LINE__);
        // Widened before descending, so the radius covers the centre of every occluder stored
        // below this side. Query prunes by it and would miss occluders if it were too small.
        if (d[side] > node->radii[side] * node->radii[side])
            node->radii[side] = std::sqrt(d[side]);
        node = node->children[side];
    }
}

// Appends the corners of each occluder whose centre is in range and counts occluders, not points.
// Range is measured to the centre, so a corner close to the point is not enough.
void Query(const OccluderNode* node, const Vec3& point, TArray<Vec3>* points, uint32_t* count) {
    ASSERT_MSG(!node->slots[1] || node->slots[0], "m_planes[0]");
    for (uint32_t s = 0; s < 2; ++s) {
        const Occluder* occluder = node->slots[s];
        if (!occluder)
            continue;
        const float dSq = DistanceSq(occluder->centre, point);
        if (dSq <= OCCLUDER_RANGE * OCCLUDER_RANGE) {
            points->AddRange(occluder->points.Ptr(), occluder->points.Count());
            ++*count;
        }
        // Any centre below lies within radii[s] of this slot's centre, so beyond range plus radius
        // nothing there can qualify. The slot's own occluder may be out of range while some below
        // it are in, hence the separate test.
        if (node->children[s] && std::sqrt(dSq) <= OCCLUDER_RANGE + node->radii[s])
            Query(node->children[s], point, points, count);
    }
}

// The children are freed before the root is reset, as the reset drops the only pointers to them.
// The reset also clears the root's slots and radii, which FreeChildren leaves alone.
void RebuildTree(OccluderSet* set) {
    set->treeOutOfDate = 0;
    FreeChildren(&set->root);
    set->root = {};
    for (Occluder* occluder : set->occluders)
        Insert(&set->root, occluder);
}

// Reads signature, version, list tag, a 16-bit count, the occluders and an end tag, checking the
// remaining bytes before each direct read. On failure, occluders already added stay in the set,
// and the caller must dispose of it.
bool ReadOccluders(OccluderSet* set, const uint8_t* at, const uint8_t* end) {
    if (end - at < 8 || MapRead<uint32_t>(at) != OCCLUDER_SIGNATURE || MapRead<uint32_t>(at + 4) != OCCLUDER_VERSION)
        return false;
    at += 8;
    if (!MsChunkReadTag(MAP_STAGE_STRIP, &at, end, OCCLUDER_TAG_LIST, nullptr) || end - at < 2)
        return false;
    const uint32_t count = MapRead<uint16_t>(at);
    at += 2;
    set->occluders.SetAlloc(set->occluders.Count() + count, set->occluders.Count());
    Vec3 corners[OCCLUDER_POINTS];
    for (uint32_t i = 0; i < count; ++i) {
        if (size_t(end - at) < OCCLUDER_HEAD_BYTES)
            return false;
        const uint32_t n = at[0];
        const uint32_t id = MapRead<uint32_t>(at + 1);
        at += OCCLUDER_HEAD_BYTES;
        // The graphics core takes every four points as one occluder, so other counts would shift
        // the corners of every later occluder (or read past the last).
        if (n != OCCLUDER_POINTS || size_t(end - at) < n * OCCLUDER_POINT_BYTES)
            return false;
        // The check above has made n equal to OCCLUDER_POINTS, so the copy fits the array. Copying
        // also avoids reading floats from an unaligned address.
        std::memcpy(corners, at, n * OCCLUDER_POINT_BYTES);
        at += n * OCCLUDER_POINT_BYTES;
        OccludersAdd(set, corners, n, id);
    }
    return MsChunkReadTag(MAP_STAGE_STRIP, &at, end, OCCLUDER_TAG_END, nullptr);
}

}  // namespace

OccluderSet* OccludersCreate() {
    OccluderSet* set = MemNewObject<OccluderSet>(__FILE__, __LINE__);
    set->root = {};
    set->treeOutOfDate = 1;
    return set;
}

void OccludersCollectDebugModels(OccluderSet*, TArray<HGrModel>*) {}

// Returns a new set that the caller releases with OccludersDestroy, or null when the data is
// malformed; a partly read set is never handed out.
OccluderSet* OccludersImport(uint32_t bytes, const void* data, const wchar_t*) {
    OccluderSet* set = OccludersCreate();
    const uint8_t* at = static_cast<const uint8_t*>(data);
    if (ReadOccluders(set, at, at + bytes))
        return set;
    OccludersDestroy(set);
    return nullptr;
}

// Accepts null. Occluders are deleted through the list alone, because the tree only points at them
// and may be out of date.
void OccludersDestroy(OccluderSet* set) {
    if (!set)
        return;
    for (Occluder* occluder : set->occluders)
        MemDeleteObject(occluder);
    FreeChildren(&set->root);
    MemDeleteObject(set);
}

// Copies the points and takes their mean as the centre: x values 0, 0, 4 and 4 give 8 * 0.25 = 2.
// With no points the scale is 0, which avoids a division by zero and puts the centre at the
// origin. The id is not checked for duplicates.
void OccludersAdd(OccluderSet* set, const Vec3* points, uint32_t count, uint32_t id) {
    Occluder* occluder = MemNewObject<Occluder>(__FILE__, __LINE__);
    occluder->id = id;
    occluder->points.AddRange(points, count);
    Vec3 sum = {0, 0, 0};
    for (uint32_t i = 0; i < count; ++i) {
        sum.x += points[i].x;
        sum.y += points[i].y;
        sum.z += points[i].z;
    }
    const float scale = count ? 1.0f / float(count) : 0.0f;
    occluder->centre = {sum.x * scale, sum.y * scale, sum.z * scale};
    set->occluders.Add(occluder);
    // The tree is not updated here, so a run of additions costs a single rebuild at the next
    // query.
    set->treeOutOfDate = 1;
}

// May rebuild the tree, so even a query modifies the set. Corners are appended to whatever
// `points` already holds, while the returned count covers this call's occluders only.
uint32_t OccludersCollectPlanes(OccluderSet* set, const Vec3& point, TArray<Vec3>* points) {
    if (set->treeOutOfDate)
        RebuildTree(set);
    uint32_t count = 0;
    Query(&set->root, point, points, &count);
    return count;
}

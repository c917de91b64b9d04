// The map's occluders: flat quadrilaterals (walls, buildings) behind which nothing needs drawing.
// Each frame the map's render code collects those near the camera and hands their corners to the
// graphics core, which makes culling planes of each four. A ball tree over the occluders' centres,
// rebuilt after additions, keeps the search to what can reach the camera. Main thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/gr/grmodel.h"

// Occluders within this distance of the camera are collected.
const float OCCLUDER_RANGE = 20000.0f;
// The graphics core reads an occluder's corners four at a time.
const uint32_t OCCLUDER_POINTS = 4;

struct Occluder {
    uint32_t id;
    TArray<Vec3> points{21};
    Vec3 centre;  // the mean of the points
};

struct OccluderNode {
    Occluder* slots[2];
    float radii[2];  // from a slot's centre to the furthest centre below it on its side
    OccluderNode* children[2];
};

struct OccluderSet {
    TArray<Occluder*> occluders{64};
    OccluderNode root;
    int32_t treeOutOfDate;
};

// An empty set.
OccluderSet* OccludersCreate();

// The occluders' outlines for the debug view: this program has no debug view of them, so nothing
// is appended.
void OccludersCollectDebugModels(OccluderSet* set, TArray<HGrModel>* models);

// The set of an Occluders chunk payload, or null when the payload is short, of another signature
// or version, or holds an occluder that is cut short or has other than four corners.
OccluderSet* OccludersImport(uint32_t bytes, const void* data, const wchar_t* names);

// Frees the set and its occluders; null is allowed.
void OccludersDestroy(OccluderSet* set);

// Appends an occluder with a copy of `count` points.
void OccludersAdd(OccluderSet* set, const Vec3* points, uint32_t count, uint32_t id);

// The number of occluders whose centres lie within OCCLUDER_RANGE of `point`, their points
// appended occluder by occluder to `points`.
uint32_t OccludersCollectPlanes(OccluderSet* set, const Vec3& point, TArray<Vec3>* points);

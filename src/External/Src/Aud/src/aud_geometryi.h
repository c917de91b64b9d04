// Occlusion geometry: objects of polygons, each polygon with a direct and a reverb occlusion,
// placed in the world by a position and a rotation, and the system's manager that tests the
// segment between two points against every object it may cross. Channels ask the manager for
// the occlusion between the listener and themselves once per update.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_geometry_tree.h"
#include "External/Src/Aud/src/aud_list.h"

// Polygon flags beside the vertex count (the low 16 bits).
const uint32_t AUD_POLYGON_DOUBLE_SIDED = 0x10000;
const uint32_t AUD_POLYGON_DEGENERATE = 0x20000;
const uint32_t AUD_POLYGON_MAX_VERTICES = 0xFFFF;

// The extent of the world the trees quantise; geometry beyond it is still found, in coarser cells.
const float AUD_GEOMETRY_WORLD_SIZE = 10000.0f;

struct AudGeometryPolygon {
    AudGeometryNode node;   // first: a trace's node is its polygon
    AudGeometryNode spare;  // given to the tree when the polygon is made
    AudLink changedLink;
    float d;
    AudVector normal;
    float directOcclusion;
    float reverbOcclusion;
    uint32_t flags;
    AudVector* vertices;  // local space
};

struct AudGeometry {
    AudGeometryNode node;   // first: in the manager's tree
    AudGeometryNode spare;
    AudSystem* system;
    AudLink managerLink;   // in the manager's list of objects
    AudLink changedLink;   // in the manager's list of changed objects
    AudLink changedPolygons;
    AudGeometryTree tree;
    AudVector position;
    float rotation[3][3];
    float inverse[3][3];
    float localBox[6];
    bool inManagerTree;
    AudGeometryPolygon** polygons;
    int32_t polygonCount;
    int32_t maxPolygons;
};

struct AudGeometryManager {
    AudGeometryTree tree;
    AudLink objects;
    AudLink changedObjects;
    bool changed;  // since the last system update
};

// An empty object of room for `maxPolygons` polygons, at the origin, unrotated.
AudResult IAudGeometryCreate(AudSystem* system, int32_t maxPolygons, AudGeometry** geometry);
// Takes the object out of the system's geometry and frees it; null is ignored.
void IAudGeometryRelease(AudGeometry* geometry);
// Adds a polygon of `count` (3 or more) local-space vertices; occlusions are clamped to 0..1.
// AudResInvalidParam for a bad count or null vertices, AudResNoMemory when the object is full.
AudResult IAudGeometryAddPolygon(AudGeometry* geometry, float directOcclusion, float reverbOcclusion,
                                 bool doubleSided, int32_t count, const AudVector* vertices, int32_t* index);
AudResult IAudGeometrySetPosition(AudGeometry* geometry, const AudVector& position);
// Sets the rotation from its forward and up vectors (unit and at right angles).
AudResult IAudGeometrySetRotation(AudGeometry* geometry, const AudVector& forward, const AudVector& up);

// The occlusion between two points: 1 less the product of (1 - occlusion) of every polygon the
// segment crosses, for the direct and the reverb path; 0 and 0 without geometry.
void IAudGeometryOcclusion(AudSystem* system, const AudVector& from, const AudVector& to, float* direct,
                           float* reverb);
// Whether geometry changed since the last system update, and the update's reset of it.
bool IAudGeometryChanged(AudSystem* system);
void IAudGeometryClearChanged(AudSystem* system);
// Frees the manager with every object still in it (at system release).
void IAudGeometryReleaseAll(AudSystem* system);

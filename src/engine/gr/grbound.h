// Bounds of geometry and model parts: a sphere and an axis-aligned box with a common centre, how
// they are built, the small intersection tests of picking and light zones, and the visibility test
// against a view snapshot's planes and occluders that also yields the depth key for sorting.
#pragma once

#include <cstdint>

#include "engine/gr/grmatrix.h"

struct GrBound {
    GrVec3 m_center;
    float m_sphereRadius;
    GrVec3 m_boxExtent;  // half extents of the box
};

// A sphere of a model part: centre and radius.
struct GrSphere {
    float x;
    float y;
    float z;
    float radius;
};

// All seven fields 0: the empty bound.
void GrBoundClear(GrBound* bound);
// The box from `min` to `max`, with the sphere around the box.
void GrBoundFromMinMax(GrBound* bound, const GrVec3& min, const GrVec3& max);
// The box of `count` points, `stride` bytes apart from `first`, with the smallest sphere about its
// centre that holds them; no points give the empty bound.
void GrBoundFromPoints(GrBound* bound, uint32_t count, const GrVec3* first, uint32_t stride);
// The box around `count` (at least one) spheres, with the sphere around the box; the empty bound
// when the spheres are not finite.
void GrBoundFromSpheres(GrBound* bound, uint32_t count, const GrSphere* spheres);
// n·centre + d.
float GrBoundPlaneDistance(const GrBound& bound, const GrPlane& plane);
// Whether the bound's box and the box `min`..`max` share a positive volume.
bool GrBoundIntersectsBox(const GrBound& bound, const GrVec3& min, const GrVec3& max);
// The distance along the ray from `origin` along unit `direction` to where it enters `sphere`: 0
// when the origin is inside, +infinity when the ray misses.
float GrSphereRayDistance(const GrSphere& sphere, const GrVec3& origin, const GrVec3& direction);
// Whether `sphere` touches the cone from `apex` along unit `axis` whose radius grows by `spread`
// per unit of length.
bool GrSphereIntersectsCone(const GrSphere& sphere, const GrVec3& apex, const GrVec3& axis, float spread);
// Whether `bound` may be visible in the view volume of the five snapshot `planes` (inside: n·p + d
// < 0) of `depth`, and not hidden by one of the occluders (five planes each). When visible,
// `*depthKey` is the projection-space w of the bound's nearest point: 1/1024 at the near plane, 1 at
// the far plane.
bool GrBoundTestFrustum(const GrBound& bound, const GrPlane planes[5], float depth, uint32_t occluderPlaneCount,
                        const GrPlane* occluderPlanes, float* depthKey);

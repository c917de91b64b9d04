// A sphere swept along a line against a triangle: where the game camera's eye first touches the
// terrain when it is dropped onto it.
#pragma once

#include "base/rtl/math.h"

struct MathSphere {
    Vec3 centre;
    float radius;
};

// The first contact of `sphere` moving along the unit `direction` with the triangle (a, b, c),
// whose normal follows the vertex order: true with the distance travelled, when that is below
// `maxDistance`. A sphere that starts closer to the triangle's plane than its radius, or on its
// back, or that moves away from the plane, never touches it. The contact is the face's where the
// sphere meets the plane inside the triangle, else the first one along its edges and corners.
bool MathSweepSphereTriangle(const MathSphere& sphere, const Vec3& direction, float maxDistance, const Vec3& a,
                             const Vec3& b, const Vec3& c, float* distance);

// The barycentric coordinates of `point` in the triangle (a, b, c): point = a + u (b - a) + v (c - a)
// for a point in its plane. False, with u and v untouched, for a triangle without area.
bool MathTriangleBarycentric(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& point, float* u, float* v);

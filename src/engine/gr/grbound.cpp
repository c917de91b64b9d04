// Bounds and the frustum test of grbound.h.
#include "engine/gr/grbound.h"

#include <cmath>
#include <limits>

#include "base/rtl/assertion.h"
#include "base/rtl/math.h"
#include "engine/gr/grfrustum.h"

namespace {

// How far the box may reach beyond the sphere before a bound counts as broken.
const float BOUND_TOLERANCE = 1.0f;

// A NaN radius, or NaN in all three half extents, makes every comparison false, since NaN compares
// false with anything. GrBoundFromSpheres relies on this to recognise a bound computed from NaN.
bool IsSane(const GrBound& b) {
    return b.m_sphereRadius + BOUND_TOLERANCE >= b.m_boxExtent.x ||
           b.m_sphereRadius + BOUND_TOLERANCE >= b.m_boxExtent.y ||
           b.m_sphereRadius + BOUND_TOLERANCE >= b.m_boxExtent.z;
}

// GrBoundFromMinMax and GrBoundFromPoints end here, while GrBoundFromSpheres tests IsSane itself
// and clears the bound instead of asserting.
void AssertSane(const GrBound& b) {
    ASSERT_MSG(IsSane(b),
               "(m_sphereRadius + TOLERANCE >= m_boxExtent.x) || (m_sphereRadius + TOLERANCE >= m_boxExtent.y) || "
               "(m_sphereRadius + TOLERANCE >= m_boxExtent.z)");
}

// Nothing is sorted here: a min above max on an axis gives a negative half extent. The radius is
// left for the caller to set.
void SetBox(GrBound* bound, const GrVec3& min, const GrVec3& max) {
    bound->m_center = {(min.x + max.x) / 2, (min.y + max.y) / 2, (min.z + max.z) / 2};
    bound->m_boxExtent = {(max.x - min.x) / 2, (max.y - min.y) / 2, (max.z - min.z) / 2};
}

// The part of v = centre - origin across the ray, and how far along the ray it lies (0 behind).
void AcrossRay(const GrSphere& sphere, const GrVec3& origin, const GrVec3& direction, GrVec3* v, float* t) {
    *v = {sphere.x - origin.x, sphere.y - origin.y, sphere.z - origin.z};
    *t = GrVec3Dot(*v, direction);
    // With the centre behind or level with the origin, the ray's nearest point is the origin
    // itself, so v stays the whole offset.
    if (*t <= 0) {
        *t = 0;
        return;
    }
    *v = {v->x - *t * direction.x, v->y - *t * direction.y, v->z - *t * direction.z};
}

}  // namespace

void GrBoundClear(GrBound* bound) {
    *bound = {};
}

void GrBoundFromMinMax(GrBound* bound, const GrVec3& min, const GrVec3& max) {
    SetBox(bound, min, max);
    // The sphere passes through the box's corners, so its radius is the length of the half
    // extents: (1, 1, 1) gives about 1.73.
    bound->m_sphereRadius = MathSqrt(GrVec3Dot(bound->m_boxExtent, bound->m_boxExtent));
    AssertSane(*bound);
}

void GrBoundFromPoints(GrBound* bound, uint32_t count, const GrVec3* first, uint32_t stride) {
    if (!count) {
        GrBoundClear(bound);
        return;
    }
    // The stride is in bytes, so positions can be read straight out of larger vertices.
    auto pointAt = [&](uint32_t i) {
        return *reinterpret_cast<const GrVec3*>(reinterpret_cast<const uint8_t*>(first) + size_t(i) * stride);
    };
    GrVec3 min = pointAt(0);
    GrVec3 max = min;
    for (uint32_t i = 1; i < count; ++i) {
        GrVec3 p = pointAt(i);
        min = {std::fmin(min.x, p.x), std::fmin(min.y, p.y), std::fmin(min.z, p.z)};
        max = {std::fmax(max.x, p.x), std::fmax(max.y, p.y), std::fmax(max.z, p.z)};
    }
    SetBox(bound, min, max);
    float largest = 0;
    // A second pass is needed because the centre is known once the box is complete. The points (1,
    // 0, 0), (-1, 0, 0), (0, 1, 0) and (0, -1, 0) give radius 1, where the box's half diagonal
    // would be about 1.41.
    for (uint32_t i = 0; i < count; ++i) {
        GrVec3 p = pointAt(i);
        GrVec3 d = {p.x - bound->m_center.x, p.y - bound->m_center.y, p.z - bound->m_center.z};
        largest = std::fmax(largest, GrVec3Dot(d, d));
    }
    bound->m_sphereRadius = largest > 0 ? MathSqrt(largest) : 0;
    AssertSane(*bound);
}

void GrBoundFromSpheres(GrBound* bound, uint32_t count, const GrSphere* spheres) {
    ASSERT(count);
    // The first sphere seeds the box, which is why count must not be 0.
    GrVec3 min = {spheres[0].x - spheres[0].radius, spheres[0].y - spheres[0].radius, spheres[0].z - spheres[0].radius};
    GrVec3 max = {spheres[0].x + spheres[0].radius, spheres[0].y + spheres[0].radius, spheres[0].z + spheres[0].radius};
    for (uint32_t i = 1; i < count; ++i) {
        const GrSphere& s = spheres[i];
        min = {std::fmin(min.x, s.x - s.radius), std::fmin(min.y, s.y - s.radius), std::fmin(min.z, s.z - s.radius)};
        max = {std::fmax(max.x, s.x + s.radius), std::fmax(max.y, s.y + s.radius), std::fmax(max.z, s.z + s.radius)};
    }
    SetBox(bound, min, max);
    bound->m_sphereRadius = MathSqrt(GrVec3Dot(bound->m_boxExtent, bound->m_boxExtent));
    if (!IsSane(*bound))
        GrBoundClear(bound);
}

float GrBoundPlaneDistance(const GrBound& bound, const GrPlane& plane) {
    return GrPlaneDistance(plane, bound.m_center);
}

bool GrBoundIntersectsBox(const GrBound& bound, const GrVec3& min, const GrVec3& max) {
    // The loop walks x, y and z by index, which needs them to lie next to each other in GrVec3.
    const float* c = &bound.m_center.x;
    const float* e = &bound.m_boxExtent.x;
    const float* lo = &min.x;
    const float* hi = &max.x;
    for (uint32_t axis = 0; axis < 3; ++axis) {
        // The overlap on an axis runs from the larger low end to the smaller high end. The strict
        // comparison rejects boxes that merely touch: 0..2 against 2..3 compares 2 < 2.
        if (!(std::fmax(c[axis] - e[axis], lo[axis]) < std::fmin(c[axis] + e[axis], hi[axis])))
            return false;
    }
    return true;
}

float GrSphereRayDistance(const GrSphere& sphere, const GrVec3& origin, const GrVec3& direction) {
    GrVec3 v;
    float t;
    AcrossRay(sphere, origin, direction, &v, &t);
    float across = GrVec3Dot(v, v);
    float r2 = sphere.radius * sphere.radius;
    if (r2 < across)
        return std::numeric_limits<float>::infinity();
    // The ray enters half a chord before the point nearest the centre: radius 2 seen from 5 away,
    // head on, gives 5 - 2 = 3. From inside the sphere the result is negative and becomes 0.
    float distance = t - std::sqrt(r2 - across);
    return distance < 0 ? 0 : distance;
}

bool GrSphereIntersectsCone(const GrSphere& sphere, const GrVec3& apex, const GrVec3& axis, float spread) {
    GrVec3 v;
    float t;
    AcrossRay(sphere, apex, axis, &v, &t);
    // The cone's radius at distance t plus the sphere's radius must reach the centre's distance
    // from the axis. For a centre behind the apex t is 0, so the sphere must contain the apex.
    return t * spread + sphere.radius >= std::sqrt(GrVec3Dot(v, v));
}

bool GrBoundTestFrustum(const GrBound& bound, const GrPlane planes[5], float depth, uint32_t occluderPlaneCount,
                        const GrPlane* occluderPlanes, float* depthKey) {
    *depthKey = 0;
    const GrVec3& c = bound.m_center;
    const GrVec3& e = bound.m_boxExtent;
    float r = bound.m_sphereRadius;
    // The box contains a ball of this radius, so a plane no farther than this from the centre
    // surely cuts the box and needs no corner test.
    float minBoxDist = std::fmin(e.x, std::fmin(e.y, e.z));
    ASSERT_MSG(minBoxDist <= r, "minBoxDist <= m_sphereRadius");

    bool boxTest[5] = {};
    // Plane 4 is the far plane. The near plane has no entry of its own: it lies depth in front of
    // the far one, hence the second comparison.
    float w = GrPlaneDistance(planes[4], c);
    if (w > r || w < -(depth + r))
        return false;
    boxTest[4] = w > minBoxDist;
    // Opposite side planes: the second only matters when the sphere lies wholly inside the first.
    for (uint32_t first = 0; first < 2; ++first) {
        float f = GrPlaneDistance(planes[first], c);
        if (f > r)
            return false;
        if (f < -r) {
            float opposite = GrPlaneDistance(planes[first + 2], c);
            if (opposite > r)
                return false;
            boxTest[first + 2] = opposite > minBoxDist;
        } else {
            boxTest[first] = f > minBoxDist;
        }
    }
    for (uint32_t i = 0; i < 5; ++i) {
        if (!boxTest[i])
            continue;
        const GrPlane& n = planes[i];
        // This is the box corner deepest on the plane's inner side. If even that one lies outside,
        // the whole box does, although the sphere still reaches across.
        GrVec3 corner = {c.x + (n.x > 0 ? -e.x : e.x), c.y + (n.y > 0 ? -e.y : e.y), c.z + (n.z > 0 ? -e.z : e.z)};
        if (GrPlaneDistance(n, corner) > 0)
            return false;
    }
    // Planes left over after the last complete group are ignored.
    for (uint32_t k = 0; k + GR_OCCLUDER_PLANES <= occluderPlaneCount; k += GR_OCCLUDER_PLANES) {
        uint32_t i = 0;
        // The sphere must lie wholly inside each plane of the group, and touching from inside
        // counts. The box plays no part in hiding.
        while (i < GR_OCCLUDER_PLANES && GrPlaneDistance(occluderPlanes[k + i], c) <= -r)
            ++i;
        if (i == GR_OCCLUDER_PLANES)
            return false;
    }
    // w + depth - r is the distance from the near plane to the sphere's nearest point. At the far
    // plane w equals r, which gives 1023/1024 + GR_NEAR_W. A NaN centre slips through the
    // comparisons above and ends up with the near key.
    float key = (w + depth - r) * (1023.0f / 1024.0f) / depth + GR_NEAR_W;
    *depthKey = std::isnan(key) ? GR_NEAR_W : key;
    return true;
}

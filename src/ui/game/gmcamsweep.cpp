// Implements gmcamsweep.h.
#include "ui/game/gmcamsweep.h"

#include <cmath>

namespace {

const float SWEEP_MISS = __builtin_huge_valf();

float Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Sub(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The first time t >= 0 at which |m + t d| comes down to `radius` for a point moving along `d`
// from offset `m`; false when it never does or moves away. The sphere starts far off: the
// discriminant is taken as a r^2 - |m x d|^2, which keeps its few units where b^2 - a c would
// lose them to the square of the distance.
bool FirstRoot(const Vec3& m, const Vec3& d, float radius, float* t) {
    const float a = Dot(d, d), b = Dot(m, d);
    if (!(a > 0) || b > 0)
        return false;
    const Vec3 off = Cross(m, d);
    const float discriminant = a * radius * radius - Dot(off, off);
    if (discriminant < 0)
        return false;
    const float root = (-b - std::sqrt(discriminant)) / a;
    if (!(root >= 0))
        return false;
    *t = root;
    return true;
}

// The sphere swept against a corner.
bool SweepPoint(const MathSphere& sphere, const Vec3& direction, const Vec3& corner, float* t) {
    return FirstRoot(Sub(sphere.centre, corner), direction, sphere.radius, t);
}

// The sphere swept against the inside of the edge p..q: the cylinder about it, the contact's foot
// within the edge.
bool SweepEdge(const MathSphere& sphere, const Vec3& direction, const Vec3& p, const Vec3& q, float* t) {
    const Vec3 e = Sub(q, p);
    const float ee = Dot(e, e);
    if (!(ee > 0))
        return false;
    const Vec3 m = Sub(sphere.centre, p);
    const float me = Dot(m, e) / ee, de = Dot(direction, e) / ee;
    const Vec3 mPerp = {m.x - me * e.x, m.y - me * e.y, m.z - me * e.z};
    const Vec3 dPerp = {direction.x - de * e.x, direction.y - de * e.y, direction.z - de * e.z};
    float root;
    if (!FirstRoot(mPerp, dPerp, sphere.radius, &root))
        return false;
    const float along = me + root * de;
    if (!(along >= 0 && along <= 1))
        return false;
    *t = root;
    return true;
}

}  // namespace

bool MathTriangleBarycentric(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& point, float* u, float* v) {
    const Vec3 e0 = Sub(b, a), e1 = Sub(c, a), p = Sub(point, a);
    const float d00 = Dot(e0, e0), d01 = Dot(e0, e1), d11 = Dot(e1, e1);
    const float d20 = Dot(p, e0), d21 = Dot(p, e1);
    const float denominator = d00 * d11 - d01 * d01;
    if (!(denominator != 0))
        return false;
    *u = (d11 * d20 - d01 * d21) / denominator;
    *v = (d00 * d21 - d01 * d20) / denominator;
    return true;
}

bool MathSweepSphereTriangle(const MathSphere& sphere, const Vec3& direction, float maxDistance, const Vec3& a,
                             const Vec3& b, const Vec3& c, float* distance) {
    Vec3 normal = Cross(Sub(b, a), Sub(c, a));
    const float area = std::sqrt(Dot(normal, normal));
    if (!(area > 0))
        return false;
    normal = {normal.x / area, normal.y / area, normal.z / area};
    const float height = Dot(Sub(sphere.centre, a), normal);
    const float approach = Dot(direction, normal);
    if (!(height >= sphere.radius) || !(approach < 0))
        return false;
    float t = (height - sphere.radius) / -approach;
    const Vec3 touch = {sphere.centre.x - sphere.radius * normal.x + t * direction.x,
                        sphere.centre.y - sphere.radius * normal.y + t * direction.y,
                        sphere.centre.z - sphere.radius * normal.z + t * direction.z};
    float u, v;
    const bool inside = MathTriangleBarycentric(a, b, c, touch, &u, &v) && u >= 0 && v >= 0 && u + v <= 1;
    if (!inside) {
        // The plane is met outside the triangle: the sphere first touches its rim, if at all.
        t = SWEEP_MISS;
        float hit;
        const Vec3* corners[3] = {&a, &b, &c};
        for (int i = 0; i < 3; ++i) {
            if (SweepEdge(sphere, direction, *corners[i], *corners[(i + 1) % 3], &hit) && hit < t)
                t = hit;
            if (SweepPoint(sphere, direction, *corners[i], &hit) && hit < t)
                t = hit;
        }
    }
    if (!(t < maxDistance))
        return false;
    *distance = t;
    return true;
}

// Segments, lines, circles, planes, rotation, the spline and rectangles.
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/math.h"

namespace {

float Dot2(const Vec2& a, const Vec2& b) {
    return a.x * b.x + a.y * b.y;
}

float Dot3(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Twice the signed area of the triangle the two vectors span, and 0 when they are parallel: (2, 0)
// with (0, 4) gives 8.
float Cross2(const Vec2& a, const Vec2& b) {
    return a.x * b.y - a.y * b.x;
}

}  // namespace

void MathClosestPointOnSegment(Vec3* out, const Vec3& p, const Vec3& a, const Vec3& b) {
    Vec3 ab, ap;
    MathSub3(&ab, b, a);
    MathSub3(&ap, p, a);
    float t = Dot3(ap, ab);
    float lengthSq = Dot3(ab, ab);
    // The projection stays undivided until it is known to fall inside the segment. When `a` equals
    // `b` both values are 0 and this branch answers `a`, so the division by zero is never reached.
    if (t <= 0) {
        *out = a;
    } else if (t >= lengthSq) {
        *out = b;
    } else {
        Vec3 step;
        MathScale3(&step, ab, t / lengthSq);
        MathAdd3(out, a, step);
    }
}

float MathSegmentDistSqParam2(const Vec2& p, const Vec2& a, const Vec2& b, float* tOut) {
    Vec2 ab, ap;
    MathSub2(&ab, b, a);
    MathSub2(&ap, p, a);
    float lengthSq = Dot2(ab, ab);
    // Unlike MathClosestPointOnSegment, this divides straight away, so the two ends must differ.
    ASSERT(lengthSq > 0);
    float t = Dot2(ap, ab) / lengthSq;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    Vec2 closest, offset;
    MathLerp2(&closest, a, b, t);
    MathSub2(&offset, p, closest);
    *tOut = t;
    return Dot2(offset, offset);
}

float MathSegmentDistSq2(const Vec2& p, const Vec2& a, const Vec2& b) {
    float t;
    return MathSegmentDistSqParam2(p, a, b, &t);
}

// Solves p + t * d = q + u * e. Crossing both sides with `e` removes u and crossing with `d`
// removes t, which leaves both over the same divisor. Parallel lines, coincident ones included,
// answer false and leave the outputs unwritten.
bool MathIntersectLines2(const Vec2& p, const Vec2& d, const Vec2& q, const Vec2& e, float* tOut, float* uOut) {
    float cross = Cross2(d, e);
    if (cross == 0)
        return false;
    Vec2 pq;
    MathSub2(&pq, q, p);
    *tOut = Cross2(pq, e) / cross;
    *uOut = Cross2(pq, d) / cross;
    return true;
}

bool MathIntersectSegments2(const Vec2& p, const Vec2& d, const Vec2& q, const Vec2& e) {
    float t, u;
    if (!MathIntersectLines2(p, d, q, e, &t, &u))
        return false;
    return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

// Puts the line into the circle's equation and solves a * t^2 + b * t + c = 0. For radius 5 at the
// origin, p = (-10, 3) and d = (1, 0), that is a = 1, b = -20, c = 84; the discriminant is 64 and
// the roots are 6 and 14. As `a` is positive, the first root is never the larger, and a tangent
// gives two equal ones.
bool MathIntersectLineCircle2(const MathCircle& circle, const Vec2& p, const Vec2& d, float* t0Out, float* t1Out) {
    float a = Dot2(d, d);
    if (a == 0)
        return false;
    Vec2 f = {p.x - circle.x, p.y - circle.y};
    float b = 2 * Dot2(f, d);
    float c = Dot2(f, f) - circle.radius * circle.radius;
    float discriminant = b * b - 4 * a * c;
    if (discriminant < 0)
        return false;
    float root = std::sqrt(discriminant);
    *t0Out = (-b - root) / (2 * a);
    *t1Out = (-b + root) / (2 * a);
    return true;
}

// The outputs belong to the whole line: they may lie outside 0 to 1, and they are written even
// when the line hits but the segment does not.
bool MathIntersectSegmentCircle2(const MathCircle& circle, const Vec2& p, const Vec2& d, float* t0Out,
                                 float* t1Out) {
    if (!MathIntersectLineCircle2(circle, p, d, t0Out, t1Out))
        return false;
    float t0 = *t0Out;
    float t1 = *t1Out;
    // Either crossing may fall on the segment; the last case is a segment wholly inside the
    // circle, with one crossing before its start and one after its end.
    return (t0 >= 0 && t0 <= 1) || (t1 >= 0 && t1 <= 1) || (t0 < 0 && t1 > 1);
}

void MathPlaneFromPoints(MathPlane* out, const Vec3& a, const Vec3& b, const Vec3& c) {
    Vec3 normal = {
        (a.z - b.z) * (c.y - b.y) - (a.y - b.y) * (c.z - b.z),
        (a.x - b.x) * (c.z - b.z) - (a.z - b.z) * (c.x - b.x),
        (c.x - b.x) * (a.y - b.y) - (a.x - b.x) * (c.y - b.y),
    };
    // Points on one line give a zero normal and define no plane.
    ASSERT(Dot3(normal, normal) > 0);
    // With a unit normal, the plane expression yields a signed distance, and it is 0 at all three
    // points.
    MathNormalize3(&normal);
    *out = {normal.x, normal.y, normal.z, -Dot3(normal, a)};
}

// `axis` must have unit length, since the terms are not rescaled. A positive quarter turn about
// (0, 0, 1) takes (1, 0, 0) to (0, -1, 0).
void MathRotateAboutAxis(Vec3* out, const Vec3& v, const Vec3& axis, float angle) {
    float c = std::cos(angle);
    float s = std::sin(angle);
    float t = 1 - c;
    float ax = axis.x, ay = axis.y, az = axis.z;
    *out = {
        v.x * (t * ax * ax + c) + v.y * (t * ax * ay + s * az) + v.z * (t * ax * az - s * ay),
        v.x * (t * ax * ay - s * az) + v.y * (t * ay * ay + c) + v.z * (t * ay * az + s * ax),
        v.x * (t * ax * az + s * ay) + v.y * (t * ay * az - s * ax) + v.z * (t * az * az + c),
    };
}

// The weights add up to 1 for any `x`. At 0 they are 0, 1, 0 and at 1 they are 0, 0, 1, so the
// curve passes through `p1` and `p2`; at 0.5 they are -0.09375, 0.6875 and 0.40625.
void MathSplinePoint3(float x, const Vec3& p0, const Vec3& p1, const Vec3& p2, Vec3* out) {
    float h = 0.75f * x * x - 0.25f * x * x * x;
    float w0 = h - x / 2;
    float w1 = 1 - 2 * h;
    float w2 = h + x / 2;
    *out = {
        w0 * p0.x + w1 * p1.x + w2 * p2.x,
        w0 * p0.y + w1 * p1.y + w2 * p2.y,
        w0 * p0.z + w1 * p1.z + w2 * p2.z,
    };
}

// An empty rectangle is valid; one with a NaN edge is not, because the comparison fails.
bool MathRectIsValid(const MathRect& rect) {
    return rect.x2 >= rect.x1 && rect.y2 >= rect.y1;
}

void MathRectFromPosSize(MathRect* out, const Vec2& pos, const Vec2& size) {
    *out = {pos.x, pos.y, pos.x + size.x, pos.y + size.y};
}

void MathRectGetSize(Vec2* out, const MathRect& rect) {
    ASSERT(MathRectIsValid(rect));
    *out = {rect.x2 - rect.x1, rect.y2 - rect.y1};
}

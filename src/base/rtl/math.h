// Small numeric functions used throughout the engine: float-to-integer conversions by the
// add-a-magic-constant trick (their range limits are part of the contract and asserted), bit
// positions and counts, table-driven approximations of the reciprocal and the square roots, 2D and
// 3D vectors, segment, line and circle intersection, planes, rectangles, a three-point spline,
// rotation about an axis and critically damped smoothing. Floats are single precision.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

struct Vec2 {
    float x, y;
};

struct Vec3 {
    float x, y, z;
};

// Valid when x2 >= x1 and y2 >= y1. In the frame toolkit y grows upward, so x1, y1 is the lower
// left corner on screen.
struct MathRect {
    float x1, y1, x2, y2;
};

// A unit normal and d = -(normal . any point on the plane).
struct MathPlane {
    float x, y, z, d;
};

struct MathCircle {
    float x, y, radius;
};

// Smoother records: the smooth time (seconds), the value(s), the target(s), the velocity(ies).
struct MathSmoothCdRecord {
    float smoothTime;
    float value;
    float target;
    float velocity;
};
struct MathSmoothCd2Record {
    float smoothTime;
    float value[2];
    float target[2];
    float velocity[2];
};
struct MathSmoothCd3Record {
    float smoothTime;
    float value[3];
    float target[3];
    float velocity[3];
};

// --- Conversions: halves go to the even neighbour; a value out of range is a fatal assertion ---

// Nearest integer, for -0x1FFFFF <= x <= 0x1FFFFF (the limit of every signed form).
int MathRoundToInt(float x);
// The nearest integer r, plus 1 when r < x.
int MathCeilToInt(float x);
// The nearest integer r, minus 1 when r > x.
int MathFloorToInt(float x);
// The nearest integer as a float.
float MathRound(float x);
// The nearest integer c as a float, plus 1 when x > c.
float MathCeil(float x);
// The nearest integer c as a float, minus 1 when x < c.
float MathFloor(float x);

// Nearest unsigned integer, for -0.5 <= x <= 0x3FFFFF.
unsigned MathRoundToUnsigned(float x);
// The nearest b, plus 1 when b < x; same range.
unsigned MathCeilToUnsigned(float x);
// The nearest b, minus 1 when b > x; for 0 <= x <= 0x3FFFFF.
unsigned MathFloorToUnsigned(float x);

// --- Bits ---

// Index of the highest set bit of v OR 1: 0 for 0 and 1. 1 << (MathHighBitPos(n) + 1) is the
// smallest power of two above n.
unsigned MathHighBitPos(uint32_t v);
// Index of the lowest set bit; v must not be 0.
unsigned MathLowBitPos(uint32_t v);
// Number of set bits.
unsigned MathBitCount(uint32_t v);
// Whether v is a power of two (0 is not).
bool MathIsPow2(uint32_t v);
// The mask of the low `bitCount` bits (0 to 32).
uint32_t MathBitMaskCreate(uint32_t bitCount);

// --- Fast approximations, relative error below 0.4 %; x must be positive and finite ---

float MathRecipFast(float x);

// The tables behind them, 256 entries each (exposed for their tests, and for the roots below).
extern const std::array<uint32_t, 256> MathRecipTable;
extern const std::array<uint32_t, 256> MathRsqrtTable;
extern const std::array<uint32_t, 256> MathSqrtTable;

// The two roots are defined here, inline: inner loops take them, and a call there costs more
// than the root itself, registers saved around it included.
inline float MathRsqrtFast(float x) {
    uint32_t bits = std::bit_cast<uint32_t>(x);
    return std::bit_cast<float>(MathRsqrtTable[(bits >> 16) & 255] - ((bits >> 24) << 23) + 0x5E800000u);
}

inline float MathSqrt(float x) {
    uint32_t bits = std::bit_cast<uint32_t>(x);
    return std::bit_cast<float>(MathSqrtTable[(bits >> 16) & 255] + (((bits >> 24) + 63) << 23));
}

// --- Vectors: `out` may be the same object as an input ---

void MathAdd2(Vec2* out, const Vec2& a, const Vec2& b);
void MathAdd3(Vec3* out, const Vec3& a, const Vec3& b);
void MathSub2(Vec2* out, const Vec2& a, const Vec2& b);
void MathSub3(Vec3* out, const Vec3& a, const Vec3& b);
void MathScale2(Vec2* out, const Vec2& v, float factor);
void MathScale3(Vec3* out, const Vec3& v, float factor);
// Four floats added component-wise.
void MathAdd4(float out[4], const float a[4], const float b[4]);
// a + (b - a) * t per component.
void MathLerp2(Vec2* out, const Vec2& a, const Vec2& b, float t);
void MathLerp3(Vec3* out, const Vec3& a, const Vec3& b, float t);

// The larger (smaller) of two floats; on equal or unordered values both answer `b`.
const float& MathMaxF(const float& a, const float& b);
const float& MathMinF(const float& a, const float& b);

// Divide by the exact length, in place or into `out`; a zero vector stays zero.
void MathNormalize2(Vec2* v);
void MathNormalize3(Vec3* v);
void MathNormalizeCopy2(Vec2* out, const Vec2& v);
void MathNormalizeCopy3(Vec3* out, const Vec3& v);
// Multiply by MathRsqrtFast of the squared length, in place; the vector must not be zero.
void MathNormalizeFast2(Vec2* v);
void MathNormalizeFast3(Vec3* v);

// --- Geometry ---

// The point of segment ab closest to p.
void MathClosestPointOnSegment(Vec3* out, const Vec3& p, const Vec3& a, const Vec3& b);

// Squared distance from p to segment ab, whose length must not be zero; the second form also
// returns the segment parameter of the closest point, clamped to 0..1.
float MathSegmentDistSq2(const Vec2& p, const Vec2& a, const Vec2& b);
float MathSegmentDistSqParam2(const Vec2& p, const Vec2& a, const Vec2& b, float* tOut);

// The parameters at which the lines p + t d and q + u e cross; false when they are parallel.
bool MathIntersectLines2(const Vec2& p, const Vec2& d, const Vec2& q, const Vec2& e, float* tOut, float* uOut);

// Whether the segments p + t d and q + u e (t and u in 0..1, ends included) cross; false when
// parallel.
bool MathIntersectSegments2(const Vec2& p, const Vec2& d, const Vec2& q, const Vec2& e);

// Solves |p + t d - center| = radius for t0 <= t1; false when d is zero or the line misses.
bool MathIntersectLineCircle2(const MathCircle& circle, const Vec2& p, const Vec2& d, float* t0Out, float* t1Out);

// As the line form; true when t0 or t1 lies in 0..1 or the segment lies wholly inside the circle.
bool MathIntersectSegmentCircle2(const MathCircle& circle, const Vec2& p, const Vec2& d, float* t0Out,
                                 float* t1Out);

// The plane through three points that must not be collinear; its normal is
// normalize((c - b) x (a - b)).
void MathPlaneFromPoints(MathPlane* out, const Vec3& a, const Vec3& b, const Vec3& c);

// v rotated by `angle` radians about the unit vector `axis`.
void MathRotateAboutAxis(Vec3* out, const Vec3& v, const Vec3& axis, float angle);

// The point at x (0 gives p1, 1 gives p2) of the spline through three points.
void MathSplinePoint3(float x, const Vec3& p0, const Vec3& p1, const Vec3& p2, Vec3* out);

bool MathRectIsValid(const MathRect& rect);
// {pos.x, pos.y, pos.x + size.x, pos.y + size.y}.
void MathRectFromPosSize(MathRect* out, const Vec2& pos, const Vec2& size);
// The width and height of a valid rectangle.
void MathRectGetSize(Vec2* out, const MathRect& rect);

// --- Smoothing: advance a critically damped smoother by dt seconds ---

void MathSmoothCd(MathSmoothCdRecord* record, float dt);
void MathSmoothCd2(MathSmoothCd2Record* record, float dt);
void MathSmoothCd3(MathSmoothCd3Record* record, float dt);

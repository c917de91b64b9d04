/*
 * Rounds floats to integers, examines bits, approximates reciprocals and roots by table, and does
 * vector arithmetic and critically damped smoothing. The integer conversions share two helpers
 * that find the nearest value; the ceiling and floor forms then correct it by one. The compiler
 * fills the tables, which are exported for the inline roots in the header. Nothing here changes
 * shared state: a smoother's progress lives in the caller's record.
 */
#include "base/rtl/math.h"

#include <array>
#include <bit>
#include <cmath>

#include "base/rtl/assertion.h"

namespace {

// Adding 1.75 * 2^23 puts the rounded integer into the low mantissa bits, offset by 0x200000;
// adding 1.5 * 2^23 does the same for unsigned values, without offset.
const float SIGNED_MAGIC = 14680064.0f;
const float UNSIGNED_MAGIC = 12582912.0f;
const uint32_t MANTISSA_LOW_22 = 0x3FFFFF;
const uint32_t SIGNED_OFFSET = 0x200000;

int SignedNearest(float x) {
    ASSERT_MSG(x >= -0x001FFFFF, "val >= -0x001FFFFF");
    ASSERT_MSG(x <= 0x001FFFFF, "val <= 0x001FFFFF");
    float sum = x + SIGNED_MAGIC;  // SSE arithmetic: rounded to single precision on both targets
    // Between 2^23 and 2^24 neighbouring floats are 1 apart, so the addition itself rounds. For
    // 2.5 the sum 14680066.5 goes to the even 14680066, whose low bits 0x200002 less the offset
    // give 2; for -1 they are 0x1FFFFF, which gives -1.
    return int(std::bit_cast<uint32_t>(sum) & MANTISSA_LOW_22) - int(SIGNED_OFFSET);
}

unsigned UnsignedNearest(float x) {
    float sum = x + UNSIGNED_MAGIC;
    return std::bit_cast<uint32_t>(sum) & MANTISSA_LOW_22;
}

void CheckUnsignedRange(float x) {
    ASSERT_MSG(x >= -0.5f, "val >= -0.5f");
    // A larger value would push the sum to 2^24, past the range where the low 22 bits hold the
    // integer.
    ASSERT_MSG(x <= 0x003FFFFF, "val <= 0x003FFFFF");
}

// The tables of the fast approximations, computed by the compiler with correctly rounded float
// arithmetic. The root tables take the lowest exponent bit (h) and the top seven mantissa bits (j):
// x is the largest float with mantissa prefix j, times 2 or 4.
constexpr std::array<uint32_t, 256> MakeRecipTable() {
    // Entry i is the reciprocal of the middle of the i-th of 256 equal steps from 1 to 2. The
    // results lie between 0.5 and 1, so taking off the bits of 0.5 leaves the mantissa alone.
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
        table[i] = std::bit_cast<uint32_t>(1.0f / (1.0f + (float(i) + 0.5f) / 256.0f)) - 0x3F000000u;
    return table;
}

constexpr double RootArgument(uint32_t i) {
    uint32_t h = i / 128;
    uint32_t j = i % 128;
    // Index 0 gives just under 2.015625 and index 255 just under 8. Two octaves are needed because
    // halving an exponent in a root leaves its lowest bit over.
    return (1.0 + double(j + 1) / 128.0 - 1.0 / 8388608.0) * double(2u << h);
}

constexpr std::array<uint32_t, 256> MakeRsqrtTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
        table[i] = std::bit_cast<uint32_t>(float(1.0 / __builtin_sqrt(RootArgument(i)))) - 0x3E800000u;
    return table;
}

constexpr std::array<uint32_t, 256> MakeSqrtTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
        table[i] = std::bit_cast<uint32_t>(float(__builtin_sqrt(RootArgument(i)))) - 0x3F800000u;
    return table;
}

constexpr std::array<uint32_t, 256> s_recip = MakeRecipTable();
constexpr std::array<uint32_t, 256> s_rsqrt = MakeRsqrtTable();
constexpr std::array<uint32_t, 256> s_sqrt = MakeSqrtTable();

// Pins a few entries, so that a compiler that rounds differently fails the build instead of
// shifting results.
static_assert(s_recip[0] == 0x007F8040);
static_assert(s_rsqrt[0] == 0x00B450FD && s_rsqrt[127] == 0x00800000);
static_assert(s_sqrt[0] == 0x0035B99D && s_sqrt[255] == 0x00B504F3);

// One step of the smoother for one component; omega and decay are shared by the components.
void SmoothComponent(float* value, float target, float* velocity, float omega, float decay, float dt) {
    float change = *value - target;
    // Taken from the old value and velocity, before either is overwritten. With omega 2, decay
    // 0.375 and dt 0.5, a resting value 10 above its target has temp 10, so it ends 7.5 above with
    // velocity -7.5.
    float temp = dt * (*velocity + omega * change);
    *value = target + decay * (change + temp);
    *velocity = decay * (*velocity - omega * temp);
}

void SmoothFactors(float smoothTime, float dt, float* omega, float* decay) {
    *omega = 2.0f / smoothTime;
    // The divisor below is the series of e^x up to the cube, so decay stands in for e^-x: x = 1
    // gives 0.375 against about 0.368. A dt of 0 gives 1, so nothing moves.
    float x = *omega * dt;
    *decay = 1.0f / (x * (x * (x * 0.16666667f + 0.5f) + 1.0f) + 1.0f);
}

}  // namespace

const std::array<uint32_t, 256> MathRecipTable = s_recip;
const std::array<uint32_t, 256> MathRsqrtTable = s_rsqrt;
const std::array<uint32_t, 256> MathSqrtTable = s_sqrt;

int MathRoundToInt(float x) {
    return SignedNearest(x);
}

int MathCeilToInt(float x) {
    int r = SignedNearest(x);
    // Rounding may have gone down: 2.3 gives 2, corrected to 3, while 2.7 already gives 3. The
    // conversion back to float is exact in this range.
    return float(r) < x ? r + 1 : r;
}

int MathFloorToInt(float x) {
    int r = SignedNearest(x);
    return float(r) > x ? r - 1 : r;
}

float MathRound(float x) {
    return float(SignedNearest(x));
}

float MathCeil(float x) {
    float c = float(SignedNearest(x));
    return x > c ? c + 1.0f : c;
}

float MathFloor(float x) {
    float c = float(SignedNearest(x));
    return x < c ? c - 1.0f : c;
}

unsigned MathRoundToUnsigned(float x) {
    CheckUnsignedRange(x);
    return UnsignedNearest(x);
}

unsigned MathCeilToUnsigned(float x) {
    CheckUnsignedRange(x);
    unsigned b = UnsignedNearest(x);
    return float(b) < x ? b + 1 : b;
}

unsigned MathFloorToUnsigned(float x) {
    // Stricter than the other unsigned forms: -0.3 would round to 0, and the correction by one
    // would then wrap around.
    ASSERT_MSG(x >= 0, "val >= 0");
    ASSERT_MSG(x <= 0x003FFFFF, "val <= 0x003FFFFF");
    unsigned b = UnsignedNearest(x);
    return float(b) > x ? b - 1 : b;
}

unsigned MathHighBitPos(uint32_t v) {
    // Setting bit 0 makes zero answer 0 and changes no other result.
    return unsigned(std::bit_width(v | 1)) - 1;
}

unsigned MathLowBitPos(uint32_t v) {
    ASSERT(v);
    return unsigned(std::countr_zero(v));
}

unsigned MathBitCount(uint32_t v) {
    return unsigned(std::popcount(v));
}

bool MathIsPow2(uint32_t v) {
    return std::has_single_bit(v);
}

uint32_t MathBitMaskCreate(uint32_t bitCount) {
    ASSERT(bitCount <= 32);
    // Shifting a 32-bit value by 32 is undefined, so the full mask is a case of its own.
    return bitCount == 32 ? 0xFFFFFFFFu : (1u << bitCount) - 1;
}

float MathRecipFast(float x) {
    uint32_t bits = std::bit_cast<uint32_t>(x);
    // The top eight mantissa bits pick the entry; subtracting the exponent from the constant
    // negates it. For x = 1 the sum is 0x3F7F8041, about 0.998.
    return std::bit_cast<float>(s_recip[(bits >> 15) & 255] + 0x7E800001u - (bits & 0xFF800000u));
}

void MathAdd2(Vec2* out, const Vec2& a, const Vec2& b) {
    *out = {a.x + b.x, a.y + b.y};
}

void MathAdd3(Vec3* out, const Vec3& a, const Vec3& b) {
    *out = {a.x + b.x, a.y + b.y, a.z + b.z};
}

void MathSub2(Vec2* out, const Vec2& a, const Vec2& b) {
    *out = {a.x - b.x, a.y - b.y};
}

void MathSub3(Vec3* out, const Vec3& a, const Vec3& b) {
    *out = {a.x - b.x, a.y - b.y, a.z - b.z};
}

void MathScale2(Vec2* out, const Vec2& v, float factor) {
    *out = {v.x * factor, v.y * factor};
}

void MathScale3(Vec3* out, const Vec3& v, float factor) {
    *out = {v.x * factor, v.y * factor, v.z * factor};
}

void MathAdd4(float out[4], const float a[4], const float b[4]) {
    // Element i is written after its own inputs are read, so `out` may be `a` or `b` itself.
    for (int i = 0; i < 4; ++i)
        out[i] = a[i] + b[i];
}

void MathLerp2(Vec2* out, const Vec2& a, const Vec2& b, float t) {
    *out = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

void MathLerp3(Vec3* out, const Vec3& a, const Vec3& b, float t) {
    *out = {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// The answer refers to an argument, so one bound to a temporary must be used within the same
// expression.
const float& MathMaxF(const float& a, const float& b) {
    return a > b ? a : b;
}

const float& MathMinF(const float& a, const float& b) {
    return a < b ? a : b;
}

void MathNormalize2(Vec2* v) {
    MathNormalizeCopy2(v, *v);
}

void MathNormalize3(Vec3* v) {
    MathNormalizeCopy3(v, *v);
}

void MathNormalizeCopy2(Vec2* out, const Vec2& v) {
    float length = std::sqrt(v.x * v.x + v.y * v.y);
    *out = length > 0 ? Vec2{v.x / length, v.y / length} : v;
}

void MathNormalizeCopy3(Vec3* out, const Vec3& v) {
    // A zero length takes the other branch below, which avoids dividing by zero.
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    *out = length > 0 ? Vec3{v.x / length, v.y / length, v.z / length} : v;
}

void MathNormalizeFast2(Vec2* v) {
    float lengthSq = v->x * v->x + v->y * v->y;
    ASSERT(lengthSq > 0);
    MathScale2(v, *v, MathRsqrtFast(lengthSq));
}

void MathNormalizeFast3(Vec3* v) {
    float lengthSq = v->x * v->x + v->y * v->y + v->z * v->z;
    ASSERT(lengthSq > 0);
    MathScale3(v, *v, MathRsqrtFast(lengthSq));
}

void MathSmoothCd(MathSmoothCdRecord* record, float dt) {
    float omega, decay;
    SmoothFactors(record->smoothTime, dt, &omega, &decay);
    SmoothComponent(&record->value, record->target, &record->velocity, omega, decay, dt);
}

void MathSmoothCd2(MathSmoothCd2Record* record, float dt) {
    float omega, decay;
    SmoothFactors(record->smoothTime, dt, &omega, &decay);
    for (int i = 0; i < 2; ++i)
        SmoothComponent(&record->value[i], record->target[i], &record->velocity[i], omega, decay, dt);
}

void MathSmoothCd3(MathSmoothCd3Record* record, float dt) {
    float omega, decay;
    // The factors depend only on the smooth time and dt, so one pair serves all components; the
    // smooth time is a divisor and must not be 0.
    SmoothFactors(record->smoothTime, dt, &omega, &decay);
    for (int i = 0; i < 3; ++i)
        SmoothComponent(&record->value[i], record->target[i], &record->velocity[i], omega, decay, dt);
}

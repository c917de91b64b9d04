/*
 * Pins the numeric behaviour of the math library with small hand-worked inputs: conversions, bit
 * helpers, approximation tables, vectors, geometry and smoothing. The tests share no state and can
 * run in any order. Exact comparisons are used where the result is exact in single precision, and
 * tolerances where a routine approximates or rounds. The lookup tables are checked against values
 * that a Python script computes independently, so that test needs python3 to run. Range and misuse
 * checks go through EXPECT_ASSERTION, which is given the text of the failed condition.
 */
#include "base/rtl/math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "testkit/death.h"
#include "testkit/linux.h"

// Ties go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4, and -2.5 gives -2. The limits
// 0x1FFFFF and 0x3FFFFF need 21 and 22 bits, so a float holds them exactly.
TEST(MathTest, ConversionsRoundHalvesToEvenAndStepByTheNearest) {
    struct Case {
        float x;
        int round, ceil, floor;
    } cases[] = {
        {2.5f, 2, 3, 2},     {3.5f, 4, 4, 3},    {-2.5f, -2, -2, -3}, {-0.5f, 0, 0, -1},
        {0.25f, 0, 1, 0},    {-0.25f, 0, 0, -1}, {7.0f, 7, 7, 7},     {0x1FFFFF, 0x1FFFFF, 0x1FFFFF, 0x1FFFFF},
        {-0x1FFFFF, -0x1FFFFF, -0x1FFFFF, -0x1FFFFF},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MathRoundToInt(c.x), c.round) << c.x;
        EXPECT_EQ(MathCeilToInt(c.x), c.ceil) << c.x;
        EXPECT_EQ(MathFloorToInt(c.x), c.floor) << c.x;
        // The float forms must agree with the integer forms. A result of -0.0 for -0.5 also
        // passes, because it compares equal to 0.
        EXPECT_EQ(MathRound(c.x), float(c.round)) << c.x;
        EXPECT_EQ(MathCeil(c.x), float(c.ceil)) << c.x;
        EXPECT_EQ(MathFloor(c.x), float(c.floor)) << c.x;
    }
    struct UnsignedCase {
        float x;
        unsigned round, ceil, floor;
    } unsignedCases[] = {
        {2.5f, 2, 3, 2}, {3.5f, 4, 4, 3}, {0.25f, 0, 1, 0}, {0.0f, 0, 0, 0}, {0x3FFFFF, 0x3FFFFF, 0x3FFFFF, 0x3FFFFF},
    };
    for (const UnsignedCase& c : unsignedCases) {
        EXPECT_EQ(MathRoundToUnsigned(c.x), c.round) << c.x;
        EXPECT_EQ(MathCeilToUnsigned(c.x), c.ceil) << c.x;
        EXPECT_EQ(MathFloorToUnsigned(c.x), c.floor) << c.x;
    }
    // Slightly negative input is accepted as long as the result is still 0: -0.5 is a tie that
    // goes to the even 0, and its ceiling is 0.
    EXPECT_EQ(MathRoundToUnsigned(-0.5f), 0u);
    EXPECT_EQ(MathCeilToUnsigned(-0.5f), 0u);
}

// Each input lies outside the accepted range of its conversion: 3000000 is above 2097151 and
// 5000000 is above 4194303. The unsigned lower limit depends on the rounding: -0.75 would round to
// -1, and the floor of -0.25 would be -1.
TEST(MathTest, ConversionsAssertTheirRanges) {
    EXPECT_ASSERTION(MathRoundToInt(3000000.0f), "val <= 0x001FFFFF");
    EXPECT_ASSERTION(MathFloor(-3000000.0f), "val >= -0x001FFFFF");
    EXPECT_ASSERTION(MathRoundToUnsigned(-0.75f), "val >= -0.5f");
    EXPECT_ASSERTION(MathCeilToUnsigned(5000000.0f), "val <= 0x003FFFFF");
    EXPECT_ASSERTION(MathFloorToUnsigned(-0.25f), "val >= 0");
}

TEST(MathTest, BitFunctions) {
    // Zero has no highest bit but answers 0, the same as 1 does, so a caller that must tell them
    // apart has to test for zero itself.
    EXPECT_EQ(MathHighBitPos(0), 0u);
    EXPECT_EQ(MathHighBitPos(1), 0u);
    EXPECT_EQ(MathHighBitPos(0x80000000u), 31u);
    // This is how a size is raised to a power of two: the high bit of 48 is 5, and 1 << 6 is 64.
    // An exact power is doubled, since 64 has high bit 6 and would give 128.
    EXPECT_EQ(1u << (MathHighBitPos(48) + 1), 64u);
    EXPECT_EQ(1u << (MathHighBitPos(160) + 1), 256u);
    EXPECT_EQ(MathLowBitPos(0x50), 4u);
    EXPECT_EQ(MathLowBitPos(0x80000000u), 31u);
    EXPECT_EQ(MathBitCount(0xFFFFFFFFu), 32u);
    EXPECT_EQ(MathBitCount(0), 0u);
    EXPECT_TRUE(MathIsPow2(1));
    EXPECT_TRUE(MathIsPow2(0x80000000u));
    // Zero must be refused explicitly, as the usual test x & (x - 1) is 0 for it too.
    EXPECT_FALSE(MathIsPow2(0));
    EXPECT_FALSE(MathIsPow2(12));
    EXPECT_EQ(MathBitMaskCreate(0), 0u);
    EXPECT_EQ(MathBitMaskCreate(5), 0x1Fu);
    // A full mask cannot come from 1u << 32, since shifting a 32-bit value by its whole width is
    // undefined.
    EXPECT_EQ(MathBitMaskCreate(32), 0xFFFFFFFFu);
}

// Python rounds the exact quotients and roots to single precision on its own.
TEST(MathTest, ApproximationTablesMatchPython) {
    // Each row prints float bit patterns less a base: the bits of 0.5, 0.25 and 1.0 in turn. The
    // reciprocal is taken at the middle of one of 256 steps across 1 to 2. The roots use the last
    // float of one of 128 steps, with rows 0 to 127 covering 2 to 4 and the rest 4 to 8; row 0
    // takes the float just below 2.015625.
    const char* script =
        "import math, struct\n"
        "bits = lambda v: struct.unpack('<I', struct.pack('<f', v))[0]\n"
        "arg = lambda i: (1 + ((i % 128) + 1) / 128 - 2 ** -23) * 2 ** (1 + i // 128)\n"
        "for i in range(256):\n"
        "  print(bits(1 / (1 + (i + 0.5) / 256)) - 0x3F000000, bits(1 / math.sqrt(arg(i))) - 0x3E800000,"
        " bits(math.sqrt(arg(i))) - 0x3F800000)\n";
    LinuxResult python = LinuxRun({"python3"}, std::string("python3 -c ") + LinuxQuote(script));
    ASSERT_EQ(python.exitCode, 0) << python.err;
    std::istringstream lines(python.out);
    for (int i = 0; i < 256; ++i) {
        // Starting from zero keeps the values defined if the script prints fewer rows than
        // expected.
        uint32_t recip = 0, rsqrt = 0, sqrt = 0;
        lines >> recip >> rsqrt >> sqrt;
        EXPECT_EQ(MathRecipTable[i], recip) << i;
        EXPECT_EQ(MathRsqrtTable[i], rsqrt) << i;
        EXPECT_EQ(MathSqrtTable[i], sqrt) << i;
    }
}

TEST(MathTest, FastApproximationsStayWithinTheirError) {
    // These are the table formulas' own values, not the exact answers: row 0 gives 1 / (1 + 0.5 /
    // 256) = 0.99805, and the root of 4 comes out as the root of about 4.03125, 2.00780.
    EXPECT_NEAR(MathRecipFast(1.0f), 0.99805f, 1e-5f);
    EXPECT_NEAR(MathRecipFast(3.0f), 0.33290f, 1e-5f);
    EXPECT_NEAR(MathSqrt(4.0f), 2.00780f, 1e-5f);
    EXPECT_NEAR(MathSqrt(2.0f), 1.41973f, 1e-5f);
    EXPECT_NEAR(MathRsqrtFast(2.0f), 0.70436f, 1e-5f);
    // The steps grow by 1.37 percent, about 50 to each doubling, so mantissas and both odd and
    // even exponents are covered. Multiplying by the exact inverse turns the check into a relative
    // error. A root taken at the end of a 1/128 step is off by at most about 0.0039, hence the
    // limit of 0.004.
    for (float x = 1e-6f; x < 1e7f; x *= 1.0137f) {
        ASSERT_NEAR(MathRecipFast(x) * x, 1.0f, 0.004f) << x;
        ASSERT_NEAR(MathSqrt(x) / std::sqrt(x), 1.0f, 0.004f) << x;
        ASSERT_NEAR(MathRsqrtFast(x) * std::sqrt(x), 1.0f, 0.004f) << x;
    }
}

TEST(MathTest, VectorOperations) {
    Vec3 v = {1, 2, 3};
    // The destination is also a source here, so in-place use has to work: {1, 2, 3} becomes {2, 3,
    // 4} and then {4, 6, 8}.
    MathAdd3(&v, v, {1, 1, 1});
    MathScale3(&v, v, 2);
    EXPECT_EQ(v.x, 4);
    EXPECT_EQ(v.z, 8);
    Vec2 l;
    MathLerp2(&l, {0, 10}, {10, 20}, 0.25f);
    EXPECT_EQ(l.x, 2.5f);
    EXPECT_EQ(l.y, 12.5f);
    float four[4];
    const float a4[4] = {1, 2, 3, 4}, b4[4] = {10, 20, 30, 40};
    MathAdd4(four, a4, b4);
    EXPECT_EQ(four[3], 44);

    float one = 1, other = 1, nan = NAN;
    // The functions return references, so comparing addresses shows which argument was chosen. The
    // second one wins on a tie and whenever a NaN is involved, so with a NaN the order of the
    // arguments decides the result.
    EXPECT_EQ(&MathMaxF(one, other), &other);
    EXPECT_EQ(&MathMinF(one, other), &other);
    EXPECT_EQ(&MathMaxF(one, nan), &nan);
    EXPECT_EQ(&MathMinF(nan, one), &one);

    Vec2 zero = {0, 0};
    // A zero vector passes through the exact version unchanged, while the fast version below
    // asserts on it.
    MathNormalize2(&zero);
    EXPECT_EQ(zero.x, 0);
    Vec3 n;
    MathNormalizeCopy3(&n, {3, 0, 4});
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.z, 0.8f);
    Vec2 fast = {3, 4};
    MathNormalizeFast2(&fast);
    EXPECT_NEAR(fast.y, 0.8f, 0.004f);
    Vec3 zero3 = {0, 0, 0};
    EXPECT_ASSERTION(MathNormalizeFast3(&zero3), "lengthSq > 0");
}

TEST(MathTest, SegmentsLinesAndCircles) {
    Vec3 closest;
    MathClosestPointOnSegment(&closest, {5, 5, 0}, {0, 0, 0}, {10, 0, 0});
    EXPECT_FLOAT_EQ(closest.x, 5);
    MathClosestPointOnSegment(&closest, {-5, 5, 0}, {0, 0, 0}, {10, 0, 0});
    EXPECT_EQ(closest.x, 0);
    MathClosestPointOnSegment(&closest, {50, 5, 0}, {0, 0, 0}, {10, 0, 0});
    EXPECT_EQ(closest.x, 10);

    float t;
    // The projection falls at t = 1.5 and is clamped to the end (10, 0), leaving an offset of (5,
    // 3).
    EXPECT_FLOAT_EQ(MathSegmentDistSqParam2({15, 3}, {0, 0}, {10, 0}, &t), 25 + 9);
    EXPECT_EQ(t, 1);
    EXPECT_FLOAT_EQ(MathSegmentDistSq2({4, 3}, {0, 0}, {10, 0}), 9);

    float u;
    // The second argument of each pair is a direction, not an end point. The lines meet at (1, 0),
    // halfway along the first and a quarter along the second.
    ASSERT_TRUE(MathIntersectLines2({0, 0}, {2, 0}, {1, -1}, {0, 4}, &t, &u));
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FALSE(MathIntersectLines2({0, 0}, {1, 1}, {0, 1}, {2, 2}, &t, &u));
    EXPECT_TRUE(MathIntersectSegments2({0, 0}, {2, 0}, {1, -1}, {0, 4}));
    EXPECT_TRUE(MathIntersectSegments2({0, 0}, {2, 0}, {2, 0}, {0, 1}));  // touching ends count
    EXPECT_FALSE(MathIntersectSegments2({0, 0}, {2, 0}, {3, -1}, {0, 4}));

    MathCircle circle = {0, 0, 5};
    float t0, t1;
    // At height 3 a circle of radius 5 spans x from -4 to 4, which is 6 and 14 steps from -10.
    ASSERT_TRUE(MathIntersectLineCircle2(circle, {-10, 3}, {1, 0}, &t0, &t1));
    EXPECT_FLOAT_EQ(t0, 6);
    EXPECT_FLOAT_EQ(t1, 14);
    EXPECT_FALSE(MathIntersectLineCircle2(circle, {-10, 6}, {1, 0}, &t0, &t1));
    EXPECT_FALSE(MathIntersectLineCircle2(circle, {0, 0}, {0, 0}, &t0, &t1));
    EXPECT_TRUE(MathIntersectSegmentCircle2(circle, {-1, 0}, {2, 0}, &t0, &t1));  // wholly inside
    EXPECT_TRUE(MathIntersectSegmentCircle2(circle, {-10, 0}, {10, 0}, &t0, &t1));
    // The segment stops at x = -6, so the first hit at t = 1.25 lies beyond its end.
    EXPECT_FALSE(MathIntersectSegmentCircle2(circle, {-10, 0}, {4, 0}, &t0, &t1));
}

TEST(MathTest, PlanesRotationSplineAndRectangles) {
    MathPlane plane;
    MathPlaneFromPoints(&plane, {0, 0, 2}, {1, 0, 2}, {0, 1, 2});
    // The sign of the normal is left open, and the distance is therefore checked relative to it.
    EXPECT_FLOAT_EQ(std::fabs(plane.z), 1);
    EXPECT_FLOAT_EQ(plane.d, -plane.z * 2);
    EXPECT_FLOAT_EQ(plane.x * 5 + plane.y * 7 + plane.z * 2 + plane.d, 0);

    Vec3 rotated;
    MathRotateAboutAxis(&rotated, {1, 0, 0}, {0, 0, 1}, 3.14159265f / 2);
    EXPECT_NEAR(rotated.x, 0, 1e-6f);
    EXPECT_NEAR(std::fabs(rotated.y), 1, 1e-6f);
    EXPECT_NEAR(rotated.z, 0, 1e-6f);

    Vec3 p0 = {0, 0, 0}, p1 = {1, 2, 3}, p2 = {4, 4, 4}, out;
    // The curve runs from the second point at 0 to the third at 1; the first point only shapes it.
    MathSplinePoint3(0, p0, p1, p2, &out);
    EXPECT_EQ(out.y, 2);
    MathSplinePoint3(1, p0, p1, p2, &out);
    EXPECT_FLOAT_EQ(out.x, 4);

    MathRect rect;
    MathRectFromPosSize(&rect, {10, 20}, {5, 6});
    EXPECT_EQ(rect.x2, 15);
    EXPECT_EQ(rect.y2, 26);
    Vec2 size;
    MathRectGetSize(&size, rect);
    EXPECT_EQ(size.y, 6);
    EXPECT_ASSERTION(MathRectGetSize(&size, MathRect{5, 0, 4, 1}), "MathRectIsValid(rect)");
}

TEST(MathTest, CriticallyDampedSmoothing) {
    MathSmoothCdRecord record = {1, 0, 10, 0};
    MathSmoothCd(&record, 0.1f);
    EXPECT_NEAR(record.value, 0.17467f, 1e-5f);
    EXPECT_NEAR(record.velocity, 3.27511f, 1e-4f);

    MathSmoothCd3Record three = {1, {0, 5, 5}, {10, 5, 0}, {0, 0, 0}};
    MathSmoothCd3(&three, 0.1f);
    // Each component moves on its own and in proportion to its distance: the first repeats the
    // scalar result, the second is already at its target and stays exactly there, and the third
    // has half as far to go, downwards.
    EXPECT_NEAR(three.value[0], 0.17467f, 1e-5f);
    EXPECT_EQ(three.value[1], 5);
    EXPECT_NEAR(three.value[2], 5 - 0.5f * 0.17467f, 1e-5f);
    MathSmoothCd2Record two = {1, {0, 0}, {10, 10}, {0, 0}};
    // 200 steps of 0.05 add up to 10 time units, enough to settle on the target.
    for (int i = 0; i < 200; ++i)
        MathSmoothCd2(&two, 0.05f);
    EXPECT_NEAR(two.value[1], 10, 1e-3f);
}

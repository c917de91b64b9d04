// View utilities: the sequence fallback table and the models' fallback pairs, angle wrapping, and
// the upright-cylinder ray test against numpy sampling the ray.
#include "client/agentview/avseq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>

#include "client/agentview/avview.h"
#include "testkit/linux.h"

// Checks the fallback lookups and the models' pairs against keys written out or recomputed here,
// and the angle wrap against known turns. The cylinder ray test instead compares 400 generated
// rays with an independent answer: it sends them all as text to one Python process, which samples
// each ray and prints how deep it gets into the body. Only the yes-or-no result is compared, and
// rays that barely touch are left out. The tests share no state, so they can run in any order.
TEST(AvSeq, FallbacksByAttempt) {
    struct Case {
        uint32_t key;
        uint32_t attempt;
        uint32_t expected;
    };
    // Covers an entry with two fallbacks, one lacking its second, one with none, and a key outside
    // the table. The SEQ_NONE case guards the probe loop, where an empty slot holds that same
    // value and must not count as a match.
    const Case cases[] = {
        {0x34D2901F, 0, 0x34D2901F}, {0x34D2901F, 1, 0x337C96C1}, {0x34D2901F, 2, 0x3712868A},
        {0x337C96C1, 2, SEQ_NONE},   {0x33E47BF0, 1, SEQ_NONE},   {0x365BE353, 2, 0x337428C9},
        {0x12345678, 0, 0x12345678}, {0x12345678, 1, SEQ_NONE},   {0x12345678, 2, SEQ_NONE},
        {SEQ_NONE, 1, SEQ_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, AvSeqFallback(c.key, c.attempt)) << std::hex << c.key << " " << c.attempt;
}

TEST(AvSeq, ModelFallbacksPairEveryStanceLetterOfAGenericEntry) {
    uint32_t count = 0;
    const uint32_t(*pairs)[2] = AvSeqModelFallbacks(&count);
    EXPECT_EQ(37u * 8u, count);  // 37 entries have a generic fallback, eight stance letters each
    // The first entry, 0x337C96C1, with 'b' (letter index 1) and 'd' (3).
    EXPECT_EQ(23u * 0x337C96C1u + 1 - 0x20000000u, pairs[0][0]);
    // Index 7 is the last of the first entry's eight pairs, so this fixes the letter order as well
    // as the formula.
    EXPECT_EQ(23u * 0x337C96C1u + 3 - 0x20000000u, pairs[7][0]);
    EXPECT_EQ(0x9F04883Fu, pairs[7][1]);
    // The last table entry has a generic key, so it supplies the last pair. Comparing with
    // AvSeqStanceKey ties the two copies of the formula together.
    EXPECT_EQ(AvSeqStanceKey(0x365BE353, 3), pairs[count - 1][0]);
}

TEST(AvSeq, AngleWrapTakesOneTurnAtMost) {
    const float pi = 3.14159265f;
    struct Case {
        float angle;
        float expected;
    };
    for (const Case& c : {Case{3 * pi, pi}, Case{-3 * pi, -pi}, Case{pi, pi}, Case{1.5f * pi, -0.5f * pi},
                          Case{-1.5f * pi, 0.5f * pi}, Case{0, 0}}) {
        float angle = c.angle;
        AvAngleWrap(&angle);
        // The tolerance absorbs the rounding of float subtraction; 3 pi less one turn need not be
        // the exact float pi.
        EXPECT_NEAR(c.expected, angle, 1e-5) << c.angle;
    }
}

namespace {

// For each line "cx cy r zFrom zTo ox oy oz dx dy dz distance": the largest margin by which a
// sample of the ray within the distance lies inside the cylinder (negative: outside everywhere).
const char* NUMPY_CYLINDER = R"(
import sys
import numpy as np
for line in sys.stdin.read().split("\n"):
    if not line:
        continue
    cx, cy, r, z0, z1, ox, oy, oz, dx, dy, dz, dist = [float.fromhex(v) for v in line.split()]
    # Every distance to the body's surface changes by at most one unit per unit along the ray, so
    # the sampled maximum is within half a step (about 0.03 for the longest rays, 2,500) of the true
    # one: inside the margin the comparison leaves to grazing rays.
    t = np.linspace(0.0, dist, 40001)
    x = ox + t * dx; y = oy + t * dy; z = oz + t * dz
    inside = np.minimum(np.minimum(r - np.hypot(x - cx, y - cy), z - z0), z1 - z)
    print(repr(float(inside.max())))
)";

// Hexadecimal floats carry every bit, so Python's float.fromhex reads the same value that the C++
// side used. The trailing space separates the fields.
std::string CylinderHex(float value) {
    char text[64];
    std::snprintf(text, sizeof(text), "%a ", double(value));
    return text;
}

}  // namespace

TEST(AvSeq, RayHitCylinderMatchesNumpySampling) {
    // A fixed seed repeats the same rays on each run with the same standard library, so a failing
    // case number can be looked up again.
    std::mt19937 random(115);
    std::uniform_real_distribution<float> spread(-300.0f, 300.0f);
    std::uniform_real_distribution<float> size(5.0f, 80.0f);
    std::string input;
    std::vector<bool> ours;
    for (int i = 0; i < 400; ++i) {
        Vec2 centre = {spread(random), spread(random)};
        float radius = size(random);
        float zFrom = spread(random) / 3;
        float zTo = zFrom + 2 * size(random);
        Vec3 origin = {spread(random), spread(random), spread(random)};
        // Aimed near the body, reaching short of it or past it.
        std::uniform_real_distribution<float> unit(-1.5f, 1.5f);
        // Aims up to 1.5 radii off the axis in x and in y, and up to 1.5 heights from the middle,
        // while the body ends at 1 radius and half a height. This yields both hits and misses.
        Vec3 aim = {centre.x + radius * unit(random), centre.y + radius * unit(random),
                    (zFrom + zTo) / 2 + (zTo - zFrom) * unit(random)};
        Vec3 direction = {aim.x - origin.x, aim.y - origin.y, aim.z - origin.z};
        float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
        // Unit length makes `distance` a length in world units, as the sampling assumes.
        direction = {direction.x / length, direction.y / length, direction.z / length};
        // The factor runs from 0.5 to 2, so some rays stop halfway to the aim point and others go
        // well past it.
        float distance = length * (1.25f + unit(random) / 2);
        // The field order must match the unpacking in the Python script.
        input += CylinderHex(centre.x) + CylinderHex(centre.y) + CylinderHex(radius) + CylinderHex(zFrom) + CylinderHex(zTo) + CylinderHex(origin.x) +
                 CylinderHex(origin.y) + CylinderHex(origin.z) + CylinderHex(direction.x) + CylinderHex(direction.y) + CylinderHex(direction.z) +
                 CylinderHex(distance) + "\n";
        float hit = distance;
        ours.push_back(AvRayHitCylinder(centre, radius, zFrom, zTo, origin, direction, &hit));
    }
    LinuxResult numpy = LinuxRun({"python3", "python3-numpy"}, "python3 -c " + LinuxQuote(NUMPY_CYLINDER), input);
    ASSERT_EQ(0, numpy.exitCode) << numpy.err;
    std::istringstream margins(numpy.out);
    uint32_t hits = 0, misses = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        double margin = 0;
        ASSERT_TRUE(margins >> margin);
        if (std::fabs(margin) < 0.05)
            continue;  // grazing: the sampling decides nothing
        // Reading a vector<bool> gives a proxy object; the cast makes it a plain bool to compare
        // and print.
        EXPECT_EQ(margin > 0, bool(ours[i])) << "case " << i << " margin " << margin;
        (margin > 0 ? hits : misses) += 1;
    }
    // Without these floors the test could pass having compared almost nothing, or only one
    // outcome.
    EXPECT_GT(hits, 30u);
    EXPECT_GT(misses, 30u);
}

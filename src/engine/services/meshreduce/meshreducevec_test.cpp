// The reducer's vector forms against the scalar forms they stand for, bit for bit: sums whose
// order decides the rounding, and drawn points from tiny to huge.
#include "engine/services/meshreduce/meshreducevec.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "engine/services/meshreduce/meshreducedraw_test.h"

namespace {

struct Scalar3 {
    float x, y, z;
};

Scalar3 Difference(const Scalar3& a, const Scalar3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Scalar3 CrossOf(const Scalar3& a, const Scalar3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float DotOf(const Scalar3& a, const Scalar3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

__m128 Lanes(const Scalar3& a) {
    MeshPoint p{a.x, a.y, a.z, 0};
    return MeshLoad(p);
}

void ExpectSameBits(const Scalar3& expected, __m128 actual) {
    float lanes[4];
    _mm_storeu_ps(lanes, actual);
    EXPECT_EQ(std::bit_cast<uint32_t>(expected.x), std::bit_cast<uint32_t>(lanes[0]));
    EXPECT_EQ(std::bit_cast<uint32_t>(expected.y), std::bit_cast<uint32_t>(lanes[1]));
    EXPECT_EQ(std::bit_cast<uint32_t>(expected.z), std::bit_cast<uint32_t>(lanes[2]));
}

// A float of random sign and mantissa with a power of two between 2^-20 and 2^20.
float DrawFloat(CMeshTestDraw& draw) {
    uint32_t bits = (draw(2) << 31) | ((107 + draw(41)) << 23) | draw(1u << 23);
    return std::bit_cast<float>(bits);
}

TEST(MeshVectors, RoundAsTheScalarFormsWrittenOut) {
    struct Case {
        Scalar3 a, b, c;
    };
    std::vector<Case> cases = {
        // (1e8 + -1e8) + 1 is 1; any other order of the sum loses the 1.
        {{1e8f, -1e8f, 1}, {1, 1, 1}, {0, 0, 0}},
        {{1, 1e8f, -1e8f}, {1, 1, 1}, {0, 0, 0}},
        {{3e-7f, 1, 1e7f}, {1e7f, 3e-7f, 1}, {-2, 5e6f, 0.125f}},
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    CMeshTestDraw draw(0x5EC7);
    for (int i = 0; i < 2000; ++i)
        cases.push_back({{DrawFloat(draw), DrawFloat(draw), DrawFloat(draw)},
                         {DrawFloat(draw), DrawFloat(draw), DrawFloat(draw)},
                         {DrawFloat(draw), DrawFloat(draw), DrawFloat(draw)}});
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        __m128 a = Lanes(c.a), b = Lanes(c.b), p = Lanes(c.c);
        ExpectSameBits(CrossOf(c.a, c.b), MeshCross(a, b));
        ExpectSameBits(CrossOf(Difference(c.b, c.a), Difference(c.c, c.a)), MeshNormal(a, b, p));
        EXPECT_EQ(std::bit_cast<uint32_t>(DotOf(c.a, c.b)), std::bit_cast<uint32_t>(MeshDot(a, b)));
    }
}

}  // namespace

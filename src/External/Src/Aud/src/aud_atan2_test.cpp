// Tests of the vector atan2f against the C library's atan2f, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "External/Src/Aud/src/aud_atan2.h"

namespace {

uint32_t Bits(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Any finite float, every exponent as likely as another.
float AnyFinite(std::mt19937& random) {
    uint32_t bits = random();
    if ((bits & 0x7F800000u) == 0x7F800000u)
        bits ^= 0x00800000u;
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

// Compares AudVectorAtan2 of four complex values x + iy with atan2f; answers the number that differ.
int Mismatches(const float y[4], const float x[4]) {
    float complex[8], angles[4];
    for (int lane = 0; lane < 4; lane++) {
        complex[2 * lane] = x[lane];
        complex[2 * lane + 1] = y[lane];
    }
    AudVectorAtan2(complex, angles, 4);
    int mismatches = 0;
    for (int lane = 0; lane < 4; lane++) {
        uint32_t expected = Bits(atan2f(y[lane], x[lane]));
        EXPECT_EQ(expected, Bits(angles[lane])) << "atan2f(" << y[lane] << ", " << x[lane] << ")";
        mismatches += expected != Bits(angles[lane]);
    }
    return mismatches;
}

TEST(AudAtan2, SpecialValuesMatchAtan2f) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float huge = std::numeric_limits<float>::max();
    const float values[] = {0.0f, -0.0f, 1.0f, -1.0f, inf, -inf, nan, tiny, -tiny, huge, -huge, 1e-30f, -3e20f, 0.5f};
    const size_t count = sizeof(values) / sizeof(values[0]);
    for (size_t i = 0; i < count; i++) {
        for (size_t j = 0; j < count; j += 4) {
            float y[4], x[4];
            for (size_t lane = 0; lane < 4; lane++) {
                y[lane] = values[i];
                x[lane] = values[(j + lane) % count];
            }
            Mismatches(y, x);
            Mismatches(x, y);
        }
    }
}

TEST(AudAtan2, SeededValuesOfEveryMagnitudeAndOctantMatchAtan2f) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    int mismatches = 0;
    for (int round = 0; round < 100000 && mismatches < 20; round++) {
        float y[4], x[4];
        for (int lane = 0; lane < 4; lane++) {
            if (round & 1) {
                // Any finite bit pattern: every exponent, ratios near 1 and far from it.
                y[lane] = AnyFinite(random);
                x[lane] = AnyFinite(random);
            } else {
                // What a transform gives: values of one size, angles all around.
                y[lane] = uniform(random);
                x[lane] = uniform(random);
            }
        }
        mismatches += Mismatches(y, x);
    }
}

// Lines that pass close to the octant borders, where the reduction changes its way.
TEST(AudAtan2, AnglesAroundTheOctantBordersMatchAtan2f) {
    const float ratios[] = {0.41421354f, 0.41421357f, 0.4142136f, 0.99999994f,
                            1.0f,        1.0000001f,  2.4142134f, 2.4142137f};
    for (float ratio : ratios) {
        for (float scale = 1e-3f; scale < 1e3f; scale *= 3.7f) {
            float y[4] = {ratio * scale, -ratio * scale, ratio * scale, -ratio * scale};
            float x[4] = {scale, scale, -scale, -scale};
            Mismatches(y, x);
        }
    }
}

// Angles within 2^-41 of the midpoint between two floats (found with mpmath): the ones where
// the double approximation is not trusted and atan2f decides.
TEST(AudAtan2, AnglesAHairFromARoundingBoundaryMatchAtan2f) {
    const float y[8] = {0.5717085003852844f, 0.33153098821640015f, -0.37814000248908997f, 0.31411558389663696f,
                        0.4235185980796814f, 0.4535984992980957f,  -0.22979284822940826f, -0.9294980764389038f};
    const float x[8] = {0.16695921123027802f, 0.7303826212882996f,  0.4313254654407501f, -0.7958369255065918f,
                        0.48127129673957825f, -0.9214082360267639f, -0.185835063457489f, -0.6816684603691101f};
    Mismatches(y, x);
    Mismatches(y + 4, x + 4);
}

}  // namespace

// Vertex intensities from slopes and the sun.
#include "engine/map/terrain/intensity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

Vec3 Sun(float degrees) {
    const float a = degrees * 3.14159265f / 180.0f;
    return {std::cos(a), 0, std::sin(a)};
}

}  // namespace

TEST(Intensity, FollowsTheSunOnFlatAndSlopedGround) {
    const struct {
        const char* name;
        float hc, hu, hl, hr, hd, sun;
        uint32_t expected;
    } cases[] = {
        {"flat at 40 degrees", 5, 5, 5, 5, 5, 40, 251},
        {"flat at the horizon", 5, 5, 5, 5, 5, 0, 0},
        {"flat at noon", 5, 5, 5, 5, 5, 90, 255},
        {"rising one tile a tile toward +x", 0, 0, -96, 96, 0, 40, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, VertexIntensity(c.hc, c.hu, c.hl, c.hr, c.hd, Sun(c.sun))) << c.name;
}

TEST(Intensity, BakesChunkByChunkWithEdgesRepeated) {
    const uint32_t dims[2] = {64, 32};
    // A ramp along x in the second chunk only: the first chunk is flat, and its last column sees
    // the ramp's first column as its right neighbour.
    std::vector<float> heights(64 * 32);
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            heights[1024 + y * 32 + x] = float(x + 1) * 10.0f;
    std::vector<uint8_t> out(64 * 32);
    const Vec3 sun = Sun(40);
    TerrainBakeIntensities(dims, sun, reinterpret_cast<const uint8_t*>(heights.data()), out.data());
    EXPECT_EQ(251, out[0]);
    EXPECT_EQ(VertexIntensity(0, 0, 0, 10, 0, sun), out[31]);
    EXPECT_EQ(VertexIntensity(10, 10, 0, 20, 10, sun), out[1024]);
    EXPECT_EQ(VertexIntensity(320, 320, 310, 320, 320, sun), out[1024 + 31]);
    EXPECT_EQ(VertexIntensity(320, 320, 310, 320, 320, sun), out[1024 + 31 * 32 + 31]);
}

TEST(Intensity, BakeGivesEveryVertexItsOwnIntensity) {
    // Seeded rough ground, steep enough for slopes facing away from the sun and straight at it,
    // over two by two chunks: the bake must give each vertex what VertexIntensity gives it, edges
    // repeating the vertex's own height.
    const uint32_t dims[2] = {64, 64};
    std::vector<float> heights(64 * 64);
    uint32_t seed = 17;
    for (float& h : heights) {
        seed = seed * 1664525 + 1013904223;
        h = float(int32_t(seed) >> 20) * 0.25f;
    }
    auto at = [&](uint32_t x, uint32_t y) { return heights[((y / 32) * 2 + x / 32) * 1024 + (y % 32) * 32 + x % 32]; };
    for (float degrees : {10.0f, 45.0f, 135.0f}) {
        const Vec3 sun = Sun(degrees);
        std::vector<uint8_t> out(64 * 64);
        TerrainBakeIntensities(dims, sun, reinterpret_cast<const uint8_t*>(heights.data()), out.data());
        for (uint32_t y = 0; y < 64; ++y) {
            for (uint32_t x = 0; x < 64; ++x) {
                const float hc = at(x, y);
                const uint32_t expected =
                    VertexIntensity(hc, y ? at(x, y - 1) : hc, x ? at(x - 1, y) : hc, x < 63 ? at(x + 1, y) : hc,
                                    y < 63 ? at(x, y + 1) : hc, sun);
                ASSERT_EQ(expected, out[((y / 32) * 2 + x / 32) * 1024 + (y % 32) * 32 + x % 32])
                    << degrees << " at " << x << ", " << y;
            }
        }
    }
}

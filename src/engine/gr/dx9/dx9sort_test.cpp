// Triangle sorting of the buffers: the same order as std::sort with the rule written out here,
// farthest key first, equal keys by their index triple ascending.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "engine/gr/dx9/dx9buffer.h"

namespace {

// Checks Dx9SortTrianglesByDepth against a reference built from std::sort and the key rule in
// SortKey. The first test sorts random lists under three flag values and wants identical index
// lists; the second uses hand-picked depths with signed zeros, then a NaN. SortKey reads depths
// through Depth, which answers 0 for an index past the vertices, so the expected order covers such
// indices too.
typedef std::array<uint16_t, 3> Triangle;

float Depth(const std::vector<float>& depths, uint16_t index) {
    return index < depths.size() ? depths[index] : 0.0f;
}

float SortKey(const Triangle& t, const std::vector<float>& depths, uint32_t flags) {
    float a = Depth(depths, t[0]), b = Depth(depths, t[1]), c = Depth(depths, t[2]);
    // The flags are tested in this order: 0x20000 takes the smallest depth, 0x40000 the sum,
    // anything else the largest, which is where 0x80000 ends up. For depths 1, -1 and 0 the keys
    // are -1, 0 and 1.
    if (flags & 0x20000)
        return std::min(a, std::min(b, c));
    if (flags & 0x40000)
        return a + b + c;
    return std::max(a, std::max(b, c));
}

}  // namespace

TEST(Dx9Sort, TrianglesSortAsStdSortDoes) {
    std::mt19937 random(0x7215);
    for (uint32_t round = 0; round < 60; ++round) {
        uint32_t vertexCount = 1 + random() % 300;
        std::vector<float> depths(vertexCount);
        // Few distinct depths, so that equal keys are common.
        for (float& depth : depths)
            depth = float(int(random() % 16) - 8) * 0.5f;
        uint32_t triangles = random() % 400;
        std::vector<Triangle> list(triangles);
        for (Triangle& t : list) {
            for (uint16_t& index : t)
                index = uint16_t(random() % (vertexCount + 4));  // some past the vertices: depth 0
        }
        for (uint32_t flags : {0x20000u, 0x40000u, 0x80000u}) {
            std::vector<Triangle> expected = list;
            std::sort(expected.begin(), expected.end(), [&](const Triangle& a, const Triangle& b) {
                float ka = SortKey(a, depths, flags), kb = SortKey(b, depths, flags);
                if (ka != kb)
                    return ka > kb;
                // std::sort is not stable, so a tie needs a rule of its own; triangles still equal
                // after it are identical, and their order cannot show.
                return a < b;
            });
            std::vector<Triangle> ours = list;
            // An empty list has no first element to point at, so null goes in with a count of 0.
            Dx9SortTrianglesByDepth(ours.empty() ? nullptr : ours[0].data(), uint32_t(3 * ours.size()), depths.data(),
                                    vertexCount, flags);
            ASSERT_EQ(expected, ours) << "round " << round << " flags 0x" << std::hex << flags;
        }
    }
}

TEST(Dx9Sort, BothZerosAreOneKeyAndNanKeysLoseNoTriangle) {
    std::vector<float> depths = {-0.0f, 0.0f, -0.0f, 1.0f, -1.0f};
    std::vector<Triangle> list = {{2, 0, 2}, {1, 1, 1}, {0, 2, 0}, {3, 4, 0}, {4, 4, 4}, {0, 0, 0}};
    for (uint32_t flags : {0x20000u, 0x40000u, 0x80000u}) {
        std::vector<Triangle> expected = list;
        std::sort(expected.begin(), expected.end(), [&](const Triangle& a, const Triangle& b) {
            float ka = SortKey(a, depths, flags), kb = SortKey(b, depths, flags);
            return ka != kb ? ka > kb : a < b;
        });
        std::vector<Triangle> ours = list;
        Dx9SortTrianglesByDepth(ours[0].data(), uint32_t(3 * ours.size()), depths.data(), uint32_t(depths.size()),
                                flags);
        EXPECT_EQ(expected, ours) << "flags 0x" << std::hex << flags;
    }
    depths[3] = NAN;
    std::vector<Triangle> ours = list;
    Dx9SortTrianglesByDepth(ours[0].data(), uint32_t(3 * ours.size()), depths.data(), uint32_t(depths.size()),
                            0x40000);
    // A NaN key compares unequal to everything and fixes no order, so both lists are sorted by
    // index alone: this checks that no triangle was lost, doubled or changed.
    std::sort(ours.begin(), ours.end());
    std::vector<Triangle> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, ours);
}

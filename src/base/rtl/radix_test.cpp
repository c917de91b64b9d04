// The radix order of float keys against std::stable_sort of their indices by the same rule,
// largest first, over seeded random keys with negatives, both zeros, infinities and many equal keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "base/rtl/radix.h"

namespace {

std::vector<uint32_t> StableOrder(const std::vector<float>& keys) {
    std::vector<uint32_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return keys[a] > keys[b]; });
    return order;
}

std::vector<uint32_t> RadixOrder(const std::vector<float>& keys, bool* ordered) {
    std::vector<uint32_t> order(keys.size(), 0xDEAD);
    std::vector<uint64_t> work(2 * keys.size() + 1);
    *ordered = RadixOrderDescending(keys.data(), uint32_t(keys.size()), order.data(), work.data());
    return order;
}

float RandomKey(std::mt19937& random) {
    const float SPECIAL[] = {0.0f,
                             -0.0f,
                             1.0f,
                             -1.0f,
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::denorm_min(),
                             -std::numeric_limits<float>::denorm_min(),
                             std::numeric_limits<float>::max(),
                             -std::numeric_limits<float>::max()};
    switch (random() % 3) {
    case 0:
        return SPECIAL[random() % (sizeof(SPECIAL) / sizeof(SPECIAL[0]))];
    case 1:
        return float(int(random() % 9) - 4) * 0.25f;
    default:
        return std::ldexp(float(random() % 100000) - 50000.0f, int(random() % 40) - 20);
    }
}

}  // namespace

TEST(RadixTest, OrdersAsAStableSortLargestFirst) {
    std::mt19937 random(0x4AD1);
    for (int round = 0; round < 200; ++round) {
        std::vector<float> keys(random() % 3 == 0 ? random() % 4 : random() % 12000);
        for (float& key : keys)
            key = RandomKey(random);
        bool ordered = false;
        std::vector<uint32_t> order = RadixOrder(keys, &ordered);
        ASSERT_TRUE(ordered);
        ASSERT_EQ(order, StableOrder(keys)) << "round " << round;
    }
}

// Finite keys spread over a range, as depths are: the few thousand or fewer that are ordered in
// buckets, ties and both zeros among them, and ranges narrow enough to crowd a bucket.
TEST(RadixTest, OrdersSpreadKeysAsAStableSortLargestFirst) {
    std::mt19937 random(0x5B3E);
    for (int round = 0; round < 200; ++round) {
        std::vector<float> keys(random() % 4200);
        const float step = std::ldexp(1.0f, int(random() % 12) - 6);
        const uint32_t spread = 1 + random() % 5000;
        for (float& key : keys)
            key = random() % 50 == 0 ? -0.0f : (float(random() % spread) - float(spread / 3)) * step;
        bool ordered = false;
        std::vector<uint32_t> order = RadixOrder(keys, &ordered);
        ASSERT_TRUE(ordered);
        ASSERT_EQ(order, StableOrder(keys)) << "round " << round;
    }
}

// Keys that crowd one bucket, in the order the insertion sort has to turn round, which the order
// of words takes over from the buckets; and spreads of the size of large clouds and meshes.
TEST(RadixTest, OrdersCrowdedKeysAndLargeSpreadsAsAStableSortLargestFirst) {
    const struct {
        uint32_t count;
        bool crowded;
    } CASES[] = {{100, true}, {5000, true}, {16384, false}, {40000, false}};
    std::mt19937 random(0x7C01);
    for (const auto& c : CASES) {
        std::vector<float> keys(c.count);
        for (uint32_t i = 0; i < c.count; ++i)
            keys[i] = c.crowded ? 1.0f + float(i) * 1e-6f : float(random() % 100000) * 0.01f;
        if (c.crowded)
            keys[c.count / 2] = 1e6f;
        bool ordered = false;
        std::vector<uint32_t> order = RadixOrder(keys, &ordered);
        ASSERT_TRUE(ordered);
        ASSERT_EQ(order, StableOrder(keys)) << c.count << " keys";
    }
}

TEST(RadixTest, BothZerosAreOneKey) {
    bool ordered = false;
    EXPECT_EQ(RadixOrder({-0.0f, 1.0f, 0.0f, -0.0f, -1.0f}, &ordered), (std::vector<uint32_t>{1, 0, 2, 3, 4}));
    EXPECT_TRUE(ordered);
}

TEST(RadixTest, AllEqualKeysKeepTheirOrder) {
    bool ordered = false;
    EXPECT_EQ(RadixOrder({2.5f, 2.5f, 2.5f}, &ordered), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(RadixOrder({7.0f}, &ordered), (std::vector<uint32_t>{0}));
    std::vector<uint32_t> identity(5000);
    std::iota(identity.begin(), identity.end(), 0u);
    EXPECT_EQ(RadixOrder(std::vector<float>(5000, -0.0f), &ordered), identity);
    EXPECT_TRUE(RadixOrder({}, &ordered).empty());
    EXPECT_TRUE(ordered);
}

TEST(RadixTest, ANanKeyIsRefusedWithNothingWritten) {
    bool ordered = true;
    EXPECT_EQ(RadixOrder({1.0f, std::nanf(""), 2.0f}, &ordered), (std::vector<uint32_t>{0xDEAD, 0xDEAD, 0xDEAD}));
    EXPECT_FALSE(ordered);
}

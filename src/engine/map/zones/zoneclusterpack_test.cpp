// The cluster texture atlas: the sizes and places of the buddy tree for the cases worked out by
// hand, the budget, and seeded mixes whose places lie in the atlas without overlapping.
#include "engine/map/zones/zoneclusterpack.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "engine/map/zones/zonedefs.h"
#include "testkit/logcapture.h"

namespace {

struct PackResult {
    uint32_t atlas[2];
    std::vector<std::array<uint32_t, 2>> places;
};

PackResult PackTest(const std::vector<std::array<uint32_t, 2>>& sizes) {
    PackResult result;
    result.places.resize(sizes.size());
    ZoneClusterPackTextures(uint32_t(sizes.size()), reinterpret_cast<const uint32_t(*)[2]>(sizes.data()),
                            result.atlas, reinterpret_cast<uint32_t(*)[2]>(result.places.data()));
    return result;
}

TEST(ZoneClusterPack, TheWorkedCasesGiveTheirAtlasAndPlaces) {
    const struct {
        std::vector<std::array<uint32_t, 2>> sizes;
        uint32_t width, height;
        std::vector<std::array<uint32_t, 2>> places;
    } cases[] = {
        {{}, 0, 0, {}},
        // Two nodes of class 3 and one of class 4; the last texture takes the first leaf.
        {{{16, 16}, {16, 16}, {16, 16}}, 32, 32, {{0, 16}, {16, 0}, {0, 0}}},
        {{{512, 512}, {512, 512}}, 1024, 512, {{512, 0}, {0, 0}}},
        // The 16 x 16 carries into a second node of class 3: the 32 x 16 is a leaf beside it.
        {{{16, 16}, {32, 16}}, 32, 32, {{0, 0}, {0, 16}}},
        // Neither oblong by two nor square: the smallest class.
        {{{1024, 1024}}, 8, 8, {{0, 0}}},
        {{{8, 64}}, 8, 8, {{0, 0}}},
    };
    for (const auto& c : cases) {
        PackResult r = PackTest(c.sizes);
        EXPECT_EQ(c.width, r.atlas[0]) << c.sizes.size();
        EXPECT_EQ(c.height, r.atlas[1]) << c.sizes.size();
        for (size_t i = 0; i < c.places.size(); ++i)
            EXPECT_EQ(c.places[i], r.places[i]) << c.sizes.size() << " " << i;
    }
}

TEST(ZoneClusterPack, SixteenLargeTexturesFillTheBudgetAndASeventeenthExceedsIt) {
    CTestLogCapture log;
    PackResult sixteen = PackTest(std::vector<std::array<uint32_t, 2>>(16, {512, 512}));
    EXPECT_EQ(2048u, sixteen.atlas[0]);
    EXPECT_EQ(2048u, sixteen.atlas[1]);
    EXPECT_FALSE(log.Has(L"Maximum groundcover texture budget exceeded"));
    std::vector<std::array<uint32_t, 2>> sizes(17, {512, 512});
    sizes[3] = {16, 8};
    PackResult seventeen = PackTest(sizes);
    EXPECT_TRUE(log.Has(L"Maximum groundcover texture budget exceeded"));
    EXPECT_EQ(2048u, seventeen.atlas[0]);
    EXPECT_EQ(2048u, seventeen.atlas[1]);
    for (const auto& place : seventeen.places)
        EXPECT_EQ((std::array<uint32_t, 2>{0, 0}), place);
}

// Seeded mixes of the class sizes that fit the budget: every texture lies within the atlas, no two
// overlap, and the atlas is no larger than needed (one class smaller would not hold their area).
TEST(ZoneClusterPack, SeededMixesLieInTheAtlasWithoutOverlap) {
    std::mt19937 random(1143);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::array<uint32_t, 2>> sizes;
        uint64_t area = 0;
        uint32_t n = 1 + random() % 40;
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t w, h;
            ZoneTextureSize(random() % 13, &w, &h);
            if (area + uint64_t(w) * h > 2048ull * 2048)
                break;
            area += uint64_t(w) * h;
            sizes.push_back({w, h});
        }
        PackResult r = PackTest(sizes);
        ASSERT_GE(uint64_t(r.atlas[0]) * r.atlas[1], area);
        ASSERT_LT(uint64_t(r.atlas[0]) * r.atlas[1], 2 * area + 2 * 64 * sizes.size()) << round;
        for (size_t i = 0; i < sizes.size(); ++i) {
            const auto& a = r.places[i];
            ASSERT_LE(a[0] + sizes[i][0], r.atlas[0]) << round << " " << i;
            ASSERT_LE(a[1] + sizes[i][1], r.atlas[1]) << round << " " << i;
            for (size_t j = 0; j < i; ++j) {
                const auto& b = r.places[j];
                bool apart = a[0] + sizes[i][0] <= b[0] || b[0] + sizes[j][0] <= a[0] ||
                             a[1] + sizes[i][1] <= b[1] || b[1] + sizes[j][1] <= a[1];
                ASSERT_TRUE(apart) << round << " " << i << " " << j;
            }
        }
    }
}

}  // namespace

// The sight tree built from props whose model files (from the test model writer) carry solids:
// the serialized tree loads and blocks sight where the solids stand; and small cases worked out by
// hand.
#include "engine/map/sightbuild.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/map/mapparams.h"
#include "engine/map/props/props.h"
#include "engine/map/zones/zones.h"
#include "engine/model/mdltest_test.h"
#include "testkit/fuzz.h"

namespace {

const uint32_t SIGHT_CUBE_ID = 0x4403;
const uint32_t SIGHT_POLE_ID = 0x4404;
const uint32_t SIGHT_SLAB_ID = 0x4405;

// A box of half-widths (hx, hy) and height 100 above z = 0 (z grows downward: z from -100 to 0).
std::string SightBoxModel(float hx, float hy) {
    auto plane = [](float a, float b, float c, float d) {
        return "[" + std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c) + ", " +
               std::to_string(d) + "]";
    };
    return MdlTestWrite("{\"planes\": [[4, [" + plane(1, 0, 0, -hx) + ", " + plane(-1, 0, 0, -hx) + ", " +
                        plane(0, 1, 0, -hy) + ", " + plane(0, -1, 0, -hy) + ", " + plane(0, 0, 1, 0) + ", " +
                        plane(0, 0, -1, -100) + "]]]}");
}

struct SightProp {
    uint16_t model;
    float x, y;
    uint8_t flags;
};

template <typename T>
void SightPut(std::string* out, const T& value) {
    out->append(reinterpret_cast<const char*>(&value), sizeof(T));
}

void SightRecord(std::string* out, uint8_t tag, const std::string& content) {
    out->push_back(char(tag));
    SightPut(out, uint32_t(content.size()));
    *out += content;
}

std::string SightPropsPayload(const std::vector<SightProp>& props) {
    std::string out;
    SightPut(&out, uint32_t(0x39583392));
    SightPut(&out, uint8_t(17));
    std::string records;
    SightPut(&records, uint16_t(props.size()));
    for (const SightProp& p : props) {
        SightPut(&records, p.model);
        for (float f : {p.x, p.y, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f})
            SightPut(&records, f);
        SightPut(&records, p.flags);
        SightPut(&records, uint8_t(0));
    }
    SightRecord(&out, 0, records);
    for (uint8_t tag : {1, 2, 3})
        SightRecord(&out, tag, std::string(4, '\0'));
    SightRecord(&out, 4, std::string(2, '\0'));
    SightRecord(&out, 255, "");
    return out;
}

// The cube model's name, for the ground cover the sweep reports.
std::wstring s_sightCoverName;

// Cubes as ground cover of levels 0 to 2, each where its level's sweep passes over it: {level, x, y}.
const float SIGHT_COVER[][3] = {{0, -1500, -1500}, {1, 500, 500}, {2, -1500, 1500}};

void SightBuildTestCover(CZones* zones, uint32_t level, int32_t cx, int32_t cy) {
    if (!zones->set.collect)
        return;
    const float edge = 96.0f * float(1u << level);
    for (const auto& cover : SIGHT_COVER) {
        if (uint32_t(cover[0]) == level && int32_t(std::floor(cover[1] / edge)) == cx &&
            int32_t(std::floor(cover[2] / edge)) == cy)
            zones->set.collect->Add(
                {s_sightCoverName.c_str(), {cover[1], cover[2], 0.0f}, {1, 0, 0}, {0, 0, -1}, 14.0f, 1.0f});
    }
}

class SightBuildWorld : public MdlTestWorld {
protected:
    void SetUp() override {
        MdlTestWorld::SetUp();
        Put(SIGHT_CUBE_ID, 0, SightBoxModel(10, 10));
        Put(SIGHT_POLE_ID, 0, SightBoxModel(0, 0));
        Put(SIGHT_SLAB_ID, 0, SightBoxModel(2100, 2100));
        m_names = IdName(SIGHT_CUBE_ID) + L'\0' + IdName(SIGHT_POLE_ID) + L'\0' + IdName(SIGHT_SLAB_ID) + L'\0';
        s_sightCoverName = IdName(SIGHT_CUBE_ID);
    }
    // With `cover` the ground cover of a zones object whose placement sweep reports it.
    SightData* Build(const std::vector<SightProp>& props, SightBuilt* built, ZonePopulateProc cover = nullptr) {
        MapParams params = {};
        params.rect = {-4096, -4096, 4096, 4096};
        std::string payload = SightPropsPayload(props);
        Props* set = PropsImport(params, uint32_t(payload.size()), payload.data(), m_names.c_str(), false);
        EXPECT_TRUE(set);
        CZones* zones = cover ? ZonesCreate(params, 0) : nullptr;
        ZoneMapTestSetPopulate(cover);
        SightBuild(set, zones, &params.rect.x0, built);
        ZoneMapTestSetPopulate(nullptr);
        if (zones)
            ZonesDestroy(zones);
        PropsDestroy(set);
        std::string stripped = "THGS";
        SightPut(&stripped, uint32_t(2));
        stripped.push_back(char(255));
        TArray<uint8_t> bloated;
        EXPECT_TRUE(SightBloat(uint32_t(stripped.size()), stripped.data(), *built, &bloated));
        const uint32_t keys[4] = {};
        return SightImport(keys, &params.rect.x0, bloated.Count(), bloated.Ptr());
    }
    static uint32_t Word(const TArray<uint8_t>& bytes, uint32_t at) {
        uint32_t value;
        std::memcpy(&value, bytes.Ptr() + at, 4);
        return value;
    }
    std::wstring m_names;
};

TEST_F(SightBuildWorld, PropsWithSolidsBlockSightWhereTheyStand) {
    SightBuilt built;
    SightData* sight = Build({{0, 100, 100, 0}, {0, -500, 300, PROP_FLAG_NO_SIGHT}, {0, 700, -900, 0}}, &built);
    ASSERT_TRUE(sight);
    EXPECT_EQ(2u, sight->placements.Count());
    float fraction;
    EXPECT_TRUE(SightQueryLine(sight, {0, 100, -50}, {200, 100, -50}, 0, &fraction, 0.0f));
    EXPECT_NEAR(0.45f, fraction, 1e-4f);
    EXPECT_TRUE(SightQueryLine(sight, {700, -1000, -50}, {700, -800, -50}, 0, &fraction, 0.0f));
    // The prop that does not block sight, and beside the cubes.
    EXPECT_FALSE(SightQueryLine(sight, {-600, 300, -50}, {-400, 300, -50}, 0, &fraction, 0.0f));
    EXPECT_FALSE(SightQueryLine(sight, {0, 150, -50}, {200, 150, -50}, 0, &fraction, 0.0f));
    // Above the top (z below -100).
    EXPECT_FALSE(SightQueryLine(sight, {0, 100, -150}, {200, 100, -150}, 0, &fraction, 0.0f));
    // One model: six planes, its eight corners bounding the cube.
    EXPECT_EQ(4u + 4u + 8u + 6u * 16u, built.models.Count());
    SightDestroy(sight);
}

TEST_F(SightBuildWorld, GroundCoverOfLevelOneAndCoarserBlocksSightToo) {
    SightBuilt built;
    SightData* sight = Build({{0, 100, 100, 0}}, &built, SightBuildTestCover);
    ASSERT_TRUE(sight);
    // The prop and the cover of levels 1 and 2, not that of level 0.
    EXPECT_EQ(3u, sight->placements.Count());
    float fraction;
    EXPECT_TRUE(SightQueryLine(sight, {400, 500, -50}, {600, 500, -50}, 0, &fraction, 0.0f));
    EXPECT_NEAR(0.45f, fraction, 1e-4f);
    EXPECT_TRUE(SightQueryLine(sight, {-1500, 1400, -50}, {-1500, 1600, -50}, 0, &fraction, 0.0f));
    EXPECT_FALSE(SightQueryLine(sight, {-1600, -1500, -50}, {-1400, -1500, -50}, 0, &fraction, 0.0f));
    SightDestroy(sight);
}

TEST_F(SightBuildWorld, NoPlacementsIsOneRootNode) {
    SightBuilt built;
    SightData* sight = Build({{0, 0, 0, PROP_FLAG_NO_SIGHT}}, &built);
    ASSERT_TRUE(sight);
    EXPECT_EQ(16u, built.nodes.Count());
    EXPECT_EQ(0u, built.placements.Count());
    EXPECT_EQ(0u, built.models.Count());
    SightDestroy(sight);
}

TEST_F(SightBuildWorld, ASixthSmallPlacementSplitsTheLeafAndLargeOnesStayAtTheRoot) {
    std::vector<SightProp> props;
    for (int i = 0; i < 6; ++i)
        props.push_back({0, float(-3000 + 1000 * i), 1000, 0});
    props.push_back({2, 0, 0, 0});  // a quarter of the map and more
    SightBuilt built;
    SightData* sight = Build(props, &built);
    ASSERT_TRUE(sight);
    // The root lists the slab only and has both children; child 1 (x > 0) is written second.
    EXPECT_NE(0u, Word(built.nodes, 0));
    EXPECT_NE(0u, Word(built.nodes, 4));
    EXPECT_EQ(1u, Word(built.nodes, 12));
    EXPECT_EQ(16u + 4u, Word(built.nodes, 4));
    EXPECT_EQ(7u, sight->placements.Count());
    SightDestroy(sight);
}

TEST_F(SightBuildWorld, PlacementsWithoutAreaAtOneSpotEndAtTheDepthCap) {
    std::vector<SightProp> props(6, {1, 100, 100, 0});
    SightBuilt built;
    SightData* sight = Build(props, &built);
    ASSERT_TRUE(sight);
    EXPECT_EQ(6u, sight->placements.Count());
    SightDestroy(sight);
}

TEST_F(SightBuildWorld, FuzzedModelFilesBuildLoadableSightData) {
    // A file id per case: the collision data expanded from a file is kept with it.
    uint32_t fuzzId = 0x5000;
    TestFuzz({SightBoxModel(10, 10), SightBoxModel(0, 40)}, 0x43135, 60, [&](const uint8_t* data, size_t bytes) {
        ++fuzzId;
        m_names = IdName(fuzzId) + L'\0';
        Put(fuzzId, 0, std::string(reinterpret_cast<const char*>(data), bytes));
        SightBuilt built;
        SightData* sight = Build({{0, 100, 100, 0}, {0, -2000, 50, 0}}, &built);
        ASSERT_TRUE(sight);
        float fraction;
        SightQueryLine(sight, {0, 100, -50}, {200, 100, -50}, 0, &fraction, 0.0f);
        SightQueryLine(sight, {-2100, 0, -50}, {-1900, 100, -50}, 0, &fraction, 20.0f);
        SightDestroy(sight);
    });
}

}  // namespace

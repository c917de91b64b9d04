// The environment's clouds and sky: the cloud alpha textures from terrain heights, the settings
// shown and their opacity, the sky's blend colour and sun.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/gr/grtestddi_test.h"
#include "engine/map/env.h"
#include "engine/map/env_test.h"
#include "engine/map/envcloud.h"
#include "engine/map/envsky.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"

namespace {

// Heights (world z) of a grid whose upward height is the column index plus `lift`.
struct AtmosColumns {
    // One row of heights that stands for every row of the grid.
    std::vector<float> row;
};

// Ignores the row number, so the height depends on the column alone.
const float* AtmosColumnRow(const void* user, uint32_t) {
    return static_cast<const AtmosColumns*>(user)->row.data();
}

// World z points down, so an upward height is stored negated: column 100 with a lift of 400
// becomes -500. The result points at `columns`, which must therefore outlive it.
CloudHeights AtmosColumnHeights(AtmosColumns* columns, uint32_t width, uint32_t height, float lift) {
    columns->row.resize(width);
    for (uint32_t x = 0; x < width; ++x)
        columns->row[x] = -(float(x) + lift);
    return {width, height, AtmosColumnRow, columns};
}

// Gives a record its own cloud block. The old texture name is released before the new one is
// acquired, which keeps the count of the pooled names right. A fade band of 0 asks for no alpha
// texture.
void AtmosSetClouds(EnvRecord* record, float height, float fadeBand) {
    record->blockFlags |= ENV_BLOCK_CLOUDS;
    EnvNameRelease(record->cloudTexture);
    record->cloudTexture = EnvNameAcquire(L"cloud.dds");
    record->cloudHeight = height;
    record->cloudFadeBand = fadeBand;
    record->cloudOpacity = 1;
}

// Sets up a test graphics device and an empty environment, to which tests add placed ones by hand
// instead of importing a chunk.
class EnvAtmosTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = m_ddi.CreateDevice();
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        MapParams params = {};
        params.rect = {-3072, -3072, 3072, 3072};
        m_env = EnvCreate(params);
    }
    void TearDown() override {
        // The environment goes before the device, the reverse of the order in SetUp, since its
        // models and textures were made while that device was open.
        EnvDestroy(m_env);
        HandleClose(m_device);
    }
    // Adds a placed environment that copies the global settings but defines no block until the
    // caller sets a flag. The returned record sits in a region allocated on its own, so it stays
    // valid when the array grows.
    EnvRecord* AddPlaced() {
        EnvRegion* region = MemNewObject<EnvRegion>(__FILE__, __LINE__);
        region->record = m_env->envGlobal.record;
        region->record.blockFlags = 0;
        // The assignment above copied the name pointers without counting them. Taking references
        // here lets this record release its names without taking away those of the global one.
        EnvRecordAcquireNames(region->record);
        // Must be read before the Add below, so that the index is the region's position in the
        // array. The weight lists use the same number as their key.
        region->index = int32_t(m_env->envArray.Count());
        region->tag = nullptr;
        m_env->envArray.Add(region);
        return &region->record;
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
    Environment* m_env = nullptr;
};

}  // namespace

TEST(CloudAlpha, A513VertexTerrainGivesA512TextureSamplingEveryColumn) {
    AtmosColumns columns;
    // Clouds at 1000 thinning over a band of 500: alpha falls from 1 at 500 up to 0 at 1000.
    CloudHeights heights = AtmosColumnHeights(&columns, 513, 513, 400);
    Coord2u dims;
    TArray<uint32_t> texels;
    // The image is one texel smaller than the terrain in each direction, 512 for 513 vertices.
    CloudAlphaImage(heights, 1000, 0.25f, &dims, &texels);
    EXPECT_EQ(dims.x, 512u);
    EXPECT_EQ(dims.y, 512u);
    for (uint32_t i : {0u, 99u, 100u, 256u, 400u, 511u}) {
        // For texels 0 to 511 this gives the column of the same number. Column 256 has height 656,
        // so t = 156 / 500 = 0.312 and alpha = 0.688, a byte of 175. Column 100 sits exactly where
        // the thinning begins.
        double column = std::floor(double(i) * 513 / 512);
        double t = (column + 400 - 500) / 500;
        double alpha = t <= 0 ? 1 : t > 1 ? 0 : 1 - t;
        // Within a byte: the texture is worked out in single precision.
        EXPECT_NEAR(double(texels[300 * 512 + i] >> 24), std::floor(alpha * 255), 1.0) << i;
        // The colour stays white, and the terrain affects just the alpha byte.
        EXPECT_EQ(texels[i] & 0xFFFFFF, 0xFFFFFFu);
    }
}

TEST_F(EnvAtmosTest, SixCloudHeightsGetFiveAlphaTexturesAndOneMessage) {
    // Together with the loop below this makes six different heights, 1000 to 1500, one more than
    // there are slots.
    AtmosSetClouds(&m_env->envGlobal.record, 1000, 0.1f);
    for (int i = 1; i < 6; ++i)
        AtmosSetClouds(AddPlaced(), 1000 + 100 * float(i), 0.1f);
    AtmosSetClouds(AddPlaced(), 1100, 0.1f);  // a height already made
    AtmosSetClouds(AddPlaced(), 2000, 0);     // no band: no texture
    AtmosColumns columns;
    CTestLogCapture log;
    CloudBuildAlphaTexturesFrom(&m_env->clouds, AtmosColumnHeights(&columns, 16, 16, 0));
    for (uint32_t slot = 0; slot < CLOUD_ALPHA_TEXTURES; ++slot) {
        EXPECT_NE(m_env->clouds.alphaTextures[slot], nullptr) << slot;
        // The slots fill in order, with the global environment first and then the placed ones. The
        // height 1500 comes last and gets no texture.
        EXPECT_EQ(m_env->clouds.alphaHeights[slot], 1000 + 100 * float(slot)) << slot;
    }
    // The repeated 1100 and the setting without a band need no slot, so they must not add a
    // message of their own.
    EXPECT_EQ(log.Count(L"Maps can have a maximum of 5 cloud alpha textures."), 1u);
}

TEST_F(EnvAtmosTest, TheTwoStrongestCloudsShowAndNoneWhenTheEyeIsInTheFirst) {
    AtmosSetClouds(&m_env->envGlobal.record, 1000, 0);
    AtmosSetClouds(AddPlaced(), 1200, 0.1f);
    AtmosSetClouds(AddPlaced(), 1400, 0);
    AtmosColumns columns;
    CloudBuildAlphaTexturesFrom(&m_env->clouds, AtmosColumnHeights(&columns, 16, 16, 0));
    EnvWeightList weights;
    EnvWeightListAdd(&weights, -1, 0.2f);
    EnvWeightListAdd(&weights, 0, 0.5f);
    EnvWeightListAdd(&weights, 1, 0.3f);
    // Reduces the caller's list in place to the two strongest, 0.5 and 0.3, and scales them to 0.5
    // / 0.8 = 0.625 and 0.3 / 0.8 = 0.375. The collection below needs the reduced list.
    CloudUpdate(&m_env->clouds, &weights, 0.1f, {1, 0, 0});
    ASSERT_EQ(weights.entries.Count(), 2u);
    EXPECT_NEAR(weights.entries[0].weight, 0.625f, 1e-6f);
    EXPECT_NEAR(weights.entries[1].weight, 0.375f, 1e-6f);
    EXPECT_NE(m_env->clouds.models[0], nullptr);
    EXPECT_NE(m_env->clouds.models[1], nullptr);
    // The first setting has its alpha texture, the second none.
    EXPECT_EQ(m_env->clouds.alphaMaterial[0], 1u);
    EXPECT_EQ(m_env->clouds.alphaMaterial[1], 0u);

    const struct {
        float eyeZ;
        uint32_t models;
    } cases[] = {{-5000, 2}, {-1200, 0}, {-1400, 1}, {-1300, 2}};
    for (const auto& c : cases) {
        TArray<HGrModel> models;
        CloudCollectModels(&m_env->clouds, weights, {100, 200, c.eyeZ}, &models);
        EXPECT_EQ(models.Count(), c.models) << c.eyeZ;
    }
    // The eye is 250 above the clouds at 1200, which leaves a factor of 0.25. With the share 0.625
    // the byte is 39.8, cut to 39.
    EXPECT_EQ(CloudAlphaByte(m_env->envArray[0]->record, 0.625f, -1450), uint32_t(0.25f * 0.625f * 255.0f));
}

TEST_F(EnvAtmosTest, CloudModelsAreRebuiltOnlyForOtherSettingsOrAfterAFade) {
    AtmosSetClouds(&m_env->envGlobal.record, 1000, 0);
    AtmosSetClouds(AddPlaced(), 1200, 0);
    EnvWeightList weights;
    EnvWeightListAdd(&weights, -1, 1);
    CloudUpdate(&m_env->clouds, &weights, 0.1f, {1, 0, 0});
    HGrModel first = m_env->clouds.models[0];
    CloudUpdate(&m_env->clouds, &weights, 0.1f, {1, 0, 0});
    // The same keys as last time keep the same model, whatever has happened to the weights.
    EXPECT_EQ(m_env->clouds.models[0], first);
    // The global setting alone, then the placed one before it: a list ending in the global key.
    EnvWeightListAdd(&weights, 0, 3);
    CloudUpdate(&m_env->clouds, &weights, 0.1f, {1, 0, 0});
    EXPECT_NE(m_env->clouds.models[0], first);
    EXPECT_NE(m_env->clouds.models[1], nullptr);
    HGrModel second = m_env->clouds.models[0];
    // Forgets which settings are shown, so the next update builds the models again although the
    // keys are the same.
    CloudInvalidate(&m_env->clouds);
    CloudUpdate(&m_env->clouds, &weights, 0.1f, {1, 0, 0});
    EXPECT_NE(m_env->clouds.models[0], second);
}

TEST(EnvSkyColour, TwoLayersOfThreeShowAsTheirSharesWithTheDomeByte96) {
    EnvWeightList weights;
    EnvWeightListAdd(&weights, 2, 0.2f);
    EnvWeightListAdd(&weights, 0, 0.5f);
    EnvWeightListAdd(&weights, 1, 0.3f);
    EnvWeightListSelect(&weights);
    ASSERT_EQ(weights.entries.Count(), 2u);
    // The first layer's share is 0.5 / 0.8 = 0.625. The colour carries the rest, 0.375 * 255 =
    // 95.6, rounded to 96 or 0x60 in all four bytes. A share of 0 therefore gives all ones and a
    // share of 1 gives zero.
    EXPECT_EQ(EnvSkyBlendColor(weights.entries[0].weight), 0x60606060u);
    EXPECT_EQ(EnvSkyBlendColor(0), 0xFFFFFFFFu);
    EXPECT_EQ(EnvSkyBlendColor(1), 0u);
}

TEST(EnvSkySun, TheBillboardIsASquareFacingTheSunEvenStraightUp) {
    // The second direction is straight up, where a cross product with the vertical is zero and the
    // square's sides need another reference.
    for (Vec3 d : {Vec3{0.6f, 0, -0.8f}, Vec3{0, 0, -1}, Vec3{0, 1, 0}}) {
        Vec3 corners[4];
        EnvSkyBillboard(d, 10, 1000, corners);
        auto distance = [](const Vec3& a, const Vec3& b) {
            return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
        };
        // The size 10 is half a side, so the sides measure 20. Corners 1 and 2 are neighbours of
        // corner 0, and corner 3 is opposite to it, at 28.28.
        EXPECT_NEAR(distance(corners[0], corners[1]), 20, 1e-3f);
        EXPECT_NEAR(distance(corners[0], corners[2]), 20, 1e-3f);
        EXPECT_NEAR(distance(corners[0], corners[3]), 20 * std::sqrt(2.0f), 1e-3f);
        // The centre lies toward the sun and the square faces it.
        Vec3 centre = {(corners[0].x + corners[3].x) / 2, (corners[0].y + corners[3].y) / 2,
                       (corners[0].z + corners[3].z) / 2};
        EXPECT_NEAR(centre.x, 1000 * d.x, 1e-2f);
        EXPECT_NEAR(centre.z, 1000 * d.z, 1e-2f);
        Vec3 edge = {corners[1].x - corners[0].x, corners[1].y - corners[0].y, corners[1].z - corners[0].z};
        // A side at right angles to the sun's direction has a dot product of 0 with it.
        EXPECT_NEAR(edge.x * d.x + edge.y * d.y + edge.z * d.z, 0, 1e-3f);
    }
}

TEST_F(EnvAtmosTest, TheSkyShowsItsDomeAndASunOnlyWithATextureAndASize) {
    EnvRecord& global = m_env->envGlobal.record;
    const struct {
        const wchar_t* texture;
        float size;
        uint32_t models;
    } cases[] = {{nullptr, 1, 1}, {L"sun.dds", 0, 1}, {L"sun.dds", 0.5f, 2}};
    for (const auto& c : cases) {
        // Copied before the global record changes, so that the update can compare the old settings
        // with the new.
        EnvRecord previous = m_env->current;
        EnvNameRelease(global.sunTexture);
        global.sunTexture = EnvNameAcquire(c.texture);
        global.sunSize = c.size;
        EnvWeightList weights;
        EnvWeightListAdd(&weights, -1, 1);
        EnvSkyUpdate(&m_env->sky, 0.1f, &weights, previous, global, {0.6f, 0, 0.8f});
        // No EnvUpdate runs here to fill the blended record, so the sun's fields are copied by
        // hand for the collection to read.
        m_env->current.sunTexture = global.sunTexture;
        m_env->current.sunSize = global.sunSize;
        TArray<HGrModel> models;
        EnvSkyCollectModels(&m_env->sky, m_env->current, &models);
        EXPECT_EQ(models.Count(), c.models) << c.size;
    }
}

TEST_F(EnvAtmosTest, FireworksTurnTheGlobalEnvironmentToNightAndBack) {
    EnvRecord& global = m_env->envGlobal.record;
    // Gives the day sky an alpha texture, since otherwise the null expected at night would prove
    // nothing.
    global.skyAlpha = EnvNameAcquire(L"alpha.dds");
    // Kept for comparison after the show. It holds bare name pointers without references of its
    // own.
    const EnvRecord day = global;
    const wchar_t* const textures[FIREWORKS_BUCKETS] = {L"a.dds", L"b.dds", L"c.dds", L"d.dds"};
    CGrTestClock clock;  // a property context for the show's random generator
    EnvStartFireworks(m_env, textures, L"night.dds", nullptr, 1);
    ASSERT_NE(m_env->fireworks, nullptr);
    FireworksShow* show = m_env->fireworks;
    EXPECT_EQ(global.sunIntensity, 0.89609402f);
    EXPECT_EQ(global.secondColor.r, 105);
    EXPECT_EQ(global.skyAlpha, nullptr);
    EXPECT_EQ(global.sunSize, 0);
    // A second start while one runs changes nothing.
    EnvStartFireworks(m_env, textures, L"night.dds", nullptr, 0);
    EXPECT_EQ(m_env->fireworks, show);
    EXPECT_EQ(m_env->fireworks->colorSet, 1);
    TArray<HGrModel> models;
    EnvCollectRenderModels(m_env, {0, 0, -100}, &models);
    // The one model belongs to the fireworks.
    EXPECT_EQ(models.Count(), 1u);  // the sky is not made before the first update
    EnvStopFireworks(m_env);
    EXPECT_EQ(m_env->fireworks, nullptr);
    EXPECT_EQ(global.sunIntensity, day.sunIntensity);
    // Compares pointers, so the very same pooled name has to come back.
    EXPECT_EQ(global.skyAlpha, day.skyAlpha);
    EXPECT_EQ(global.secondColor.r, day.secondColor.r);
}

TEST_F(EnvAtmosTest, MutatedChunksDriveCloudsAndSkyOrAreRefused) {
    EnvTestChunk chunk;
    chunk.placed.push_back({{1, 1, 1, 1, 1, 1, 1, 1}, 0, 0, 100, 400});
    chunk.placed.push_back({{0, 1, 0, 1, 0, 1, 0, 1}, 200, 0, 0, 300});
    chunk.tags = {{1, 0, 0}, {2, 1, 0}};
    const MapRect rect = {-6144, -6144, 6144, 6144};
    CTestLogCapture log;
    TestFuzz({EnvTestPayload(chunk)}, 0xA7305, 50, [this, &rect, &log](const uint8_t* data, size_t bytes) {
        // The back end's recordings and the captured lines would grow with every case.
        m_ddi.Take();
        log.Clear();
        Environment* env = EnvDataImport(uint32_t(bytes), data, ENV_TEST_NAMES);
        if (!env)
            return;
        EnvBind(env, rect, nullptr, nullptr);
        AtmosColumns columns;
        // Terrain heights of 1500 to 1507 lie below the chunk's clouds at 2000.
        CloudBuildAlphaTexturesFrom(&env->clouds, AtmosColumnHeights(&columns, 8, 8, 1500));
        // With circles at x = 0 and x = 200, the points cover the fall-off of the first circle
        // alone and several mixtures of both, so the shown keys change between updates.
        for (float x : {-300.0f, 0.0f, 150.0f, 250.0f}) {
            EnvUpdate(env, nullptr, 0.1f, {x, 10, 0}, {0, 1, 0});
            TArray<HGrModel> models;
            // The eye is 2500 up, above the clouds of the unmutated chunk.
            EnvCollectRenderModels(env, {x, -500, -2500}, &models);
        }
        EnvFade(env, 2, 1);
        EnvUpdate(env, nullptr, 0.1f, {0, 0, 0}, {0, 1, 0});
        EnvDestroy(env);
    });
}

// The lists of shown keys tell whether a rebuild is due: an update fills them, and a fade that
// takes place empties them.
TEST_F(EnvAtmosTest, AFadeHasCloudsAndSkyRebuiltAndAMissingSourceDoesNot) {
    EnvTestChunk chunk;
    chunk.placed.push_back({{1, 1, 1, 1, 1, 1, 1, 1}, 0, 0, 100, 400});
    chunk.tags = {{1, 0, 0}};
    std::string payload = EnvTestPayload(chunk);
    Environment* env = EnvDataImport(uint32_t(payload.size()), payload.data(), ENV_TEST_NAMES);
    ASSERT_NE(env, nullptr);
    EnvBind(env, {-6144, -6144, 6144, 6144}, nullptr, nullptr);
    EnvUpdate(env, nullptr, 0.1f, {0, 0, 0}, {0, 1, 0});
    EXPECT_NE(env->clouds.shownKeys.Count(), 0u);
    EXPECT_NE(env->sky.shownKeys.Count(), 0u);
    CTestLogCapture log;
    // Both tags are unknown. The missing source has to stop the fade before the fallback to the
    // global target can empty the lists.
    EnvFade(env, 7, 9);  // no such source: nothing changes
    EXPECT_NE(env->clouds.shownKeys.Count(), 0u);
    EXPECT_NE(env->sky.shownKeys.Count(), 0u);
    EnvFade(env, 7, 1);  // into the global environment
    // An empty list matches no list of weights to be shown, so the next update makes clouds and
    // sky again from the changed settings.
    EXPECT_EQ(env->clouds.shownKeys.Count(), 0u);
    EXPECT_EQ(env->sky.shownKeys.Count(), 0u);
    EnvDestroy(env);
}

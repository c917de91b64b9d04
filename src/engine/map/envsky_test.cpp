// The sky on devices with and without shader materials: which material each dome gets, the cloud
// dome and the constants its shaders read.
#include "engine/map/envsky.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/gr/grdeviceint.h"
#include "engine/gr/grmaterialint.h"
#include "engine/gr/grmodelint.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/map/env.h"
#include "engine/map/envskyint.h"

namespace {

const uint32_t SKY_SHADER_CAPS = ENV_SKY_CAPS_SHADERS;

// The three ways a dome's material may turn out: fixed stages, a compiled binary shader or a
// shader that runs the material programs.
enum SkyMaterialKind { SKY_FIXED, SKY_COMPILED, SKY_PROGRAMS };

class EnvSkyTest : public ::testing::Test {
protected:
    // The device and its mode come before EnvCreate, and TearDown undoes them in reverse order.
    void SetUp() override {
        m_device = m_ddi.CreateDevice();
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        MapParams params = {};
        params.rect = {-3072, -3072, 3072, 3072};
        m_env = EnvCreate(params);
    }
    void TearDown() override {
        EnvDestroy(m_env);
        HandleClose(m_device);
    }
    // Must be called before the first Update, since the sky reads the capabilities only when it is
    // created.
    void SetCaps(uint32_t caps) { GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_CAPS, caps); }
    // A placed setting with a sky of its own.
    void AddSkySetting() {
        EnvRegion* region = MemNewObject<EnvRegion>(__FILE__, __LINE__);
        region->record = m_env->envGlobal.record;
        // The struct copy shares the global record's name pointers, so the region takes references
        // of its own.
        EnvRecordAcquireNames(region->record);
        region->record.blockFlags = ENV_BLOCK_SKY;
        // The position in the array serves as the setting's key in the weight lists: the first
        // region added is 0, the second 1.
        region->index = int32_t(m_env->envArray.Count());
        region->tag = nullptr;
        m_env->envArray.Add(region);
    }
    // Changes the record only. Materials already built keep the old clouds until the sky is
    // invalidated or the shown settings change.
    void SetClouds(const wchar_t* name) {
        EnvRecord& global = m_env->envGlobal.record;
        EnvNameRelease(global.skyClouds);
        global.skyClouds = EnvNameAcquire(name);
    }
    // Each pair is a setting's key and its weight; key -1 stands for the global environment. Every
    // call advances the sky by half a second.
    void Update(const std::vector<std::pair<int32_t, float>>& layers) {
        EnvWeightList weights;
        for (const auto& layer : layers)
            EnvWeightListAdd(&weights, layer.first, layer.second);
        EnvSkyUpdate(&m_env->sky, 0.5f, &weights, m_env->current, m_env->envGlobal.record, {0.6f, 0, 0.8f});
    }
    // No test sets a sun texture, so the count is 1 for the sky dome alone and 2 with the cloud
    // dome.
    uint32_t Collect() {
        TArray<HGrModel> models;
        EnvSkyCollectModels(&m_env->sky, m_env->envGlobal.record, &models);
        return models.Count();
    }
    const float* Constant(EnvSkyConstant constant) {
        const TArray<float>& constants = IGrDeviceGet(m_device)->m_constants;
        uint32_t index = m_env->sky.constants[constant];
        static const float ZERO[4] = {};
        // A constant takes four floats, so index 2 needs at least 12 in the array. One beyond the
        // end has not been set and reads as zeros.
        return constants.Count() >= 4 * (index + 1) ? &constants[4 * index] : ZERO;
    }
    static SkyMaterialKind KindOf(HGrModel model) {
        uint32_t shaderId = IGrModelGet(model)->m_submodel[0].material->m_shader->GetId();
        if (DdiShaderIsBinary(shaderId))
            return SKY_COMPILED;
        return GrTestShaderRunsPrograms(shaderId) ? SKY_PROGRAMS : SKY_FIXED;
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
    Environment* m_env = nullptr;
};

}  // namespace

// Runs a full sky setup per row: the capabilities and the refusal of program passes decide the
// material of each dome and whether a cloud dome exists.
TEST_F(EnvSkyTest, EachDomeGetsTheMaterialTheDeviceCanDraw) {
    const struct {
        uint32_t caps;
        bool refusePrograms;
        SkyMaterialKind dome;
        bool cloudDome;
        SkyMaterialKind clouds;
    } cases[] = {
        {0, false, SKY_FIXED, false, SKY_FIXED},
        {SKY_SHADER_CAPS & ~0x8000u, false, SKY_FIXED, false, SKY_FIXED},
        {SKY_SHADER_CAPS, false, SKY_COMPILED, true, SKY_COMPILED},
        {SKY_SHADER_CAPS | ENV_SKY_CAPS_PROGRAMS, false, SKY_PROGRAMS, true, SKY_PROGRAMS},
        // The Direct3D 9 back end refuses program passes: the dome falls back to stages, and the
        // cloud dome keeps its program material, which that device does not draw.
        {SKY_SHADER_CAPS | ENV_SKY_CAPS_PROGRAMS, true, SKY_FIXED, true, SKY_PROGRAMS},
    };
    SetClouds(L"clouds.dds");
    for (const auto& c : cases) {
        // The capabilities are read only at creation, so each row needs a sky that has been
        // destroyed, initialised and bound again.
        EnvSkyDestroy(&m_env->sky);
        EnvSkyInit(&m_env->sky);
        EnvSkyBind(&m_env->sky, m_env, 33941.0f);
        SetCaps(c.caps);
        m_ddi.m_hooks.clear();
        if (c.refusePrograms)
            m_ddi.RefuseProgramPasses();
        Update({{-1, 1}});
        // Removes the refusal after the update, so that it cannot leak into the checks or the next
        // row.
        m_ddi.m_hooks.clear();
        m_ddi.m_answers.clear();
        EXPECT_EQ(KindOf(m_env->sky.dome), c.dome) << c.caps;
        // An ASSERT rather than an EXPECT, because the next check would follow a null handle if
        // the cloud dome were missing.
        ASSERT_EQ(m_env->sky.cloudDome != nullptr, c.cloudDome) << c.caps;
        if (c.cloudDome) {
            EXPECT_EQ(KindOf(m_env->sky.cloudDome), c.clouds) << c.caps;
        }
        EXPECT_EQ(Collect(), c.cloudDome ? 2u : 1u) << c.caps;
    }
}

// With shaders the cloud dome is created either way; cloudsPresent alone keeps it out of the
// collected models.
TEST_F(EnvSkyTest, TheCloudDomeShowsOnlyWithACloudTexture) {
    SetCaps(SKY_SHADER_CAPS);
    Update({{-1, 1}});
    EXPECT_EQ(m_env->sky.cloudsPresent, 0u);
    EXPECT_EQ(Collect(), 1u);
    SetClouds(L"clouds.dds");
    // The shown key is still -1, so without this the update would see nothing new and leave
    // cloudsPresent at 0.
    EnvSkyInvalidate(&m_env->sky);
    Update({{-1, 1}});
    EXPECT_EQ(m_env->sky.cloudsPresent, 1u);
    EXPECT_EQ(Collect(), 2u);
}

TEST_F(EnvSkyTest, ShadersReadTheLayerWeightsTheHazeAndTheScrolls) {
    SetCaps(SKY_SHADER_CAPS);
    // Two regions, so that keys 0 and 1 in the weight lists below refer to real settings.
    AddSkySetting();
    AddSkySetting();
    EnvRecord& global = m_env->envGlobal.record;
    global.skyHazeRange = 0;
    global.skyHazeOffset = 0.25f;
    global.skyScroll1 = 2;
    global.skyScroll2 = 4;
    // One layer: no weights are set.
    Update({{-1, 1}});
    Collect();
    EXPECT_EQ(Constant(ENV_SKY_BLEND_WEIGHTS0)[3], 0.0f);
    // Three settings 0.5, 0.3 and 0.2 show as two layers of 0.625 and 0.375.
    Update({{0, 0.5f}, {1, 0.3f}, {-1, 0.2f}});
    Collect();
    // The 0.2 layer is cut and the rest are scaled to sum to one: 0.5 / 0.8 is 0.625 and 0.3 / 0.8
    // is 0.375.
    EXPECT_FLOAT_EQ(Constant(ENV_SKY_BLEND_WEIGHTS0)[3], 0.625f);
    EXPECT_FLOAT_EQ(Constant(ENV_SKY_BLEND_WEIGHTS1)[3], 0.375f);
    EXPECT_EQ(Constant(ENV_SKY_HAZE_SCALE)[0], 1e8f);
    EXPECT_EQ(Constant(ENV_SKY_HAZE_SCALE)[1], -0.25f);
    // Two updates of half a second at 2 and 4 units a second, an eighth of a unit each.
    const float twoPi = 6.2831855f;
    // The first scroll has reached 0.0625 radians, about 0.00995 of a texture. The second started
    // at a quarter turn and gained 0.125, which makes about 0.2699.
    EXPECT_FLOAT_EQ(Constant(ENV_SKY_CLOUD_SCROLL1)[0], std::fmod(2 * 2 * 0.5f * 0.03125f / twoPi, 1.0f));
    EXPECT_FLOAT_EQ(Constant(ENV_SKY_CLOUD_SCROLL2)[0],
                    std::fmod((1.5707964f + 2 * 4 * 0.5f * 0.03125f) / twoPi, 1.0f));
}

TEST(EnvSkyShape, HazeAndCloudDomeScale) {
    float haze[4];
    EnvSkyHazeScale(0, 3, haze);
    EXPECT_EQ(haze[0], 1e8f);
    EXPECT_EQ(haze[1], -3.0f);
    EnvSkyHazeScale(0.5f, -1, haze);
    // Exact comparison is fine here, since 0.5 squared and its inverse are powers of two without
    // rounding.
    EXPECT_EQ(haze[0], 4.0f);
    EXPECT_EQ(haze[1], 1.0f);
    // A setting of 2 is capped at 0.95, so it gives the same scale as 0.95 itself.
    EXPECT_FLOAT_EQ(EnvSkyCloudDomeScale(2), 0.975f);
    EXPECT_FLOAT_EQ(EnvSkyCloudDomeScale(0.95f), 0.975f);
    EXPECT_FLOAT_EQ(EnvSkyCloudDomeScale(0), 0.5f);
}

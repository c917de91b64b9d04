/*
 * Checks the quality slider in both directions against the live map, agent view, device and
 * post-processing state. One test applies whole presets and reads every setting back; the other
 * sets terrain, reflections, shadows and post-processing by hand and checks which position they
 * read as. All of that state is global, so the fixture puts it back to preset 1 after each test.
 */
#include "ui/uioptgrquality.h"

#include <gtest/gtest.h>

#include "client/agentview/avapi.h"
#include "client/pref/pref.h"
#include "engine/gr/grdevice.h"
#include "engine/map/map.h"
#include "engine/services/postproc/postprocrender.h"

namespace {

class UiOptGrQualityTest : public ::testing::Test {
protected:
    // Preset 1 writes every setting the tests touch, so the next test does not inherit leftovers.
    void TearDown() override {
        if (PostProcIsInitialised())
            PostProcShutdown();
        UiOptGrQualitySet(1);
    }
};

// Each preset sets every one of its settings, in effect and in the preferences, and reads back as
// itself.
TEST_F(UiOptGrQualityTest, EachPresetSetsItsColumnAndReadsBackAsItself) {
    // A separate copy of the expected values: a change to the presets must be made here too, or
    // the test fails.
    const struct {
        uint32_t terrain;
        uint32_t reflections;
        uint32_t shadows;
        uint32_t textureDetail;
        bool postProcess;
        uint32_t fullResolution;
    } presets[UI_OPT_GR_QUALITY_PRESETS] = {
        {1, 0, 1, 1, false, 0},
        {2, 1, 2, 0, false, 0},
        {3, 2, 3, 0, true, 0},
        {3, 3, 4, 0, true, 1},
    };
    // This order turns post-processing on, off, on and off again, so both directions of the switch
    // are exercised.
    for (uint32_t position : {3u, 0u, 2u, 1u}) {
        const auto& p = presets[position];
        UiOptGrQualitySet(position);
        EXPECT_EQ(MapGetPref(MAP_PREF_TEX_QUALITY), p.terrain) << position;
        EXPECT_EQ(PrefGetEnum(PREF_ENUM_TERRAIN_QUALITY), int32_t(p.terrain)) << position;
        EXPECT_EQ(PrefGetEnum(PREF_ENUM_SHADER_QUALITY), int32_t(p.terrain)) << position;
        EXPECT_EQ(MapGetPref(MAP_PREF_REFLECTIONS), p.reflections) << position;
        EXPECT_EQ(PrefGetEnum(PREF_ENUM_REFLECTIONS), int32_t(p.reflections)) << position;
        EXPECT_EQ(AvPrefGet(AV_PREF_SHADOWS), p.shadows) << position;
        EXPECT_EQ(PrefGetEnum(PREF_ENUM_SHADOW_QUALITY), int32_t(p.shadows)) << position;
        EXPECT_EQ(PrefGetValue(PREF_VALUE_TEXTURE_LOD), p.textureDetail) << position;
        EXPECT_EQ(PostProcIsInitialised(), p.postProcess) << position;
        EXPECT_EQ(PrefGetFlag(PREF_FLAG_POST_PROCESS) != 0, p.postProcess) << position;
        EXPECT_EQ(PrefGetValue(PREF_VALUE_TEX_FILTER_MODE), p.fullResolution) << position;
        EXPECT_EQ(PrefGetFlag(PREF_FLAG_PLAYER_RESOLUTION), p.fullResolution) << position;
        // The device keeps a metric per mode, so a setter that reached only one of them would show
        // here.
        for (uint32_t mode : {GR_MODE_FULLSCREEN, GR_MODE_WINDOWED}) {
            EXPECT_EQ(GrDeviceGetModeMetric(nullptr, mode, GR_METRIC_SHADER_LEVEL), p.terrain) << position;
            EXPECT_EQ(GrDeviceGetModeMetric(nullptr, mode, GR_METRIC_TEXTURE_DETAIL), p.textureDetail) << position;
            EXPECT_EQ(GrDeviceGetModeMetric(nullptr, mode, GR_METRIC_ANISOTROPIC), p.fullResolution) << position;
        }
        EXPECT_EQ(UiOptGrQualityGet(), position);
    }
}

// Terrain qualities 0 and 4, which the preference file allows and no preset uses, read as the
// nearest preset; post-processing raises the position to 2, the highest reflections with the
// highest shadows to 3.
TEST_F(UiOptGrQualityTest, SettingsOutsideThePresetsReadAsTheNearest) {
    // The last two cases hold one half of the top pair each. Reflections 3 with shadows 3 stays at
    // the 0 that terrain 1 gives, and shadows 4 with reflections 2 stays at the 1 that terrain 2
    // gives.
    const struct {
        uint32_t terrain;
        bool postProcess;
        uint32_t reflections;
        uint32_t shadows;
        uint32_t position;
    } cases[] = {
        {0, false, 0, 1, 0}, {4, false, 0, 1, 2}, {1, true, 0, 1, 2},  {3, true, 0, 1, 2},
        {1, false, 3, 4, 3}, {1, false, 3, 3, 0}, {2, false, 2, 4, 1},
    };
    for (const auto& c : cases) {
        // The settings are written directly, not through UiOptGrQualitySet, since no preset
        // produces these mixtures.
        MapSetPref(MAP_PREF_TEX_QUALITY, c.terrain);
        MapSetPref(MAP_PREF_REFLECTIONS, c.reflections);
        AvPrefSet(AV_PREF_SHADOWS, c.shadows);
        if (c.postProcess)
            PostProcInit();
        else if (PostProcIsInitialised())
            PostProcShutdown();
        EXPECT_EQ(UiOptGrQualityGet(), c.position) << c.terrain << " " << c.postProcess << " " << c.reflections;
    }
}

}  // namespace

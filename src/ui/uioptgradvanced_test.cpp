#include "ui/uioptgradvanced.h"

#include <gtest/gtest.h>

#include "client/agentview/avapi.h"
#include "client/pref/pref.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlslider.h"
#include "engine/gr/grdevice.h"
#include "engine/map/map.h"
#include "engine/text/text.h"
#include "param/param.h"
#include "ui/uioptgrquality.h"
#include "ui/uioptpage_test.h"

namespace {

// The stored gamma 0 counts as 1.0, position 166; the slider's ends are gamma 0.5 and 3.5; every
// position's gamma reads back as that position, so storing what the slider shows never moves it.
TEST(UiOptGrGamma, EveryPositionReadsBackAsItself) {
    const struct {
        uint32_t gamma;
        uint32_t position;
    } cases[] = {{0, 166}, {0x10000, 166}, {0x8000, 0}, {0x4000, 0}, {0x38000, 1000}, {0x50000, 1000}};
    for (const auto& c : cases)
        EXPECT_EQ(UiOptGrGammaPosition(c.gamma), c.position) << c.gamma;
    EXPECT_EQ(UiOptGrGammaOfPosition(0), 0x8000u);
    EXPECT_EQ(UiOptGrGammaOfPosition(1000), 0x38000u);
    for (uint32_t position = 0; position < UI_OPT_GR_GAMMA_POSITIONS; ++position)
        ASSERT_EQ(UiOptGrGammaPosition(UiOptGrGammaOfPosition(position)), position);
}

// The panel on the test environment's device, at the second preset.
class UiOptGrAdvancedTest : public UiOptPageTest<DlgOptGrAdvancedProc> {
protected:
    void SetUp() override {
        m_vsync = GrDeviceGetMetric(nullptr, GR_METRIC_VSYNC);
        UiOptGrQualitySet(1);
    }
    void TearDown() override {
        UiOptPageTest::TearDown();
        UiOptGrQualitySet(1);
        UiOptGrSetBothModes(GR_METRIC_GAMMA, 0);
        UiOptGrSetBothModes(GR_METRIC_VSYNC, m_vsync);
    }
    // The value of the list's selected item, as the player sees it.
    uint32_t Shown(uint32_t code) const {
        uint32_t index = CtlDropListGetSelection(Child(code));
        return index == CTL_DROPLIST_INDEX_NULL ? index : CtlDropListGetItemValue(Child(code), index);
    }
    // As the player picks the item of `value`.
    void ChooseValue(uint32_t code, uint32_t value) {
        uint32_t list = Child(code);
        for (uint32_t index = 0; index < CtlDropListGetCount(list); ++index) {
            if (CtlDropListGetItemValue(list, index) == value) {
                Choose(code, index);
                return;
            }
        }
        ADD_FAILURE() << "no item " << value << " in list " << code;
    }

    uint32_t m_vsync = 0;
};

TEST_F(UiOptGrAdvancedTest, TheListsShowTheSettingsAndAChoiceSetsOne) {
    Open();
    EXPECT_EQ(Shown(UI_OPT_GR_ADV_TERRAIN), 2u);
    EXPECT_EQ(Shown(UI_OPT_GR_ADV_REFLECTIONS), 1u);
    EXPECT_EQ(Shown(UI_OPT_GR_ADV_SHADOWS), 2u);
    ChooseValue(UI_OPT_GR_ADV_SHADOWS, 4);
    EXPECT_EQ(AvPrefGet(AV_PREF_SHADOWS), 4u);
    EXPECT_EQ(PrefGetEnum(PREF_ENUM_SHADOW_QUALITY), 4);
    ChooseValue(UI_OPT_GR_ADV_REFLECTIONS, 3);
    EXPECT_EQ(MapGetPref(MAP_PREF_REFLECTIONS), 3u);
    // After a preset the page asks the panel to show the settings again.
    UiOptGrQualitySet(0);
    FrameSendMessage(m_page, UI_OPT_GR_ADVANCED_MSG_LOAD, nullptr, nullptr);
    EXPECT_EQ(Shown(UI_OPT_GR_ADV_TERRAIN), 1u);
    EXPECT_EQ(Shown(UI_OPT_GR_ADV_SHADOWS), 1u);
}

// Texture detail and shaders go to the device only when the player picks another value: picking
// the value in use leaves the other display mode's metric as it is.
TEST_F(UiOptGrAdvancedTest, TextureDetailAndShadersChangeOnlyWhenTheValueDoes) {
    const struct {
        uint32_t code;
        uint32_t metric;
    } cases[] = {{UI_OPT_GR_ADV_TEXTURE, GR_METRIC_TEXTURE_DETAIL}, {UI_OPT_GR_ADV_SHADERS, GR_METRIC_SHADER_LEVEL}};
    const uint32_t other = GrDeviceGetMode(nullptr) == GR_MODE_WINDOWED ? GR_MODE_FULLSCREEN : GR_MODE_WINDOWED;
    for (const auto& c : cases) {
        Open();
        uint32_t inUse = GrDeviceGetMetric(nullptr, c.metric);
        GrDeviceSetModeMetric(nullptr, other, c.metric, 7);
        ChooseValue(c.code, inUse);
        EXPECT_EQ(GrDeviceGetModeMetric(nullptr, other, c.metric), 7u) << c.code;
        ChooseValue(c.code, 1);
        EXPECT_EQ(GrDeviceGetMetric(nullptr, c.metric), 1u) << c.code;
        EXPECT_EQ(GrDeviceGetModeMetric(nullptr, other, c.metric), 1u) << c.code;
    }
}

TEST_F(UiOptGrAdvancedTest, AStoredGammaOf0ShowsAs166AndTheSlidersEndStoresGammaHalf) {
    UiOptGrSetBothModes(GR_METRIC_GAMMA, 0);
    Open();
    uint32_t slider = Child(UI_OPT_GR_ADV_GAMMA);
    EXPECT_EQ(CtlSliderGetValue(slider), 166);
    CtlSliderSetValue(slider, 0);
    Tell(UI_OPT_GR_ADV_GAMMA, CTLSLIDER_NOTIFY_CHANGED, 0);
    for (uint32_t mode : {GR_MODE_FULLSCREEN, GR_MODE_WINDOWED})
        EXPECT_EQ(GrDeviceGetModeMetric(nullptr, mode, GR_METRIC_GAMMA), 0x8000u) << mode;
    EXPECT_EQ(PrefGetValue(PREF_VALUE_FULLSCREEN_GAMMA), 0x8000u);
}

// A terrain quality of 4, which the preference file allows and the list does not offer, shows no
// item, and a change of another setting leaves it be.
TEST_F(UiOptGrAdvancedTest, ATerrainQualityTheListLacksStaysAsItIs) {
    MapSetPref(MAP_PREF_TEX_QUALITY, 4);
    Open();
    EXPECT_EQ(Shown(UI_OPT_GR_ADV_TERRAIN), CTL_DROPLIST_INDEX_NULL);
    ChooseValue(UI_OPT_GR_ADV_SHADOWS, 3);
    EXPECT_EQ(MapGetPref(MAP_PREF_TEX_QUALITY), 4u);
}

TEST_F(UiOptGrAdvancedTest, AFrameRateFromTheCommandLineDisablesTheLimitList) {
    for (uint32_t fps : {30u, 0u}) {
        ParamTestSetValue(PARAM_VALUE_FPS, fps);
        Open();
        EXPECT_EQ(FrameIsEnabled(Child(UI_OPT_GR_ADV_FPS_LIMIT)), fps == 0) << fps;
    }
}

// Auto-detect takes the device's recommendation, vertical sync and gamma 1.0, and clears player
// resolution and full detail.
TEST_F(UiOptGrAdvancedTest, AutoDetectTakesTheRecommendedSettings) {
    PrefSetFlag(PREF_FLAG_NO_LOD, 1);
    UiOptGrSetBothModes(GR_METRIC_GAMMA, 0x20000);
    Open();
    Tell(UI_OPT_GR_ADV_AUTO_DETECT, CTLBTN_NOTIFY_CLICK);
    PrefGraphics recommended;
    PrefGetRecommendedGraphics(true, &recommended);
    EXPECT_EQ(AvPrefGet(AV_PREF_SHADOWS), recommended.shadow);
    EXPECT_EQ(MapGetPref(MAP_PREF_TEX_QUALITY), recommended.terrain);
    EXPECT_EQ(MapGetPref(MAP_PREF_REFLECTIONS), recommended.reflections);
    EXPECT_EQ(GrDeviceGetMetric(nullptr, GR_METRIC_TEXTURE_DETAIL), recommended.textureDetail);
    EXPECT_EQ(GrDeviceGetMetric(nullptr, GR_METRIC_ANISOTROPIC), recommended.fullQuality);
    EXPECT_NE(GrDeviceGetMetric(nullptr, GR_METRIC_VSYNC), 0u);
    EXPECT_EQ(UiOptGrGammaPosition(GrDeviceGetModeMetric(nullptr, GR_MODE_FULLSCREEN, GR_METRIC_GAMMA)), 166u);
    EXPECT_EQ(PrefGetFlag(PREF_FLAG_NO_LOD), 0u);
    EXPECT_EQ(PrefGetFlag(PREF_FLAG_PLAYER_RESOLUTION), 0u);
}

}  // namespace

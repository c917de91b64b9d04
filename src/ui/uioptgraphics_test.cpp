#include "ui/uioptgraphics.h"

#include <gtest/gtest.h>

#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlslider.h"
#include "engine/frame/frameint.h"
#include "engine/gr/grdevice.h"
#include "engine/map/map.h"
#include "engine/text/text.h"
#include "pref/pref.h"
#include "ui/uioptgradvanced.h"
#include "ui/uioptgrmodes.h"
#include "ui/uioptgrquality.h"
#include "ui/uioptpage_test.h"

namespace {

// The page on the test environment's windowed Direct3D device.
class UiOptGraphicsTest : public UiOptPageTest<DlgOptGrProc> {
protected:
    void SetUp() override { Open(); }
    void TearDown() override {
        UiOptPageTest::TearDown();
        GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, GR_METRIC_WINDOW_STYLE, 0);
        GrDeviceApplySettings(nullptr);
    }
};

TEST_F(UiOptGraphicsTest, TheModeListHoldsTheWindowedKindsThenTheAdaptersSizes) {
    UiOptGrModeTable table;
    UiOptGrModesFill(GrDeviceGetInterface(nullptr), &table);
    uint32_t resolution = Child(UI_OPT_GR_RESOLUTION);
    ASSERT_EQ(CtlDropListGetCount(resolution), table.modes.Count());
    EXPECT_EQ(CtlDropListGetSelection(resolution), GrDeviceGetMetric(nullptr, GR_METRIC_WINDOW_STYLE));
    // A windowed kind has the default rate alone, which the player cannot change.
    uint32_t refresh = Child(UI_OPT_GR_REFRESH);
    EXPECT_EQ(CtlDropListGetCount(refresh), 1u);
    EXPECT_EQ(CtlDropListGetItemValue(refresh, 0), 0u);
    EXPECT_FALSE(FrameIsEnabled(refresh));
}

TEST_F(UiOptGraphicsTest, SwitchingBetweenWindowedKindsNeedsNoConfirmation) {
    for (uint32_t kind : {1u, 0u}) {
        Choose(UI_OPT_GR_RESOLUTION, kind);
        EXPECT_EQ(Child(UI_OPT_GR_TIMEOUT), 0u) << kind;
        EXPECT_EQ(Child(UI_OPT_GR_ERROR), 0u) << kind;
        EXPECT_EQ(GrDeviceGetModeMetric(nullptr, GR_MODE_WINDOWED, GR_METRIC_WINDOW_STYLE), kind);
        EXPECT_EQ(PrefGetValue(PREF_VALUE_SCREEN_BORDERLESS), kind);
        EXPECT_EQ(FrameGetUserData(Child(UI_OPT_GR_RESOLUTION)), kind);
    }
}

}  // namespace

namespace {

// The interface size list is offered above 800 x 600 only, showing the size in use; a choice
// sets the size and its preference. On a screen of 800 x 600 it shows the first item, disabled.
TEST_F(UiOptGraphicsTest, TheInterfaceSizeIsChosenAbove800By600Only) {
    const uint32_t width = GrDeviceGetMetric(nullptr, GR_METRIC_WIDTH);
    const uint32_t height = GrDeviceGetMetric(nullptr, GR_METRIC_HEIGHT);
    const int32_t size = FrameGetUiSize();
    const int32_t preferred = PrefGetEnum(PREF_ENUM_UI_SCALE);
    const uint32_t mode = GrDeviceGetMode(nullptr);
    uint32_t list = Child(UI_OPT_GR_SCALE);
    const struct {
        uint32_t width;
        uint32_t height;
        bool offered;
    } cases[] = {{1024, 768, true}, {800, 768, false}, {1024, 600, false}, {801, 601, true}};
    for (const auto& c : cases) {
        GrDeviceSetModeMetric(nullptr, mode, GR_METRIC_WIDTH, c.width);
        GrDeviceSetModeMetric(nullptr, mode, GR_METRIC_HEIGHT, c.height);
        FrameSetUiSize(1);
        IFramePublish(FRAME_MSG_SCREEN_SIZE, nullptr, 0);
        EXPECT_EQ(FrameIsEnabled(list), c.offered) << c.width << " x " << c.height;
        EXPECT_EQ(CtlDropListGetSelection(list), c.offered ? 2u : 0u) << c.width << " x " << c.height;
    }
    Choose(UI_OPT_GR_SCALE, 3);
    EXPECT_EQ(FrameGetUiSize(), 2);
    EXPECT_EQ(PrefGetEnum(PREF_ENUM_UI_SCALE), 2);
    GrDeviceSetModeMetric(nullptr, mode, GR_METRIC_WIDTH, width);
    GrDeviceSetModeMetric(nullptr, mode, GR_METRIC_HEIGHT, height);
    PrefSetEnum(PREF_ENUM_UI_SCALE, preferred);
    FrameSetUiSize(size);
}

// The slider opens on the preset the settings read as, and moving it puts its preset into effect.
TEST_F(UiOptGraphicsTest, TheQualitySliderShowsAndSetsThePreset) {
    UiOptGrQualitySet(1);
    Open();
    uint32_t slider = Child(UI_OPT_GR_QUALITY);
    EXPECT_EQ(CtlSliderGetValue(slider), 1);
    CtlSliderSetValue(slider, 0);
    Tell(UI_OPT_GR_QUALITY, CTLSLIDER_NOTIFY_CHANGED, 0);
    EXPECT_EQ(UiOptGrQualityGet(), 0u);
    EXPECT_EQ(PrefGetEnum(PREF_ENUM_TERRAIN_QUALITY), 1);
    // The advanced panel shows the preset, and a change there moves the slider.
    uint32_t terrain = FrameGetChild(Child(UI_OPT_GR_ADVANCED), UI_OPT_GR_ADV_TERRAIN);
    EXPECT_EQ(CtlDropListGetSelection(terrain), 0u);
    CtlDropListSetSelection(terrain, 2);
    FrameNotify(terrain, CTL_DROPLIST_NOTIFY_SELECTED, 2, nullptr);
    EXPECT_EQ(MapGetPref(MAP_PREF_TEX_QUALITY), 3u);
    EXPECT_EQ(CtlSliderGetValue(slider), 2);
    UiOptGrQualitySet(1);
}

}  // namespace

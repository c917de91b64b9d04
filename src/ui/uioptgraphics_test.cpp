#include "ui/uioptgraphics.h"

#include <gtest/gtest.h>

#include "engine/controls/ctldroplist.h"
#include "engine/gr/grdevice.h"
#include "engine/text/text.h"
#include "pref/pref.h"
#include "ui/uioptgrmodes.h"

namespace {

// The page on the test environment's windowed Direct3D device.
class UiOptGraphicsTest : public ::testing::Test {
protected:
    void SetUp() override { m_page = FrameCreate(0, 0, 0, DlgOptGrProc, nullptr, nullptr); }
    void TearDown() override {
        FrameDestroy(m_page);
        GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, GR_METRIC_WINDOW_STYLE, 0);
        GrDeviceApplySettings(nullptr);
        TextFlushTempBuffers();
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_page, code); }
    void Choose(uint32_t code, uint32_t index) {
        CtlDropListSetSelection(Child(code), index);
        FrameNotify(Child(code), CTL_DROPLIST_NOTIFY_SELECTED, index, nullptr);
    }

    uint32_t m_page = 0;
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

#include "ui/uioptgraphics.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "client/pref/pref.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlslider.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frdevice_test.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/map/map.h"
#include "engine/text/text.h"
#include "testkit/d3dmodes.h"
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

// After the three windowed kinds the list holds what Direct3D 9 itself lists for the adapter in
// 32-bit colour: each size of at least 800 x 600 once, smallest first, with the default rate and
// then each of its rates once, in ascending order.
TEST_F(UiOptGraphicsTest, TheFullScreenSizesAreThoseDirect3DListsItself) {
    std::map<std::pair<uint32_t, uint32_t>, std::set<uint32_t>> expected;
    for (const TestDisplayMode& mode : TestD3d9AdapterModes()) {
        if (mode.width >= 800 && mode.height >= 600)
            expected[{mode.width, mode.height}].insert({0u, mode.refreshRate});
    }
    ASSERT_FALSE(expected.empty()) << "Direct3D lists no mode of at least 800 x 600";

    UiOptGrModeTable table;
    UiOptGrModesFill(GrDeviceGetInterface(nullptr), &table);
    ASSERT_EQ(table.modes.Count(), UI_GR_WINDOWED_KINDS + expected.size());
    for (uint32_t kind = 0; kind < UI_GR_WINDOWED_KINDS; ++kind) {
        EXPECT_EQ(table.modes[kind].mode, GR_MODE_WINDOWED);
        EXPECT_EQ(table.modes[kind].windowedKind, kind);
    }
    uint32_t entry = UI_GR_WINDOWED_KINDS;
    for (const auto& [size, rates] : expected) {
        const UiOptGrMode& mode = table.modes[entry];
        EXPECT_EQ(mode.mode, GR_MODE_FULLSCREEN) << entry;
        EXPECT_EQ(mode.width, size.first) << entry;
        EXPECT_EQ(mode.height, size.second) << entry;
        std::vector<uint32_t> listed;
        for (uint32_t index = 0; index < mode.refreshCount; ++index)
            listed.push_back(UiOptGrModesGetRate(table, entry, index));
        EXPECT_EQ(listed, std::vector<uint32_t>(rates.begin(), rates.end())) << size.first << " x " << size.second;
        ++entry;
    }
    EXPECT_EQ(CtlDropListGetCount(Child(UI_OPT_GR_RESOLUTION)), table.modes.Count());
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

namespace {

// The page on a recording Direct3D 9 back end, whose adapter offers 800 x 600 and 1024 x 768 at
// 60 Hz and applies every setting: full-screen switches Xvfb cannot make.
class UiOptGraphicsFullScreenTest : public UiOptPageTest<DlgOptGrProc> {
protected:
    static constexpr uint32_t FIRST_FULL_SCREEN = UI_GR_WINDOWED_KINDS;

    UiOptGraphicsFullScreenTest() : m_ddi(GR_INTERFACE_DX9) {}
    void SetUp() override {
        m_ddi.m_hooks[DDI_CMD_ENUM_MODES] = [this](uint32_t, const uint32_t* record) {
            const auto* cmd = reinterpret_cast<const DdiCmdEnumModes*>(record);
            const uint32_t sizes[][2] = {{800, 600}, {1024, 768}};
            bool inRange = cmd->mode < std::size(sizes);
            m_ddi.m_answers[DDI_CMD_ENUM_MODES] = inRange ? DDI_RESULT_OK : DDI_RESULT_OUT_OF_RANGE;
            if (!inRange)
                return;
            *cmd->width = sizes[cmd->mode][0];
            *cmd->height = sizes[cmd->mode][1];
            *cmd->colorBits = 32;
            *cmd->refreshRate = 60;
        };
        m_device = m_ddi.CreateDevice();
        GrDeviceSetDefault(m_device);
        Open();
    }
    void TearDown() override {
        UiOptPageTest::TearDown();
        GrDeviceSetDefault(FrameTestSharedDevice());
        HandleClose(m_device);
    }
    uint32_t Remembered() { return uint32_t(FrameGetUserData(Child(UI_OPT_GR_RESOLUTION))); }
    void Answer(uint32_t notifyId) {
        FrameNotify(Child(UI_OPT_GR_TIMEOUT), notifyId, 0, nullptr);
        // The dialog closes itself on its buttons, which the test leaves out.
        if (uint32_t dialog = Child(UI_OPT_GR_TIMEOUT))
            FrameDestroy(dialog);
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
};

// Going full screen asks whether to keep it: revert brings the window back, keep makes the
// full-screen size the one to come back to.
TEST_F(UiOptGraphicsFullScreenTest, GoingFullScreenAsksToKeepItThenRevertsOrKeeps) {
    uint32_t windowed = CtlDropListGetSelection(Child(UI_OPT_GR_RESOLUTION));
    ASSERT_LT(windowed, FIRST_FULL_SCREEN);
    Choose(UI_OPT_GR_RESOLUTION, FIRST_FULL_SCREEN + 1);
    ASSERT_NE(Child(UI_OPT_GR_TIMEOUT), 0u);
    EXPECT_EQ(GrDeviceGetMode(nullptr), GR_MODE_FULLSCREEN);
    EXPECT_EQ(GrDeviceGetModeMetric(nullptr, GR_MODE_FULLSCREEN, GR_METRIC_WIDTH), 1024u);
    EXPECT_EQ(Remembered(), windowed);

    Answer(DLGMSG_NOTIFY_BUTTON_4);
    EXPECT_EQ(GrDeviceGetMode(nullptr), GR_MODE_WINDOWED);
    EXPECT_EQ(CtlDropListGetSelection(Child(UI_OPT_GR_RESOLUTION)), windowed);

    Choose(UI_OPT_GR_RESOLUTION, FIRST_FULL_SCREEN);
    ASSERT_NE(Child(UI_OPT_GR_TIMEOUT), 0u);
    Answer(DLGMSG_NOTIFY_BUTTON_6);
    EXPECT_EQ(GrDeviceGetMode(nullptr), GR_MODE_FULLSCREEN);
    EXPECT_EQ(GrDeviceGetModeMetric(nullptr, GR_MODE_FULLSCREEN, GR_METRIC_WIDTH), 800u);
    EXPECT_EQ(Remembered(), FIRST_FULL_SCREEN);
}

}  // namespace

namespace {

// A device that cannot run full screen: the back end refuses every setting while the device's
// mode is full screen, the refused settings being sent again with each later flush.
class UiOptGraphicsRefusedTest : public UiOptGraphicsFullScreenTest {
protected:
    void SetUp() override {
        m_ddi.m_hooks[DDI_CMD_SET_SETTINGS] = [this](uint32_t deviceId, const uint32_t*) {
            uint32_t mode = GR_MODE_WINDOWED;
            m_ddi.m_callbacks->deviceGetMode(deviceId, &mode);
            m_ddi.m_answers[DDI_CMD_SET_SETTINGS] = mode == GR_MODE_FULLSCREEN ? DDI_RESULT_UNSUPPORTED : DDI_RESULT_OK;
        };
        UiOptGraphicsFullScreenTest::SetUp();
    }
};

// A refused size tells the player so and brings the last good settings back, without asking
// whether to keep anything.
TEST_F(UiOptGraphicsRefusedTest, ARefusedFullScreenSizeShowsWhyAndBringsTheWindowBack) {
    uint32_t windowed = CtlDropListGetSelection(Child(UI_OPT_GR_RESOLUTION));
    ASSERT_LT(windowed, FIRST_FULL_SCREEN);
    Choose(UI_OPT_GR_RESOLUTION, FIRST_FULL_SCREEN + 1);
    EXPECT_NE(Child(UI_OPT_GR_ERROR), 0u);
    EXPECT_EQ(Child(UI_OPT_GR_TIMEOUT), 0u);
    EXPECT_EQ(GrDeviceGetMode(nullptr), GR_MODE_WINDOWED);
    EXPECT_TRUE(GrDeviceApplySettings(nullptr));
    EXPECT_EQ(CtlDropListGetSelection(Child(UI_OPT_GR_RESOLUTION)), windowed);
    EXPECT_EQ(Remembered(), windowed);
}

}  // namespace

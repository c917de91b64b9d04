/*
 * Checks how display modes are gathered into a table, how a full-screen mode is picked from it,
 * which modes device configuration tries in turn, and which video cards warn. The configuration
 * tests pass RecordApply to IUiConfigureDevice; it notes the settings found on the device in
 * s_attempts and accepts only the attempt numbered s_acceptAt. Both are shared, so each run has to
 * start with s_attempts cleared and s_acceptAt set. The other tests need no device.
 */
#include <gtest/gtest.h>

#include <vector>

#include "client/pref/pref.h"
#include "engine/gr/grdeviceint.h"
#include "engine/gr/grdx9_test.h"
#include "param/param.h"
#include "ui/uiint.h"

namespace {

// Width, height and colour depth together form the key. The four 24-bit additions bring 75, 60, 75
// and 85, which must end as 60, 75, 85: sorted, with the repeated 75 dropped. The 16-bit addition
// gets an entry of its own.
TEST(UiModeTable, KeysKeepTheirRatesOnceInOrder) {
    IUiModeTable table;
    IUiModeTableAdd(&table, 1024, 768, 24, 75);
    IUiModeTableAdd(&table, 1024, 768, 16, 60);
    IUiModeTableAdd(&table, 1024, 768, 24, 60);
    IUiModeTableAdd(&table, 1024, 768, 24, 75);
    IUiModeTableAdd(&table, 1024, 768, 24, 85);
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0].refreshRates, (std::vector<uint32_t>{60, 75, 85}));
    EXPECT_EQ(table[1].refreshRates, (std::vector<uint32_t>{60}));
}

TEST(UiModeTable, FullscreenModeFromThePreferences) {
    IUiModeTable table;
    IUiModeTableAdd(&table, 1280, 1024, 24, 60);
    IUiModeTableAdd(&table, 1280, 1024, 24, 75);
    IUiModeTableAdd(&table, 1600, 1200, 16, 60);
    // The fallback of 800 x 600 is expected although the table does not list it. A missing rate
    // costs only the rate: 1280 x 1024 at 85 keeps its size and gets refresh 0.
    const struct {
        uint32_t width, height, refresh;
        bool safeMode;
        uint32_t chosenWidth, chosenHeight, chosenRefresh;
    } cases[] = {
        {1280, 1024, 75, false, 1280, 1024, 75},
        {1280, 1024, 85, false, 1280, 1024, 0},  // a rate the size lacks
        {1280, 1024, 75, true, 800, 600, 0},     // Alt, Ctrl and Shift held
        {1600, 1200, 60, false, 800, 600, 0},    // only in 16-bit colour
        {1920, 1080, 60, false, 800, 600, 0},    // a size the adapter lacks
    };
    for (const auto& c : cases) {
        IUiFullscreenMode mode = IUiChooseFullscreenMode(table, c.width, c.height, c.refresh, c.safeMode);
        EXPECT_EQ(mode.width, c.chosenWidth) << c.width << "x" << c.height << "@" << c.refresh;
        EXPECT_EQ(mode.height, c.chosenHeight) << c.width << "x" << c.height << "@" << c.refresh;
        EXPECT_EQ(mode.refresh, c.chosenRefresh) << c.width << "x" << c.height << "@" << c.refresh;
    }
}

// The settings each attempt would send, as the device holds them, and which attempt is taken.
struct Attempt {
    uint32_t mode, width, height, colorBits, antialias, refresh;
    bool operator==(const Attempt& o) const {
        return mode == o.mode && width == o.width && height == o.height && colorBits == o.colorBits &&
               antialias == o.antialias && refresh == o.refresh;
    }
};
std::vector<Attempt> s_attempts;
// Counted from 1, so 0 refuses every attempt.
size_t s_acceptAt;

// Reads the metrics row of the device's current mode, so mode and metrics must be stored on the
// device before this callback runs. For a window, colour depth and refresh are recorded as 0,
// which keeps whatever those metrics hold out of the comparison.
bool RecordApply(HGrDevice device) {
    const CIGrDevice* ptr = IGrDeviceGet(device);
    uint32_t mode = ptr->m_mode;
    const uint32_t* m = ptr->m_metrics[mode];
    s_attempts.push_back(Attempt{mode, m[GR_METRIC_WIDTH], m[GR_METRIC_HEIGHT],
                                 mode == GR_MODE_FULLSCREEN ? m[GR_METRIC_COLOR_BITS] : 0, m[GR_METRIC_ANTIALIAS],
                                 mode == GR_MODE_FULLSCREEN ? m[GR_METRIC_REFRESH_RATE] : 0});
    // The attempt is already pushed, so the first call compares 1 with s_acceptAt.
    return s_attempts.size() == s_acceptAt;
}

const uint32_t UI_TEST_ENUM_MULTI_SAMPLE = 1;

class UiDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = GrTestDevice();
        // A fatal failure here makes googletest skip the test body, so no test runs without a
        // device.
        ASSERT_TRUE(m_device);
        // A size no adapter offers: the full screen falls to 800 x 600.
        PrefSetValue(PREF_VALUE_SCREEN_SIZE_X, 1237);
        PrefSetValue(PREF_VALUE_SCREEN_SIZE_Y, 777);
        PrefSetValue(PREF_VALUE_WINDOW_SIZE_X, 640);
        PrefSetValue(PREF_VALUE_WINDOW_SIZE_Y, 500);
        PrefSetEnum(UI_TEST_ENUM_MULTI_SAMPLE, 2);
        // A window is the stored default.
        PrefSetFlag(PREF_FLAG_WINDOWED, 0);
        s_attempts.clear();
    }
    // SetUp does not touch the media-centre flag, so without clearing it here the last case's
    // value would carry over into the next test.
    void TearDown() override {
        HandleClose(m_device);
        ParamSetFlag(PARAM_FLAG_MCE, 0);
        PrefSetEnum(UI_TEST_ENUM_MULTI_SAMPLE, 0);
    }

    HGrDevice m_device = nullptr;
};

// The antialias value 2 is the multisampling preference stored by SetUp.
const Attempt UI_TEST_FULL = {GR_MODE_FULLSCREEN, 800, 600, 24, 2, 0};
const Attempt UI_TEST_WINDOW = {GR_MODE_WINDOWED, 640, 500, 0, 2, 0};

TEST_F(UiDeviceTest, RefusedModesFallBackInOrderWithoutMultisampling) {
    s_acceptAt = 0;
    EXPECT_FALSE(IUiConfigureDevice(m_device, false, RecordApply));
    // Only the first two attempts carry the player's multisampling; the five fixed modes after
    // them ask for 0.
    const std::vector<Attempt> expected = {
        UI_TEST_FULL,
        UI_TEST_WINDOW,
        {GR_MODE_FULLSCREEN, 1024, 768, 32, 0, 0},
        {GR_MODE_FULLSCREEN, 1024, 768, 16, 0, 0},
        {GR_MODE_FULLSCREEN, 800, 600, 32, 0, 0},
        {GR_MODE_FULLSCREEN, 800, 600, 16, 0, 0},
        {GR_MODE_FULLSCREEN, 640, 480, 16, 0, 0},
    };
    EXPECT_EQ(s_attempts, expected);
}

TEST_F(UiDeviceTest, FirstTakenModeEndsTheChain) {
    // Each list ends with the accepted attempt. In the last row the refused window leads straight
    // to the fixed modes, without the player's full screen, and the fourth attempt is taken, so
    // the two smallest remaining modes are not tried.
    const struct {
        bool windowedPref;
        bool mce;
        size_t acceptAt;
        std::vector<Attempt> attempts;
    } cases[] = {
        {false, false, 1, {UI_TEST_FULL}},
        {true, false, 1, {UI_TEST_WINDOW}},
        // The media-centre flag tries the full screen even for a player who chose a window.
        {true, true, 1, {UI_TEST_FULL}},
        {true, true, 2, {UI_TEST_FULL, UI_TEST_WINDOW}},
        {true, false, 4, {UI_TEST_WINDOW, {GR_MODE_FULLSCREEN, 1024, 768, 32, 0, 0},
                          {GR_MODE_FULLSCREEN, 1024, 768, 16, 0, 0}, {GR_MODE_FULLSCREEN, 800, 600, 32, 0, 0}}},
    };
    for (const auto& c : cases) {
        PrefSetFlag(PREF_FLAG_WINDOWED, c.windowedPref);
        ParamSetFlag(PARAM_FLAG_MCE, c.mce);
        PrefSetEnum(UI_TEST_ENUM_MULTI_SAMPLE, 2);
        s_attempts.clear();
        s_acceptAt = c.acceptAt;
        EXPECT_TRUE(IUiConfigureDevice(m_device, false, RecordApply));
        EXPECT_EQ(s_attempts, c.attempts) << "windowed " << c.windowedPref << " mce " << c.mce << " accept "
                                          << c.acceptAt;
    }
}

TEST(UiVideoCard, WarnsByTable) {
    // With no last device, 0x1002:0x4C5A warns and is to be remembered; once 0x4C5A is the last
    // device it does neither. Cards that warn on every start are not remembered.
    const struct {
        uint32_t vendor, device, lastDevice;
        bool warn, remember;
    } cases[] = {
        // Always: even on the card of the last start.
        {0x10DE, 0x20, 0x20, true, false},
        {0x10DE, 0x2B, 0, true, false},
        {0x10DE, 0xA0, 0, true, false},
        {0x5333, 0x8D04, 0x8D04, true, false},
        // Once per new device id.
        {0x1002, 0x4C5A, 0, true, true},
        {0x1002, 0x4C5A, 0x4C5A, false, false},
        {0x10DE, 0x105, 0, true, true},
        {0x8086, 0x7125, 0, true, true},
        {0x8086, 0x2572, 0, true, true},
        // Known vendors' other cards: never, but remembered.
        {0x10DE, 0x120, 0, false, true},
        {0x8086, 0x712B, 0, false, true},
        {0x1002, 0x4C58, 0, false, true},
        // A vendor outside the three: as the second table.
        {0x1234, 0x1, 0, true, true},
        {0x1234, 0x1, 0x1, false, false},
        // S3 is no known vendor: its other cards warn once.
        {0x5333, 0x8A27, 0, true, true},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the expected value, so the check fails if the function leaves
        // it unwritten.
        bool remember = !c.remember;
        EXPECT_EQ(IUiVideoCardWarns(c.vendor, c.device, c.lastDevice, &remember), c.warn)
            << std::hex << c.vendor << ":" << c.device << " last " << c.lastDevice;
        EXPECT_EQ(remember, c.remember) << std::hex << c.vendor << ":" << c.device;
    }
}

}  // namespace

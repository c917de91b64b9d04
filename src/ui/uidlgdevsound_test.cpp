/*
 * Drives the sound dialog through its child frames: a test moves a slider, raises the change
 * notification, and reads back the text children and slider values. The fixture opens a fresh
 * dialog per test and restores the fall-off state that outlives it. One test also puts a recording
 * mute device under the sound system to see which roll-off values reach it.
 */
#include "ui/uidlgdevsound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/controls/ctlslider.h"
#include "engine/controls/ctltext.h"
#include "engine/text/text.h"
#include "sound/sndforward_test.h"
#include "sound/sndint.h"
#include "sound/sound.h"

namespace {

class DlgDevSoundTest : public ::testing::Test {
protected:
    void SetUp() override { Open(); }
    void TearDown() override {
        FrameDestroy(m_dialog);
        // The fall-off settings survive the dialog, so destroying it is not enough; the sound
        // system's own roll-off is set back separately.
        DlgDevSoundTestReset();
        SndSetRolloff(1.0f, 0.3f, 100.0f, 1080.0f);
        TextFlushTempBuffers();
    }
    void Open() { m_dialog = FrameCreate(0, 0, 0, DlgDevSoundProc, nullptr, nullptr); }
    void Reopen() {
        FrameDestroy(m_dialog);
        Open();
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_dialog, code); }
    // Sets the slider and then raises its change notification by hand, as the dialog reacts to the
    // notification.
    void Slide(uint32_t code, int32_t value) {
        CtlSliderSetValue(Child(code), value);
        FrameNotify(Child(code), CTLSLIDER_NOTIFY_CHANGED, uintptr_t(value), nullptr);
    }
    // The text child `code` shows.
    std::wstring Shown(uint32_t code) const {
        TArray<wchar_t> text;
        CtlTextGetDecodedText(Child(code), &text);
        return text.Count() ? text.Ptr() : L"";
    }

    uint32_t m_dialog = 0;
};

// The derived distances follow from 90 feet: 0.30 * 90 = 27.00 and 12.00 * 90 = 1080.00. The last
// child code is 14 + 23 * 3 - 1 = 82, so code 83 must find nothing.
TEST_F(DlgDevSoundTest, OpensOnTheStartSettingsWithEveryCategory) {
    EXPECT_EQ(CtlSliderGetValue(Child(DLG_DEV_SOUND_FALLOFF)), 100);
    EXPECT_EQ(Shown(DLG_DEV_SOUND_FALLOFF_VALUE), std::wstring(L"1.00"));
    EXPECT_EQ(Shown(DLG_DEV_SOUND_MAX_DIST_VALUE), std::wstring(L"1200%"));
    EXPECT_EQ(Shown(DLG_DEV_SOUND_DEF_DIST_VALUE), std::wstring(L"90'"));
    EXPECT_EQ(Shown(DLG_DEV_SOUND_DEF_MIN_DIST), std::wstring(L"DefMinDist: 27.00'"));
    EXPECT_EQ(Shown(DLG_DEV_SOUND_DEF_MAX_DIST), std::wstring(L"DefMaxDist: 1080.00'"));
    EXPECT_NE(Child(DLG_DEV_SOUND_CHILDREN - 1), 0u);
    EXPECT_EQ(Child(DLG_DEV_SOUND_CHILDREN), 0u);
}

// Half of 90 feet gives 45.00. After reopening, the minimum distance is still 50, while the
// category slider is back at 0.
TEST_F(DlgDevSoundTest, ADistanceChangeRewritesTheDerivedDistancesAndOutlivesTheDialog) {
    Slide(DLG_DEV_SOUND_MIN_DIST, 50);
    EXPECT_EQ(Shown(DLG_DEV_SOUND_MIN_DIST_VALUE), std::wstring(L"50%"));
    EXPECT_EQ(Shown(DLG_DEV_SOUND_DEF_MIN_DIST), std::wstring(L"DefMinDist: 45.00'"));
    Slide(DLG_DEV_SOUND_FIRST_CATEGORY + 1, -300);
    EXPECT_EQ(Shown(DLG_DEV_SOUND_FIRST_CATEGORY + 2), std::wstring(L"-300"));
    Reopen();
    EXPECT_EQ(CtlSliderGetValue(Child(DLG_DEV_SOUND_MIN_DIST)), 50);
    EXPECT_EQ(CtlSliderGetValue(Child(DLG_DEV_SOUND_FIRST_CATEGORY + 1)), 0);
    EXPECT_EQ(Shown(DLG_DEV_SOUND_FIRST_CATEGORY + 2), std::wstring(L"0"));
}

struct Rolloff {
    float factor;
    float minFactor;
    float maxFactor;
    float defaultDistance;
    // Floats are compared exactly, so the dialog's conversions must land on the very values the
    // test lists.
    bool operator==(const Rolloff&) const = default;
};

void PrintTo(const Rolloff& r, std::ostream* out) {
    *out << r.factor << " " << r.minFactor << " " << r.maxFactor << " " << r.defaultDistance;
}

// The sound system on the mute device, the settings it hands the device recorded.
class RolloffWatch : public CSndMuteForward {
public:
    RolloffWatch() {
        // The device must be in place before the sound system starts on it; the destructor shuts
        // the system down before withdrawing the device.
        SndTestSetMuteDevice(this);
        SndSetDeviceType(SND_DEVICE_MUTE);
        SndInitialize(1);
    }
    ~RolloffWatch() {
        SndShutdown();
        SndSetDeviceType(SND_DEVICE_AUTO);
        SndTestSetMuteDevice(nullptr);
    }
    void Set3dSettings(float r, float a, float b, float d) override {
        m_given.push_back({r, a, b, d});
        CSndMuteForward::Set3dSettings(r, a, b, d);
    }
    std::vector<Rolloff> m_given;
};

// Each fall-off slider hands the sound system all four settings at once: the factor, minimum and
// maximum in hundredths, the default distance in feet as inches.
TEST_F(DlgDevSoundTest, EachFallOffSliderSetsTheSoundSystemsRollOff) {
    RolloffWatch watch;
    // Drops whatever starting the sound system recorded, leaving only the sliders' calls.
    watch.m_given.clear();
    Slide(DLG_DEV_SOUND_FALLOFF, 250);
    Slide(DLG_DEV_SOUND_MIN_DIST, 50);
    Slide(DLG_DEV_SOUND_MAX_DIST, 800);
    Slide(DLG_DEV_SOUND_DEF_DIST, 100);
    // A category slider must add no fifth entry to the record.
    Slide(DLG_DEV_SOUND_FIRST_CATEGORY + 1, -300);
    // Changes accumulate: 250 / 100 = 2.5 stays in each later row, and 100 feet * 12 = 1200
    // inches.
    const std::vector<Rolloff> expected = {
        {2.5f, 0.3f, 12.0f, 1080.0f},
        {2.5f, 0.5f, 12.0f, 1080.0f},
        {2.5f, 0.5f, 8.0f, 1080.0f},
        {2.5f, 0.5f, 8.0f, 1200.0f},
    };
    EXPECT_EQ(watch.m_given, expected);
}

}  // namespace

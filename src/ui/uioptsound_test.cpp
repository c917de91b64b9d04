/*
 * Opens the sound page, sends it the notifications its controls would send, and compares three
 * places: the controls, the sound system and the preferences. The sound settings are global and
 * outlive a page, so the fixture resets them before and after each test. Settings that the page
 * should show on opening are made before Open, because the page reads them while it is built.
 */
#include "ui/uioptsound.h"

#include <gtest/gtest.h>

#include "client/pref/pref.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlslider.h"
#include "engine/text/text.h"
#include "sound/sound.h"
#include "ui/uioptpage_test.h"

namespace {

// These repeat constants that are private to the page's source file and must keep the same values.
const uint32_t TYPE_MUSIC = 3;
const uint32_t TYPE_INTERFACE = 2;

// The page on the sound system's silent device, which offers no hardware channels and no reverb.
class UiOptSoundTest : public UiOptPageTest<DlgOptSoundProc> {
protected:
    void SetUp() override { SndResetOptions(); }
    // The master volume is put back separately, as one test leaves it at 0.7 by moving the slider
    // to 70.
    void TearDown() override {
        UiOptPageTest::TearDown();
        SndResetOptions();
        SndSetMasterVolume(1);
    }
};

TEST_F(UiOptSoundTest, FewHardwareChannelsLeaveHardwareSoundOffAndDisabled) {
    // Both settings are switched on first, so an empty hardware check can only come from the
    // device's lack of channels.
    SndSetHardwareEnabled(true);
    SndSetReverbEnabled(true);
    Open();
    EXPECT_FALSE(FrameIsEnabled(Child(UI_OPT_SOUND_HARDWARE)));
    EXPECT_FALSE(CtlBtnIsChecked(Child(UI_OPT_SOUND_HARDWARE)));
    // Reverb needs a device with EAX.
    EXPECT_FALSE(FrameIsEnabled(Child(UI_OPT_SOUND_REVERB)));
}

TEST_F(UiOptSoundTest, UncheckingHardwareSoundUnchecksAndDisablesReverb) {
    Open();
    uint32_t reverb = Child(UI_OPT_SOUND_REVERB);
    // The silent device leaves reverb disabled, so the test enables and checks it by hand;
    // otherwise the expectations below would hold without any change.
    FrameEnable(reverb, true);
    CtlBtnSetChecked(reverb, true);
    // Starts from 1 so that the 0 expected at the end proves the page wrote the preference.
    PrefSetFlag(PREF_FLAG_SOUND_HARDWARE_3D, 1);
    Tell(UI_OPT_SOUND_HARDWARE, CTLBTN_NOTIFY_UNCHECKED);
    EXPECT_FALSE(CtlBtnIsChecked(reverb));
    EXPECT_FALSE(FrameIsEnabled(reverb));
    EXPECT_FALSE(SndGetHardwareEnabled());
    EXPECT_EQ(PrefGetFlag(PREF_FLAG_SOUND_HARDWARE_3D), 0u);
}

TEST_F(UiOptSoundTest, ChangesGoToTheSoundSystemAndThePreferences) {
    Open();
    Tell(UI_OPT_SOUND_MUSIC, CTLSLIDER_NOTIFY_CHANGED, 40);
    EXPECT_NEAR(SndGetTypeVolume(TYPE_MUSIC), 0.4f, 0.005f);  // kept in millibels
    EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_MUSIC), 40u);
    Tell(UI_OPT_SOUND_MASTER, CTLSLIDER_NOTIFY_CHANGED, 70);
    EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_MASTER), 70u);
    Tell(UI_OPT_SOUND_QUALITY, CTLSLIDER_NOTIFY_CHANGED, 1);
    EXPECT_EQ(SndGetQuality(), 1);
    EXPECT_EQ(PrefGetValue(PREF_VALUE_SOUND_QUALITY), 1u);
    // Checked means the sounds stop while the game is in the background.
    Tell(UI_OPT_SOUND_STOP_IN_BACKGROUND, CTLBTN_NOTIFY_UNCHECKED);
    // Unchecking "stop" switches playing on, and the preference follows the sound system's sense,
    // not the check's.
    EXPECT_TRUE(SndGetPlayInBackground());
    EXPECT_EQ(PrefGetFlag(PREF_FLAG_SOUND_GLOBAL_FOCUS), 1u);
    Tell(UI_OPT_SOUND_STOP_IN_BACKGROUND, CTLBTN_NOTIFY_CHECKED);
    EXPECT_FALSE(SndGetPlayInBackground());
    Tell(UI_OPT_SOUND_FORCE_STEREO, CTLBTN_NOTIFY_CHECKED);
    EXPECT_TRUE(SndGetForceStereo());
    EXPECT_EQ(PrefGetFlag(PREF_FLAG_SOUND_OPTIMIZE_STEREO), 1u);
}

TEST_F(UiOptSoundTest, ResetShowsAndStoresTheSoundSystemsDefaults) {
    // Values set before opening: 0.3 must appear as slider position 30, which also tests the
    // rounding of the stored volume.
    SndSetTypeVolume(TYPE_INTERFACE, 0.3f);
    SndSetForceStereo(true);
    SndSetQuality(0);
    Open();
    EXPECT_EQ(CtlSliderGetValue(Child(UI_OPT_SOUND_INTERFACE)), 30);
    // Moves the master volume away from full, so that the 100 after the reset is a real change.
    Tell(UI_OPT_SOUND_MASTER, CTLSLIDER_NOTIFY_CHANGED, 20);
    Tell(UI_OPT_SOUND_RESET, CTLBTN_NOTIFY_CLICK);
    EXPECT_EQ(CtlSliderGetValue(Child(UI_OPT_SOUND_MASTER)), 100);
    EXPECT_EQ(PrefGetValue(PREF_VALUE_VOL_MASTER), 100u);
    const uint32_t sliders[] = {UI_OPT_SOUND_MUSIC, UI_OPT_SOUND_BACKGROUND, UI_OPT_SOUND_EFFECTS,
                                UI_OPT_SOUND_DIALOG, UI_OPT_SOUND_INTERFACE};
    // The reset gives each sound type a volume of 0.8, shown and stored as 80; only the master
    // volume goes to 100.
    for (uint32_t slider : sliders)
        EXPECT_EQ(CtlSliderGetValue(Child(slider)), 80) << slider;
    for (uint32_t pref : {PREF_VALUE_VOL_BACKGROUND, PREF_VALUE_VOL_DIALOG, PREF_VALUE_VOL_EFFECT,
                          PREF_VALUE_VOL_MUSIC, PREF_VALUE_VOL_UI})
        EXPECT_EQ(PrefGetValue(pref), 80u) << pref;
    EXPECT_EQ(CtlSliderGetValue(Child(UI_OPT_SOUND_QUALITY)), SndGetQuality());
    EXPECT_EQ(PrefGetValue(PREF_VALUE_SOUND_QUALITY), uint32_t(SndGetQuality()));
    EXPECT_FALSE(CtlBtnIsChecked(Child(UI_OPT_SOUND_FORCE_STEREO)));
    EXPECT_EQ(PrefGetFlag(PREF_FLAG_SOUND_OPTIMIZE_STEREO), 0u);
}

TEST_F(UiOptSoundTest, WithoutTheMusicLibraryNoIconShows) {
    Open();
    uint32_t status = Child(UI_OPT_SOUND_MUSIC_LIBRARY);
    ASSERT_NE(status, 0u);
    EXPECT_EQ(FrameGetChild(status, 0), 0u);
    // Starts from a size other than zero, so the zeros below show that the measuring wrote them.
    // The status frame itself exists even without a picture.
    Vec2 size = {1, 1};
    FrameMeasure(&size, status, {0, 0});
    EXPECT_FLOAT_EQ(size.x, 0);
    EXPECT_FLOAT_EQ(size.y, 0);
}

}  // namespace

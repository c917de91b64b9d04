// The sound page of uioptsound.h.
#include "ui/uioptsound.h"

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/str.h"
#include "client/pref/pref.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlimglist.h"
#include "engine/controls/ctlslider.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "sound/artistry/artistry.h"
#include "sound/sound.h"
#include "ui/uictlbase.h"
#include "ui/uictlbtn.h"
#include "ui/uictltip.h"
#include "ui/uiint.h"
#include "ui/uioptpage.h"

namespace {

const uint32_t SOUND_TEXT_STYLE = 0x300;
const uint32_t SOUND_CHECK_STYLE = 0x300;
const uint32_t SOUND_RESET_STYLE = 0x220300;
const int32_t VOLUME_MAX = 100;
const int32_t QUALITY_MAX = 4;
const float REVERB_INDENT = 20;

// These three codes fill the gap between UI_OPT_SOUND_STOP_IN_BACKGROUND (13) and
// UI_OPT_SOUND_QUALITY (17) in the header's enum. A new child must avoid them, and also the codes
// 1, 3, 5, 7, 9 and 11 that the volume labels take.
const uint32_t CHILD_BACKGROUND_TEXT = 14;
const uint32_t CHILD_QUALITY_TEXT = 15;
const uint32_t SOUND_CHILD_QUALITY_LABEL = 16;

// Sound types of the sound system.
const uint32_t TYPE_BACKGROUND = 0;
const uint32_t TYPE_EFFECTS = 1;
const uint32_t TYPE_INTERFACE = 2;
const uint32_t TYPE_MUSIC = 3;
const uint32_t TYPE_DIALOG = 4;
const uint32_t TYPE_MASTER = 0xFFFFFFFF;  // not a type: the master volume

// One volume row of the page: the slider's child code, the text id of its label, the sound type it
// drives and the preference that stores it as 0 to 100.
struct Volume {
    uint32_t slider;  // its label is the child before it
    uint32_t label;
    uint32_t type;
    uint32_t pref;
};

// Build, Load, OnChange, Reset and BuildLayout all loop over this table, so a new volume needs
// just a row here and a slider code whose predecessor is free for the label. The order of the rows
// is the order on the page.
const Volume VOLUMES[] = {
    {UI_OPT_SOUND_MASTER, 78870, TYPE_MASTER, PREF_VALUE_VOL_MASTER},
    {UI_OPT_SOUND_MUSIC, 1413, TYPE_MUSIC, PREF_VALUE_VOL_MUSIC},
    {UI_OPT_SOUND_BACKGROUND, 1411, TYPE_BACKGROUND, PREF_VALUE_VOL_BACKGROUND},
    {UI_OPT_SOUND_EFFECTS, 1412, TYPE_EFFECTS, PREF_VALUE_VOL_EFFECT},
    {UI_OPT_SOUND_DIALOG, 38705, TYPE_DIALOG, PREF_VALUE_VOL_DIALOG},
    {UI_OPT_SOUND_INTERFACE, 38706, TYPE_INTERFACE, PREF_VALUE_VOL_UI},
};

// The sound system's volume of `type` as a slider position.
uint32_t TypeVolumePercent(uint32_t type) {
    // Adding 0.5 rounds to the nearest step, since the conversion to an integer cuts off the
    // fraction. A stored 0.398 gives 39.8 + 0.5 = 40.3 and so 40, where plain truncation would
    // move the slider to 39.
    return uint32_t(SndGetTypeVolume(type) * VOLUME_MAX + 0.5f);
}

// Speaker layouts 1 to 4 of the output device; anything else reads as unknown.
const uint32_t SPEAKER_TEXTS[] = {83471, 83472, 83473, 83474, 83475};

// --- The adaptive-music library's state ---

const uint32_t LIBRARY_ICON_STYLE = 0x280;
const uint32_t LIBRARY_ICON_ART = 153578;
const uint32_t LIBRARY_ICON_IMAGES = 4;

// The picture in the shared image list and the text id of the tooltip for one library status.
struct LibraryState {
    uint32_t image;
    uint32_t tip;
};

// By library status 1 (found, unusable), 2 (loaded) and 3 (playing).
const LibraryState LIBRARY_STATES[] = {{1, 481}, {3, 482}, {0, 483}};

// Shared by the icons of the class: filled by the first one that needs a picture, released when
// the class shuts down.
HFrameImageList s_libraryImages;

// Wraps the status picture in a frame of its own. The picture is child 0 and exists only for a
// status that has an entry in LIBRARY_STATES; OnMeasure relies on this to take no room otherwise.
class MusicLibraryIcon : public UiCtlBase {
public:
    // The status is read once, at creation, so the picture does not follow a later change of the
    // library.
    void OnCreate(void*) override {
        uint32_t status = SndGetMusicLibraryStatus();
        // Status 0 and values past the table leave the frame without a child. The check must come
        // before the lookup, because 0 - 1 would wrap around to a huge index.
        if (status == 0 || status > sizeof(LIBRARY_STATES) / sizeof(LIBRARY_STATES[0]))
            return;
        // The table starts at status 1, hence the shift: status 2 reads entry 1, which is image 3
        // with text 482.
        const LibraryState& state = LIBRARY_STATES[status - 1];
        CtlImageListImage image = {Images(), state.image};
        uint32_t icon = FrameCreate(ThisFrame(), LIBRARY_ICON_STYLE, 0, CtlImageListProc, &image, nullptr);
        FrameSetMouseFlags(icon, FRAME_MOUSE_HOVER, 0);
        const wchar_t* tip = TextEncode(state.tip);
        // The size is in bytes and includes the terminating null: a tip of 10 characters passes 11
        // * sizeof(wchar_t).
        FrameSetTooltip(icon, 0, UiTipProc, tip, uint32_t((StrLen(tip) + 1) * sizeof(wchar_t)));
    }
    void OnMeasure(void* data) override {
        const auto& measure = *static_cast<FrameMsgMeasure*>(data);
        *measure.result = Vec2{0, 0};
        // The zero size set above stands when there is no picture; otherwise the picture's own
        // size replaces it.
        if (uint32_t icon = FrameGetChild(ThisFrame(), 0))
            FrameMeasure(measure.result, icon, {measure.availWidth, measure.availHeight});
    }

private:
    // Creates the image list on first use, so a page that shows no picture never loads the art.
    static HFrameImageList Images() {
        if (!s_libraryImages) {
            wchar_t art[FILE_ID_NAME_CHARS];
            FileMakeIdName(LIBRARY_ICON_ART, art);
            s_libraryImages = FrameImageListCreate(2, 7, 0, Coord2u(64, 64), Coord2u(128, 128), art,
                                                   LIBRARY_ICON_IMAGES);
        }
        return s_libraryImages;
    }
};

uint32_t MusicLibraryIconProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The list belongs to the class and not to an instance, so it is closed here. Clearing the
    // handle makes Images() create a new list if the class is used again. The message still goes
    // on to the base handling below.
    if (hdr->msgId == FRAME_MSG_CLASS_SHUTDOWN) {
        HandleCloseSafe(s_libraryImages);
        s_libraryImages = nullptr;
    }
    return UiCtlInstance<MusicLibraryIcon>(hdr, data, result);
}

// --- The page ---

class SoundPage : public UiOptPage {
public:
    SoundPage() : UiOptPage(0) {}

private:
    // Creates the children and then calls Load, which looks them up by code; a control that Load
    // fills must therefore be created before that call.
    void Build() override {
        AddLabel(UI_OPT_SOUND_HEADER, SOUND_TEXT_STYLE, 1410);
        CtlTextSetTextStyle(Child(UI_OPT_SOUND_HEADER), UI_HEADER_TEXT_STYLE);
        for (const Volume& volume : VOLUMES) {
            // The label takes the code just below its slider's: the music slider is 4, its label
            // 3. BuildLayout counts on the same rule.
            AddLabel(volume.slider - 1, SOUND_TEXT_STYLE, volume.label);
            AddSlider(volume.slider, 0, VOLUME_MAX);
        }
        AddCheck(UI_OPT_SOUND_STOP_IN_BACKGROUND, SOUND_CHECK_STYLE, 50543, false);
        AddLabel(CHILD_BACKGROUND_TEXT, SOUND_TEXT_STYLE, 1414);
        AddLabel(CHILD_QUALITY_TEXT, SOUND_TEXT_STYLE, 50541);
        AddLabel(SOUND_CHILD_QUALITY_LABEL, SOUND_TEXT_STYLE, 50542);
        AddSlider(UI_OPT_SOUND_QUALITY, 0, QUALITY_MAX);
        AddCheck(UI_OPT_SOUND_HARDWARE, SOUND_CHECK_STYLE, 38707, false);
        AddCheck(UI_OPT_SOUND_REVERB, SOUND_CHECK_STYLE, 38708, false);
        AddCheck(UI_OPT_SOUND_FORCE_STEREO, SOUND_CHECK_STYLE, 83476, false);
        // The speaker text is set here and not in Load, so a reset leaves it as it is. A mode past
        // the table falls back to entry 0, the text for an unknown layout.
        uint32_t speakers = SndGetSpeakerMode();
        uint32_t layout = speakers < sizeof(SPEAKER_TEXTS) / sizeof(SPEAKER_TEXTS[0]) ? SPEAKER_TEXTS[speakers]
                                                                                      : SPEAKER_TEXTS[0];
        AddText(UI_OPT_SOUND_SPEAKERS, SOUND_TEXT_STYLE,
                TextEncodeArgs(83470, TEXT_PARAM_SEG1, TextEncode(layout), TEXT_PARAM_END));
        FrameCreate(m_frameId, SOUND_RESET_STYLE, UI_OPT_SOUND_RESET, UiCtlBtnProc,
                    const_cast<wchar_t*>(TextEncode(22)), nullptr);
        uint32_t icon = FrameCreate(m_frameId, 0, UI_OPT_SOUND_MUSIC_LIBRARY, MusicLibraryIconProc, nullptr,
                                    L"MusicLibraryStatus");
        FrameSetDepth(icon, 1);
        Load();
    }

    // Copies the current settings into the controls, both when the page is built and after a
    // reset. It changes no setting or preference itself.
    void Load() {
        for (const Volume& volume : VOLUMES) {
            // The master volume has no sound type to ask for, so its position comes from the
            // preference. Reset must therefore store that preference before it calls Load.
            uint32_t value = volume.type == TYPE_MASTER ? PrefGetValue(volume.pref) : TypeVolumePercent(volume.type);
            CtlSliderSetValue(Child(volume.slider), int32_t(value));
        }
        // The check says "stop" while the sound system keeps "play", so the value is inverted here
        // and again in OnChange.
        CtlBtnSetChecked(Child(UI_OPT_SOUND_STOP_IN_BACKGROUND), !SndGetPlayInBackground());
        CtlSliderSetValue(Child(UI_OPT_SOUND_QUALITY), SndGetQuality());
        bool hardwareOffered = SndDeviceHas3dChannels();
        bool hardware = SndGetHardwareEnabled();
        uint32_t hardwareCheck = Child(UI_OPT_SOUND_HARDWARE);
        FrameEnable(hardwareCheck, hardwareOffered);
        // On a device without 3D channels the check is shown empty and disabled even if the
        // setting is on; the setting itself stays untouched.
        CtlBtnSetChecked(hardwareCheck, hardware && hardwareOffered);
        uint32_t reverbCheck = Child(UI_OPT_SOUND_REVERB);
        FrameEnable(reverbCheck, hardware && SndDeviceHasEax());
        CtlBtnSetChecked(reverbCheck, hardware && SndGetReverbEnabled());
        uint32_t stereoCheck = Child(UI_OPT_SOUND_FORCE_STEREO);
        FrameEnable(stereoCheck, true);
        CtlBtnSetChecked(stereoCheck, SndGetForceStereo());
    }

    // Routes a child's notification by its code. Checks react only to checked and unchecked, the
    // button only to a click, and sliders only to a changed value; other notifications of these
    // children are ignored.
    void OnChange(const FrameNotifyRecord& note) override {
        bool checked = note.notifyId == CTLBTN_NOTIFY_CHECKED;
        bool toggled = checked || note.notifyId == CTLBTN_NOTIFY_UNCHECKED;
        switch (note.childCode) {
        case UI_OPT_SOUND_STOP_IN_BACKGROUND:
            if (toggled)
                SetFlag(PREF_FLAG_SOUND_GLOBAL_FOCUS, !checked, SndSetPlayInBackground);
            return;
        case UI_OPT_SOUND_QUALITY:
            if (note.notifyId == CTLSLIDER_NOTIFY_CHANGED) {
                SndSetQuality(int32_t(note.value));
                // Stores the quality the sound system reports after the change and not the
                // slider's value, so the preference matches what is in effect.
                PrefSetValue(PREF_VALUE_SOUND_QUALITY, uint32_t(SndGetQuality()));
            }
            return;
        case UI_OPT_SOUND_FORCE_STEREO:
            if (toggled)
                SetFlag(PREF_FLAG_SOUND_OPTIMIZE_STEREO, checked, SndSetForceStereo);
            return;
        case UI_OPT_SOUND_HARDWARE:
            if (toggled)
                OnHardware(checked);
            return;
        case UI_OPT_SOUND_REVERB:
            if (toggled)
                SetFlag(PREF_FLAG_SOUND_EAX, checked, SndSetReverbEnabled);
            return;
        case UI_OPT_SOUND_RESET:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                Reset();
            return;
        default: break;
        }
        // What is left may be a volume slider. A code that is not in the table matches no row and
        // has no effect.
        if (note.notifyId == CTLSLIDER_NOTIFY_CHANGED) {
            for (const Volume& volume : VOLUMES) {
                if (volume.slider == note.childCode)
                    SetVolume(volume, uint32_t(note.value));
            }
        }
    }

    // Applies the setting and stores the same value as 0 or 1, so the sound system and the
    // preference cannot drift apart through this path.
    static void SetFlag(uint32_t pref, bool on, void (*apply)(bool)) {
        apply(on);
        PrefSetFlag(pref, on ? 1 : 0);
    }

    static void SetVolume(const Volume& volume, uint32_t value) {
        // The cast keeps the fraction: 40 becomes 0.4, whereas an integer division by 100 would
        // give 0 for every position below 100.
        float factor = float(value) / VOLUME_MAX;
        if (volume.type == TYPE_MASTER)
            SndSetMasterVolume(factor);
        else
            SndSetTypeVolume(volume.type, factor);
        PrefSetValue(volume.pref, value);
    }

    // Reverb depends on hardware sound: switching hardware on offers it only if the device has
    // EAX, switching it off disables the check and clears it.
    void OnHardware(bool on) {
        uint32_t reverbCheck = Child(UI_OPT_SOUND_REVERB);
        FrameEnable(reverbCheck, on && SndDeviceHasEax());
        if (!on)
            CtlBtnSetChecked(reverbCheck, false);
        SetFlag(PREF_FLAG_SOUND_HARDWARE_3D, on, SndSetHardwareEnabled);
    }

    // The sound system supplies the defaults. They are set first, then read back into the
    // preferences, and only then shown by Load.
    void Reset() {
        SndResetOptions();
        PrefSetFlag(PREF_FLAG_SOUND_OPTIMIZE_STEREO, SndGetForceStereo());
        PrefSetFlag(PREF_FLAG_SOUND_HARDWARE_3D, SndGetHardwareEnabled());
        PrefSetFlag(PREF_FLAG_SOUND_EAX, SndGetReverbEnabled());
        PrefSetFlag(PREF_FLAG_SOUND_GLOBAL_FOCUS, SndGetPlayInBackground());
        // The master volume is set and stored outright as full, 1 here and 100 in the loop below,
        // since there is no type volume to read back for it.
        SndSetMasterVolume(1);
        for (const Volume& volume : VOLUMES) {
            PrefSetValue(volume.pref,
                         volume.type == TYPE_MASTER ? uint32_t(VOLUME_MAX) : TypeVolumePercent(volume.type));
        }
        PrefSetValue(PREF_VALUE_SOUND_QUALITY, uint32_t(SndGetQuality()));
        Load();
    }

    // Stacks the children in one column with half a font height between the groups. The order of
    // these calls sets the order on the page, not the child codes: stereo (18) and speakers (19)
    // come below hardware (20) and reverb (21).
    void BuildLayout() override {
        float spacer = FrameGetFontHeight(m_frameId) / 2;
        m_layout.BeginColumn(3, 0, false);
        Line(UI_OPT_SOUND_HEADER);
        m_layout.AddMargin(spacer, 0, 0);
        for (const Volume& volume : VOLUMES) {
            Line(volume.slider - 1);
            Line(volume.slider);
            m_layout.AddMargin(spacer, 0, 0);
        }
        Line(UI_OPT_SOUND_STOP_IN_BACKGROUND);
        m_layout.AddMargin(spacer, 0, 0);
        Line(CHILD_BACKGROUND_TEXT);
        Line(CHILD_QUALITY_TEXT);
        Line(SOUND_CHILD_QUALITY_LABEL);
        Line(UI_OPT_SOUND_QUALITY);
        m_layout.AddMargin(spacer, 0, 0);
        Line(UI_OPT_SOUND_HARDWARE);
        // Reverb gets a row of its own so that a margin can indent it beneath the hardware check
        // it depends on.
        m_layout.BeginRow(0, 0, true);
        m_layout.AddMargin(REVERB_INDENT, 0, 0);
        m_layout.AddFrame(UI_OPT_SOUND_REVERB, 0, 0, true);
        m_layout.EndGroup();
        m_layout.AddMargin(spacer, 0, 0);
        Line(UI_OPT_SOUND_FORCE_STEREO);
        m_layout.AddMargin(spacer, 0, 0);
        Line(UI_OPT_SOUND_SPEAKERS);
        m_layout.BeginRow(0, 0, true);
        m_layout.AddFrame(UI_OPT_SOUND_RESET, 0, 0, true);
        m_layout.AddFrame(UI_OPT_SOUND_MUSIC_LIBRARY, 0, 0, true);
        m_layout.EndGroup();
        // Closes the column; the EndGroup before it closed the row with the button and the library
        // icon. Each Begin call needs its own EndGroup.
        m_layout.EndGroup();
    }

    void Line(uint32_t code) { m_layout.AddFrame(code, 3, 0, true); }
};

}  // namespace

uint32_t DlgOptSoundProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<SoundPage>(hdr, data, result);
}

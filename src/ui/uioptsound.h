// The sound page of the options dialog: six volumes, sound quality, play in the background,
// hardware sound with reverb, forced stereo, the speaker layout, a reset of every sound option and
// the state of the adaptive-music library. Each change goes to the sound system and its
// preference at once.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Children of the page.
enum UiOptSoundChild : uint32_t {
    UI_OPT_SOUND_HEADER = 0,
    UI_OPT_SOUND_MASTER = 2,  // each volume's slider follows its label
    UI_OPT_SOUND_MUSIC = 4,
    UI_OPT_SOUND_BACKGROUND = 6,
    UI_OPT_SOUND_EFFECTS = 8,
    UI_OPT_SOUND_DIALOG = 10,
    UI_OPT_SOUND_INTERFACE = 12,
    UI_OPT_SOUND_STOP_IN_BACKGROUND = 13,
    UI_OPT_SOUND_QUALITY = 17,
    UI_OPT_SOUND_FORCE_STEREO = 18,
    UI_OPT_SOUND_SPEAKERS = 19,
    UI_OPT_SOUND_HARDWARE = 20,
    UI_OPT_SOUND_REVERB = 21,
    UI_OPT_SOUND_RESET = 22,
    UI_OPT_SOUND_MUSIC_LIBRARY = 23,
};

// The page's class (a page of the dialog's scrolling view); it reads no create parameter.
uint32_t DlgOptSoundProc(const FrameMsgHdr* hdr, void* data, void* result);

// The developers' sound dialog, opened by the in-game view: live tuning of the distance fall-off
// of positional sound, and one slider per sound category. The fall-off settings outlive the
// dialog for the whole run. Its title is a literal, not a localized string.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Children of the dialog: the fall-off factor's slider and value, then each distance's label,
// slider and value; the two derived distances; then per category a label, slider and value.
enum DlgDevSoundChild : uint32_t {
    DLG_DEV_SOUND_FALLOFF_LABEL = 0,
    DLG_DEV_SOUND_FALLOFF = 1,
    DLG_DEV_SOUND_FALLOFF_VALUE = 2,
    DLG_DEV_SOUND_MIN_DIST = 4,
    DLG_DEV_SOUND_MIN_DIST_VALUE = 5,
    DLG_DEV_SOUND_MAX_DIST = 7,
    DLG_DEV_SOUND_MAX_DIST_VALUE = 8,
    DLG_DEV_SOUND_DEF_DIST = 10,
    DLG_DEV_SOUND_DEF_DIST_VALUE = 11,
    DLG_DEV_SOUND_DEF_MIN_DIST = 12,
    DLG_DEV_SOUND_DEF_MAX_DIST = 13,
    DLG_DEV_SOUND_FIRST_CATEGORY = 14,  // label; its slider and value follow
    DLG_DEV_SOUND_CHILDREN = 83,
};
const uint32_t DLG_DEV_SOUND_CATEGORIES = 23;

// The dialog's class; one may be open at a time. It reads no create parameter.
uint32_t DlgDevSoundProc(const FrameMsgHdr* hdr, void* data, void* result);

// Puts the fall-off settings back to their start values: for tests only.
void DlgDevSoundTestReset();

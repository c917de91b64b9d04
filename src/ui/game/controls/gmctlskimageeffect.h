// The skill image's effect children: each a frame class that draws over the whole icon. The
// highlight effects draw one image of a class-wide image list (marks, highlights, the glow, a cover
// for unusable skills, a placeholder while the icon is being downloaded, the bound key); the timer
// effects keep state of their own (the recharge sweep with its adrenaline flash, the timer bar,
// the countdown clock, the requirement marks). Only the skill image makes and destroys them.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// --- Highlight effects ---

uint32_t GmCtlSkImageActivationProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmCtlSkImageMarkProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmCtlSkImageOverlayProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmCtlSkImageDropTargetProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmCtlSkImageHoverProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmCtlSkImageIdleProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmCtlSkImageGlowProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmCtlSkImageUnusableProc(const FrameMsgHdr* hdr, void* data, void* result);
// Its create parameter is the pending icon's archive file id (not 0); it fades away once the
// archive holds the file.
uint32_t GmCtlSkImagePendingProc(const FrameMsgHdr* hdr, void* data, void* result);
// Message 70 sets the key (0..KEYS, KEYS none).
uint32_t GmCtlSkImageKeyProc(const FrameMsgHdr* hdr, void* data, void* result);
const uint32_t GM_CTL_SK_IMAGE_KEY_MSG_SET = 70;

// The glyph of the key label for `key`; GM_CTL_SK_IMAGE_KEY_NO_GLYPH for keys without one.
uint32_t GmCtlSkImageKeyGlyph(uint32_t key);
const uint32_t GM_CTL_SK_IMAGE_KEY_NO_GLYPH = 0xFFFFFFFF;

// How often the pending placeholder looks for its file, and how long it then fades.
const float GM_CTL_SK_IMAGE_PENDING_POLL_SECONDS = 1.0f;
const float GM_CTL_SK_IMAGE_PENDING_FADE_SECONDS = 1.5f;

// The animations of the glow and the recharge sweep: 16 images at 16 a second.
const uint32_t GM_CTL_SK_IMAGE_ANIMATION_IMAGES = 16;
const float GM_CTL_SK_IMAGE_ANIMATION_STEP = 0.0625f;

// --- Timer effects ---

// The recharge sweep. Message 70: pointer to the recharged fraction (clamped to 0..1); 71: pointer
// to the seconds of an adrenaline flash to start.
uint32_t GmCtlSkImageRechargeProc(const FrameMsgHdr* hdr, void* data, void* result);
const uint32_t GM_CTL_SK_IMAGE_RECHARGE_MSG_SET_FRACTION = 70;
const uint32_t GM_CTL_SK_IMAGE_RECHARGE_MSG_FLASH = 71;

// The adrenaline flash: blinks faster as its end nears and ends dark.
struct GmCtlSkImageFlash {
    float timeLeft;    // +infinity: no flash
    float nextToggle;
    uint32_t dark;
};
// No flash.
GmCtlSkImageFlash GmCtlSkImageFlashNone();
// Starts a flash of `seconds`: nothing shows until the first toggle, at most 4 s before its end.
void GmCtlSkImageFlashStart(GmCtlSkImageFlash* flash, float seconds);
// Advances the flash by `elapsed` seconds; true when its dark state changed.
bool GmCtlSkImageFlashStep(GmCtlSkImageFlash* flash, float elapsed);

// The timer bar. Message 70: the bar's ARGB colour; 71: pointer to GmCtlSkImageTimer.
uint32_t GmCtlSkImageTimerBarProc(const FrameMsgHdr* hdr, void* data, void* result);
const uint32_t GM_CTL_SK_IMAGE_TIMER_MSG_SET_COLOR = 70;
const uint32_t GM_CTL_SK_IMAGE_TIMER_MSG_SET = 71;
const uint32_t GM_CTL_SK_IMAGE_TIMER_BAR_MAX = 10000;
struct GmCtlSkImageTimer {
    float remaining;
    float total;
};
// The bar's position (0..maximum) for `timer`: full for an endless one, empty without a total.
uint32_t GmCtlSkImageTimerBarPosition(const GmCtlSkImageTimer& timer, uint32_t maximum);

// The countdown clock. Message 70: pointer to GmCtlSkImageTimer; it tells its parent 6 when it
// has run out.
uint32_t GmCtlSkImageClockProc(const FrameMsgHdr* hdr, void* data, void* result);
const uint32_t GM_CTL_SK_IMAGE_CLOCK_MSG_SET = 70;
const uint32_t GM_CTL_SK_IMAGE_CLOCK_NOTIFY_ENDED = 6;

// The requirement marks: the combo the skill provides, the combo and the weapon it requires, and
// a cover when a requirement fails. Message 70: writes the failed flag to the uint32_t at result;
// 71: data GmCtlSkImageMarks, result (optional uint32_t) 1 when they changed, else 0.
uint32_t GmCtlSkImageRequirementsProc(const FrameMsgHdr* hdr, void* data, void* result);
const uint32_t GM_CTL_SK_IMAGE_MARKS_MSG_IS_FAILED = 70;
const uint32_t GM_CTL_SK_IMAGE_MARKS_MSG_SET = 71;
const uint32_t GM_CTL_SK_IMAGE_COMBO_NONE = 6;
const uint32_t GM_CTL_SK_IMAGE_WEAPON_NONE = 9;
struct GmCtlSkImageMarks {
    uint32_t providedCombo;  // below GM_CTL_SK_IMAGE_COMBO_NONE, or it
    uint32_t requiredCombo;  // below 5, or GM_CTL_SK_IMAGE_COMBO_NONE
    uint32_t requiredWeapon;  // below GM_CTL_SK_IMAGE_WEAPON_NONE, or it
    uint32_t failed;
};

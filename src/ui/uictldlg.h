// The product dialog frame: a class a screen pushes on its own frame, with a word of dialog flags
// as class flags, for the framed background, the title bar with title and hot-key text, the close
// button and key, the margins and hit parts, and the note that the player moved the dialog.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/frame/frame.h"

const uint32_t UI_CTL_DLG_CLOSE = 0x01;          // close button, and the close key unless NO_CLOSE_KEY
const uint32_t UI_CTL_DLG_NO_CLOSE_KEY = 0x02;
const uint32_t UI_CTL_DLG_NO_MOVE_NOTE = 0x04;
const uint32_t UI_CTL_DLG_CORNER_A = 0x08;       // title bar with the first corner variant
const uint32_t UI_CTL_DLG_CORNER_B = 0x10;
const uint32_t UI_CTL_DLG_THIN = 0x20;
const uint32_t UI_CTL_DLG_TITLE = 0x40;
const uint32_t UI_CTL_DLG_TINTED = 0x80;         // without a title bar only

// Sets the title colour: data points to the ARGB word (alpha 0: no coloured strip).
const uint32_t UI_CTL_DLG_MSG_SET_TITLE_COLOR = 0x7FFFFFFF;
// Published with the frame id when the player has moved or resized a dialog.
const uint32_t UI_MSG_DIALOG_PLACED = 0x10000083;

uint32_t UiCtlDlgProc(const FrameMsgHdr* hdr, void* data, void* result);

// The key that closes a dialog, and the flag preference under which it closes nothing.
const uint32_t UI_CTL_CLOSE_KEY = 9;
const uint32_t UI_CTL_PREF_NO_CLOSE_KEY = 69;
// Registers the close key for the frame, or unregisters it while the preference is set; a frame
// calls it again when the preference changes.
void UiCtlRegisterCloseKey(uint32_t frameId);

// The non-client margins of a dialog with `flags`.
MathRect UiCtlDlgMargins(uint32_t flags);
// The hit part at (`x`, `y`) of a dialog of `width` x `height` with `flags`; `current` when none.
uint32_t UiCtlDlgHitTest(uint32_t flags, float x, float y, float width, float height, uint32_t current);

// Two small frame classes of the in-game windows: the selection highlight that owners put behind a
// row and switch on and off (it never takes the mouse), and the product edit box that gives up the
// keyboard focus when the edit finishes (party, vendor and guild windows' text fields).
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Messages of the selection: highlighted on or off, pressed on or off (data: flag).
const uint32_t GM_CTL_SELECTION_MSG_HIGHLIGHT = 70;
const uint32_t GM_CTL_SELECTION_MSG_PRESSED = 71;
uint32_t GmCtlSelectionProc(const FrameMsgHdr* hdr, void* data, void* result);

// Class flags its owner sets to keep the focus on the edit's notification 9, 10 or 11.
const uint32_t GM_CTL_EDIT_KEEP_FOCUS_9 = 0x1;
const uint32_t GM_CTL_EDIT_KEEP_FOCUS_10 = 0x2;
const uint32_t GM_CTL_EDIT_KEEP_FOCUS_11 = 0x4;
uint32_t GmCtlEditReleaseFocusProc(const FrameMsgHdr* hdr, void* data, void* result);

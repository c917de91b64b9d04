// The stat text: one line of a statistics panel (the character panels), a name on the left and a
// value in a small framed box on the right, set by the screen with the control messages below.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

const uint32_t UI_CTL_STAT_MSG_SET_NAME = 70;    // data: coded text
const uint32_t UI_CTL_STAT_MSG_SET_VALUE = 71;   // data: coded text
const uint32_t UI_CTL_STAT_MSG_SET_NUMBER = 72;  // data: the signed 32-bit value itself

uint32_t UiCtlStatProc(const FrameMsgHdr* hdr, void* data, void* result);
// The value's class: a text in a small box at least 23 units wide.
uint32_t UiCtlStatValueProc(const FrameMsgHdr* hdr, void* data, void* result);

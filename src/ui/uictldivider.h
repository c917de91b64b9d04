// Separator lines between groups of controls: thin or thick, horizontal or vertical, sized in
// screen pixels. A leaf frame procedure that takes no mouse input.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Frame styles.
const uint32_t UI_CTL_DIVIDER_THIN_ALT = 0x1000;  // the alternative thin art
const uint32_t UI_CTL_DIVIDER_THICK = 0x2000;
const uint32_t UI_CTL_DIVIDER_VERTICAL = 0x4000;

uint32_t UiCtlDividerProc(const FrameMsgHdr* hdr, void* data, void* result);

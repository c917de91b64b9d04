// Framed backgrounds: a class screens push on their own frames (FramePushClass with class flags)
// to give a panel, list, quote or icon a frame of art, with the margins that frame needs.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Class flags choosing the art; the first set of OVERLAY, QUOTE, PANEL, LIST, ICON wins.
const uint32_t UI_CTL_BORDER_OVERLAY = 0x1;  // drawn over the frame's content, no margins
const uint32_t UI_CTL_BORDER_PANEL = 0x2;
const uint32_t UI_CTL_BORDER_LIST = 0x4;
const uint32_t UI_CTL_BORDER_QUOTE = 0x8;
const uint32_t UI_CTL_BORDER_ICON = 0x10;
const uint32_t UI_CTL_BORDER_HALF_TRANSPARENT = 0x20;

uint32_t UiCtlBorderProc(const FrameMsgHdr* hdr, void* data, void* result);

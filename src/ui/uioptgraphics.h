// The graphics page of the options dialog: the display mode (a windowed kind or a full-screen
// size), its refresh rate, the anti-aliasing level, the interface size and a quality slider that
// sets several detail settings at once, over the advanced panel that shows each of them. A change
// goes into effect at once; a change of full-screen mode must be kept within 15 seconds, else the
// previous mode comes back.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Children of the page.
const uint32_t UI_OPT_GR_ADVANCED = 0;
const uint32_t UI_OPT_GR_RESOLUTION = 11;
const uint32_t UI_OPT_GR_REFRESH = 12;
const uint32_t UI_OPT_GR_MULTI_SAMPLE = 13;
const uint32_t UI_OPT_GR_QUALITY = 14;
const uint32_t UI_OPT_GR_SCALE = 15;
const uint32_t UI_OPT_GR_TIMEOUT = 8;
const uint32_t UI_OPT_GR_ERROR = 9;

// The page's class (a page of the dialog's scrolling view); it reads no create parameter.
uint32_t DlgOptGrProc(const FrameMsgHdr* hdr, void* data, void* result);

// The bar of an action in progress: one of four skins over the engine progress bar, fading from
// the skin it had when it changes, a centred text, a frame, and a flash of one of two kinds.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Skins 0 to 3; this one draws the plain debug quad.
const uint32_t UI_CTL_PROGRESS_ACTION_SKINS = 4;

uint32_t UiCtlProgressActionProc(const FrameMsgHdr* hdr, void* data, void* result);

// Messages beyond the engine's.
const uint32_t UI_CTL_PROGRESS_ACTION_MSG_FLASH_0 = 80;
const uint32_t UI_CTL_PROGRESS_ACTION_MSG_FLASH_1 = 81;
const uint32_t UI_CTL_PROGRESS_ACTION_MSG_SET_SKIN = 82;  // data: 0 to UI_CTL_PROGRESS_ACTION_SKINS

// How strongly a flash shows `elapsed` seconds after it started: rising over 0.2 seconds, falling
// over the next second; a negative answer once it has ended.
float UiCtlProgressActionFlashAlpha(float elapsed);

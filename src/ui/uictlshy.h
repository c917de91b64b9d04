// Widgets that change their opacity when the mouse comes near. The shy text fades almost away
// while the mouse is over a chosen sibling, so as not to hide what the player points at; the
// fading panel, a row/column panel, stays at 70 % opacity until the mouse enters it.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Control message 78 of the shy text: data is the child code of the sibling to watch (-1: none).
const uint32_t UI_CTL_TEXT_SHY_MSG_WATCH = 78;

uint32_t UiCtlTextShyProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t UiCtlFadePanelProc(const FrameMsgHdr* hdr, void* data, void* result);

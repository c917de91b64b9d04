// The creation state bar: a row of six buttons, one per creation step, showing where the player
// is and jumping to any step on a click; it also tells the pre-game scene how to frame the
// character for the current step. The wizard creates it as its child "State" with the creation
// context as create parameter.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// How the pre-game camera frames the character, told with UI_PREGAME_MSG_VIEW_MODE.
const uint32_t CHAR_CREATE_FRAMING_START = 0;
const uint32_t CHAR_CREATE_FRAMING_FACE = 1;
const uint32_t CHAR_CREATE_FRAMING_APPEARANCE = 2;
const uint32_t CHAR_CREATE_FRAMING_WHOLE = 3;

// The current step, told to each button (data: the state).
const uint32_t CHAR_CREATE_STATE_MSG_CURRENT = 70;

uint32_t CharCreateStateProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t CharCreateStateButtonProc(const FrameMsgHdr* hdr, void* data, void* result);

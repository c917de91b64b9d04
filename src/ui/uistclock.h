// The clock: a text that shows the local time or the game server's time once a second, as the
// clock preference chooses, and nothing otherwise.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The clock preference's values.
const uint32_t UI_PREF_VALUE_CLOCK = 40;
const uint32_t UI_CLOCK_LOCAL = 1;
const uint32_t UI_CLOCK_SERVER = 2;

uint32_t UiStClockProc(const FrameMsgHdr* hdr, void* data, void* result);

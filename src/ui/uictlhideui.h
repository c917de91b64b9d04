// The hide-interface check box: while checked, ten seconds after the last key or mouse input (and
// a second's delay) it hides the whole interface and the mouse cursor, so that the player can look
// at the world without panels; any input brings them back and starts over. One lives at a time:
// creating another destroys the first.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

uint32_t UiCtlHideUiProc(const FrameMsgHdr* hdr, void* data, void* result);

// The hint popup: the class of the framed panels that explain something to the player (the
// in-game hint panel, hints on the character select screen), in a standard, a second and a
// warning look, optionally with a close box that closes through the toolkit's close part.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Class flags of the hint's class entry; the warning look wins over the second one.
const uint32_t UI_CTL_HINT_CLOSE_BOX = 0x1;
const uint32_t UI_CTL_HINT_WARNING = 0x2;
const uint32_t UI_CTL_HINT_SECOND = 0x4;

uint32_t UiCtlHintProc(const FrameMsgHdr* hdr, void* data, void* result);

// A class pushed on a heads-up panel that should stay out of the way: the panel is drawn at 0.7
// opacity and fades to full opacity while the pointer is over it, and back when it leaves.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

uint32_t UiCtlHoverFadeProc(const FrameMsgHdr* hdr, void* data, void* result);

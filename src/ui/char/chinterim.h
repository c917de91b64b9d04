// Frames of the character screens, used before those screens are built. Each is interim: it does
// the least its caller needs.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Character select. Interim: an empty frame that selects nothing (its selection query answers
// -1, as an empty list would).
uint32_t UiCharSelectProc(const FrameMsgHdr* hdr, void* data, void* result);

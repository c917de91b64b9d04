// The compass, called before it is built. Interim: it does the least its caller needs.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The compass panel of the in-game view. Interim: an empty frame.
uint32_t CompassProc(const FrameMsgHdr* hdr, void* data, void* result);

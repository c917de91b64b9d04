// The guild window, called before it is built. Interim: it does the least its caller needs.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The guild window, a floating dialog of the in-game view. Interim: an empty frame.
uint32_t GuildWindowProc(const FrameMsgHdr* hdr, void* data, void* result);

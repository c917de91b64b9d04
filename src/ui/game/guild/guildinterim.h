// The guild window, called before it is built. Each is interim: it does the least its caller needs.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The window's memory of its pages, which lives with the game context. Interim: none to keep.
void GuildContextCreate();
void GuildContextDestroy();
void GuildContextReset();

// The guild window, a floating dialog of the in-game view. Interim: empty frames.
uint32_t GuildWindowProc(const FrameMsgHdr* hdr, void* data, void* result);

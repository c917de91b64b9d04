// The performance display: a line of frame, render and network figures refreshed once a second
// for every such panel together, and the sound system's performance graph fed every render while
// one of them lives. The in-game view makes one ("Perf") when the command line asks for it.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

uint32_t GmPerfProc(const FrameMsgHdr* hdr, void* data, void* result);

// The observer windows, called before they are built. Each is interim: it does the least its
// caller needs.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The observer windows' memory, which lives with the game context. Interim: none to keep.
void ObContextCreate();
void ObContextDestroy();
void ObContextReset();

// The observer match browser, a floating dialog of the in-game view. Interim: empty frames.
uint32_t ObGameSelectProc(const FrameMsgHdr* hdr, void* data, void* result);

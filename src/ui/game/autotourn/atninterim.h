// The automated-tournament window, called before it is built. Each is interim: it does the least
// its caller needs.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The window's memory of the tournaments shown, which lives with the game context. Interim: none
// to keep.
void AtnContextCreate();
void AtnContextDestroy();
void AtnContextReset();

// The automated tournament window, a floating dialog of the in-game view. Interim: empty frames.
uint32_t AtnMainProc(const FrameMsgHdr* hdr, void* data, void* result);

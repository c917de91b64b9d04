// The top-level screens the Game frame opens. Interim: the in-game view is not built; it is an
// empty frame that lives as the real screen would.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The in-game view.
uint32_t UiInterimScreenProc(const FrameMsgHdr* hdr, void* data, void* result);

// The top-level screens the Game frame opens. Interim: character creation and the in-game view are
// not built; each is an empty frame that lives as the real screen would.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Character creation and the in-game view.
uint32_t UiInterimScreenProc(const FrameMsgHdr* hdr, void* data, void* result);

// The top-level screens the Game frame opens. Interim: the pre-game screens, character creation
// and the in-game view are not built; each is an empty frame that lives as the
// real screen would, and the pre-game screen answers its page's state.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The pre-game screen: the login page with a create parameter (the account's e-mail), else
// character select.
uint32_t UiPregameProc(const FrameMsgHdr* hdr, void* data, void* result);

// Character creation and the in-game view.
uint32_t UiInterimScreenProc(const FrameMsgHdr* hdr, void* data, void* result);

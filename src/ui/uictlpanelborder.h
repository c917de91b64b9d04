// The border art of a panel: the framed background a panel pushes on its own frame
// (FramePushClass), drawn as the border class's panel kind with its margins.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

uint32_t UiCtlPanelBorderProc(const FrameMsgHdr* hdr, void* data, void* result);

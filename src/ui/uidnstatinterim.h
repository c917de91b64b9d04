// The status widget of the pre-game screens, used before it is built. Interim: the download
// indicator's switch is logged, and the widget is an empty frame; nothing shows downloads yet.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Turns the download indicator on or off (on at start).
void UiDnStatSetEnabled(bool enabled);

// The connection status widget of the pre-game screen.
uint32_t UiDnStatProc(const FrameMsgHdr* hdr, void* data, void* result);

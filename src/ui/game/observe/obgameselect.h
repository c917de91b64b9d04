// The observer's camera panel: the in-game view's child 86 "ObserveAuto" while the local player
// observes a match. One check box lets the camera follow the action by itself, a second hides the
// interface; both choices are kept in the preferences.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

uint32_t ObGameSelectAutoProc(const FrameMsgHdr* hdr, void* data, void* result);

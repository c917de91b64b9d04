// The selection ring: a frame laid over a selected item that draws a glowing ring around its
// rectangle, the outer half of whose texture runs continuously around the ring.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// A thinner, slower ring.
const uint32_t UI_ANIM_SELECTION_STYLE_THIN = 0x1000;

// The content layer of the ring.
const uint32_t UI_ANIM_SELECTION_LAYER = 9;

uint32_t UiCtlAnimSelectionProc(const FrameMsgHdr* hdr, void* data, void* result);

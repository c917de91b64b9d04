// The screen overlay: a tint of one colour over the whole in-game view, which the view makes when
// the controlled character is hurt (UiMsgDamageFlash) and fades away at once.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The damage flash's record, the overlay's create parameter: the tint as ARGB, then words of the
// agent view's own.
struct GmOverlayRecord {
    uint32_t color;
};

uint32_t GmOverlayProc(const FrameMsgHdr* hdr, void* data, void* result);

// The body scale page: a vertical slider for the creation character's body height, placed beside
// the character in the pre-game scene so that it spans the character's height on screen, with a
// shimmering track. The wizard creates it with the creation context as create parameter.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Asked of the pre-game frame: the creation model's screen extent, from -1 to 1 (result:
// CharCreateModelExtent); 0 and 0 when there is none.
const uint32_t UI_PREGAME_MSG_MODEL_EXTENT = 73;
struct CharCreateModelExtent {
    float bottom;
    float top;
};

// Children.
const uint32_t CHAR_CREATE_BODY_LABEL = 0;
const uint32_t CHAR_CREATE_BODY_SLIDER = 1;
const uint32_t CHAR_CREATE_BODY_MARKER = 2;

uint32_t CharCreateBodyScaleProc(const FrameMsgHdr* hdr, void* data, void* result);

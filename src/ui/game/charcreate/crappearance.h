// The appearance page, the wizard's fourth step: the pick lists of hair style and hair colour on
// the left, face and skin colour on the right; the list the player points at opens, the others
// close. Created by the wizard with the creation context as create parameter.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The lists, by child code.
const uint32_t CHAR_CREATE_APPEARANCE_HAIR_STYLE = 0;
const uint32_t CHAR_CREATE_APPEARANCE_HAIR_COLOR = 1;
const uint32_t CHAR_CREATE_APPEARANCE_FACE = 2;
const uint32_t CHAR_CREATE_APPEARANCE_SKIN = 3;
const uint32_t CHAR_CREATE_APPEARANCE_LISTS = 4;

uint32_t CharCreateAppearanceProc(const FrameMsgHdr* hdr, void* data, void* result);

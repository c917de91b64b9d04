// The sex page, the wizard's third step: two cards, one per sex, each a live portrait of the
// character of the current chapter and profession in that sex, drawn every frame into a texture
// where the device can; else the cards show still art. Created by the wizard with the creation
// context as create parameter.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

uint32_t CharCreateSexProc(const FrameMsgHdr* hdr, void* data, void* result);

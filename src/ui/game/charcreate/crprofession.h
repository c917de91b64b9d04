// The profession page, the wizard's second step: one card per profession of the chosen chapter,
// with the chosen profession's name and description. Created by the wizard with the creation
// context as create parameter.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

const uint32_t CHAR_CREATE_PROFESSION_DESCRIPTION = 1;
const uint32_t CHAR_CREATE_PROFESSION_NAME = 2;

uint32_t CharCreateProfessionProc(const FrameMsgHdr* hdr, void* data, void* result);

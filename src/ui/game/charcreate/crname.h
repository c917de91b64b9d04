// The name page, the wizard's last step: a caption over the name entry control. Each change of
// the name tells the creation context whether the name passes, which decides whether the
// character can be created. The wizard creates it with the creation context as create parameter
// and reads the name from it with CHAR_CREATE_MSG_GET_NAME.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

const uint32_t CHAR_CREATE_NAME_CAPTION = 0;
const uint32_t CHAR_CREATE_NAME_ENTRY = 1;

uint32_t CharCreateNameProc(const FrameMsgHdr* hdr, void* data, void* result);

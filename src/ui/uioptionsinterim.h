// The options dialog, used before it is built. Interim: an empty frame that lives as the dialog
// would, so that the key that opens it also closes it.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

uint32_t DlgOptionsProc(const FrameMsgHdr* hdr, void* data, void* result);

// Interim: the creation pages not built yet (chapter, profession, sex, appearance and
// item colours) are empty frames that live and show as the pages would.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

uint32_t CharCreateInterimPageProc(const FrameMsgHdr* hdr, void* data, void* result);

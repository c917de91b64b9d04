// The page of the options dialog that is not built yet. Interim: an empty page that lives as the
// page would, so that the dialog can offer, enable and disable it.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

uint32_t DlgCustomizeProc(const FrameMsgHdr* hdr, void* data, void* result);

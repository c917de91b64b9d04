// Pages of the options dialog that are not built yet. Interim: empty pages that live as the pages
// would, so that the dialog can offer, enable and disable them.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

uint32_t DlgKeyProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t DlgCustomizeProc(const FrameMsgHdr* hdr, void* data, void* result);

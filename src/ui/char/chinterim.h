// Frames of the character screens, used before those screens are built. Each is interim: it does
// the least its caller needs.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The rename dialogs. Interim: empty frames that never report.
uint32_t UiCharRenameProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t UiCharRenameServiceProc(const FrameMsgHdr* hdr, void* data, void* result);

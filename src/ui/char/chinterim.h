// Frames of the character screens, used before those screens are built. Each is interim: it does
// the least its caller needs.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The card selector of character select. Interim: a frame without cards; asked for its current
// card (message 73) it answers -1, as a selector without cards does.
uint32_t UiCharSelectorProc(const FrameMsgHdr* hdr, void* data, void* result);
// The rename dialogs. Interim: empty frames that never report.
uint32_t UiCharRenameProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t UiCharRenameServiceProc(const FrameMsgHdr* hdr, void* data, void* result);

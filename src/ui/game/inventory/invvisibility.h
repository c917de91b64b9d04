// The equipment visibility menus of the equipment panel: for the cape, the helm and the two costume
// pieces, when the piece is shown (always, in towns, in battle, never). The visibility word keeps two
// bits per piece; the character client sends the change.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

const uint32_t INV_VISIBILITY_PIECES = 4;
// The mode of a visibility word no option matches.
const uint32_t INV_VISIBILITY_MODE_NONE = 7;

// The mode of piece `piece` (0 cape, 1 helm, 2 costume body, 3 costume head) in `word`.
uint32_t InvVisibilityGetMode(uint32_t piece, uint32_t word);
// The text id of `mode`; the text that means none for modes without one.
uint32_t InvVisibilityModeText(uint32_t mode);

// The menu of the piece given as the create parameter.
uint32_t InvVisibilityStatusProc(const FrameMsgHdr* hdr, void* data, void* result);

// The auxiliary bag window, the floating dialog "InvAuxiliary" of the in-game view: the items
// waiting in the auxiliary bag (bag slot 6), shown as slots that accept nothing, with a button that
// takes them all. It ends itself once the last of them is taken out.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Children: the button, then the slot of index i as child INV_AUX_SLOT_CHILD_FIRST + i.
const uint32_t INV_AUX_CHILD_ACCEPT_ALL = 0;
const uint32_t INV_AUX_SLOT_CHILD_FIRST = 1;

uint32_t InvAuxProc(const FrameMsgHdr* hdr, void* data, void* result);

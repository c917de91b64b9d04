// The weapon-set window, the floating dialog "InvEquipSet" of the in-game view: one check box per
// weapon set (F1 to F4) that keeps the player's choice for that set in a preference flag.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Children: the text, then the check box of weapon set n (1..4) as child n.
const uint32_t INV_EQUIP_SET_CHILD_TEXT = 0;
const uint32_t INV_EQUIP_SET_BOXES = 4;

// The preference flag of weapon set n is flag INV_EQUIP_SET_PREF_FLAG_BEFORE + n.
const uint32_t INV_EQUIP_SET_PREF_FLAG_BEFORE = 12;

uint32_t InvEquipSetProc(const FrameMsgHdr* hdr, void* data, void* result);
